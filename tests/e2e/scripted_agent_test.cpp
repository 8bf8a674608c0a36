// The scripted agent against the SNMP client and Net-SNMP's tools: each
// fault rule does what its documentation says and every request is logged.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "snmp/client.hpp"
#include "snmp/runtime.hpp"
#include "support/agents.hpp"
#include "support/client.hpp"
#include "support/scripted_agent.hpp"

namespace {

using namespace std::chrono_literals;
using e2e::ScriptedAgent;
using snmp::Bytes;
using snmp::Oid;

// Copies each char of the view into one byte of a Bytes vector, with no terminator added; used for
// community strings and OctetString values.
Bytes text(std::string_view s) { return Bytes(s.begin(), s.end()); }

// Instance OID of a system-group scalar: arc picks the column under 1.3.6.1.2.1.1 and the trailing
// 0 is the scalar instance, so sys(5) is 1.3.6.1.2.1.1.5.0.
Oid sys(std::uint32_t arc) { return {1, 3, 6, 1, 2, 1, 1, arc, 0}; }
// The group prefix with no instance; GETNEXT or GETBULK starting here reaches sys(1) first.
const Oid system_group{1, 3, 6, 1, 2, 1, 1};
// The same OID as sys(arc) in the dotted text form, with a leading dot, that scripts and
// request_lines use; sys_text(5) is ".1.3.6.1.2.1.1.5.0", matching sys(5).
std::string sys_text(std::uint32_t arc) { return fmt::format(".1.3.6.1.2.1.1.{}.0", arc); }

// sysDescr.0 .. sysServices.0 as plain text and numbers.
ScriptedAgent::Script system_script() {
    // Columns 1 to 7 are added in ascending order, so walks meet them in this order. Later tests
    // depend on these values, for example sys(5) answering "name", sys(7) answering 72 and sys(3)
    // answering 4242 ticks.
    ScriptedAgent::Script s;
    s.add(sys_text(1), e2e::octets("scripted"))
        .add(sys_text(2), e2e::object_id(".1.3.6.1.4.1.8072.3.2.10"))
        .add(sys_text(3), e2e::timeticks(4242))
        .add(sys_text(4), e2e::octets("ops"))
        .add(sys_text(5), e2e::octets("name"))
        .add(sys_text(6), e2e::octets("rack"))
        .add(sys_text(7), e2e::integer(72));
    return s;
}

// EXPECT_TRUE is used instead of ASSERT_TRUE because this function returns a value. On failure it
// records the agent's error text and returns null, so each caller follows with ASSERT_TRUE(agent)
// to end the test.
std::unique_ptr<ScriptedAgent> start(const ScriptedAgent::Script& s) {
    auto agent = ScriptedAgent::start(s);
    // The message checks agent again because error() may only be read when no agent was produced.
    EXPECT_TRUE(agent.has_value()) << (agent ? "" : agent.error());
    return agent ? std::move(*agent) : nullptr;
}

// Client settings for the agent on IPv4 loopback. retries(0) means a timed-out request is not
// resent, so each client call adds one entry to the agent's request log, as the counting tests
// expect. The default community "public" is accepted unless a script restricts communities.
snmp::ClientBuilder builder(std::uint16_t port, snmp::Version version = snmp::Version::V2c,
                            std::string_view community = "public") {
    snmp::ClientBuilder b;
    b.security(snmp::CommunitySecurity{text(community), version})
        .target("127.0.0.1", port)
        .request_timeout(e2e::peer_timeout)
        .retries(0)
        .construction_timeout(e2e::peer_timeout);
    return b;
}

using e2e::with_client;

// Keeps only the OIDs, in order, so a walk can be compared with an expected list in one EXPECT_EQ.
std::vector<Oid> oids_of(const std::vector<snmp::VarBind>& vbs) {
    std::vector<Oid> out;
    for (const auto& vb : vbs) out.push_back(vb.oid);
    return out;
}

// Each case pairs the script's value with the Value the client must decode from the wire. The
// range edges used are the lowest INT32, Counter32 and Counter64 at their maxima, and a
// sub-identifier of 4294967295.
TEST(ScriptedAgent, ServesEveryValueType) {
    struct Case {
        e2e::ScriptValue script;
        snmp::Value wire;
    };
    // The lowest INT32 is written as -2147483647 - 1 because the literal 2147483648 does not fit
    // in int before the minus is applied.
    const std::vector<Case> cases{
        {e2e::integer(-2147483648LL), snmp::Integer{-2147483647 - 1}},
        {e2e::octets("caf\xc3\xa9"), snmp::OctetString{text("caf\xc3\xa9")}},
        {e2e::hex("00FF80"), snmp::OctetString{Bytes{0x00, 0xff, 0x80}}},
        {e2e::null(), snmp::Null{}},
        {e2e::object_id("1.3.6.1.4.1.2.4294967295"), snmp::ObjectId{{1, 3, 6, 1, 4, 1, 2, 4294967295u}}},
        {e2e::ip_address("192.0.2.255"), snmp::IpAddress{{192, 0, 2, 255}}},
        {e2e::counter32(4294967295u), snmp::Counter32{4294967295u}},
        {e2e::gauge32(128), snmp::Gauge32{128}},
        {e2e::timeticks(0), snmp::TimeTicks{0}},
        {e2e::opaque("9f780442f60000"), snmp::Opaque{Bytes{0x9f, 0x78, 0x04, 0x42, 0xf6, 0x00, 0x00}}},
        {e2e::counter64(18446744073709551615ull), snmp::Counter64{18446744073709551615ull}},
        {e2e::no_such_instance(), snmp::NoSuchInstance{}},
    };
    // Case i is served at 1.3.6.1.4.1.99999.(i+1), so the twelve cases occupy arcs 1 to 12. asked
    // holds the same OIDs in the same order, so its indexes line up with cases.
    ScriptedAgent::Script s;
    std::vector<Oid> asked;
    // i is uint32_t so that i + 1 converts into an Oid arc without a narrowing error in the braced
    // list.
    for (std::uint32_t i = 0; i < cases.size(); ++i) {
        s.add(fmt::format(".1.3.6.1.4.1.99999.{}", i + 1), cases[i].script);
        asked.push_back({1, 3, 6, 1, 4, 1, 99999, i + 1});
    }
    auto agent = start(s);
    ASSERT_TRUE(agent);
    auto b = builder(agent->port());
    // Raised above the twelve OIDs asked for, so the per-request cap does not limit this GET.
    b.max_oids_per_request(100);
    with_client(std::move(b), [&](snmp::Client& c) -> asio::awaitable<void> {
        auto got = co_await c.get_many(asked);
        EXPECT_TRUE(got.has_value());
        if (!got) co_return;
        EXPECT_EQ(got->varbinds.size(), cases.size());
        // Bounded by both sizes, so a short answer shows up as failed expectations rather than a
        // read past the end.
        for (std::size_t i = 0; i < cases.size() && i < got->varbinds.size(); ++i) {
            EXPECT_EQ(got->varbinds[i].oid, asked[i]) << i;
            EXPECT_EQ(got->varbinds[i].value, cases[i].wire) << cases[i].script;
        }
        // The same table in order over GETBULK, then the end of the view.
        std::vector<Oid> start_oid{{1, 3, 6, 1, 4, 1, 99999}};
        // With 0 non-repeaters and 50 repetitions from the enterprise prefix, the twelve variables
        // come back in order. One more repetition then runs past the last, so cases.size() + 1
        // items are expected.
        auto bulk = co_await c.get_bulk(start_oid, 0, 50);
        EXPECT_TRUE(bulk.has_value());
        if (!bulk) co_return;
        EXPECT_EQ(bulk->size(), cases.size() + 1);
        if (bulk->size() != cases.size() + 1) co_return;
        for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ((*bulk)[i].value, cases[i].wire) << i;
        // The extra item repeats the last OID asked, with endOfMibView as its value.
        EXPECT_EQ(bulk->back().oid, asked.back());
        EXPECT_TRUE(std::holds_alternative<snmp::EndOfMibView>(bulk->back().value));
    });
}

TEST(ScriptedAgent, MissingVariablesByVersion) {
    // sys(8) is added as a Counter64 after the seven text and number scalars. SNMPv1 cannot carry
    // that type, so the two versions see the end of the view at different places.
    auto agent = start(system_script().add(".1.3.6.1.2.1.1.8.0", e2e::counter64(5)));
    ASSERT_TRUE(agent);
    with_client(builder(agent->port()), [](snmp::Client& c) -> asio::awaitable<void> {
        // sys(1) exists. The test expects noSuchObject for sys(9) and noSuchInstance for the bare
        // prefix 1.3.6.1.2.1.1.9. Under v2c neither fails the request.
        std::vector<Oid> asked{sys(1), sys(9), {1, 3, 6, 1, 2, 1, 1, 9}};
        auto got = co_await c.get_many(asked);
        EXPECT_TRUE(got.has_value());
        if (!got || got->varbinds.size() != 3) co_return;
        EXPECT_TRUE(std::holds_alternative<snmp::NoSuchObject>(got->varbinds[1].value));
        EXPECT_TRUE(std::holds_alternative<snmp::NoSuchInstance>(got->varbinds[2].value));
        // sys(8) is the last scripted variable. GETNEXT from it echoes the asked OID with
        // endOfMibView.
        auto end = co_await c.get_next(sys(8));
        EXPECT_TRUE(end.has_value());
        if (end && end->varbinds.size() == 1) {
            EXPECT_EQ(end->varbinds[0].oid, sys(8));
            EXPECT_TRUE(std::holds_alternative<snmp::EndOfMibView>(end->varbinds[0].value));
        }
    });
    // Same agent over v1, which has no exception values. The missing sys(9) fails the whole GET
    // with noSuchName, and error index 2 is its 1-based position in the request.
    with_client(builder(agent->port(), snmp::Version::V1), [](snmp::Client& c) -> asio::awaitable<void> {
        std::vector<Oid> asked{sys(1), sys(9)};
        auto got = co_await c.get_many(asked);
        EXPECT_FALSE(got.has_value());
        if (!got) {
            EXPECT_EQ(got.error().innermost_status(), snmp::status_no_such_name);
            EXPECT_EQ(got.error().innermost().error_index(), 2u);
        }
        // Counter64 does not exist for SNMPv1: the walk ends before it.
        auto end = co_await c.get_next(sys(7));
        EXPECT_FALSE(end.has_value());
        if (!end) {
            EXPECT_EQ(end.error().innermost_status(), snmp::status_no_such_name);
        }
    });
}

TEST(ScriptedAgent, GenErrOnRequestsTouchingTheVariable) {
    // Any request whose answer would include sys(5) fails with genErr.
    auto agent = start(system_script().gen_err_on(sys_text(5)));
    ASSERT_TRUE(agent);
    with_client(builder(agent->port()), [](snmp::Client& c) -> asio::awaitable<void> {
        struct Case {
            const char* what;
            std::vector<Oid> oids;
            // gen_err_index below is the 1-based request position the error names, or 0 when the
            // request must be answered.
            int kind;  // 0 GET, 1 GETNEXT, 2 GETBULK
            std::uint32_t non_repeaters, repetitions;
            std::int64_t gen_err_index;  // 0: answered
        };
        // Traces: GETNEXT from sys(5) answers sys(6), so it is untouched. Four repetitions from
        // the group stop at sys(4), while five reach sys(5). With one non-repeater, sys(6) yields
        // sys(7) and the group repeater walks into sys(5), giving index 2. In the last case the
        // non-repeater sys(4) yields sys(5) itself, giving index 1.
        const std::vector<Case> cases{
            {"GET naming it", {sys(5)}, 0, 0, 0, 1},
            {"GET naming it second", {sys(1), sys(5)}, 0, 0, 0, 2},
            {"GET of others", {sys(4), sys(6)}, 0, 0, 0, 0},
            {"GETNEXT reaching it", {sys(4)}, 1, 0, 0, 1},
            {"GETNEXT from it", {sys(5)}, 1, 0, 0, 0},
            {"GETNEXT reaching it second", {sys(1), sys(4)}, 1, 0, 0, 2},
            {"GETBULK short of it", {system_group}, 2, 0, 4, 0},
            {"GETBULK reaching it", {system_group}, 2, 0, 5, 1},
            {"GETBULK repeater column", {sys(6), system_group}, 2, 1, 10, 2},
            {"GETBULK non-repeater", {sys(4), sys(6)}, 2, 1, 3, 1},
        };
        // All cases share one client and agent. The genErr rule changes no stored value, so the
        // order of cases does not matter.
        for (const auto& k : cases) {
            std::optional<snmp::Error> error;
            if (k.kind == 0) {
                auto r = co_await c.get_many(k.oids);
                if (!r) error = r.error();
            } else if (k.kind == 1) {
                auto r = co_await c.get_next_many(k.oids);
                if (!r) error = r.error();
            } else {
                auto r = co_await c.get_bulk(k.oids, k.non_repeaters, k.repetitions);
                if (!r) error = r.error();
            }
            if (k.gen_err_index == 0) {
                // gtest evaluates the streamed message only when the expectation fails, that is,
                // only when error holds a value.
                EXPECT_FALSE(error.has_value()) << k.what << ": " << error->text();
            } else {
                EXPECT_TRUE(error.has_value()) << k.what;
                if (!error) continue;
                EXPECT_EQ(error->innermost_status(), snmp::status_gen_err) << k.what;
                EXPECT_EQ(error->innermost().error_index(), static_cast<std::uint32_t>(k.gen_err_index)) << k.what;
            }
        }
    });
}

TEST(ScriptedAgent, TooBigAboveMaxRepetitionsThenRecorded) {
    // GETBULK with max-repetitions above 3 is refused with tooBig; a request of 3 is answered.
    auto agent = start(system_script().too_big_above(3));
    ASSERT_TRUE(agent);
    with_client(builder(agent->port()), [](snmp::Client& c) -> asio::awaitable<void> {
        std::vector<Oid> start_oid{system_group};
        // Four repetitions exceed the limit. tooBig points at no variable, so its error index is
        // 0.
        auto big = co_await c.get_bulk(start_oid, 0, 4);
        EXPECT_FALSE(big.has_value());
        if (!big) {
            EXPECT_EQ(big.error().innermost_status(), snmp::status_too_big);
            EXPECT_EQ(big.error().innermost().error_index(), 0u);
        }
        auto fits = co_await c.get_bulk(start_oid, 0, 3);
        EXPECT_TRUE(fits.has_value());
        if (fits) {
            EXPECT_EQ(oids_of(*fits), (std::vector<Oid>{sys(1), sys(2), sys(3)}));
        }
        auto next = co_await c.get_next(sys(3));
        EXPECT_TRUE(next.has_value());
    });
    // The log is in arrival order. request_lines renders a GETBULK as "getbulk <non-repeaters>
    // <max-repetitions> <oids>".
    auto seen = agent->requests();
    EXPECT_EQ(e2e::request_lines(seen),
              (std::vector<std::string>{"getbulk 0 4 .1.3.6.1.2.1.1", "getbulk 0 3 .1.3.6.1.2.1.1",
                                        "getnext " + sys_text(3)}));
    ASSERT_EQ(seen.size(), 3u);
    // status holds the error status the agent answered with: 1 (tooBig) for the refused bulk and 0
    // for the one answered.
    EXPECT_EQ(seen[0].status, std::optional<std::int64_t>(1));
    EXPECT_EQ(seen[1].status, std::optional<std::int64_t>(0));
    EXPECT_EQ(seen[0].version, "v2c");
    EXPECT_EQ(seen[0].community, "public");
    EXPECT_EQ(seen[0].max_repetitions, 4);
    // Request varbinds carry null values, so the single asked OID is logged with one null.
    EXPECT_EQ(seen[0].values, std::vector<e2e::ScriptValue>{e2e::null()});
    // The second bulk is a new request with its own id, not a resend of the first.
    EXPECT_NE(seen[0].request_id, seen[1].request_id);
    EXPECT_EQ(seen[2].outcome, "answered");
}

TEST(ScriptedAgent, ShapeFaults) {
    auto s = system_script();
    // nth picks which requests a rule applies to, counted from 1 in arrival order; the four rules
    // here match the four client calls in turn. With two OIDs asked, the truncated answer carries
    // one varbind.
    ScriptedAgent::Rule truncate;
    truncate.nth = {1};
    truncate.truncate = 1;
    // On request 2, the varbind answered for sys(2) comes back under the OID that was asked, as
    // the check on the GETNEXT below shows.
    ScriptedAgent::Rule repeat;
    repeat.nth = {2};
    repeat.repeat_oid = {sys_text(2)};
    // On request 3, a GETBULK of 5: sys(3) comes back as its asked sys(2), and sys(4) drops below
    // its asked sys(3). The value of sys(2) is replaced with endOfMibView.
    ScriptedAgent::Rule bulk;
    bulk.nth = {3};
    bulk.repeat_oid = {sys_text(3)};
    bulk.decrease_oid = {sys_text(4)};
    bulk.value_at = {{sys_text(2), e2e::end_of_mib_view()}};
    // On request 4, an extra varbind is appended after the real answer.
    ScriptedAgent::Rule extra;
    extra.nth = {4};
    extra.append = {{sys_text(7), e2e::integer(1)}};
    s.rule(truncate).rule(repeat).rule(bulk).rule(extra);
    auto agent = start(s);
    ASSERT_TRUE(agent);
    with_client(builder(agent->port()), [](snmp::Client& c) -> asio::awaitable<void> {
        std::vector<Oid> two{sys(1), sys(2)};
        auto short_answer = co_await c.get_many(two);
        EXPECT_TRUE(short_answer.has_value());
        if (short_answer) {
            EXPECT_EQ(short_answer->varbinds.size(), 1u);
            // The short answer is accepted. The client notes the mismatch in anomalies instead of
            // failing the call.
            EXPECT_FALSE(short_answer->anomalies.empty());
        }
        auto repeated = co_await c.get_next(sys(1));
        EXPECT_TRUE(repeated.has_value());
        if (repeated && repeated->varbinds.size() == 1) {
            EXPECT_EQ(repeated->varbinds[0].oid, sys(1));
            EXPECT_FALSE(repeated->anomalies.empty());
        }
        std::vector<Oid> start_oid{system_group};
        auto bulk = co_await c.get_bulk(start_oid, 0, 5);
        EXPECT_TRUE(bulk.has_value());
        if (bulk) {
            // 3.0 repeats its asked 2.0; 4.0 goes below its asked 3.0: the last arc is 0, so the parent.
            EXPECT_EQ(oids_of(*bulk), (std::vector<Oid>{sys(1), sys(2), sys(2), {1, 3, 6, 1, 2, 1, 1, 3}, sys(5)}));
            if (bulk->size() == 5) {
                // Index 1 is sys(2), whose value the bulk rule replaced.
                EXPECT_TRUE(std::holds_alternative<snmp::EndOfMibView>((*bulk)[1].value));
            }
        }
        auto more = co_await c.get(sys(1));
        EXPECT_TRUE(more.has_value());
        if (more) {
            // One OID asked, two varbinds returned: the real one plus the appended sys(7).
            EXPECT_EQ(more->varbinds.size(), 2u);
        }
    });
}

TEST(ScriptedAgent, DecoysBeforeTheAnswerAreIgnored) {
    // Before each real answer the agent sends three decoys: a stale answer, one from another port
    // and one with another community. The client has to discard all three.
    auto agent = start(system_script().decoys_before({"stale", "foreign_port", "foreign_community"}));
    ASSERT_TRUE(agent);
    with_client(builder(agent->port()), [](snmp::Client& c) -> asio::awaitable<void> {
        // Two calls, so the decoys are faced again after a first answer has been taken.
        for (int i = 0; i < 2; ++i) {
            auto r = co_await c.get(sys(5));
            EXPECT_TRUE(r.has_value());
            if (r && r->varbinds.size() == 1) {
                EXPECT_EQ(r->varbinds[0].value, snmp::Value(snmp::OctetString{text("name")}));
            }
        }
    });
    // One request each: nothing was retried, no decoy was taken for an answer.
    EXPECT_EQ(agent->requests().size(), 2u);
}

TEST(ScriptedAgent, StaleAnswerIgnoredByNetSnmp) {
    // A second opinion on the stale answer only: a client that took it would print "decoy".
    // (Net-SNMP's tools take answers from another port or community.)
    auto agent = start(system_script().decoys_before({"stale"}));
    ASSERT_TRUE(agent);
    // The Net-SNMP tools run with an environment built from a directory under the agent's own
    // directory.
    auto env = e2e::netsnmp_environment(agent->dir() / "netsnmp");
    // -On prints numeric OIDs so the output matches sys_text. -t takes the count of
    // e2e::peer_timeout, and -r 0 turns off retries.
    auto r = e2e::run_program("/usr/bin/snmpget",
                              {"-v2c", "-c", "public", "-On", "-t", std::to_string(e2e::peer_timeout.count()), "-r",
                               "0", fmt::format("127.0.0.1:{}", agent->port()), sys_text(5)},
                              {.env = env});
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.out, sys_text(5) + " = STRING: \"name\"\n");
}

