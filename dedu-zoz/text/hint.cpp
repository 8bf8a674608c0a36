#include "dedu-zoz/text/hint.hpp"

#include <algorithm>

#include "dedu-zoz/text/parse.hpp"
#include "dedu-zoz/text/value_text.hpp"
#include "sys/unicode.hpp"

namespace dedu {

namespace {

std::optional<std::vector<char32_t>> code_points(std::string_view text) {
    std::vector<char32_t> out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        auto cp = sys::next_code_point(text, pos);
        if (!cp) return std::nullopt;
        out.push_back(*cp);
    }
    return out;
}

bool is_ascii_digit(char32_t c) { return c >= U'0' && c <= U'9'; }

// Digit value in `radix`, hexadecimal letters in either case; none for anything else.
std::optional<unsigned> digit_value(char32_t c, unsigned radix) {
    unsigned v;
    if (c >= U'0' && c <= U'9') v = static_cast<unsigned>(c - U'0');
    else if (c >= U'a' && c <= U'f') v = static_cast<unsigned>(c - U'a') + 10;
    else if (c >= U'A' && c <= U'F') v = static_cast<unsigned>(c - U'A') + 10;
    else return std::nullopt;
    if (v >= radix) return std::nullopt;
    return v;
}

// Adds one digit to `acc`; false when the value leaves the 128-bit range.
bool push_digit(UInt128& acc, unsigned radix, unsigned digit) {
    const UInt128 all = ~static_cast<UInt128>(0);
    if (acc > (all - digit) / radix) return false;
    acc = acc * radix + digit;
    return true;
}

std::string unsigned_text(UInt128 v, unsigned radix) {
    static constexpr char digits[] = "0123456789abcdef";
    if (v == 0) return "0";
    std::string out;
    while (v != 0) {
        out.push_back(digits[static_cast<unsigned>(v % radix)]);
        v /= radix;
    }
    std::reverse(out.begin(), out.end());
    return out;
}

UInt128 magnitude(Int128 v) {
    return v < 0 ? static_cast<UInt128>(0) - static_cast<UInt128>(v) : static_cast<UInt128>(v);
}

std::size_t utf8_length(char32_t c) {
    if (c < 0x80) return 1;
    if (c < 0x800) return 2;
    if (c < 0x10000) return 3;
    return 4;
}

// Text formats carry text that can be shown as it is.
bool shows_as_text(std::span<const std::uint8_t> octets) {
    return displayable_text(std::string_view(reinterpret_cast<const char*>(octets.data()), octets.size()));
}

// The radix of a one-letter integer hint: b, d, o or x.
std::optional<unsigned> integer_hint_radix(char letter) {
    switch (letter) {
    case 'b': return 2;
    case 'd': return 10;
    case 'o': return 8;
    case 'x': return 16;
    default: return std::nullopt;
    }
}

unsigned radix_of(HintFormat f) {
    switch (f) {
    case HintFormat::D: return 10;
    case HintFormat::O: return 8;
    default: return 16;
    }
}

// Digits of `radix` only, non-empty, at most the signed 128-bit maximum.
std::optional<UInt128> signed_range_magnitude(std::string_view digits, unsigned radix) {
    if (digits.empty()) return std::nullopt;
    UInt128 acc = 0;
    for (char ch : digits) {
        auto d = digit_value(static_cast<unsigned char>(ch), radix);
        if (!d || !push_digit(acc, radix, *d)) return std::nullopt;
        if (acc > static_cast<UInt128>(int128_max)) return std::nullopt;
    }
    return acc;
}

}  // namespace

std::optional<unsigned> hint_decimals(std::string_view text) {
    auto n = parse_decimal_u64(text);
    if (!n || *n >= 39) return std::nullopt;
    return static_cast<unsigned>(*n);
}

