// The SNMP client against Debian's snmpd and snmptrapd on loopback.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>

#include <fmt/format.h>

#include "snmp/client.hpp"
#include "snmp/runtime.hpp"
#include "support/agents.hpp"
#include "support/client.hpp"

namespace {

using namespace std::chrono_literals;
using snmp::Bytes;
using snmp::Oid;

const Oid system_group{1, 3, 6, 1, 2, 1, 1};
const Oid sys_descr{1, 3, 6, 1, 2, 1, 1, 1, 0};
const Oid sys_object_id{1, 3, 6, 1, 2, 1, 1, 2, 0};
const Oid sys_contact{1, 3, 6, 1, 2, 1, 1, 4, 0};
const Oid sys_name{1, 3, 6, 1, 2, 1, 1, 5, 0};
const Oid sys_location{1, 3, 6, 1, 2, 1, 1, 6, 0};
// Column 99 is not served by the agent.
const Oid missing{1, 3, 6, 1, 2, 1, 1, 99, 0};
// Sorts after every OID under 1, so GETNEXT from it finds nothing.
const Oid past_everything{2, 99};

Bytes text(std::string_view s) { return Bytes(s.begin(), s.end()); }

// Unlike the other file's builder, this one has no defaults, so each test chooses its version and
// community. It also turns on strict_response_checking.
snmp::ClientBuilder builder(std::uint16_t port, snmp::Version version, std::string_view community) {
    snmp::ClientBuilder b;
    b.security(snmp::CommunitySecurity{text(community), version})
        .target("127.0.0.1", port)
        .request_timeout(e2e::peer_timeout)
        .retries(0)
        .strict_response_checking(true)
        .construction_timeout(e2e::peer_timeout);
    return b;
}

// Builds a client and runs the body with it on a fresh runtime.
using e2e::with_client;

// One snmpd shared by every test in the suite: started once before the first test and reset after
// the last. SETs made in one test stay visible to later ones.
class SnmpAgentTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        auto started = e2e::SnmpAgent::start();
        ASSERT_TRUE(started.has_value()) << started.error();
        agent_ = std::move(*started);
    }
    static void TearDownTestSuite() { agent_.reset(); }
    static std::uint16_t port() { return agent_->port(); }
    // Static, so SetUpTestSuite and each test reach the same process.
    static std::unique_ptr<e2e::SnmpAgent> agent_;
};

std::unique_ptr<e2e::SnmpAgent> SnmpAgentTest::agent_;

TEST_F(SnmpAgentTest, GetV2c) {
    with_client(builder(port(), snmp::Version::V2c, "public"), [](snmp::Client& c) -> asio::awaitable<void> {
        auto r = co_await c.get(sys_descr);
        EXPECT_TRUE(r.has_value());
        if (!r) co_return;
        EXPECT_EQ(r->varbinds.size(), 1u);
        if (r->varbinds.size() != 1u) co_return;
        EXPECT_EQ(r->varbinds[0].oid, sys_descr);
        // The agent's configuration sets this sysDescr text.
        EXPECT_EQ(r->varbinds[0].value, snmp::Value(snmp::OctetString{text("dedu-zoz test agent")}));
        EXPECT_TRUE(r->anomalies.empty());

        std::vector<Oid> two{sys_descr, sys_name};
        auto both = co_await c.get_many(two);
        EXPECT_TRUE(both.has_value());
        if (both) {
            EXPECT_EQ(both->varbinds.size(), 2u);
            if (both->varbinds.size() != 2u) co_return;
            EXPECT_EQ(both->varbinds[1].value, snmp::Value(snmp::OctetString{text("e2e-agent")}));
        }

        // v2c reports a missing variable as an exception value in the answer.
        auto absent = co_await c.get(missing);
        EXPECT_TRUE(absent.has_value());
        if (absent) {
            EXPECT_EQ(absent->varbinds.size(), 1u);
            if (absent->varbinds.size() != 1u) co_return;
            // Under v2c a missing variable does not fail the call. It returns an exception value
            // and records one anomaly.
            EXPECT_TRUE(snmp::is_exception(absent->varbinds[0].value));
            EXPECT_EQ(absent->anomalies.size(), 1u);
        }
    });
}