TEST(ScriptedAgent, SilenceAfterSomeRequests) {
    // The first request is answered; every later one is dropped.
    auto agent = start(system_script().silence_after(1));
    ASSERT_TRUE(agent);
    with_client(builder(agent->port()), [](snmp::Client& c) -> asio::awaitable<void> {
        auto first = co_await c.get(sys(1));
        EXPECT_TRUE(first.has_value());
    });
    // Only the dropped request and its retry wait for the short timeout.
    with_client(std::move(builder(agent->port()).request_timeout(300ms).retries(1).retry_pause(0ms)),
                [](snmp::Client& c) -> asio::awaitable<void> {
                    auto second = co_await c.get(sys(1));
                    EXPECT_FALSE(second.has_value());
                    if (!second) {
                        EXPECT_TRUE(second.error().is(snmp::ErrorKind::Timeout));
                    }
                });
    // A dropped datagram is logged when the agent reads it, which a busy machine may delay.
    agent->wait_for_requests(3);
    auto seen = agent->requests();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].outcome, "answered");
    EXPECT_EQ(seen[1].outcome, "dropped");
    EXPECT_EQ(seen[2].outcome, "dropped");
    // The retry resends the same request id, unlike a new call.
    EXPECT_EQ(seen[1].request_id, seen[2].request_id);
}

