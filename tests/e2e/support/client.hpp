// A test body run with one SNMP client on a runtime of its own.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include <asio/awaitable.hpp>

#include "snmp/client.hpp"
#include "snmp/error.hpp"
#include "snmp/runtime.hpp"

namespace e2e {

inline const std::string& failure_text(const std::string& text) { return text; }
inline std::string failure_text(const snmp::Error& error) { return error.text(); }

// `connect` gives an awaitable of the client or its failure; `body` gets the
// client when there is one. Both run before the call returns.
template <class Connect, class Body>
void with_connected_client(Connect connect, Body body) {
    auto runtime = snmp::Runtime::create();
    ASSERT_TRUE(runtime.has_value()) << runtime.error();
    auto done = runtime->run([&]() -> asio::awaitable<void> {
        auto client = co_await connect();
        EXPECT_TRUE(client.has_value()) << failure_text(client.error());
        if (client) co_await body(*client);
    }());
    EXPECT_TRUE(done.has_value()) << done.error();
}

template <class Body>
void with_client(snmp::ClientBuilder builder, Body body) {
    with_connected_client([&builder] { return builder.build(); }, std::move(body));
}

}  // namespace e2e
