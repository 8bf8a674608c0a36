// DISPLAY-HINT formatting and parsing (RFC 2579) for octet strings and integers.
// Every function is pure; a hint or text it does not accept gives none, and the
// caller falls back to its plain form.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "snmp/value.hpp"

namespace dedu {

// Signed 128-bit integers carry every SNMP integer kind, Counter64 included.
__extension__ typedef __int128 Int128;
__extension__ typedef unsigned __int128 UInt128;

inline constexpr Int128 int128_max = static_cast<Int128>(~static_cast<UInt128>(0) >> 1);
inline constexpr Int128 int128_min = -int128_max - 1;

enum class HintFormat : std::uint8_t { A, D, O, T, X };

// One octet-format field of a hint; a parsed hint is a non-empty list of them.
struct OctetHintField {
    std::uint64_t length = 0;  // for a and t an upper bound in octets
    std::optional<char32_t> separator;
    std::optional<char32_t> terminator;  // only with `repeat`
    bool repeat = false;                 // the first octet gives the number of applications
    HintFormat format = HintFormat::X;
};

struct HintText {
    std::string text;
    bool text_only = false;  // every field is a or t: show as a quoted string
};

std::optional<std::vector<OctetHintField>> parse_octet_hint(std::string_view hint);
std::optional<HintText> format_octets_by_hint(std::string_view hint, std::span<const std::uint8_t> octets);
// The same with the hint parsed already, for a hint used many times.
std::optional<HintText> format_octets_by_hint(std::span<const OctetHintField> fields,
                                              std::span<const std::uint8_t> octets);
// Text typed in the displayed form back to octets; hints with a repeat part are not reversible.
std::optional<snmp::Bytes> octets_from_hint(std::string_view hint, std::string_view text);

std::optional<std::string> format_integer_by_hint(std::string_view hint, Int128 value);

// An integer hint parsed: one radix letter, or d-N.
struct IntegerHint {
    unsigned radix = 10;
    unsigned decimals = 0;  // only with radix 10
};
std::optional<IntegerHint> parse_integer_hint(std::string_view hint);
std::string format_integer_by_hint(const IntegerHint& hint, Int128 value);
std::optional<Int128> integer_from_hint(std::string_view hint, std::string_view text);

// N of a d-N hint from the text after "d-": optional "+", digits, below 39.
std::optional<unsigned> hint_decimals(std::string_view text);

}  // namespace dedu
