/*
 * Turns user-entered text into SNMP values, either by an explicit value-type keyword or from the
 * parts of a MIB object's definition: enumeration labels, named bits, display hints and the
 * InetAddress syntax. Hard failures come back as formatted messages that quote the text as typed.
 * Softer mismatches are pushed onto the caller's problems list, and a value is still returned.
 * BITS text is tried first as the printed hex form (octets followed by the bits they set), and
 * otherwise as a list of names or numbers; both paths end in bits_to_octets.
 */
#include "dedu-zoz/typing/encode.hpp"

#include <fmt/format.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "dedu-zoz/catalog/names.hpp"
#include "dedu-zoz/catalog/render.hpp"
#include "dedu-zoz/text/inet_text.hpp"
#include "dedu-zoz/text/parse.hpp"
#include "dedu-zoz/text/syntax.hpp"
#include "sys/unicode.hpp"

namespace dedu {

namespace {

// Bit numbers above this are refused both for the bits keyword and for named-bit lists.
constexpr std::uint64_t highest_bit = 65535;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_hex_digit(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// ASCII digits only, no sign, at most 32 bits.
std::optional<std::uint32_t> digits_u32(std::string_view text) {
    // parse_decimal_u32 accepts a leading "+", which this reader refuses, so "+3" is not a bit
    // number here.
    if (text.empty() || text.front() == '+') return std::nullopt;
    return parse_decimal_u32(text);
}

std::vector<std::string_view> split_any(std::string_view text, std::string_view separators, bool keep_empty) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (true) {
        // Each separator character ends a piece on its own. For example, "1,,3" with " ,|" gives
        // "1","","3" when empties are kept and "1","3" otherwise; empty text gives one empty piece
        // only when empties are kept.
        std::size_t end = text.find_first_of(separators, start);
        std::string_view piece = text.substr(start, end == std::string_view::npos ? end : end - start);
        if (keep_empty || !piece.empty()) pieces.push_back(piece);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return pieces;
}

// The bytes are copied exactly, without trimming, so spaces typed around a str value are sent.
snmp::Bytes octets_of(std::string_view text) { return snmp::Bytes(text.begin(), text.end()); }

std::expected<snmp::Value, std::string> bits_keyword(std::string_view text) {
    std::vector<std::uint64_t> bits;
    // Empty pieces are dropped, so doubled separators pass, and empty text gives an empty bit
    // list.
    for (std::string_view piece : split_any(text, " ,|", false)) {
        auto n = digits_u32(piece);
        if (!n) return std::unexpected(fmt::format("value '{}' is not bits: bit numbers, such as 0,3", text));
        if (*n > highest_bit) {
            return std::unexpected(fmt::format("bit {} is above {}, the highest bit number", *n, highest_bit));
        }
        bits.push_back(*n);
    }
    return snmp::OctetString{bits_to_octets(bits)};
}

const Label* find_label(const std::vector<Label>& labels, std::string_view name) {
    for (const Label& label : labels) {
        if (label.name == name) return &label;
    }
    return nullptr;
}

// The number a piece of the hexadecimal BITS form lists: label(number) of a named bit,
// or a decimal number.
std::optional<std::uint64_t> listed_bit(std::string_view piece, const std::vector<Label>& named_bits) {
    // Without parentheses the piece is a bare decimal number. With them, the name must be one of
    // named_bits and the number must equal that label's value, e.g. "b(1)" passes only when b is
    // bit 1.
    std::size_t open = piece.find('(');
    if (open == std::string_view::npos) return parse_decimal_u64(piece);
    if (!piece.ends_with(')')) return std::nullopt;
    std::string_view name = piece.substr(0, open);
    // Takes the text between the opening parenthesis and the closing one at the end.
    auto number = parse_decimal_u64(piece.substr(open + 1, piece.size() - open - 2));
    if (!number) return std::nullopt;
    for (const Label& label : named_bits) {
        if (label.name == name && label.value >= 0 && static_cast<std::uint64_t>(label.value) == *number)
            return *number;
    }
    return std::nullopt;
}

// Octets followed by the bit numbers they set, such as "C0 a(0) b(1)" as the value is printed.
std::optional<snmp::Bytes> bits_from_hex_form(std::string_view text, const std::vector<Label>& named_bits) {
    // Empty pieces are kept so the piece count matches the printed form exactly; a doubled space
    // yields an empty piece, which ends the run of octets.
    std::vector<std::string_view> pieces = split_any(text, " ", true);
    snmp::Bytes octets;
    std::vector<std::size_t> set_before = {0};  // bits set in the first k octets
    // Leading pieces of two hex digits are read as octets until the first piece that is not;
    // set_before records the running count of set bits after each octet.
    while (octets.size() < pieces.size()) {
        std::string_view piece = pieces[octets.size()];
        if (piece.size() != 2 || !is_hex_digit(piece[0]) || !is_hex_digit(piece[1])) break;
        octets.push_back((*parse_hex(piece))[0]);
        set_before.push_back(set_before.back() + static_cast<std::size_t>(std::popcount(octets.back())));
    }
    // More octets set more bits and leave fewer pieces to list them, so at most one k can pass.
    for (std::size_t k = octets.size(); k >= 1; --k) {
        // A split at k needs exactly one listed piece per set bit in the first k octets. For
        // example, "C0 a(0) b(1)" gives octets {C0} with two set bits and two pieces left, so k =
        // 1 passes.
        if (pieces.size() - k != set_before[k]) continue;
        std::size_t next = k;
        bool same = true;
        // Bit 0 is the most significant bit of the first octet, and each set bit is matched in
        // order against the next listed piece.
        for (std::size_t bit = 0; bit < k * 8 && same; ++bit) {
            if (!(octets[bit / 8] & (0x80u >> (bit % 8)))) continue;
            auto listed = listed_bit(pieces[next++], named_bits);
            same = listed && *listed == bit;
        }
        // Only the first k octets are returned; any later pieces that looked like hex were in fact
        // bit names or numbers.
        if (same) return snmp::Bytes(octets.begin(), octets.begin() + static_cast<std::ptrdiff_t>(k));
    }
    return std::nullopt;
}

std::expected<snmp::Bytes, std::string> bits_from_list(std::string_view text, const std::vector<Label>& named_bits,
                                                       std::string_view object_name,
                                                       std::vector<std::string>& problems) {
    std::vector<std::uint64_t> bits;
    for (std::string_view piece : split_any(text, " ,|", false)) {
        std::size_t open = piece.find('(');
        std::string_view name = piece.substr(0, open);
        std::optional<Int128> number;
        // A label name wins over reading the piece as a number; anything else must be a
        // non-negative integer.
        if (const Label* label = find_label(named_bits, name)) number = label->value;
        else if (!name.empty()) number = parse_int128(name);
        if (!number || *number < 0) {
            return std::unexpected(
                fmt::format("value '{}' is not a bit of {}: {}", piece, object_name, format_labels(named_bits)));
        }
        // With "name(number)" the label's value is used even when the given number differs, and
        // the mismatch is only reported. For example, "a(3)" for label a = 1 sets bit 1 and adds a
        // problem.
        if (open != std::string_view::npos) {
            std::string_view given = piece.substr(open + 1);
            bool matches = given.ends_with(')');
            if (matches) {
                auto n = parse_decimal_u64(given.substr(0, given.size() - 1));
                matches = n && static_cast<Int128>(*n) == *number;
            }
            if (!matches) {
                problems.push_back(fmt::format("'{}' does not match {}({}) of {}; setting bit {}", piece, name,
                                               int128_text(*number), object_name, int128_text(*number)));
            }
        }
        // This check comes after the mismatch report, so that problem is already recorded when the
        // error is returned.
        if (*number > static_cast<Int128>(highest_bit)) {
            return std::unexpected(fmt::format("bit {} is above {}, the highest bit number for {}",
                                               int128_text(*number), highest_bit, object_name));
        }
        bits.push_back(static_cast<std::uint64_t>(*number));
    }
    return bits_to_octets(bits);
}

std::expected<Int128, std::string> not_a_number(std::string_view text, const TypeDetails& type,
                                                std::string_view object_name) {
    // The message lists the type's labels only when it has any.
    if (type.labels.empty())
        return std::unexpected(fmt::format("value '{}' is not a number for {}", text, object_name));
    return std::unexpected(
        fmt::format("value '{}' is not a number or a label of {}: {}", text, object_name, format_labels(type.labels)));
}

}  // namespace

std::expected<snmp::Value, std::string> value_from_keyword(ValueType keyword, std::string_view text) {
    // Numeric and address kinds read the trimmed text, while str, hex, oid and ticks get the text
    // as typed; every message quotes the original text.
    std::string_view trimmed = sys::trim_white_space(text);
    switch (keyword) {
    case ValueType::Int: {
        auto n = parse_int128(trimmed);
        // The number is read as 128-bit first, so any out-of-range number gives the same int range
        // message.
        if (!n || *n < std::numeric_limits<std::int32_t>::min() || *n > std::numeric_limits<std::int32_t>::max()) {
            return std::unexpected(fmt::format("value '{}' is not an int (-2147483648 to 2147483647)", text));
        }
        return snmp::Integer{static_cast<std::int32_t>(*n)};
    }
    case ValueType::Uint: {
        auto n = parse_decimal_u32(trimmed);
        if (!n) return std::unexpected(fmt::format("value '{}' is not a uint (0 to 4294967295)", text));
        return snmp::Gauge32{*n};
    }
    case ValueType::Str: return snmp::OctetString{octets_of(text)};
    case ValueType::Hex: {
        auto bytes = parse_hex(text);
        if (!bytes) return std::unexpected(fmt::format("value '{}' is not hex, such as 0A1B or 0a:1b", text));
        return snmp::OctetString{std::move(*bytes)};
    }
    case ValueType::Oid: {
        auto oid = parse_oid(text);
        if (!oid) return std::unexpected(fmt::format("value '{}' is not an OID, such as .1.3.6.1.4.1", text));
        return snmp::ObjectId{std::move(*oid)};
    }
    case ValueType::Ip: {
        auto address = parse_ipv4(trimmed);
        if (!address) {
            return std::unexpected(fmt::format("value '{}' is not an IPv4 address, such as 10.0.0.1", text));
        }
        return snmp::IpAddress{*address};
    }
    case ValueType::Ticks: {
        auto ticks = parse_ticks(text);
        if (!ticks) {
            return std::unexpected(fmt::format(
                "value '{}' is not ticks: a number (0 to 4294967295) or a time, such as 1d 10:17:36.78", text));
        }
        return snmp::TimeTicks{*ticks};
    }
    case ValueType::Cnt32: {
        auto n = parse_decimal_u32(trimmed);
        if (!n) return std::unexpected(fmt::format("value '{}' is not a cnt32 (0 to 4294967295)", text));
        return snmp::Counter32{*n};
    }
    case ValueType::Cnt64: {
        auto n = parse_decimal_u64(trimmed);
        if (!n) {
            return std::unexpected(fmt::format("value '{}' is not a cnt64 (0 to 18446744073709551615)", text));
        }
        return snmp::Counter64{*n};
    }
    case ValueType::Bits: return bits_keyword(text);
    }
    // Reached only by a keyword value outside the enumerators handled above.
    return std::unexpected(fmt::format("unsupported value type {}", static_cast<unsigned>(keyword)));
}

std::expected<Int128, std::string> value_from_label(std::string_view text, const TypeDetails& type,
                                                    std::string_view object_name) {
    std::string_view trimmed = sys::trim_white_space(text);
    std::size_t open = trimmed.find('(');
    if (open != std::string_view::npos) {
        // The parenthesized form needs a closing parenthesis at the very end; the name and the
        // number inside may carry surrounding white space.
        if (!trimmed.ends_with(')') || trimmed.size() - open < 2) return not_a_number(text, type, object_name);
        auto number = parse_int128(sys::trim_white_space(trimmed.substr(open + 1, trimmed.size() - open - 2)));
        if (!number) return not_a_number(text, type, object_name);
        std::string_view name = sys::trim_white_space(trimmed.substr(0, open));
        for (const Label& label : type.labels) {
            // The name and the number must match the same label, e.g. "up(1)" passes only when up
            // is 1; a right number under a wrong name is an error.
            if (label.name == name && label.value == *number) return *number;
        }
        return std::unexpected(
            fmt::format("value '{}' does not match a label of {}: {}", text, object_name, format_labels(type.labels)));
    }
    // Bare text is tried as a label name, then as a signed number, then through the integer
    // display hint, in that order.
    if (const Label* label = find_label(type.labels, trimmed)) return label->value;
    if (auto number = parse_int128(trimmed)) return *number;
    if (type.hint) {
        if (auto number = integer_from_hint(*type.hint, trimmed)) return *number;
    }
    return not_a_number(text, type, object_name);
}

std::expected<snmp::ObjectId, std::string> value_from_oid_text(MibCatalog& catalog, std::string_view text) {
    // Any "::" in the text selects a catalog lookup of the trimmed name; otherwise the text goes
    // to parse_oid unchanged.
    if (text.find("::") != std::string_view::npos) {
        auto oid = resolve_name(catalog, sys::trim_white_space(text));
        if (!oid) return std::unexpected(fmt::format("the value is not an OID: {}", oid.error()));
        return std::move(*oid);
    }
    auto oid = parse_oid(text);
    if (!oid) {
        return std::unexpected(
            fmt::format("value '{}' is not an OID or MODULE::name, such as .1.3.6.1 or SNMPv2-MIB::sysUpTime", text));
    }
    return snmp::ObjectId{std::move(*oid)};
}

std::expected<snmp::Bytes, std::string> value_from_bits_text(std::string_view text,
                                                             const std::vector<Label>& named_bits,
                                                             std::string_view object_name,
                                                             std::vector<std::string>& problems) {
    // A comma or bar marks the list form. Without either, the printed hex form is tried first; "0
    // 3" holds no hex octets, so it falls back to a list setting bits 0 and 3.
    if (text.find_first_of(",|") == std::string_view::npos) {
        if (auto octets = bits_from_hex_form(text, named_bits)) return std::move(*octets);
    }
    return bits_from_list(text, named_bits, object_name, problems);
}

snmp::Bytes value_from_hint(std::string_view text, std::optional<std::string_view> syntax_type_name,
                            const TypeDetails& type, std::string_view object_name, std::vector<std::string>& problems) {
    // An InetAddress tries IPv4, then IPv6, on the trimmed text; text that is neither goes on to
    // the display hint.
    if (syntax_type_name == "InetAddress") {
        std::string_view trimmed = sys::trim_white_space(text);
        if (auto v4 = parse_ipv4(trimmed)) return snmp::Bytes(v4->begin(), v4->end());
        if (auto v6 = parse_ipv6(trimmed)) return snmp::Bytes(v6->begin(), v6->end());
    }
    if (type.hint) {
        const std::string& hint = *type.hint;
        bool formats_octets = false;
        for (char c : hint) {
            bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
            // Only letters other than 'a' and 't' count, so a hint such as "255a" leaves the text
            // to be sent as typed rather than parsed by the hint.
            if (letter && c != 'a' && c != 't') formats_octets = true;
        }
        if (formats_octets) {
            if (auto octets = octets_from_hint(hint, text)) return std::move(*octets);
            // A text the hint cannot read is still sent, as its own bytes, after this problem is
            // recorded.
            problems.push_back(fmt::format("'{}' does not match the display hint {} of {}; sending it as text", text,
                                           hint, object_name));
        }
    }
    return octets_of(text);
}

std::string misfit_message(std::string_view text, std::string_view wire_type, std::string_view object_name,
                           Int128 number) {
    return fmt::format("value '{}' does not fit {} for {}: {}", text, wire_type, object_name, int128_text(number));
}

std::string_view keyword_wire_type_name(ValueType keyword) {
    switch (keyword) {
    case ValueType::Int: return "INTEGER";
    case ValueType::Uint: return "Gauge32";
    case ValueType::Str:
    case ValueType::Hex:
    case ValueType::Bits: return "OCTET STRING";
    case ValueType::Oid: return "OBJECT IDENTIFIER";
    case ValueType::Ip: return "IpAddress";
    case ValueType::Ticks: return "TimeTicks";
    case ValueType::Cnt32: return "Counter32";
    case ValueType::Cnt64: return "Counter64";
    }
    // Reached only by a keyword value outside the enumerators.
    return "OCTET STRING";
}

}  // namespace dedu