std::optional<std::vector<OctetHintField>> parse_octet_hint(std::string_view hint) {
    auto chars = code_points(hint);
    if (!chars) return std::nullopt;
    const auto& c = *chars;
    std::vector<OctetHintField> fields;
    std::size_t i = 0;
    while (i < c.size()) {
        OctetHintField field;
        if (c[i] == U'*') {
            field.repeat = true;
            ++i;
        }
        std::size_t digits_start = i;
        std::uint64_t length = 0;
        while (i < c.size() && is_ascii_digit(c[i])) {
            auto d = static_cast<std::uint64_t>(c[i] - U'0');
            if (length > (UINT64_MAX - d) / 10) return std::nullopt;
            length = length * 10 + d;
            ++i;
        }
        if (i == digits_start || i == c.size()) return std::nullopt;
        switch (c[i]) {
        case U'a': field.format = HintFormat::A; break;
        case U'd': field.format = HintFormat::D; break;
        case U'o': field.format = HintFormat::O; break;
        case U't': field.format = HintFormat::T; break;
        case U'x':
        case U'h': field.format = HintFormat::X; break;
        default: return std::nullopt;
        }
        ++i;
        // A number wider than 16 octets has no 128-bit value to print.
        if ((field.format == HintFormat::D || field.format == HintFormat::O) && length > 16) return std::nullopt;
        if (length == 0) return std::nullopt;
        field.length = length;
        auto is_field_start = [](char32_t ch) { return ch == U'*' || is_ascii_digit(ch); };
        if (i < c.size() && !is_field_start(c[i])) field.separator = c[i++];
        if (field.repeat && i < c.size() && !is_field_start(c[i])) field.terminator = c[i++];
        fields.push_back(field);
    }
    if (fields.empty()) return std::nullopt;
    return fields;
}

std::optional<HintText> format_octets_by_hint(std::string_view hint, std::span<const std::uint8_t> octets) {
    auto fields = parse_octet_hint(hint);
    if (!fields) return std::nullopt;
    return format_octets_by_hint(*fields, octets);
}

std::optional<HintText> format_octets_by_hint(std::span<const OctetHintField> fields,
                                              std::span<const std::uint8_t> octets) {
    HintText out;
    out.text_only = std::all_of(fields.begin(), fields.end(), [](const OctetHintField& f) {
        return f.format == HintFormat::A || f.format == HintFormat::T;
    });
    const std::size_t n = octets.size();
    std::size_t pos = 0;
    std::size_t fi = 0;
    while (pos < n) {
        const OctetHintField& f = fields[fi];
        unsigned count = 1;
        if (f.repeat) count = octets[pos++];
        for (unsigned app = 1; app <= count && pos < n; ++app) {
            auto m = static_cast<std::size_t>(std::min<std::uint64_t>(f.length, n - pos));
            auto field = octets.subspan(pos, m);
            switch (f.format) {
            case HintFormat::D:
            case HintFormat::O: {
                UInt128 v = 0;
                for (std::uint8_t b : field) v = (v << 8) | b;
                out.text += unsigned_text(v, radix_of(f.format));
                break;
            }
            case HintFormat::X:
                for (std::uint8_t b : field) {
                    static constexpr char hex[] = "0123456789abcdef";
                    out.text.push_back(hex[b >> 4]);
                    out.text.push_back(hex[b & 0x0F]);
                }
                break;
            case HintFormat::A:
            case HintFormat::T:
                if (!shows_as_text(field)) return std::nullopt;
                out.text.append(reinterpret_cast<const char*>(field.data()), field.size());
                break;
            }
            pos += m;
            if (f.separator && pos < n && !(f.repeat && app == count && f.terminator)) {
                sys::append_utf8(out.text, *f.separator);
            }
        }
        if (f.repeat && f.terminator && pos < n) sys::append_utf8(out.text, *f.terminator);
        if (fi + 1 < fields.size()) ++fi;
    }
    return out;
}

