/*
 * Validates arcs against the BER rules for object identifiers and turns arcs into dotted decimal
 * text without allocating per arc. make_oid wraps check_oid, and dotted and every other text form
 * go through append_dotted.
 */
#include "snmp/oid.hpp"

#include <charconv>

#include <fmt/format.h>

namespace snmp {

std::expected<void, std::string> check_oid(const Oid& arcs) {
    if (arcs.empty()) return std::unexpected(std::string("cannot BER-encode an empty OID (no subidentifiers)"));
    // Empty is tested first so it gets its own message; a single arc is refused next.
    if (arcs.size() < 2) return std::unexpected(std::string("OID must have at least two arcs to be BER-encodable"));
    if (arcs[0] > 2) return std::unexpected(fmt::format("first arc must be 0, 1, or 2, got {}", arcs[0]));
    // BER packs the first two arcs into one subidentifier, so under arc 0 or 1 the second must
    // stay below 40.
    if (arcs[0] < 2 && arcs[1] > 39)
        return std::unexpected(fmt::format("second arc must be <= 39 when first arc is {}, got {}", arcs[0], arcs[1]));
    if (arcs.size() > max_oid_arcs)
        return std::unexpected(fmt::format("OID has {} arcs, exceeds maximum {}", arcs.size(), max_oid_arcs));
    return {};
}

std::expected<ObjectId, std::string> make_oid(Oid arcs) {
    if (auto ok = check_oid(arcs); !ok) return std::unexpected("invalid OID: " + ok.error());
    return ObjectId{std::move(arcs)};
}

void append_dotted(std::string& out, std::span<const std::uint32_t> arcs) {
    // Nothing is appended for no arcs, so out is left as it was.
    if (arcs.empty()) return;
    // Every printed row has one: written in place, at most ten digits and a dot an arc.
    const std::size_t before = out.size();
    out.resize_and_overwrite(before + arcs.size() * 11, [&](char* text, std::size_t) {
        // Arcs are mostly of one to four digits.
        static constexpr char pairs[] =
            "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
            "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
            "8081828384858687888990919293949596979899";
        char* at = text + before;
        for (std::size_t i = 0; i < arcs.size(); ++i) {
            if (i) *at++ = '.';
            const std::uint32_t arc = arcs[i];
            if (arc < 10) {
                *at++ = static_cast<char>('0' + arc);
            } else if (arc < 100) {
                *at++ = pairs[2 * arc];
                *at++ = pairs[2 * arc + 1];
            } else if (arc < 10000) {
                // Four-digit arcs split into two pairs: 1234 writes 12 then 34, and 305 writes 3
                // then 05, where the table's leading zero keeps the inner digit.
                const std::uint32_t high = arc / 100;
                const std::uint32_t low = arc % 100;
                if (high < 10) {
                    *at++ = static_cast<char>('0' + high);
                } else {
                    *at++ = pairs[2 * high];
                    *at++ = pairs[2 * high + 1];
                }
                *at++ = pairs[2 * low];
                *at++ = pairs[2 * low + 1];
            } else {
                // From 10000 up, to_chars writes the digits; ten places hold any 32-bit value.
                at = std::to_chars(at, at + 10, arc).ptr;
            }
        }
        // The final length drops the unused part of the space reserved above.
        return static_cast<std::size_t>(at - text);
    });
}

std::string dotted(std::span<const std::uint32_t> arcs) {
    std::string out;
    append_dotted(out, arcs);
    return out;
}

}  // namespace snmp
