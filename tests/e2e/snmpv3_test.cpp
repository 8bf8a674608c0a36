// SNMPv3 through connect against Debian's snmpd (one agent for the whole
// matrix of protocols and levels) and, for 3DES, against a pysnmp agent.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "dedu-zoz/frame/session.hpp"
#include "snmp/engine.hpp"
#include "snmp/runtime.hpp"
#include "support/agents.hpp"
#include "support/v3_agents.hpp"

namespace {

using namespace std::chrono_literals;
using dedu::AuthProtocol;
using dedu::PrivProtocol;
using snmp::Bytes;

// These are sysDescr.0 and sysName.0 from the standard system group.
const snmp::Oid sys_descr{1, 3, 6, 1, 2, 1, 1, 1, 0};
const snmp::Oid sys_name{1, 3, 6, 1, 2, 1, 1, 5, 0};

// The exactEngineID of snmpd-v3.conf.
const char* const snmpd_engine_hex = "80001f8804646564752d76332d6531";
// The pysnmp agent's engine ID.
const char* const pysnmp_engine_hex = "80001f88047079736e6d702d6533";

// Reads two characters per byte, so "8000" gives {0x80, 0x00}. A trailing odd character is
// dropped, and a non-hex pair makes std::stoi throw.
Bytes from_hex(std::string_view hex) {
    Bytes out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    return out;
}

// These names make up the user names and passwords in Case::user and v3_options. "?" is returned
// only for a value outside the enum.
std::string_view auth_name(AuthProtocol a) {
    switch (a) {
    case AuthProtocol::Md5: return "md5";
    case AuthProtocol::Sha: return "sha";
    case AuthProtocol::Sha224: return "sha224";
    case AuthProtocol::Sha256: return "sha256";
    case AuthProtocol::Sha384: return "sha384";
    case AuthProtocol::Sha512: return "sha512";
    }
    return "?";
}

// Aes128 maps to plain "aes", and the Reeder variants get a "c" suffix.
std::string_view priv_name(PrivProtocol p) {
    switch (p) {
    case PrivProtocol::Des: return "des";
    case PrivProtocol::Des3: return "3des";
    case PrivProtocol::Aes128: return "aes";
    case PrivProtocol::Aes192: return "aes192";
    case PrivProtocol::Aes192Reeder: return "aes192c";
    case PrivProtocol::Aes256: return "aes256";
    case PrivProtocol::Aes256Reeder: return "aes256c";
    }
    return "?";
}

// One user of the matrix: no authentication, authentication only, or both.
struct Case {
    // When auth is empty the case is noAuthNoPriv. When auth is set and priv is empty the case is
    // authNoPriv.
    std::optional<AuthProtocol> auth;
    std::optional<PrivProtocol> priv;
    // When true, the engine ID is given in the options. Otherwise the client has to discover it.
    bool known_engine = false;