// Under v1 one missing variable fails the whole GET. The 1-based error index 2 is mapped back to
// the second asked OID, and the text names the peer and the status.
TEST_F(SnmpAgentTest, GetV1NoSuchName) {
    with_client(builder(port(), snmp::Version::V1, "public"), [](snmp::Client& c) -> asio::awaitable<void> {
        auto ok = co_await c.get(sys_name);
        EXPECT_TRUE(ok.has_value());
        std::vector<Oid> asked{sys_name, missing};
        auto r = co_await c.get_many(asked);
        EXPECT_FALSE(r.has_value());
        if (r) co_return;
        const snmp::Error& in = r.error().innermost();
        EXPECT_EQ(in.kind(), snmp::ErrorKind::ErrorStatus);
        EXPECT_EQ(in.status(), snmp::status_no_such_name);
        EXPECT_EQ(in.error_index(), 2u);
        EXPECT_EQ(in.failing_oid(), missing);
        EXPECT_EQ(r.error().text(), fmt::format("SNMP error from 127.0.0.1:{}: noSuchName at index 2", port()));
    });
}

// Both versions must agree: GETNEXT from sysDescr.0 returns sysObjectID.0, whose value is an
// ObjectId.
TEST_F(SnmpAgentTest, GetNextBothVersions) {
    for (auto version : {snmp::Version::V1, snmp::Version::V2c}) {
        with_client(builder(port(), version, "public"), [](snmp::Client& c) -> asio::awaitable<void> {
            auto r = co_await c.get_next(sys_descr);
            EXPECT_TRUE(r.has_value());
            if (!r) co_return;
            EXPECT_EQ(r->varbinds.size(), 1u);
            if (r->varbinds.size() != 1u) co_return;
            EXPECT_EQ(r->varbinds[0].oid, sys_object_id);
            EXPECT_TRUE(std::holds_alternative<snmp::ObjectId>(r->varbinds[0].value));
            EXPECT_TRUE(r->anomalies.empty());
        });
    }
}

TEST_F(SnmpAgentTest, EndOfTheViewV1AndV2c) {
    with_client(builder(port(), snmp::Version::V1, "public"), [](snmp::Client& c) -> asio::awaitable<void> {
        // v1 has no endOfMibView, so running off the view comes back as a noSuchName error.
        auto r = co_await c.get_next(past_everything);
        EXPECT_FALSE(r.has_value());
        if (!r) {
            EXPECT_EQ(r.error().innermost_status(), snmp::status_no_such_name);
        }
    });
    with_client(builder(port(), snmp::Version::V2c, "public"), [](snmp::Client& c) -> asio::awaitable<void> {
        auto r = co_await c.get_next(past_everything);
        EXPECT_TRUE(r.has_value());
        if (!r) co_return;
        EXPECT_EQ(r->varbinds.size(), 1u);
        if (r->varbinds.size() != 1u) co_return;
        // v2c reports the same case as a successful answer carrying endOfMibView.
        EXPECT_TRUE(std::holds_alternative<snmp::EndOfMibView>(r->varbinds[0].value));
    });
}

TEST_F(SnmpAgentTest, GetBulkV2c) {
    with_client(builder(port(), snmp::Version::V2c, "public"), [](snmp::Client& c) -> asio::awaitable<void> {
        std::vector<Oid> start{system_group};
        auto r = co_await c.get_bulk(start, 0, 5);
        EXPECT_TRUE(r.has_value());
        if (!r) co_return;
        EXPECT_EQ(r->size(), 5u);
        if (r->size() != 5u) co_return;
        EXPECT_EQ((*r)[0].oid, sys_descr);
        // Each OID must sort strictly after the one before, as a walk requires.
        for (std::size_t i = 1; i < r->size(); ++i) EXPECT_LT((*r)[i - 1].oid, (*r)[i].oid);

        // The default repetitions, 25, and an exception at the end of the view.
        std::vector<Oid> late{past_everything};
        auto end = co_await c.get_bulk(late);
        EXPECT_TRUE(end.has_value());
        if (end) {
            EXPECT_FALSE(end->empty());
            if (end->empty()) co_return;
            EXPECT_TRUE(std::holds_alternative<snmp::EndOfMibView>(end->front().value));
        }
    });
}

