// Host texts and host-name lookups with a deadline.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <asio/awaitable.hpp>
#include <asio/error_code.hpp>
#include <asio/ip/udp.hpp>

namespace snmp {

// "{}:{}", or "[{}]:{}" for a host holding ":" that is not already bracketed.
std::string target_text(std::string_view host, std::uint16_t port);

// What a lookup gave: nothing in time, the system's error, or the addresses.
struct Resolution {
    bool timed_out = false;
    asio::error_code error;
    std::vector<asio::ip::udp::endpoint> endpoints;
};

// Resolves a host name (not a literal address) on the resolver's own
// thread, the worker for blocking calls. At the deadline the lookup is
// abandoned; the worker stays until the io_context is destroyed.
asio::awaitable<Resolution> resolve_until(std::string host, std::string service,
                                          std::chrono::steady_clock::time_point deadline);

}  // namespace snmp
