// The session builder: settings on the client builder, engine-ID
// pre-registration and connect's failure texts.
#include <gtest/gtest.h>

#include <asio/experimental/as_tuple.hpp>
#include <asio/steady_timer.hpp>
#include <asio/use_awaitable.hpp>

#include "dedu-zoz/frame/session.hpp"
#include "snmp/engine.hpp"
#include "snmp/runtime.hpp"

namespace {

using namespace std::chrono_literals;
using asio::ip::udp;

// Engine ID recorded by the RegisterEngineId tests and set as engine_id in the Connect test.
const snmp::Bytes engine{0x80, 0x00, 0x00, 0x00, 0x01};

// Minimal options with version and community only.
dedu::SessionOptions v2c() {
    dedu::SessionOptions o;
    o.snmp_version = dedu::SnmpVersion::V2c;
    o.community = "public";
    return o;
}

// USM user with SHA authentication; privacy and its password are set only when priv is given.
dedu::SessionOptions v3(std::optional<dedu::PrivProtocol> priv = std::nullopt) {
    dedu::SessionOptions o;
    o.snmp_version = dedu::SnmpVersion::V3;
    o.community = "public";
    o.security_name = "bob";
    o.auth_protocol = dedu::AuthProtocol::Sha;
    o.auth_password = "auth-password";
    if (priv) {
        o.priv_protocol = priv;
        o.priv_password = "priv-password";
    }
    return o;
}

// Runs one coroutine on a fresh runtime and unwraps the runtime's result, leaving the operation's
// own std::expected to the test.
template <class T>
T run(asio::awaitable<T> op) {
    auto runtime = snmp::Runtime::create();
    EXPECT_TRUE(runtime);
    auto result = runtime->run(std::move(op));
    EXPECT_TRUE(result) << result.error();
    return std::move(*result);
}

// The one timeout argument fills both request_timeout and construction_timeout, 7s as 7000ms, and
// retries are 0.
TEST(ClientBuilder, SettingsOfThisSystem) {
    auto b = dedu::client_builder("[::1]", 10161, 7s, v3());
    ASSERT_TRUE(b) << b.error();
    const auto& s = b->settings();
    EXPECT_TRUE(std::holds_alternative<snmp::UsmSecurity>(s.security));
    EXPECT_EQ(s.request_timeout, 7000ms);
    EXPECT_EQ(s.retries, 0u);
    EXPECT_EQ(s.max_oids_per_request, 65535u);
    EXPECT_TRUE(s.strict_response_checking);
    EXPECT_EQ(s.host, "[::1]");  // as typed, brackets kept
    EXPECT_EQ(s.port, 10161);
    EXPECT_EQ(s.construction_timeout, 7000ms);
    // The library's defaults stay.
    EXPECT_EQ(s.max_repetitions, 25u);
    EXPECT_EQ(s.send_timeout, 5000ms);
    EXPECT_EQ(s.engine_cache, nullptr);
    EXPECT_EQ(s.des_salt_state, nullptr);
}

// A five-octet password fails in the builder, and connect must return the identical text, with no
// prefix added.
TEST(ClientBuilder, SecuritySettingsErrorUnchanged) {
    auto o = v3();
    o.auth_password = "short";
    auto b = dedu::client_builder("127.0.0.1", 161, 5s, o);
    ASSERT_FALSE(b);
    EXPECT_EQ(b.error(), "invalid authentication settings: password is shorter than the RFC 3414 minimum of 8 octets");
    EXPECT_EQ(run(dedu::connect("127.0.0.1", 161, 5s, o)).error(), b.error());
}

// Registers id for target on a throwaway v2c builder and returns that builder's engine cache for
// inspection; registration errors pass through.
asio::awaitable<std::expected<std::shared_ptr<snmp::EngineCache>, std::string>> registered(std::string target,
                                                                                           snmp::Bytes id) {
    auto b = dedu::client_builder("h", 161, 2s, v2c());
    auto done = co_await dedu::register_engine_id(*b, std::move(target), std::move(id), 2s);
    if (!done) co_return std::unexpected(std::move(done.error()));
    co_return b->settings().engine_cache;
}

TEST(RegisterEngineId, LiteralAddressesAreRecordedWithoutLookup) {
    for (auto [target, address] : {std::pair{"127.0.0.1:161", "127.0.0.1"}, std::pair{"[fe80::1]:162", "fe80::1"}}) {
        auto cache = run(registered(target, engine));
        ASSERT_TRUE(cache) << cache.error();
        ASSERT_EQ((*cache)->size(), 1u);
        // The targets differ only in port, so the suffix picks it: "[fe80::1]:162" gives 162.
        const std::uint16_t port = std::string_view(target).ends_with("162") ? 162 : 161;
        const auto* r = (*cache)->find(udp::endpoint(asio::ip::make_address(address), port));
        ASSERT_NE(r, nullptr) << target;
        EXPECT_EQ(r->engine_id, engine);
        EXPECT_EQ(r->max_message_size, 65507u);
    }
}

// localhost may resolve to several addresses, so only a lower bound and the IPv4 loopback record
// are checked.
TEST(RegisterEngineId, EveryAddressOfANameIsRecorded) {
    auto cache = run(registered("localhost:161", engine));
    ASSERT_TRUE(cache) << cache.error();
    EXPECT_GE((*cache)->size(), 1u);
    EXPECT_NE((*cache)->find(udp::endpoint(asio::ip::make_address("127.0.0.1"), 161)), nullptr);
}

// Only the prefix of the resolve failure is compared; what follows is the resolver's text.
TEST(RegisterEngineId, FailureTexts) {
    auto bad = run(registered("127.0.0.1:161", snmp::Bytes(5, 0)));
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error(), "invalid engine ID: configuration error: engine ID must not be all zero");
    auto unknown = run(registered("nosuch.invalid:161", engine));
    ASSERT_FALSE(unknown);
    EXPECT_TRUE(unknown.error().starts_with("failed to resolve nosuch.invalid:161: ")) << unknown.error();
}