TEST_F(SnmpAgentTest, SetOneAndSeveral) {
    with_client(builder(port(), snmp::Version::V2c, "private"), [](snmp::Client& c) -> asio::awaitable<void> {
        // Written to the shared agent, so later tests in the suite see the changed sysContact.
        snmp::Value contact = snmp::OctetString{text("ops@example.org")};
        auto one = co_await c.set(sys_contact, contact);
        EXPECT_TRUE(one.has_value()) << (one ? "" : one.error().text());
        if (one) {
            EXPECT_EQ(one->at(0).value, contact);
        }

        std::vector<snmp::VarBind> both;
        both.push_back({sys_contact, snmp::OctetString{text("second")}});
        both.push_back({sys_location, snmp::OctetString{text("rack 7")}});
        auto many = co_await c.set_many(both);
        EXPECT_TRUE(many.has_value()) << (many ? "" : many.error().text());
        if (many) {
            EXPECT_EQ(*many, both);
        }

        std::vector<Oid> asked{sys_contact, sys_location};
        auto back = co_await c.get_many(asked);
        EXPECT_TRUE(back.has_value());
        if (back) {
            // Reading both variables back proves the SET reached the agent, not just its echo.
            EXPECT_EQ(back->varbinds, both);
        }
    });
}

TEST_F(SnmpAgentTest, SetErrorStatusWithIndex) {
    with_client(builder(port(), snmp::Version::V2c, "private"), [](snmp::Client& c) -> asio::awaitable<void> {
        // sysDescr is fixed by the configuration, so the agent refuses to write it.
        std::vector<snmp::VarBind> vbs;
        vbs.push_back({sys_contact, snmp::OctetString{text("x")}});
        vbs.push_back({sys_descr, snmp::OctetString{text("y")}});
        // The first binding is writable and the second is not. The error names index 2 and maps it
        // back to sysDescr.
        auto r = co_await c.set_many(vbs);
        EXPECT_FALSE(r.has_value());
        if (r) co_return;
        const snmp::Error& in = r.error().innermost();
        EXPECT_EQ(in.kind(), snmp::ErrorKind::ErrorStatus);
        EXPECT_EQ(in.status(), 17);
        EXPECT_EQ(in.error_index(), 2u);
        EXPECT_EQ(in.failing_oid(), sys_descr);
        EXPECT_EQ(r.error().text(), fmt::format("SNMP error from 127.0.0.1:{}: notWritable at index 2", port()));
    });
}

// Nothing answers on this port. With a 1 s timeout and zero retries, exactly one datagram is sent
// and the call takes at least 1 s, which the text reports as "0 retries".
TEST(SnmpSilentPeer, TimeoutSendsOnceWithoutRetries) {
    e2e::SilentUdpPort silent;
    ASSERT_NE(silent.port(), 0);
    auto b = builder(silent.port(), snmp::Version::V2c, "public");
    b.request_timeout(1s);
    auto started = std::chrono::steady_clock::now();
    with_client(std::move(b), [&](snmp::Client& c) -> asio::awaitable<void> {
        auto r = co_await c.get(sys_descr);
        EXPECT_FALSE(r.has_value());
        if (r) co_return;
        EXPECT_TRUE(r.error().is(snmp::ErrorKind::Timeout));
        EXPECT_EQ(r.error().text(),
                  fmt::format("timeout after 1s waiting for a response to GetRequest from 127.0.0.1:{} (0 retries)",
                              silent.port()));
    });
    EXPECT_GE(std::chrono::steady_clock::now() - started, 1s);
    EXPECT_EQ(silent.datagrams(), 1u);
}

// A fresh receiver for each test, started in SetUp, so each log holds only that test's
// notifications.
class SnmpReceiverTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto started = e2e::TrapReceiver::start();
        ASSERT_TRUE(started.has_value()) << started.error();
        receiver_ = std::move(*started);
    }
    std::unique_ptr<e2e::TrapReceiver> receiver_;
};

const Oid cold_start{1, 3, 6, 1, 6, 3, 1, 1, 5, 1};

