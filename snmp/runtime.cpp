#include "snmp/runtime.hpp"

#include <fmt/format.h>

namespace snmp {

std::expected<Runtime, std::string> Runtime::create() {
    try {
        // One thread runs everything; the hint lets Asio drop its locking.
        return Runtime(std::make_unique<asio::io_context>(1));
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
