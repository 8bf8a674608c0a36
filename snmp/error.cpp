/*
 * Builds the client's Error values and the texts they display: each factory fixes the kind and
 * formats a one-line message, and error_status also keeps the status, index and failing OID. wrap
 * puts context around another error held through a shared pointer, and text, innermost and
 * innermost_status walk that chain to the error that wraps nothing. status_name and
 * format_duration supply pieces of those texts.
 */
#include "snmp/error.hpp"

#include <array>

#include <fmt/format.h>

namespace snmp {

std::string status_name(std::int32_t status) {
    static constexpr std::array<std::string_view, 19> names{"noError",
                                                            "tooBig",
                                                            "noSuchName",
                                                            "badValue",
                                                            "readOnly",
                                                            "genErr",
                                                            "noAccess",
                                                            "wrongType",
                                                            "wrongLength",
                                                            "wrongEncoding",
                                                            "wrongValue",
                                                            "noCreation",
                                                            "inconsistentValue",
                                                            "resourceUnavailable",
                                                            "commitFailed",
                                                            "undoFailed",
                                                            "authorizationError",
                                                            "notWritable",
                                                            "inconsistentName"};
    // Negative statuses fail the first test and large ones the second, so both become unknown(n),
    // for example unknown(19).
    if (status >= 0 && static_cast<std::size_t>(status) < names.size()) return std::string(names[status]);
    return fmt::format("unknown({})", status);
}

std::string format_duration(std::chrono::milliseconds d) {
    auto ms = d.count();
    // Whole seconds print without a fraction: 2000 gives 2s and 0 gives 0s.
    if (ms % 1000 == 0) return fmt::format("{}s", ms / 1000);
    if (ms >= 1000) {
        std::string s = fmt::format("{}.{:03}", ms / 1000, ms % 1000);
        // Trailing zeros of the three-digit fraction are cut: 1500 becomes 1.500, then 1.5. The
        // fraction is non-zero here, so the dot is never reached.
        s.erase(s.find_last_not_of('0') + 1);
        return s + "s";
    }
    return fmt::format("{}ms", ms);
}

Error Error::configuration(std::string_view detail) {
    return Error(ErrorKind::Configuration, fmt::format("configuration error: {}", detail));
}

Error Error::of_kind(ErrorKind kind, std::string text) { return Error(kind, std::move(text)); }

Error Error::timeout(std::chrono::milliseconds after, std::string_view waiting_for, unsigned retries) {
    return Error(ErrorKind::Timeout, fmt::format("timeout after {} waiting for {} ({} retries)", format_duration(after),
                                                 waiting_for, retries));
}

Error Error::timeout_before_request(std::chrono::milliseconds after, std::string_view waiting_for, unsigned retries) {
    Error e = timeout(after, waiting_for, retries);
    // Same text as a plain timeout; only the flag that request_sent reports differs.
    e.request_sent_ = false;
    return e;
}

Error Error::error_status(std::string_view peer, std::int32_t status, std::uint32_t error_index,
                          std::optional<Oid> failing_oid) {
    Error e(ErrorKind::ErrorStatus,
            fmt::format("SNMP error from {}: {} at index {}", peer, status_name(status), error_index));
    e.status_ = status;
    e.error_index_ = error_index;
    e.failing_oid_ = std::move(failing_oid);
    return e;
}

Error Error::shape_anomaly(std::string_view peer, std::string_view detail) {
    return Error(ErrorKind::ShapeAnomaly, fmt::format("response shape anomaly from {}: {}", peer, detail));
}

Error Error::wrap(Error inner, std::string context) {
    Error e(ErrorKind::Wrapped, std::move(context));
    // Copies of the wrapper share the same const inner error.
    e.cause_ = std::make_shared<const Error>(std::move(inner));
    return e;
}

// A wrapper displays what its cause displays, recursively, so the shown text is the innermost one;
// the wrapper's own context stays in text_.
const std::string& Error::text() const { return cause_ ? cause_->text() : text_; }

const Error& Error::innermost() const {
    const Error* e = this;
    while (e->cause_) e = e->cause_.get();
    return *e;
}

std::optional<std::int32_t> Error::innermost_status() const {
    const Error& in = innermost();
    // Only an error-status answer has a meaningful status_; other kinds hold the default 0.
    if (in.kind_ != ErrorKind::ErrorStatus) return std::nullopt;
    return in.status_;
}

}  // namespace snmp