TEST_F(SnmpReceiverTest, V2cTrap) {
    with_client(builder(receiver_->port(), snmp::Version::V2c, "public"), [](snmp::Client& c) -> asio::awaitable<void> {
        std::vector<snmp::VarBind> vbs;
        vbs.push_back({sys_name, snmp::OctetString{text("trap-v2c")}});
        auto r = co_await c.send_trap(cold_start, 4321, std::move(vbs));
        EXPECT_TRUE(r.has_value());
    });
    // The binding text is unique to this test. Waiting for it ensures the trap is in the log
    // before the log is searched.
    ASSERT_TRUE(receiver_->wait_for("trap-v2c")) << receiver_->log();
    const std::string log = receiver_->log();
    // Uptime 4321 appears as sysUpTime.0 and cold_start as snmpTrapOID.0, both ahead of the
    // caller's binding.
    EXPECT_NE(log.find(".1.3.6.1.2.1.1.3.0 = Timeticks: (4321)"), std::string::npos) << log;
    EXPECT_NE(log.find(".1.3.6.1.6.3.1.1.4.1.0 = OID: .1.3.6.1.6.3.1.1.5.1"), std::string::npos) << log;
    EXPECT_NE(log.find(".1.3.6.1.2.1.1.5.0 = STRING: \"trap-v2c\""), std::string::npos) << log;
}

TEST_F(SnmpReceiverTest, InformIsAcknowledged) {
    with_client(builder(receiver_->port(), snmp::Version::V2c, "public"), [](snmp::Client& c) -> asio::awaitable<void> {
        std::vector<snmp::VarBind> vbs;
        vbs.push_back({sys_name, snmp::OctetString{text("inform-v2c")}});
        auto r = co_await c.inform(cold_start, 99, std::move(vbs));
        // A successful inform means the receiver sent an acknowledgement.
        EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().text());
    });
    EXPECT_TRUE(receiver_->wait_for("inform-v2c")) << receiver_->log();
}

TEST_F(SnmpReceiverTest, V1TrapWithAgentAddress) {
    with_client(builder(receiver_->port(), snmp::Version::V1, "public"), [](snmp::Client& c) -> asio::awaitable<void> {
        // The client's local IPv4 address becomes the trap's agent address, which the log shows as
        // 127.0.0.1.
        auto local = c.local_address();
        EXPECT_TRUE(local && local->is_v4());
        snmp::TrapV1Pdu trap;
        trap.enterprise = {1, 3, 6, 1, 4, 1, 32473};
        if (local && local->is_v4()) trap.agent_addr = local->to_v4().to_bytes();
        trap.generic_trap = 6;
        trap.specific_trap = 7;
        trap.time_stamp = 500;
        trap.varbinds.push_back({sys_name, snmp::OctetString{text("trap-v1")}});
        auto r = co_await c.send_trap_v1(std::move(trap));
        EXPECT_TRUE(r.has_value());
    });
    ASSERT_TRUE(receiver_->wait_for("trap-v1")) << receiver_->log();
    const std::string log = receiver_->log();
    EXPECT_NE(log.find("127.0.0.1 [127.0.0.1]"), std::string::npos) << log;
    EXPECT_NE(log.find("TRAP, SNMP v1, community public"), std::string::npos) << log;
    // A timestamp of 500 hundredths of a second prints as 0:00:05.00.
    EXPECT_NE(log.find(".1.3.6.1.4.1.32473 Enterprise Specific Trap (7) Uptime: 0:00:05.00"), std::string::npos) << log;
}

}  // namespace

namespace {

TEST(E2eSupport, RunProgramCapturesOutputAndStatus) {
    e2e::RunOptions options;
    options.stdin_text = "from stdin";
    options.env["E2E_WORD"] = "word";
    // cat echoes stdin with no newline, then echo adds " word\n", giving "from stdin word\n".
    // stderr is captured separately and exit 3 becomes exit_status.
    auto r = e2e::run_program("/bin/sh", {"-c", "cat; echo \" $E2E_WORD\"; echo oops >&2; exit 3"}, options);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_status, 3);
    EXPECT_EQ(r.out, "from stdin word\n");
    EXPECT_EQ(r.err, "oops\n");

    e2e::RunOptions quick;
    quick.timeout = std::chrono::milliseconds(200);
    // Sleeping 5 s against a 200 ms limit must report timed_out.
    auto slow = e2e::run_program("/bin/sleep", {"5"}, quick);
    EXPECT_TRUE(slow.timed_out);
}