std::optional<snmp::Bytes> octets_from_hint(std::string_view hint, std::string_view text) {
    auto fields = parse_octet_hint(hint);
    if (!fields) return std::nullopt;
    if (std::any_of(fields->begin(), fields->end(), [](const OctetHintField& f) { return f.repeat; })) {
        return std::nullopt;
    }
    auto chars = code_points(text);
    if (!chars) return std::nullopt;
    const auto& c = *chars;
    snmp::Bytes out;
    std::size_t i = 0;
    std::size_t fi = 0;
    while (i < c.size()) {
        const OctetHintField& f = (*fields)[fi];
        const std::size_t start = i;
        if (f.format == HintFormat::A || f.format == HintFormat::T) {
            std::uint64_t used = 0;
            std::string field;
            while (i < c.size()) {
                if (f.separator && c[i] == *f.separator) break;
                std::size_t len = utf8_length(c[i]);
                if (used + len > f.length) break;
                sys::append_utf8(field, c[i]);
                used += len;
                ++i;
            }
            out.insert(out.end(), field.begin(), field.end());
        } else {
            if (f.length > 16) return std::nullopt;
            const unsigned radix = radix_of(f.format);
            UInt128 value = 0;
            if (f.format == HintFormat::X && !f.separator) {
                const std::size_t need = static_cast<std::size_t>(2 * f.length);
                for (std::size_t k = 0; k < need; ++k) {
                    if (i >= c.size()) return std::nullopt;
                    auto d = digit_value(c[i], radix);
                    if (!d) return std::nullopt;
                    push_digit(value, radix, *d);  // at most 32 hex digits: cannot overflow
                    ++i;
                }
            } else {
                while (i < c.size()) {
                    auto d = digit_value(c[i], radix);
                    if (!d) break;
                    if (!push_digit(value, radix, *d)) return std::nullopt;
                    ++i;
                }
            }
            if (f.length < 16 && (value >> (8 * f.length)) != 0) return std::nullopt;
            for (std::uint64_t k = f.length; k-- > 0;) {
                out.push_back(static_cast<std::uint8_t>(value >> (8 * k)));
            }
        }
        if (i == start) return std::nullopt;
        if (i < c.size() && f.separator) {
            if (c[i] != *f.separator) return std::nullopt;
            ++i;
            if (i == c.size()) return std::nullopt;
        }
        if (fi + 1 < fields->size()) ++fi;
    }
    return out;
}

std::optional<IntegerHint> parse_integer_hint(std::string_view hint) {
    if (hint.size() == 1) {
        auto radix = integer_hint_radix(hint[0]);
        if (!radix) return std::nullopt;
        return IntegerHint{*radix, 0};
    }
    if (hint.starts_with("d-")) {
        auto n = hint_decimals(hint.substr(2));
        if (!n) return std::nullopt;
        return IntegerHint{10, *n};
    }
    return std::nullopt;
}

std::string format_integer_by_hint(const IntegerHint& hint, Int128 value) {
    std::string out = value < 0 ? "-" : "";
    std::string digits = unsigned_text(magnitude(value), hint.radix);
    const std::size_t n = hint.decimals;
    if (n == 0) return out + digits;
    if (digits.size() < n + 1) digits.insert(0, n + 1 - digits.size(), '0');
    const std::size_t cut = digits.size() - n;
    out.append(digits, 0, cut).append(".").append(digits, cut);
    return out;
}

std::optional<std::string> format_integer_by_hint(std::string_view hint, Int128 value) {
    auto parsed = parse_integer_hint(hint);
    if (!parsed) return std::nullopt;
    return format_integer_by_hint(*parsed, value);
}

std::optional<Int128> integer_from_hint(std::string_view hint, std::string_view text) {
    std::string_view t = sys::trim_white_space(text);
    bool negative = false;
    if (t.starts_with('-')) {
        negative = true;
        t.remove_prefix(1);
    }
    std::optional<UInt128> mag;
    if (hint.size() == 1) {
        auto radix = integer_hint_radix(hint[0]);
        if (!radix) return std::nullopt;
        if (*radix == 16 && (t.starts_with("0x") || t.starts_with("0X"))) t.remove_prefix(2);
        mag = signed_range_magnitude(t, *radix);
    } else if (hint.starts_with("d-")) {
        auto n = hint_decimals(hint.substr(2));
        if (!n) return std::nullopt;
        std::string_view whole = t;
        std::string_view fraction;
        if (auto dot = t.find('.'); dot != std::string_view::npos) {
            whole = t.substr(0, dot);
            fraction = t.substr(dot + 1);
        }
        if (fraction.size() > *n) return std::nullopt;
        if (whole.empty() && fraction.empty()) return std::nullopt;
        std::string digits(whole);
        digits += fraction;
        digits.append(*n - fraction.size(), '0');
        mag = signed_range_magnitude(digits, 10);
    } else {
        return std::nullopt;
    }
    if (!mag) return std::nullopt;
    auto v = static_cast<Int128>(*mag);
    return negative ? -v : v;
}

}  // namespace dedu
