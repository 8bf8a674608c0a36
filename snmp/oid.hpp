// Object identifiers as they can travel in BER.
#pragma once

#include <fmt/format.h>

#include <algorithm>
#include <cstddef>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "snmp/value.hpp"

namespace snmp {

inline constexpr std::size_t max_oid_arcs = 128;

// Why an OID cannot be BER-encoded, or nothing when it can.
std::expected<void, std::string> check_oid(const Oid& arcs);

inline bool is_encodable(const Oid& arcs) { return check_oid(arcs).has_value(); }

// The OBJECT IDENTIFIER value, built only for OIDs that can go on the wire.
// Refusals read "invalid OID: {}".
std::expected<ObjectId, std::string> make_oid(Oid arcs);

// Arcs in decimal joined by "." (no leading dot); the one OID-to-text
// function that every other form is made from.
std::string dotted(std::span<const std::uint32_t> arcs);
// The same text appended to `out`.
void append_dotted(std::string& out, std::span<const std::uint32_t> arcs);
// The text of with_dot below appended to `out`: a "." and the dotted arcs.
inline void append_with_dot(std::string& out, std::span<const std::uint32_t> arcs) {
    out.push_back('.');
    append_dotted(out, arcs);
}

// An OID as the programs print it, with its leading dot:
// fmt::format("at {}", snmp::with_dot(oid)) gives "at .1.3.6.1".
struct WithDot {
    std::span<const std::uint32_t> arcs;
};
inline WithDot with_dot(std::span<const std::uint32_t> arcs) { return WithDot{arcs}; }

// SNMP order: arc by arc as unsigned numbers, a proper prefix first.
inline bool oid_less(const Oid& a, const Oid& b) { return a < b; }

inline bool oid_starts_with(const Oid& oid, const Oid& prefix) {
    return oid.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), oid.begin());
}

}  // namespace snmp

template <>
struct fmt::formatter<snmp::WithDot> : fmt::formatter<std::string_view> {
    auto format(const snmp::WithDot& oid, fmt::format_context& ctx) const {
        std::string text;
        snmp::append_with_dot(text, oid.arcs);
        return fmt::formatter<std::string_view>::format(text, ctx);
    }
};
