// An in-process SNMP agent on loopback for unit tests of the client and of
// what stands on it: each test scripts the answers.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include <asio/awaitable.hpp>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/udp.hpp>

#include "snmp/client.hpp"
#include "snmp/runtime.hpp"

namespace unit {

snmp::Bytes text(std::string_view s);

struct Request {
    snmp::CommunityMessage message;
    asio::ip::udp::endpoint from;
};

const snmp::Pdu& pdu_of(const Request& r);

// Answers each datagram through `on_request`; keeps every request it got.
struct FakeAgent {
    explicit FakeAgent(asio::io_context& io);

    std::uint16_t port() const { return socket.local_endpoint().port(); }

    void reply(const Request& r, const snmp::Bytes& datagram);
    void respond(const Request& r, std::int32_t request_id, std::vector<snmp::VarBind> vbs, std::int32_t status = 0,
                 std::int32_t index = 0, snmp::Bytes community = text("public"));

    asio::awaitable<void> serve();

    asio::ip::udp::socket socket;
    // A second socket, for answers from an address the client did not ask.
    asio::ip::udp::socket stranger;
    std::vector<Request> requests;
    std::function<void(FakeAgent&, const Request&)> on_request;
};

// Community "public" to 127.0.0.1:`port`, 400 ms per request, no retries.
snmp::ClientBuilder builder_for(std::uint16_t port, snmp::Version version = snmp::Version::V2c);

// Runs `body` with a client for the fake agent.
template <class Body>
void with_client(FakeAgent& agent, snmp::Runtime& rt, snmp::ClientBuilder b, Body body) {
    auto result = rt.run([&]() -> asio::awaitable<void> {
        asio::co_spawn(rt.context(), agent.serve(), asio::detached);
        auto client = co_await b.build();
        EXPECT_TRUE(client.has_value()) << client.error().text();
        if (client) co_await body(*client);
    }());
    EXPECT_TRUE(result.has_value());
}

struct FakeAgentTest : ::testing::Test {
    snmp::Runtime rt = snmp::Runtime::create().value();
    FakeAgent agent{rt.context()};
};

}  // namespace unit