    // Sha256 with Aes128 gives "u_sha256_aes", and Md5 with no priv gives "u_md5_auth". Without
    // auth the result is "u_none" whatever priv holds.
    std::string user() const {
        if (!auth) return "u_none";
        return fmt::format("u_{}_{}", auth_name(*auth), priv ? priv_name(*priv) : "auth");
    }
    std::string name() const { return user() + (known_engine ? "_known_engine" : "_discovered"); }
};

// Passwords come from the protocol names: Sha gives "auth-sha-pass" and Aes256 gives
// "priv-aes256-pass". A protocol left unset keeps the option's default.
dedu::SessionOptions v3_options(const Case& c, std::string_view engine_hex) {
    dedu::SessionOptions o;
    o.snmp_version = dedu::SnmpVersion::V3;
    o.community = "public";
    o.security_name = c.user();
    if (c.auth) {
        o.auth_protocol = c.auth;
        o.auth_password = fmt::format("auth-{}-pass", auth_name(*c.auth));
    }
    if (c.priv) {
        o.priv_protocol = c.priv;
        o.priv_password = fmt::format("priv-{}-pass", priv_name(*c.priv));
    }
    // The hex is used only for known-engine cases. Otherwise engine_id is left to discovery.
    if (c.known_engine) o.engine_id = from_hex(engine_hex);
    return o;
}

// connect, then one GET; the value's octets or the error text.
std::expected<std::string, std::string> get_text(std::uint16_t port, dedu::SessionOptions options, snmp::Oid oid,
                                                 std::chrono::seconds timeout = e2e::peer_timeout) {
    auto runtime = snmp::Runtime::create();
    if (!runtime) return std::unexpected(runtime.error());
    // Inputs are coroutine parameters rather than captures, so their copies live in the coroutine
    // frame.
    auto op = [](std::uint16_t port, dedu::SessionOptions options, snmp::Oid oid,
                 std::chrono::seconds timeout) -> asio::awaitable<std::expected<std::string, std::string>> {
        auto client = co_await dedu::connect("127.0.0.1", port, timeout, std::move(options));
        if (!client) co_return std::unexpected(std::move(client.error()));
        auto answer = co_await client->get(std::move(oid));
        if (!answer) co_return std::unexpected(answer.error().text());
        // Exactly one varbind is required, and a value that is not an OCTET STRING is an error
        // rather than being converted.
        if (answer->varbinds.size() != 1) co_return std::unexpected(std::string("not one binding"));
        const auto* s = std::get_if<snmp::OctetString>(&answer->varbinds[0].value);
        if (!s) co_return std::unexpected(std::string("not an OCTET STRING"));
        co_return std::string(s->bytes.begin(), s->bytes.end());
    };
    auto result = runtime->run(op(port, std::move(options), std::move(oid), timeout));
    if (!result) return std::unexpected(result.error());
    return std::move(*result);
}

// For each known flag there is one unauthenticated user, 6 auth-only users and 6×6 users with
// privacy, giving 43 users and 86 cases in all. Des3 is not in this list; it is tested against
// pysnmp.
std::vector<Case> snmpd_cases() {
    const AuthProtocol auths[] = {AuthProtocol::Md5,    AuthProtocol::Sha,    AuthProtocol::Sha224,
                                  AuthProtocol::Sha256, AuthProtocol::Sha384, AuthProtocol::Sha512};
    const PrivProtocol privs[] = {PrivProtocol::Des,    PrivProtocol::Aes128,       PrivProtocol::Aes192,
                                  PrivProtocol::Aes256, PrivProtocol::Aes192Reeder, PrivProtocol::Aes256Reeder};
    std::vector<Case> out;
    for (bool known : {false, true}) {
        out.push_back({std::nullopt, std::nullopt, known});
        for (auto a : auths) out.push_back({a, std::nullopt, known});
        for (auto a : auths)
            for (auto p : privs) out.push_back({a, p, known});
    }
    return out;
}

// Each derived fixture is its own test suite, so one agent is started per suite and shared by that
// suite's tests.
class Snmpd : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        e2e::AgentOptions options;
        options.extra_config = e2e::config_lines("snmpd-v3.conf");
        auto started = e2e::SnmpAgent::start(options);
        // A start failure is stored rather than asserted, and every test then fails in SetUp with
        // that text.
        if (started) agent_ = std::move(*started);
        else start_error_ = started.error();
    }
    static void TearDownTestSuite() { agent_.reset(); }
    void SetUp() override {
        // A fatal failure in SetUp skips the test body, which would otherwise dereference a null
        // agent_.
        if (!agent_) GTEST_FAIL() << start_error_;
    }

    static std::uint16_t port() { return agent_->port(); }

    static std::unique_ptr<e2e::SnmpAgent> agent_;
    static std::string start_error_;
};
std::unique_ptr<e2e::SnmpAgent> Snmpd::agent_;
std::string Snmpd::start_error_;

class SnmpdMatrix : public Snmpd, public ::testing::WithParamInterface<Case> {};

TEST_P(SnmpdMatrix, GetThroughEveryLevelAndProtocol) {
    auto value = get_text(port(), v3_options(GetParam(), snmpd_engine_hex), sys_name);
    ASSERT_TRUE(value) << value.error() << "\n" << agent_->log();
    // Every user in the matrix must read the same sysName.0, "e2e-agent".
    EXPECT_EQ(*value, "e2e-agent");
}

INSTANTIATE_TEST_SUITE_P(Users, SnmpdMatrix, ::testing::ValuesIn(snmpd_cases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name(); });

