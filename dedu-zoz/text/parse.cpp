/*
 * Reads unsigned decimal numbers, OIDs, dotted arc lists, hexadecimal octet strings and TimeTicks
 * from text, and turns BITS positions and arcs into octets and text. The decimal readers all go
 * through digits_u64, which refuses a sign, empty text and overflow; the narrower widths
 * range-check its result. parse_ticks takes either a plain tick count or the "(N) D d HH:MM:SS.cc"
 * form, using parse_time_text for the clock part. When both halves of that form are given, they
 * must agree.
 */
#include "dedu-zoz/text/parse.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>
#include <limits>

#include "snmp/oid.hpp"
#include "sys/unicode.hpp"

namespace dedu {

namespace {

// The arc limit is checked only after every arc has been parsed.
constexpr std::size_t max_oid_arcs = 128;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool all_digits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text) {
        if (!is_digit(c)) return false;
    }
    return true;
}

// Digits only, no sign, within 64 bits.
std::optional<std::uint64_t> digits_u64(std::string_view text) {
    if (!all_digits(text)) return std::nullopt;
    std::uint64_t value = 0;
    constexpr std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    for (char c : text) {
        auto d = static_cast<std::uint64_t>(c - '0');
        // value * 10 + d stays within the maximum exactly when value <= (max - d) / 10 in integer
        // division. So "18446744073709551616" fails at its last digit.
        if (value > (max - d) / 10) return std::nullopt;
        value = value * 10 + d;
    }
    return value;
}

