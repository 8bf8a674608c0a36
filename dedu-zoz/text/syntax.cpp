/*
 * Reads signed 128-bit integers and MIB range texts such as "1..10", and maps MIB base type names
 * onto the SNMP type names they are sent as.
 */
#include "dedu-zoz/text/syntax.hpp"

#include <cstddef>

#include "sys/unicode.hpp"

namespace dedu {

std::optional<Int128> parse_int128(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    // The magnitude limit is 2^127 after a "-" and 2^127 - 1 otherwise, so only the minimum value
    // can use the extra step.
    const UInt128 limit = negative ? static_cast<UInt128>(int128_max) + 1 : static_cast<UInt128>(int128_max);
    UInt128 value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        auto d = static_cast<unsigned>(c - '0');
        // value * 10 + d stays within limit exactly when value <= (limit - d) / 10, so checking
        // here before multiplying keeps the unsigned arithmetic from overflowing.
        if (value > (limit - d) / 10) return std::nullopt;
        value = value * 10 + d;
    }
    // -2^127 has no positive counterpart; negate in the unsigned domain.
    return negative ? static_cast<Int128>(~value + 1) : static_cast<Int128>(value);
}

std::optional<std::string_view> wire_type_name(std::string_view base_type) {
    if (base_type == "INTEGER" || base_type == "Integer32") return "INTEGER";
    if (base_type == "Gauge" || base_type == "Gauge32" || base_type == "Unsigned32") return "Gauge32";
    if (base_type == "Counter" || base_type == "Counter32") return "Counter32";
    if (base_type == "Counter64") return "Counter64";
    if (base_type == "TimeTicks") return "TimeTicks";
    if (base_type == "IpAddress" || base_type == "NetworkAddress") return "IpAddress";
    if (base_type == "OBJECT IDENTIFIER") return "OBJECT IDENTIFIER";
    // BITS goes over the wire as an OCTET STRING, and each alias maps to one SNMP type name.
    if (base_type == "OCTET STRING" || base_type == "BITS") return "OCTET STRING";
    if (base_type == "Opaque") return "Opaque";
    return std::nullopt;
}

bool in_ranges(Int128 value, const std::vector<std::string>& ranges) {
    for (const std::string& range : ranges) {
        std::string_view text = range;
        std::size_t dots = text.find("..");
        std::string_view low_text = text.substr(0, dots);
        // A text without ".." is a single value, read as a range whose low and high are the same,
        // so "5" holds only 5.
        std::string_view high_text = dots == std::string_view::npos ? low_text : text.substr(dots + 2);
        auto low = parse_int128(sys::trim_white_space(low_text));
        auto high = parse_int128(sys::trim_white_space(high_text));
        if (!low || !high) return true;
        if (*low <= value && value <= *high) return true;
    }
    return false;
}

}  // namespace dedu