TEST(ScriptedAgent, CommunityCheckedDelayAndCanned) {
    auto s = system_script();
    // Only "public" is accepted, and every answer is delayed by 100 ms.
    s.communities({"public"}).delay_every(100ms);
    ScriptedAgent::Canned canned;
    canned.error_status = "authorizationError";
    canned.error_index = 0;
    // The third request gets this canned error instead of its answer.
    s.canned(3, canned);
    auto agent = start(s);
    ASSERT_TRUE(agent);
    // "private" is refused, so nothing comes back. The 300 ms timeout bounds the wait, and this
    // refused attempt is logged as request 1.
    with_client(std::move(builder(agent->port(), snmp::Version::V2c, "private").request_timeout(300ms)),
                [](snmp::Client& c) -> asio::awaitable<void> {
                    auto r = co_await c.get(sys(1));
                    EXPECT_FALSE(r.has_value());
                });
    with_client(builder(agent->port()), [](snmp::Client& c) -> asio::awaitable<void> {
        // Request 2 is answered despite the 100 ms delay, because it is shorter than peer_timeout.
        auto late = co_await c.get(sys(1));
        EXPECT_TRUE(late.has_value());
        auto canned_answer = co_await c.get(sys(1));
        EXPECT_FALSE(canned_answer.has_value());
        if (!canned_answer) {
            // The status scripted as authorizationError arrives as 16.
            EXPECT_EQ(canned_answer.error().innermost_status(), 16);
        }
    });
    auto seen = agent->requests();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].outcome, "refused");
    EXPECT_EQ(seen[0].community, "private");
    EXPECT_EQ(seen[1].outcome, "answered");
}