TEST_F(Snmpd, DiscoveryLearnsTheConfiguredEngineId) {
    auto runtime = snmp::Runtime::create();
    ASSERT_TRUE(runtime);
    // The cache is handed to the builder so the test can inspect what discovery stored.
    auto cache = std::make_shared<snmp::EngineCache>();
    auto op = [](std::uint16_t port,
                 std::shared_ptr<snmp::EngineCache> cache) -> asio::awaitable<std::expected<void, std::string>> {
        // known_engine is false here, so the engine ID can only come from discovery.
        dedu::SessionOptions o = v3_options({AuthProtocol::Sha256, PrivProtocol::Aes128, false}, snmpd_engine_hex);
        auto builder = dedu::client_builder("127.0.0.1", port, e2e::peer_timeout, o);
        if (!builder) co_return std::unexpected(builder.error());
        builder->engine_cache(cache);
        auto client = co_await builder->build();
        if (!client) co_return std::unexpected(client.error().text());
        auto answer = co_await client->get(sys_descr);
        if (!answer) co_return std::unexpected(answer.error().text());
        co_return std::expected<void, std::string>{};
    };
    auto done = runtime->run(op(port(), cache));
    ASSERT_TRUE(done) << done.error();
    // The first check covers the runtime run and the second covers the operation's own result.
    ASSERT_TRUE(*done) << done->error();
    const auto* record = cache->find(asio::ip::udp::endpoint(asio::ip::make_address("127.0.0.1"), port()));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->engine_id, from_hex(snmpd_engine_hex));
    // Discovery must also record the agent's time, with boots of at least 1.
    ASSERT_TRUE(record->time);
    EXPECT_GE(record->time->boots, 1u);
}

struct Failure {
    std::string label;
    Case user;
    // An empty optional keeps the password that v3_options derives from user. An empty
    // security_name keeps user.user().
    std::optional<std::string> auth_password;
    std::optional<std::string> priv_password;
    std::string security_name;
    // The error text must contain this substring.
    std::string expected;  // in the error text
    // The timeout is passed to get_text, and it also bounds the elapsed-time check.
    std::chrono::seconds timeout = e2e::peer_timeout;
};

class SnmpdFailures : public Snmpd, public ::testing::WithParamInterface<Failure> {};

TEST_P(SnmpdFailures, FailWithAClearText) {
    const Failure& f = GetParam();
    auto o = v3_options(f.user, snmpd_engine_hex);
    if (f.auth_password) o.auth_password = f.auth_password;
    if (f.priv_password) o.priv_password = f.priv_password;
    if (!f.security_name.empty()) o.security_name = f.security_name;
    auto start = std::chrono::steady_clock::now();
    auto value = get_text(port(), std::move(o), sys_name, f.timeout);
    // If the call unexpectedly succeeds, the value it returned is printed.
    ASSERT_FALSE(value) << *value;
    EXPECT_NE(value.error().find(f.expected), std::string::npos) << value.error();
    // The failure must arrive within the timeout plus 2 seconds of slack, so a reported error
    // cannot hide behind retries or longer waits.
    EXPECT_LT(std::chrono::steady_clock::now() - start, f.timeout + 2s);
}

// level_above_the_user sends Sha authentication under the name u_none. wrong_priv_password expects
// a timeout, so its 1s timeout must agree with the expected text "timeout after 1s".
INSTANTIATE_TEST_SUITE_P(
    Users, SnmpdFailures,
    ::testing::Values(
        Failure{"wrong_auth_password",
                {AuthProtocol::Sha, std::nullopt, false},
                "not-the-password",
                {},
                "",
                "wrong digest"},
        Failure{"wrong_auth_password_known_engine",
                {AuthProtocol::Sha256, PrivProtocol::Aes128, true},
                "not-the-password",
                {},
                "",
                "wrong digest"},
        Failure{"unknown_user", {AuthProtocol::Sha, std::nullopt, false}, {}, {}, "nobody", "unknown user name"},
        Failure{"unknown_user_no_auth", {std::nullopt, std::nullopt, false}, {}, {}, "nobody", "unknown user name"},
        Failure{"level_above_the_user",
                {AuthProtocol::Sha, std::nullopt, false},
                {},
                {},
                "u_none",
                "unsupported security level"},
        // A wrong privacy key is silent on the wire.
        Failure{"wrong_priv_password",
                {AuthProtocol::Sha, PrivProtocol::Aes128, false},
                {},
                "not-the-password",
                "",
                "timeout after 1s",
                1s}),
    [](const ::testing::TestParamInfo<Failure>& info) { return info.param.label; });