TEST(E2eSupport, PeerTimeoutGoesAfterALoopbackHostUnlessATimeoutIsGiven) {
    using Args = std::vector<std::string>;
    const std::string t = e2e::peer_timeout_option();
    EXPECT_EQ(t, "-t:30");
    struct Case {
        Args given, wanted;
    };
    // The timeout option is inserted right after a loopback host given as "-r:", "-r=", "--host X"
    // or "--host=X". Any existing timeout, in any spelling, is kept instead. A host under
    // .invalid, an empty host, a missing host value, --help and no arguments pass through
    // unchanged.
    const std::vector<Case> cases = {
        {{"-r:127.0.0.1", "-p:161", "-o:1.3"}, {"-r:127.0.0.1", t, "-p:161", "-o:1.3"}},
        {{"-v:2c", "-r=localhost"}, {"-v:2c", "-r=localhost", t}},
        {{"--host", "::1", "-to:1.3"}, {"--host", "::1", t, "-to:1.3"}},
        {{"--host=[::1]"}, {"--host=[::1]", t}},
        // A test about the timeout keeps its own, in each spelling.
        {{"-r:127.0.0.1", "-t:1"}, {"-r:127.0.0.1", "-t:1"}},
        {{"-t=2", "-r:127.0.0.1"}, {"-t=2", "-r:127.0.0.1"}},
        {{"-r:127.0.0.1", "-t", "3"}, {"-r:127.0.0.1", "-t", "3"}},
        {{"--timeout=4", "-r:127.0.0.1"}, {"--timeout=4", "-r:127.0.0.1"}},
        {{"-r:127.0.0.1", "--timeout", "5"}, {"-r:127.0.0.1", "--timeout", "5"}},
        // No peer: usage errors and help stay as they are.
        {{"-r:no-such-host.invalid", "-o:1.3"}, {"-r:no-such-host.invalid", "-o:1.3"}},
        {{"-r:", "-o:1.3"}, {"-r:", "-o:1.3"}},
        {{"-r"}, {"-r"}},
        {{"--help"}, {"--help"}},
        {{}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(e2e::with_peer_timeout(c.given), c.wanted) << ::testing::PrintToString(c.given);
}

TEST(E2eSupport, PortsAreReadFromTheProcesssOwnSockets) {
    e2e::SilentUdpPort silent;
    ASSERT_NE(silent.port(), 0);
    // The test's own process must own the silent port among its loopback UDP ports.
    const auto mine = e2e::loopback_udp_ports(::getpid());
    EXPECT_NE(std::find(mine.begin(), mine.end(), silent.port()), mine.end());

    auto agent = e2e::SnmpAgent::start();
    ASSERT_TRUE(agent.has_value()) << agent.error();
    // The agent and the receiver each bind exactly one loopback UDP port, and the two ports
    // differ.
    EXPECT_EQ(e2e::loopback_udp_ports((*agent)->pid()), std::vector<std::uint16_t>{(*agent)->port()});
    auto receiver = e2e::TrapReceiver::start();
    ASSERT_TRUE(receiver.has_value()) << receiver.error();
    EXPECT_EQ(e2e::loopback_udp_ports((*receiver)->pid()), std::vector<std::uint16_t>{(*receiver)->port()});
    EXPECT_NE((*agent)->port(), (*receiver)->port());
}

TEST(E2eSupport, AgentTakesExtraConfigLines) {
    e2e::AgentOptions options;
    // Extra lines are added to the agent's configuration. This one sets the sysLocation read back
    // below.
    options.extra_config = {"sysLocation basement"};
    auto agent = e2e::SnmpAgent::start(options);
    ASSERT_TRUE(agent.has_value()) << agent.error();
    with_client(builder((*agent)->port(), snmp::Version::V2c, "public"), [](snmp::Client& c) -> asio::awaitable<void> {
        auto r = co_await c.get(sys_location);
        EXPECT_TRUE(r.has_value());
        if (r) {
            EXPECT_EQ(r->varbinds.at(0).value, snmp::Value(snmp::OctetString{text("basement")}));
        }
    });
    int pid = (*agent)->pid();
    (*agent)->stop();
    // Signal 0 only checks that the process exists. A zombie would still count, so this passes
    // only once stop has ended the process and it is gone.
    EXPECT_NE(::kill(pid, 0), 0);
}

}  // namespace