TEST(ScriptedAgent, SetStoresOrFailsAsScripted) {
    auto s = system_script();
    // Request 1, the first SET, is stored. As the cases below show, each set_error's second
    // argument becomes the error index and its third is the request it hits: requests 2, 3 and 4
    // fail with notWritable at 2, tooBig at 0 and genErr at 7.
    s.set_error("notWritable", 2, 2).set_error("tooBig", 0, 3).set_error("genErr", 7, 4);
    auto agent = start(s);
    ASSERT_TRUE(agent);
    with_client(builder(agent->port(), snmp::Version::V2c, "private"), [](snmp::Client& c) -> asio::awaitable<void> {
        std::vector<snmp::VarBind> vbs;
        vbs.push_back({sys(4), snmp::OctetString{text("new contact")}});
        vbs.push_back({{1, 3, 6, 1, 4, 1, 99999, 1}, snmp::Counter64{7}});
        auto stored = co_await c.set_many(vbs);
        EXPECT_TRUE(stored.has_value());
        if (stored) {
            // A successful SET echoes the bindings it wrote.
            EXPECT_EQ(*stored, vbs);
        }

        struct Case {
            std::int32_t status;
            std::uint32_t index;
            bool failing_oid;
        };
        // failing_oid exists only when the index names a varbind of the request. Index 2 names the
        // Counter64 OID, while 0 and 7 (beyond two varbinds) name none.
        for (const Case k : {Case{17, 2, true}, Case{1, 0, false}, Case{5, 7, false}}) {
            auto r = co_await c.set_many(vbs);
            EXPECT_FALSE(r.has_value());
            if (r) continue;
            const auto& in = r.error().innermost();
            EXPECT_EQ(in.status(), k.status);
            EXPECT_EQ(in.error_index(), k.index);
            EXPECT_EQ(in.failing_oid().has_value(), k.failing_oid);
        }
        // Read back after the three failures: sys(4) still holds what the first SET wrote.
        auto back = co_await c.get(sys(4));
        EXPECT_TRUE(back.has_value());
        if (back && back->varbinds.size() == 1) {
            EXPECT_EQ(back->varbinds[0].value, vbs[0].value);
        }
    });
    auto seen = agent->requests();
    // Five requests: the stored SET, three failing SETs and the final GET.
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[0].pdu, "set");
    EXPECT_EQ(seen[0].community, "private");
    EXPECT_EQ(seen[0].bindings(), (std::vector<e2e::Binding>{{sys_text(4), e2e::octets("new contact")},
                                                             {".1.3.6.1.4.1.99999.1", e2e::counter64(7)}}));
    // Request 2 carries the first scripted failure, notWritable (17).
    EXPECT_EQ(seen[1].status, std::optional<std::int64_t>(17));
}

