/*
 * Decodes and encodes UTF-8 one code point at a time, and builds validation, trimming, UTF-16
 * conversion and upper-casing on that. next_code_point is the only decoder: valid_utf8,
 * trim_white_space and to_upper_full all walk text through it and treat an empty result as a place
 * to stop or a byte to pass through. append_utf8 is the only encoder, used by utf16_to_utf8 and
 * append_upper_full. Upper-casing looks in the generated special table first, then in the
 * generated range table, and otherwise keeps the code point.
 */
#include "sys/unicode.hpp"

#include <algorithm>

namespace sys {

// On failure pos is left where it was, so a caller can choose to skip one byte and go on.
std::optional<char32_t> next_code_point(std::string_view s, std::size_t& pos) {
    if (pos >= s.size()) return std::nullopt;
    auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    unsigned char c = b(pos);
    if (c < 0x80) {
        ++pos;
        return c;
    }
    int len;
    char32_t cp;
    char32_t min;
    // The lead byte fixes the length, its payload bits and the smallest value that length may
    // encode; a continuation byte (10xxxxxx) or a lead from 0xF8 up falls to the else and fails.
    if ((c & 0xE0) == 0xC0) {
        len = 2;
        cp = c & 0x1F;
        min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        len = 3;
        cp = c & 0x0F;
        min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        len = 4;
        cp = c & 0x07;
        min = 0x10000;
    } else return std::nullopt;
    // A sequence cut short by the end of the string fails instead of reading past it.
    if (pos + static_cast<std::size_t>(len) > s.size()) return std::nullopt;
    for (int i = 1; i < len; ++i) {
        unsigned char t = b(pos + static_cast<std::size_t>(i));
        if ((t & 0xC0) != 0x80) return std::nullopt;
        cp = (cp << 6) | (t & 0x3F);
    }
    // Rejects overlong forms, values past U+10FFFF and encoded surrogates; e.g. C0 80 builds 0,
    // below min 0x80, and F4 90 80 80 builds 0x110000.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
    pos += static_cast<std::size_t>(len);
    return cp;
}

bool valid_utf8(std::string_view s) {
    std::size_t pos = 0;
    while (pos < s.size()) {
        if (!next_code_point(s, pos)) return false;
    }
    return true;
}

// E.g. U+20AC takes the three-byte branch: 0xE0|2, 0x80|0x02, 0x80|0x2C give E2 82 AC.
void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::string utf16_to_utf8(std::u16string_view u) {
    std::string out;
    out.reserve(u.size());
    for (std::size_t i = 0; i < u.size(); ++i) {
        char32_t c = u[i];
        // A high surrogate is joined only with an immediately following low one; e.g. D83D DE00
        // gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and i skips the second unit.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < u.size() && u[i + 1] >= 0xDC00 && u[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (u[i + 1] - 0xDC00);
            ++i;
        }
        append_utf8(out, c);  // a lone surrogate becomes an (invalid) three-byte sequence
    }
    return out;
}

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Stops at the first byte that does not decode or is not white space, so invalid UTF-8 at either
// end is never trimmed away.
std::string_view trim_white_space(std::string_view s) {
    std::size_t start = 0;
    while (start < s.size()) {
        std::size_t p = start;
        auto cp = next_code_point(s, p);
        if (!cp || !is_white_space(*cp)) break;
        start = p;
    }
    std::size_t end = s.size();
    while (end > start) {
        // step back over one code point
        std::size_t b = end - 1;
        while (b > start && (static_cast<unsigned char>(s[b]) & 0xC0) == 0x80) --b;
        std::size_t p = b;
        auto cp = next_code_point(s, p);
        // The decoded character must end exactly at end; a stray continuation byte or an invalid
        // tail stops trimming there.
        if (!cp || p != end || !is_white_space(*cp)) break;
        end = b;
    }
    return s.substr(start, end - start);
}

}  // namespace sys

namespace sys {

// Special casings are searched first because they take precedence over the ranges; both tables
// must be sorted by code point for the binary searches to work.
void append_upper_full(std::string& out, char32_t cp) {
    using namespace unicode_data;
    const UpperSpecial* sb = upper_specials;
    const UpperSpecial* se = upper_specials + upper_special_count;
    const UpperSpecial* s = std::lower_bound(sb, se, cp, [](const UpperSpecial& e, char32_t c) { return e.cp < c; });
    if (s != se && s->cp == cp) {
        // Unused cells hold 0 and are skipped, so a two-character mapping writes two code points.
        for (char32_t u : s->upper) {
            if (u != 0) append_utf8(out, u);
        }
        return;
    }
    const UpperRange* rb = upper_ranges;
    const UpperRange* re = upper_ranges + upper_range_count;
    // the last range that starts at or before cp
    const UpperRange* r = std::upper_bound(rb, re, cp, [](char32_t c, const UpperRange& e) { return c < e.first; });
    if (r != rb) {
        --r;
        // Only every stride-th code point of the range maps; e.g. a range starting at 0x100 with
        // stride 2 maps 0x102 but keeps 0x101. The signed delta goes through int64 so negative
        // deltas subtract.
        if (cp <= r->last && (cp - r->first) % r->stride == 0) {
            append_utf8(out, static_cast<char32_t>(static_cast<std::int64_t>(cp) + r->delta));
            return;
        }
    }
    append_utf8(out, cp);
}

std::string to_upper_full(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    std::size_t pos = 0;
    while (pos < s.size()) {
        std::size_t start = pos;
        auto cp = next_code_point(s, pos);
        // An undecodable byte is copied alone and decoding restarts at the next byte, so the
        // characters after a bad byte are still upper-cased.
        if (!cp) {
            out.push_back(s[start]);
            pos = start + 1;
            continue;
        }
        append_upper_full(out, *cp);
    }
    return out;
}

}  // namespace sys
