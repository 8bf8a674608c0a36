// The single-threaded asynchronous runtime a program runs its operation on.
#pragma once

#include <exception>
#include <expected>
#include <memory>
#include <optional>
#include <string>

#include <asio/awaitable.hpp>
#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>

namespace snmp {

// Owns the io_context. Host-name lookups run on Asio's own resolver thread,
// the worker for blocking calls; destroying the runtime waits for a lookup
// that was abandoned.
class Runtime {
public:
    // Fails only when the platform cannot provide the event loop.
    static std::expected<Runtime, std::string> create();

    asio::io_context& context() { return *context_; }

    // Runs the operation to completion and returns its result. The loop stops
    // as soon as the operation ends, even when abandoned work is still pending.
    template <class T>
    std::expected<T, std::string> run(asio::awaitable<T> operation) {
        std::optional<T> result;
        auto done = run(keep(std::move(operation), result));
        if (!done) return std::unexpected(done.error());
        if (!result) return std::unexpected(std::string("the operation did not complete"));
        return std::move(*result);
    }

    std::expected<void, std::string> run(asio::awaitable<void> operation);

private:
    explicit Runtime(std::unique_ptr<asio::io_context> context) : context_(std::move(context)) {}

    // Results need not be default-constructible this way.
    template <class T>
    static asio::awaitable<void> keep(asio::awaitable<T> operation, std::optional<T>& out) {
        out.emplace(co_await std::move(operation));
    }

    std::optional<std::string> drive(std::exception_ptr& failure);

    std::unique_ptr<asio::io_context> context_;
};

}  // namespace snmp