TEST(ScriptedAgent, NotificationsRecordedInformAnswered) {
    // An empty script, so no variables are served; notifications are still logged.
    auto agent = start(ScriptedAgent::Script{});
    ASSERT_TRUE(agent);
    const Oid cold_start{1, 3, 6, 1, 6, 3, 1, 1, 5, 1};
    with_client(builder(agent->port()), [&](snmp::Client& c) -> asio::awaitable<void> {
        std::vector<snmp::VarBind> vbs;
        vbs.push_back({sys(5), snmp::OctetString{text("box")}});
        // The inform is acknowledged with its varbinds. These equal
        // notification_varbinds(cold_start, 77, vbs): sysUpTime.0, then snmpTrapOID.0, then the
        // caller's bindings, the same layout the trap's log entry shows below.
        auto answered = co_await c.inform(cold_start, 77, vbs);
        EXPECT_TRUE(answered.has_value()) << (answered ? "" : answered.error().text());
        if (answered) {
            EXPECT_EQ(*answered, snmp::notification_varbinds(cold_start, 77, vbs));
        }
        auto sent = co_await c.send_trap(cold_start, 78, vbs);
        EXPECT_TRUE(sent.has_value());
    });
    with_client(builder(agent->port(), snmp::Version::V1), [&](snmp::Client& c) -> asio::awaitable<void> {
        // Enterprise, agent address, generic trap 6, specific trap 17, timestamp 99, and no
        // varbinds; the log entry is checked field by field below.
        snmp::TrapV1Pdu trap{{1, 3, 6, 1, 4, 1, 8072}, {127, 0, 0, 1}, 6, 17, 99, {}};
        auto sent = co_await c.send_trap_v1(trap);
        EXPECT_TRUE(sent.has_value());
    });
    // Traps get no answer, so the client returning says nothing about the agent having read them;
    // wait for the log instead.
    ASSERT_TRUE(agent->wait_for_requests(3));
    auto seen = agent->requests();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].pdu, "inform");
    EXPECT_EQ(seen[0].outcome, "answered");
    EXPECT_EQ(seen[1].pdu, "trap");
    // The agent logs a trap as "ignored" because it sends nothing back, while the inform is
    // answered.
    EXPECT_EQ(seen[1].outcome, "ignored");
    EXPECT_EQ(seen[1].bindings(),
              (std::vector<e2e::Binding>{{".1.3.6.1.2.1.1.3.0", e2e::timeticks(78)},
                                         {".1.3.6.1.6.3.1.1.4.1.0", e2e::object_id(".1.3.6.1.6.3.1.1.5.1")},
                                         {sys_text(5), e2e::octets("box")}}));
    EXPECT_EQ(seen[2].pdu, "trapv1");
    EXPECT_EQ(seen[2].version, "v1");
    EXPECT_EQ(seen[2].enterprise, ".1.3.6.1.4.1.8072");
    EXPECT_EQ(seen[2].agent_address, "127.0.0.1");
    EXPECT_EQ(seen[2].generic_trap, 6);
    EXPECT_EQ(seen[2].specific_trap, 17);
    EXPECT_EQ(seen[2].timestamp, 99);
}