// Unlike parse_decimal_u32, this takes no '+'.
std::optional<std::uint32_t> digits_u32(std::string_view text) {
    auto v = digits_u64(text);
    if (!v || *v > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    return static_cast<std::uint32_t>(*v);
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<std::uint64_t> parse_decimal_u64(std::string_view text) {
    // Only one leading '+' is dropped, so "+" alone and "++1" fail in digits_u64.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    return digits_u64(text);
}

std::optional<std::uint32_t> parse_decimal_u32(std::string_view text) {
    auto v = parse_decimal_u64(text);
    if (!v || *v > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    return static_cast<std::uint32_t>(*v);
}

std::optional<std::uint16_t> parse_decimal_u16(std::string_view text) {
    auto v = parse_decimal_u64(text);
    if (!v || *v > std::numeric_limits<std::uint16_t>::max()) return std::nullopt;
    return static_cast<std::uint16_t>(*v);
}

std::expected<snmp::Oid, std::string> parse_oid(std::string_view text) {
    std::string_view trimmed = sys::trim_white_space(text);
    // Refuses empty text, a lone dot, and two leading dots; a single leading dot is stripped
    // below.
    if (trimmed.empty() || trimmed == "." || trimmed.starts_with("..")) {
        return std::unexpected(fmt::format("invalid OID '{}'", text));
    }
    std::string_view arc_text = trimmed;
    if (arc_text.front() == '.') arc_text.remove_prefix(1);

    auto fail = [&](std::string_view detail) {
        return std::unexpected(fmt::format("invalid OID '{}': invalid OID: {}", text, detail));
    };

    snmp::Oid arcs;
    std::size_t start = 0;
    while (true) {
        std::size_t dot = arc_text.find('.', start);
        std::string_view part =
            arc_text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        // An empty part comes from "1..3" or a trailing dot as in "1.3.".
        if (part.empty()) return fail(fmt::format("'{}': empty arc", arc_text));
        // Each arc may carry a leading '+' and must fit in 32 bits.
        auto arc = parse_decimal_u32(part);
        if (!arc) return fail(fmt::format("'{}': invalid arc", arc_text));
        arcs.push_back(*arc);
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }

    // BER packs the first two arcs into one value 40 * first + second. That is why there must be
    // at least two arcs, the first may not exceed 2, and the second stays below 40 under 0 or 1.
    if (arcs.size() < 2) return fail("OID must have at least two arcs to be BER-encodable");
    if (arcs[0] > 2) return fail(fmt::format("first arc must be 0, 1, or 2, got {}", arcs[0]));
    if (arcs[0] < 2 && arcs[1] >= 40) {
        return fail(fmt::format("second arc must be <= 39 when first arc is {}, got {}", arcs[0], arcs[1]));
    }
    if (arcs.size() > max_oid_arcs) {
        return fail(fmt::format("OID has {} arcs, exceeds maximum {}", arcs.size(), max_oid_arcs));
    }
    return arcs;
}

// Unlike parse_oid this does no trimming and applies no arc rules. Empty text fails because its
// single part is empty.
std::optional<std::vector<std::uint32_t>> parse_dotted(std::string_view text) {
    std::vector<std::uint32_t> arcs;
    std::size_t start = 0;
    while (true) {
        std::size_t dot = text.find('.', start);
        std::string_view part =
            text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        auto arc = parse_decimal_u32(part);
        if (!arc) return std::nullopt;
        arcs.push_back(*arc);
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return arcs;
}

std::optional<snmp::Bytes> parse_hex(std::string_view text) {
    std::string_view rest = sys::trim_white_space(text);
    // An optional 0x or 0X prefix is dropped.
    if (rest.size() >= 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) rest.remove_prefix(2);
    std::string digits;
    digits.reserve(rest.size());
    for (char c : rest) {
        // Spaces, tabs, dashes and colons are skipped wherever they appear, so "0a:1B-ff" gives 0a
        // 1b ff. Empty text gives no octets.
        if (c == ' ' || c == '\t' || c == '-' || c == ':') continue;
        digits.push_back(c);
    }
    // An odd number of digits cannot be paired into octets, so it fails.
    if (digits.size() % 2 != 0) return std::nullopt;
    snmp::Bytes bytes;
    bytes.reserve(digits.size() / 2);
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        int hi = hex_digit(digits[i]);
        int lo = hex_digit(digits[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        bytes.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
    }
    return bytes;
}

std::optional<std::uint8_t> two_digit_number(std::string_view text) {
    if (text.size() != 2 || !is_digit(text[0]) || !is_digit(text[1])) return std::nullopt;
    return static_cast<std::uint8_t>((text[0] - '0') * 10 + (text[1] - '0'));
}

std::optional<std::uint32_t> parse_time_text(std::string_view text) {
    std::uint64_t days = 0;
    std::string_view rest = text;
    // The day count is the digits before the first 'd', and it must be followed by exactly one
    // space, as in "3d 04:05:06.07".
    if (std::size_t d = text.find('d'); d != std::string_view::npos) {
        auto n = digits_u32(text.substr(0, d));
        if (!n) return std::nullopt;
        if (d + 1 >= text.size() || text[d + 1] != ' ') return std::nullopt;
        days = *n;
        rest = text.substr(d + 2);
    }

    std::uint64_t hundredths = 0;
    std::string_view clock = rest;
    if (std::size_t dot = rest.find('.'); dot != std::string_view::npos) {
        // A dot must be followed by exactly two digits of hundredths.
        auto cc = two_digit_number(rest.substr(dot + 1));
        if (!cc) return std::nullopt;
        hundredths = *cc;
        clock = rest.substr(0, dot);
    }

    std::string_view parts[3];
    std::size_t count = 0;
    std::size_t start = 0;
    while (true) {
        // More than three colon-separated parts fail, and so do fewer.
        if (count == 3) return std::nullopt;
        std::size_t colon = clock.find(':', start);
        parts[count++] = clock.substr(start, colon == std::string_view::npos ? std::string_view::npos : colon - start);
        if (colon == std::string_view::npos) break;
        start = colon + 1;
    }
    if (count != 3) return std::nullopt;
    auto hours = two_digit_number(parts[0]);
    auto minutes = two_digit_number(parts[1]);
    auto seconds = two_digit_number(parts[2]);
    if (!hours || !minutes || !seconds || *hours > 23 || *minutes > 59 || *seconds > 59) return std::nullopt;

    // days below 2^32 keep this well inside 64 bits
    std::uint64_t value = (((days * 24 + *hours) * 60 + *minutes) * 60 + *seconds) * 100 + hundredths;
    // Example: "1d 00:00:01.50" gives 86401 seconds, times 100, plus 50, which is 8640150. Values
    // above 4294967295 ticks fail.
    if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

std::optional<std::uint32_t> parse_ticks(std::string_view text) {
    std::string_view t = sys::trim_white_space(text);
    // In the parenthesized form the number and the time text must name the same tick count, as in
    // "(8640150) 1d 00:00:01.50".
    if (!t.empty() && t.front() == '(') {
        std::size_t close = t.find(')', 1);
        if (close == std::string_view::npos) return std::nullopt;
        auto number = digits_u32(sys::trim_white_space(t.substr(1, close - 1)));
        if (!number) return std::nullopt;
        auto time = parse_time_text(sys::trim_white_space(t.substr(close + 1)));
        if (!time || *time != *number) return std::nullopt;
        return number;
    }
    if (all_digits(t)) {
        // A plain number above 32 bits falls through to parse_time_text, where it fails for lack
        // of colons.
        if (auto n = digits_u32(t)) return n;
    }
    return parse_time_text(t);
}

snmp::Bytes bits_to_octets(const std::vector<std::uint64_t>& bits) {
    if (bits.empty()) return {};
    std::uint64_t highest = 0;
    for (auto b : bits) highest = std::max(highest, b);
    // Bit 0 is the high bit of the first octet, and the length comes from the highest bit. For
    // example, bits {0, 9} give 80 40. Repeated bits do no harm.
    snmp::Bytes octets(static_cast<std::size_t>(highest / 8 + 1), 0);
    for (auto b : bits) {
        octets[static_cast<std::size_t>(b / 8)] |= static_cast<std::uint8_t>(0x80u >> (b % 8));
    }
    return octets;
}

void arcs_to_texts(std::vector<std::string>& texts, const std::vector<std::uint32_t>& arcs) {
    // Appends to texts without clearing it first.
    for (auto arc : arcs) texts.push_back(fmt::format("{}", arc));
}

std::string oid_text(const snmp::Oid& oid) {
    std::string text;
    snmp::append_with_dot(text, oid);
    return text;
}

}  // namespace dedu
