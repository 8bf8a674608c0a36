// The client's hook that runs just before each datagram goes out.
#include <gtest/gtest.h>

#include <asio/ip/udp.hpp>

#include "snmp/client.hpp"
#include "snmp/runtime.hpp"

namespace {

using asio::ip::udp;
using namespace std::chrono_literals;

// A socket on loopback that never answers; counts what arrives.
struct Silent {
    // Port 0 lets the system choose a free loopback port; non-blocking mode lets datagrams() drain
    // the socket without waiting.
    explicit Silent(asio::io_context& io) : socket(io, udp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {
        socket.non_blocking(true);
    }
    // Reads until a receive fails, which on the non-blocking socket happens once no datagram is
    // queued, then returns the running total.
    std::size_t datagrams() {
        std::array<std::uint8_t, 2048> buf{};
        udp::endpoint from;
        asio::error_code ec;
        for (;;) {
            socket.receive_from(asio::buffer(buf), from, 0, ec);
            if (ec) return count;
            ++count;
        }
    }
    udp::socket socket;
    std::size_t count = 0;
};

// The 50 ms request timeout and 1 ms pause keep three timed-out attempts well under a second;
// retries sets how many resends follow the first request.
snmp::ClientBuilder builder(std::uint16_t port, unsigned retries) {
    snmp::ClientBuilder b;
    b.security(snmp::CommunitySecurity{snmp::Bytes{'p'}, snmp::Version::V2c})
        .target("127.0.0.1", port)
        .request_timeout(50ms)
        .retry_pause(1ms)
        .retries(retries)
        .construction_timeout(5s);
    return b;
}

TEST(SnmpBeforeSend, RunsBeforeEveryDatagramAndCanRefuse) {
    auto rt = snmp::Runtime::create();
    ASSERT_TRUE(rt.has_value());
    Silent agent(rt->context());
    const std::uint16_t port = agent.socket.local_endpoint().port();

    int calls = 0;
    std::optional<std::string> refused_text;
    std::string first_error, second_error;
    auto done = rt->run([&]() -> asio::awaitable<void> {
        auto b = builder(port, 2);
        auto client = co_await b.build();
        if (!client) co_return;
        // Allows every send, so the first get goes out as the request plus two retries, all
        // unanswered, and ends in a timeout.
        client->before_send([&]() -> std::optional<std::string> {
            ++calls;
            return std::nullopt;
        });
        snmp::Oid oid{1, 3, 6, 1, 2, 1, 1, 5, 0};
        auto timed_out = co_await client->get(oid);
        if (!timed_out) first_error = timed_out.error().text();

        // Refuses, so the second get sends nothing; its error text is the hook's text and its
        // innermost kind is Configuration.
        client->before_send([&]() -> std::optional<std::string> {
            ++calls;
            return std::string("the reader closed the output");
        });
        snmp::Oid again{1, 3, 6, 1, 2, 1, 1, 5, 0};
        auto refused = co_await client->get(again);
        if (!refused) {
            second_error = refused.error().text();
            refused_text = refused.error().innermost().kind() == snmp::ErrorKind::Configuration ? "configuration" : "";
        }
        client->before_send({});
    }());
    ASSERT_TRUE(done.has_value()) << done.error();
    // One call per datagram: the request and its two retries, then the refused one.
    EXPECT_EQ(calls, 4);
    EXPECT_NE(first_error.find("timeout"), std::string::npos) << first_error;
    EXPECT_EQ(second_error, "the reader closed the output");
    EXPECT_EQ(refused_text, "configuration");
    // Only the three allowed datagrams reached the socket, because the refused one was stopped
    // before sending.
    EXPECT_EQ(agent.datagrams(), 3u);
}

}  // namespace
