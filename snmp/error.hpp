// Errors of the SNMP client: a kind, a one-line display text and, for
// wrapping errors, the error they wrap.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "snmp/value.hpp"

namespace snmp {

enum class ErrorKind : std::uint8_t {
    Configuration,  // refused before anything is sent
    Resolution,     // the target host could not be resolved
    Construction,   // the client could not be built (time limit, socket)
    Transport,      // socket errors
    Encoding,       // a message that cannot be encoded
    Decoding,       // a datagram that cannot be decoded
    ShapeAnomaly,   // strict checking refused a tolerated defect
    ErrorStatus,    // the agent answered with an error-status
    Timeout,        // no answer within the request timeout, after the retries
    Security,       // security processing (SNMPv3)
    Wrapped,        // context around another error; displays as that error
};

// RFC 3416 names for 0..18, "unknown({})" beyond.
std::string status_name(std::int32_t status);

// "5s", "1.5s", "250ms".
std::string format_duration(std::chrono::milliseconds d);

inline constexpr std::int32_t status_too_big = 1;
inline constexpr std::int32_t status_no_such_name = 2;
inline constexpr std::int32_t status_gen_err = 5;

class Error {
public:
    static Error configuration(std::string_view detail);
    static Error of_kind(ErrorKind kind, std::string text);
    static Error timeout(std::chrono::milliseconds after, std::string_view waiting_for, unsigned retries);
    // A timeout of what must come before the request (SNMPv3 engine
    // discovery): the request itself never went out.
    static Error timeout_before_request(std::chrono::milliseconds after, std::string_view waiting_for,
                                        unsigned retries);
    // The failing OID is known when the error index points into the request.
    static Error error_status(std::string_view peer, std::int32_t status, std::uint32_t error_index,
                              std::optional<Oid> failing_oid);
    static Error shape_anomaly(std::string_view peer, std::string_view detail);
    static Error wrap(Error inner, std::string context);

    ErrorKind kind() const { return kind_; }
    // The one-line display text; a wrapper shows the wrapped error's text.
    const std::string& text() const;
    // For a wrapper, what it says about its context.
    const std::string& context() const { return text_; }
    const Error* cause() const { return cause_.get(); }
    // Follows the wrappers to the error that wraps nothing.
    const Error& innermost() const;

    // Error-status answers (kind ErrorStatus).
    std::int32_t status() const { return status_; }
    std::uint32_t error_index() const { return error_index_; }
    const std::optional<Oid>& failing_oid() const { return failing_oid_; }

    bool is(ErrorKind kind) const { return innermost().kind() == kind; }
    // False when the innermost error is a timeout before the request went out.
    bool request_sent() const { return innermost().request_sent_; }
    // The status of the innermost error when it is an error-status answer.
    std::optional<std::int32_t> innermost_status() const;

private:
    Error(ErrorKind kind, std::string text) : kind_(kind), text_(std::move(text)) {}

    ErrorKind kind_;
    std::string text_;
    std::shared_ptr<const Error> cause_;
    std::int32_t status_ = 0;
    std::uint32_t error_index_ = 0;
    std::optional<Oid> failing_oid_;
    bool request_sent_ = true;
};

}  // namespace snmp
