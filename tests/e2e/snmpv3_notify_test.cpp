// SNMPv3 traps from the local engine and SNMPv3 informs with discovery,
// received by Debian's snmptrapd.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "dedu-zoz/frame/session.hpp"
#include "snmp/engine.hpp"
#include "snmp/runtime.hpp"
#include "support/agents.hpp"

namespace {

using namespace std::chrono_literals;
using dedu::AuthProtocol;
using dedu::PrivProtocol;

// The engine ID the receiver's trap users are created with: 80 00 D8 F8 04 "e2e-host".
const snmp::Bytes local_engine_id{0x80, 0x00, 0xd8, 0xf8, 0x04, 'e', '2', 'e', '-', 'h', 'o', 's', 't'};

dedu::SessionOptions v3_options(std::string user, AuthProtocol auth, std::string auth_password, PrivProtocol priv,
                                std::string priv_password) {
    dedu::SessionOptions o;
    o.snmp_version = dedu::SnmpVersion::V3;
    o.community = "public";
    o.security_name = std::move(user);
    o.auth_protocol = auth;
    o.auth_password = std::move(auth_password);
    o.priv_protocol = priv;
    o.priv_password = std::move(priv_password);
    return o;
}

// The last arc n keeps each test's trap OID distinct: 1 for the trap test, 2 for the inform test
// and 3 for the bad-password trap. The log checks then look for ".1.3.6.1.4.1.32473.7.n".
snmp::Oid trap_oid(std::uint32_t n) { return {1, 3, 6, 1, 4, 1, 32473, 7, n}; }

// Sends one OCTET STRING varbind under the .7.0 arc that carries text. Each case passes its own
// text, such as "v3-trap-trap_sha_aes", so wait_for can find this notification in the receiver's
// log.
std::vector<snmp::VarBind> marker(std::string_view text) {
    std::vector<snmp::VarBind> vbs;
    vbs.push_back({{1, 3, 6, 1, 4, 1, 32473, 7, 0, 1}, snmp::OctetString{snmp::Bytes(text.begin(), text.end())}});
    return vbs;
}

// SetUp runs before every test, so each test gets a new receiver and its own log. Text written by
// one test cannot satisfy another test's wait_for.
class Receiver : public ::testing::Test {
protected:
    void SetUp() override {
        e2e::ReceiverOptions options;
        options.extra_config = e2e::config_lines("snmptrapd-v3.conf");
        auto started = e2e::TrapReceiver::start(options);
        // A fatal assertion in SetUp skips the test body, so the body never reaches a null
        // receiver_.
        ASSERT_TRUE(started) << started.error();
        receiver_ = std::move(*started);
    }

    // Makes a new runtime and runs the coroutine built by op until it completes. A failure to
    // create the runtime, a failure of the run and the operation's own error all come back as one
    // error string.
    template <class Op>
    std::expected<void, std::string> run(Op op) {
        auto runtime = snmp::Runtime::create();
        if (!runtime) return std::unexpected(runtime.error());
        auto result = runtime->run(op());
        if (!result) return std::unexpected(result.error());
        return *result;
    }