TEST(ScriptedAgent, NetSnmpToolsAgree) {
    auto agent = start(system_script());
    ASSERT_TRUE(agent);
    auto env = e2e::netsnmp_environment(agent->dir() / "netsnmp");
    const auto target = fmt::format("127.0.0.1:{}", agent->port());
    // -Cn1 makes sys(6) a non-repeater, and its next is sys(7) = 72. -Cr2 walks two steps from
    // sys(2): sys(3) and sys(4). Non-repeaters print first, and 4242 ticks print as 0:00:42.42.
    auto bulk = e2e::run_program("/usr/bin/snmpbulkget",
                                 {"-v2c", "-c", "public", "-On", "-Cn1", "-Cr2", target, sys_text(6), sys_text(2)},
                                 {.env = env});
    EXPECT_EQ(bulk.exit_status, 0) << bulk.err;
    EXPECT_EQ(bulk.out, sys_text(7) + " = INTEGER: 72\n" + sys_text(3) + " = Timeticks: (4242) 0:00:42.42\n" +
                            sys_text(4) + " = STRING: \"ops\"\n");
    // A v1 SET of sys(6) with the "private" community. The tool prints the stored value as the
    // agent echoes it.
    auto set = e2e::run_program("/usr/bin/snmpset", {"-v1", "-c", "private", "-On", target, sys_text(6), "s", "row 9"},
                                {.env = env});
    EXPECT_EQ(set.exit_status, 0) << set.err;
    EXPECT_EQ(set.out, sys_text(6) + " = STRING: \"row 9\"\n");
    auto trap = e2e::run_program(
        "/usr/bin/snmptrap",
        {"-v1", "-c", "public", target, ".1.3.6.1.4.1.8072", "127.0.0.1", "6", "3", "500", sys_text(1), "s", "hello"},
        {.env = env});
    EXPECT_EQ(trap.exit_status, 0) << trap.err;
    // snmptrap does not wait for the agent, so the log may still be filling.
    ASSERT_TRUE(agent->wait_for_requests(3));
    auto seen = agent->requests();
    ASSERT_EQ(seen.size(), 3u);
    // SET and trapv1 lines list the OIDs of their bindings.
    EXPECT_EQ(e2e::request_lines(seen), (std::vector<std::string>{"getbulk 1 2 " + sys_text(6) + " " + sys_text(2),
                                                                  "set " + sys_text(6), "trapv1 " + sys_text(1)}));
    EXPECT_EQ(seen[1].values, std::vector<e2e::ScriptValue>{e2e::octets("row 9")});
    EXPECT_EQ(seen[2].values, std::vector<e2e::ScriptValue>{e2e::octets("hello")});
    EXPECT_EQ(seen[2].timestamp, 500);
}

}  // namespace