TEST_F(Snmpd, WrongKnownEngineIdIsReported) {
    Case c{AuthProtocol::Sha, std::nullopt, false};
    auto o = v3_options(c, snmpd_engine_hex);
    // This engine ID differs from snmpd's. The expected message must then quote the agent's real
    // engine ID in hex.
    o.engine_id = from_hex("8000000001020304");
    auto value = get_text(port(), std::move(o), sys_name);
    ASSERT_FALSE(value);
    EXPECT_NE(value.error().find(fmt::format("unknown engine ID; the agent's engine ID is {}", snmpd_engine_hex)),
              std::string::npos)
        << value.error();
}

// There are 6 Des3 users for each known flag, giving 12, plus 8 key-extension cases using
// discovery only, for 20 in all.
std::vector<Case> pysnmp_cases() {
    std::vector<Case> out;
    for (bool known : {false, true})
        for (auto a : {AuthProtocol::Md5, AuthProtocol::Sha, AuthProtocol::Sha224, AuthProtocol::Sha256,
                       AuthProtocol::Sha384, AuthProtocol::Sha512})
            out.push_back({a, PrivProtocol::Des3, known});
    // The two key extensions differ only where the localized key is shorter than the AES key.
    for (auto a : {AuthProtocol::Md5, AuthProtocol::Sha})
        for (auto p :
             {PrivProtocol::Aes192, PrivProtocol::Aes256, PrivProtocol::Aes192Reeder, PrivProtocol::Aes256Reeder})
            out.push_back({a, p, false});
    return out;
}

class Pysnmp : public ::testing::TestWithParam<Case> {
protected:
    static void SetUpTestSuite() {
        // The pysnmp agent is started with the same engine ID that known-engine cases pass in
        // their options.
        auto started = e2e::PysnmpAgent::start(pysnmp_engine_hex);
        if (started) agent_ = std::move(*started);
        else start_error_ = started.error();
    }
    static void TearDownTestSuite() { agent_.reset(); }
    void SetUp() override {
        if (!agent_) GTEST_FAIL() << start_error_;
    }

    static std::unique_ptr<e2e::PysnmpAgent> agent_;
    static std::string start_error_;
};
std::unique_ptr<e2e::PysnmpAgent> Pysnmp::agent_;
std::string Pysnmp::start_error_;

TEST_P(Pysnmp, GetWithTripleDesAndTheAesKeyExtensions) {
    auto value = get_text(agent_->port(), v3_options(GetParam(), pysnmp_engine_hex), sys_descr);
    ASSERT_TRUE(value) << value.error() << "\n" << agent_->log();
    // The content of sysDescr is not fixed here, so only a non-empty value is required.
    EXPECT_FALSE(value->empty());
}

INSTANTIATE_TEST_SUITE_P(Users, Pysnmp, ::testing::ValuesIn(pysnmp_cases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name(); });

// A key extension must match the agent's: where the localized key is shorter
// than the AES key, the other extension gives another key and the agent
// cannot decrypt (silently: the request times out).
TEST_F(Snmpd, TheOtherKeyExtensionIsRefused) {
    // configured selects the user name and passwords the agent holds. used is the protocol the
    // client actually sends.
    struct Row {
        AuthProtocol auth;
        PrivProtocol used;
        PrivProtocol configured;
    };
    const Row rows[] = {{AuthProtocol::Md5, PrivProtocol::Aes192Reeder, PrivProtocol::Aes192},
                        {AuthProtocol::Sha, PrivProtocol::Aes256, PrivProtocol::Aes256Reeder},
                        {AuthProtocol::Sha224, PrivProtocol::Aes256Reeder, PrivProtocol::Aes256}};
    for (const auto& row : rows) {
        Case configured{row.auth, row.configured, false};
        auto o = v3_options(configured, snmpd_engine_hex);
        // Only the protocol is swapped, so the user name and passwords still match the configured
        // user.
        o.priv_protocol = row.used;
        // Each of the 3 rows is expected to time out after 1s. The ASSERT stops at the first row
        // that unexpectedly succeeds.
        auto value = get_text(port(), std::move(o), sys_name, 1s);
        ASSERT_FALSE(value) << configured.user();
        EXPECT_NE(value.error().find("timeout after 1s"), std::string::npos) << value.error();
    }
}

}  // namespace