    std::unique_ptr<e2e::TrapReceiver> receiver_;
};

// Only the user and its protocols vary between cases. Each test supplies its own fixed passwords.
struct TrapCase {
    std::string user;
    AuthProtocol auth;
    PrivProtocol priv;
};

class V3Trap : public Receiver, public ::testing::WithParamInterface<TrapCase> {};

// The sender is the authoritative engine: no discovery, its own engine ID, boots and time.
TEST_P(V3Trap, FromTheLocalEngineIsLogged) {
    const TrapCase& c = GetParam();
    const std::uint16_t port = receiver_->port();
    const std::string text = "v3-trap-" + c.user;
    auto sent = run([&]() -> asio::awaitable<std::expected<void, std::string>> {
        auto builder = dedu::client_builder("127.0.0.1", port, e2e::peer_timeout,
                                            v3_options(c.user, c.auth, "trap-auth-pass", c.priv, "trap-priv-pass"));
        if (!builder) co_return std::unexpected(builder.error());
        // The same boots value goes to the local engine and to local_des_salt_state, so the DES
        // salt is derived from the boots the trap carries.
        const std::uint32_t boots = 12345;
        builder->local_engine(
            std::make_shared<snmp::LocalEngine>(snmp::LocalEngine{local_engine_id, boots, snmp::EngineClock::now()}));
        // Salt state is set for every case, AES ones included. If it cannot be derived, the test
        // fails before anything is sent.
        auto salts = snmp::local_des_salt_state(boots);
        if (!salts) co_return std::unexpected(salts.error());
        builder->des_salt_state(std::move(*salts));
        auto client = co_await builder->build();
        if (!client) co_return std::unexpected(client.error().text());
        auto oid = trap_oid(1);
        auto vbs = marker(text);
        auto done = co_await client->send_trap(std::move(oid), 777, std::move(vbs));
        if (!done) co_return std::unexpected(done.error().text());
        co_return std::expected<void, std::string>{};
    });
    ASSERT_TRUE(sent) << sent.error();
    // The test waits for the marker before reading the log, so the exact-line checks below run on
    // a log that already holds this notification.
    ASSERT_TRUE(receiver_->wait_for(text)) << receiver_->log();
    const std::string log = receiver_->log();
    EXPECT_NE(log.find(".1.3.6.1.2.1.1.3.0 = Timeticks: (777)"), std::string::npos) << log;
    EXPECT_NE(log.find(".1.3.6.1.6.3.1.1.4.1.0 = OID: .1.3.6.1.4.1.32473.7.1"), std::string::npos) << log;
}

// The name generator uses the user as the test name, so every user here must be a valid gtest name
// (letters, digits, underscore).
INSTANTIATE_TEST_SUITE_P(Users, V3Trap,
                         ::testing::Values(TrapCase{"trap_sha_aes", AuthProtocol::Sha, PrivProtocol::Aes128},
                                           TrapCase{"trap_md5_des", AuthProtocol::Md5, PrivProtocol::Des}),
                         [](const ::testing::TestParamInfo<TrapCase>& info) { return info.param.user; });

class V3Inform : public Receiver, public ::testing::WithParamInterface<TrapCase> {};

// Informs go to the receiver's engine, which connect leaves to discovery.
TEST_P(V3Inform, WithDiscoveryIsAcknowledgedAndLogged) {
    const TrapCase& c = GetParam();
    const std::uint16_t port = receiver_->port();
    const std::string text = "v3-inform-" + c.user;
    // connect is given no engine ID, so the client has to discover the receiver's engine before
    // the inform can be authenticated.
    auto sent = run([&]() -> asio::awaitable<std::expected<void, std::string>> {
        auto client =
            co_await dedu::connect("127.0.0.1", port, e2e::peer_timeout,
                                   v3_options(c.user, c.auth, "inform-auth-pass", c.priv, "inform-priv-pass"));
        if (!client) co_return std::unexpected(client.error());
        auto oid = trap_oid(2);
        auto vbs = marker(text);
        // The test treats a successful return from inform as the receiver's acknowledgment.
        auto done = co_await client->inform(std::move(oid), 888, std::move(vbs));
        if (!done) co_return std::unexpected(done.error().text());
        co_return std::expected<void, std::string>{};
    });
    // The receiver's log is printed as well, because a failed inform can come from the receiver
    // refusing the user.
    ASSERT_TRUE(sent) << sent.error() << "\n" << receiver_->log();
    ASSERT_TRUE(receiver_->wait_for(text)) << receiver_->log();
    const std::string log = receiver_->log();
    EXPECT_NE(log.find(".1.3.6.1.6.3.1.1.4.1.0 = OID: .1.3.6.1.4.1.32473.7.2"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Users, V3Inform,
                         ::testing::Values(TrapCase{"inform_sha256_aes256", AuthProtocol::Sha256, PrivProtocol::Aes256},
                                           TrapCase{"inform_sha_des", AuthProtocol::Sha, PrivProtocol::Des}),
                         [](const ::testing::TestParamInfo<TrapCase>& info) { return info.param.user; });

// A trap user the receiver does not know is dropped by it: nothing is logged.
TEST_F(Receiver, TrapWithAWrongPasswordIsNotLogged) {
    const std::uint16_t port = receiver_->port();
    auto sent = run([&]() -> asio::awaitable<std::expected<void, std::string>> {
        // The user name and privacy password are valid, and only the authentication password
        // differs. The digest therefore fails on the receiver.
        auto builder = dedu::client_builder(
            "127.0.0.1", port, e2e::peer_timeout,
            v3_options("trap_sha_aes", AuthProtocol::Sha, "not-the-password", PrivProtocol::Aes128, "trap-priv-pass"));
        if (!builder) co_return std::unexpected(builder.error());
        // No des_salt_state is set because this case uses AES128.
        builder->local_engine(
            std::make_shared<snmp::LocalEngine>(snmp::LocalEngine{local_engine_id, 2, snmp::EngineClock::now()}));
        auto client = co_await builder->build();
        if (!client) co_return std::unexpected(client.error().text());
        auto oid = trap_oid(3);
        auto vbs = marker("v3-trap-bad");
        auto done = co_await client->send_trap(std::move(oid), 1, std::move(vbs));
        if (!done) co_return std::unexpected(done.error().text());
        co_return std::expected<void, std::string>{};
    });
    // A trap gets no response, so sending it succeeds even though the receiver rejects it.
    ASSERT_TRUE(sent) << sent.error();
    // The wait is limited to 1000ms. The test passes only if the marker does not appear within
    // that time.
    EXPECT_FALSE(receiver_->wait_for("v3-trap-bad", 1000ms)) << receiver_->log();
}

}  // namespace