namespace {

TEST(ScriptedAgent, Ipv6AndMessageSizeLimit) {
    auto s = system_script();
    // The agent listens on IPv6 loopback and keeps each answer within 120 bytes.
    s.address("::1").max_message_size(120);
    auto agent = start(s);
    ASSERT_TRUE(agent);
    snmp::ClientBuilder b;
    b.security(snmp::CommunitySecurity{text("public"), snmp::Version::V2c})
        .target("[::1]", agent->port())
        .request_timeout(e2e::peer_timeout)
        .retries(0)
        .construction_timeout(e2e::peer_timeout);
    with_client(std::move(b), [](snmp::Client& c) -> asio::awaitable<void> {
        std::vector<Oid> start_oid{system_group};
        // Seven repetitions would cover the whole group. The answer must stop at some count from 1
        // to 6, still starting at sys(1) in order.
        auto bulk = co_await c.get_bulk(start_oid, 0, 7);
        EXPECT_TRUE(bulk.has_value());
        // Cut to what fits, from the front.
        if (bulk) {
            EXPECT_GE(bulk->size(), 1u);
            EXPECT_LT(bulk->size(), 7u);
            for (std::size_t i = 0; i < bulk->size(); ++i) {
                EXPECT_EQ((*bulk)[i].oid, sys(static_cast<std::uint32_t>(i + 1)));
            }
        }
        std::vector<Oid> all{sys(1), sys(2), sys(3), sys(4), sys(5), sys(6), sys(7)};
        // A GET cannot be cut short. All seven values exceed the limit, so the whole request fails
        // with tooBig.
        auto get = co_await c.get_many(all);
        EXPECT_FALSE(get.has_value());
        if (!get) {
            EXPECT_EQ(get.error().innermost_status(), snmp::status_too_big);
        }
    });
}

}  // namespace
