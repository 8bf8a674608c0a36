#include "snmp/runtime.hpp"

#include <fmt/format.h>
#include <asio/steady_timer.hpp>

namespace snmp {

std::expected<Runtime, std::string> Runtime::create() {
    try {
        // One thread runs everything; the hint lets Asio drop its locking.
        auto context = std::make_unique<asio::io_context>(1);
        // A timer brings up the I/O and timer services now (on Linux their
        // descriptors), so a system that cannot give them fails here, as a
        // runtime that cannot start, and not later inside the operation.
        asio::steady_timer warm_up(*context);
        return Runtime(std::move(context));
    } catch (const std::exception& e) {
        return std::unexpected(std::string(e.what()));
    }
}

std::optional<std::string> Runtime::drive(std::exception_ptr& failure) {
    try {
        context_->restart();
        context_->run();
    } catch (const std::exception& e) {
        return fmt::format("the operation failed: {}", e.what());
    }
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& e) {
            return fmt::format("the operation failed: {}", e.what());
        } catch (...) {
            return std::string("the operation failed");
        }
    }
    return std::nullopt;
}

std::expected<void, std::string> Runtime::run(asio::awaitable<void> operation) {
    std::exception_ptr failure;
    asio::io_context& ctx = *context_;
    asio::co_spawn(ctx, std::move(operation), [&](std::exception_ptr e) {
        failure = e;
        ctx.stop();
    });
    if (auto problem = drive(failure)) return std::unexpected(*problem);
    return {};
}

}  // namespace snmp
