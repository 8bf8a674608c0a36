#include "snmp/resolve.hpp"

#include <memory>

#include <fmt/format.h>
#include <asio/experimental/as_tuple.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

namespace snmp {

std::string target_text(std::string_view host, std::uint16_t port) {
    const bool bracketed = host.size() >= 2 && host.front() == '[' && host.back() == ']';
    if (!bracketed && host.find(':') != std::string_view::npos) return fmt::format("[{}]:{}", host, port);
    return fmt::format("{}:{}", host, port);
}

asio::awaitable<Resolution> resolve_until(std::string host, std::string service,
                                          std::chrono::steady_clock::time_point deadline) {
    using asio::ip::udp;
    // Shared with the completion handler, so it can be abandoned at the deadline.
    struct Lookup {
        explicit Lookup(asio::any_io_executor e) : resolver(e), signal(e) {}
        udp::resolver resolver;
        asio::steady_timer signal;
        bool done = false;
        asio::error_code ec;
        udp::resolver::results_type results;
    };
    auto ex = co_await asio::this_coro::executor;
    auto lookup = std::make_shared<Lookup>(ex);
    lookup->signal.expires_at(deadline);
    lookup->resolver.async_resolve(host, service, udp::resolver::numeric_service,
                                   [lookup](const asio::error_code& e, udp::resolver::results_type r) {
                                       lookup->done = true;
                                       lookup->ec = e;
                                       lookup->results = std::move(r);
                                       lookup->signal.cancel();
                                   });
    co_await lookup->signal.async_wait(asio::experimental::as_tuple(asio::use_awaitable));
    Resolution out;
    if (!lookup->done) {
        out.timed_out = true;
        co_return out;
    }
    out.error = lookup->ec;
    for (const auto& entry : lookup->results) out.endpoints.push_back(entry.endpoint());
    co_return out;
}

}  // namespace snmp