// With engine_id set, pre-registration resolves the host before the library connects, so the error
// is the resolve text with host and port rather than the connect prefix.
TEST(Connect, UnresolvableHostTextsDependOnTheEngineId) {
    auto without = run(dedu::connect("nosuch.invalid", 10161, 3s, v3()));
    ASSERT_FALSE(without);
    EXPECT_TRUE(without.error().starts_with("SNMP connection failed: ")) << without.error();
    auto o = v3();
    o.engine_id = engine;
    auto with = run(dedu::connect("nosuch.invalid", 10161, 3s, o));
    ASSERT_FALSE(with);
    EXPECT_TRUE(with.error().starts_with("failed to resolve nosuch.invalid:10161: ")) << with.error();
}

// 33 octets is one over the limit, and the library's configuration text keeps the connect prefix.
TEST(Connect, SecurityNameOverTheLibraryLimit) {
    auto o = v3();
    o.security_name = std::string(33, 'u');
    auto c = run(dedu::connect("127.0.0.1", 10161, 3s, o));
    ASSERT_FALSE(c);
    EXPECT_EQ(c.error(),
              "SNMP connection failed: configuration error: USM username must contain 1 through 32 octets (got 33)");
}

// A silent peer gets the request once: no retries, the timeout from the command line.
TEST(Connect, RequestIsSentOnceAndTimesOut) {
    // Made here, not through run(), so the silent socket shares its context and can be drained
    // afterwards.
    auto runtime = snmp::Runtime::create();
    ASSERT_TRUE(runtime);
    // Port 0 lets the system pick a free port; nothing reads during the request, so each datagram
    // sent stays queued.
    udp::socket silent(runtime->context(), udp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    const std::uint16_t port = silent.local_endpoint().port();
    // Port is a parameter, not a capture: the lambda is a temporary, and a coroutine keeps its
    // parameters in its frame but not the lambda's captures.
    auto op = [](std::uint16_t port) -> asio::awaitable<std::expected<std::string, std::string>> {
        auto client = co_await dedu::connect("127.0.0.1", port, 1s, v2c());
        if (!client) co_return std::unexpected(client.error());
        snmp::Oid oid{1, 3, 6, 1, 2, 1, 1, 5, 0};
        auto answer = co_await client->get(std::move(oid));
        if (answer) co_return std::string("answered");
        // A request error becomes the success value, so the outer expected fails only for runtime
        // or connect problems.
        co_return answer.error().text();
    };
    auto start = std::chrono::steady_clock::now();
    auto result = runtime->run(op(port));
    ASSERT_TRUE(result);
    ASSERT_TRUE(*result) << result->error();
    EXPECT_EQ(**result, "timeout after 1s waiting for a response to GetRequest from 127.0.0.1:" + std::to_string(port) +
                            " (0 retries)");
    // Under 1900ms means a single 1s wait with no second attempt.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1900ms);
    std::size_t datagrams = 0;
    std::array<std::uint8_t, 2048> buf{};
    // A non-blocking receive fails once the queue is empty, ending the loop.
    silent.non_blocking(true);
    asio::error_code ec;
    for (;;) {
        silent.receive(asio::buffer(buf), 0, ec);
        if (ec) break;
        ++datagrams;
    }
    EXPECT_EQ(datagrams, 1u);
}

}  // namespace
