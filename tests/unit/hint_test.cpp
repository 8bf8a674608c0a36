/*
 * Tests for DISPLAY-HINT style conversions. parse_octet_hint splits an octet hint into fields:
 * optional '*' repeat, a length, a lowercase format letter (d, o, x, a, t, or h read as x), an
 * optional separator and, after a repeat, a terminator. format_octets_by_hint renders octets and
 * reports whether only the text formats a and t produced output. octets_from_hint reads such text
 * back. format_integer_by_hint and integer_from_hint do the same for 128-bit signed integers with
 * hints like d-2, x, o and b. Every failure is an empty optional, and the round-trip tests feed
 * formatted output back into the parsers.
 */
#include "dedu-zoz/text/hint.hpp"

#include <gtest/gtest.h>

#include "dedu-zoz/text/inet_text.hpp"

namespace {

using dedu::HintFormat;
using dedu::Int128;
using dedu::int128_max;
using dedu::int128_min;
using snmp::Bytes;

// Prints a result as decimal text, or "none", so a failed comparison shows readable values.
std::string show(const std::optional<Int128>& v) { return v ? dedu::int128_text(*v) : "none"; }

// The DateAndTime hint has ten fields. The character after a format letter is its separator unless
// it is a digit that starts the next field, so field 7 ("1a" before "1d") has none.
TEST(ParseOctetHint, ReadsFieldsInOrder) {
    auto fields = dedu::parse_octet_hint("2d-1d-1d,1d:1d:1d.1d,1a1d:1d");
    ASSERT_TRUE(fields);
    ASSERT_EQ(fields->size(), 10u);
    EXPECT_EQ((*fields)[0].length, 2u);
    EXPECT_EQ((*fields)[0].format, HintFormat::D);
    EXPECT_EQ((*fields)[0].separator, U'-');
    EXPECT_EQ((*fields)[2].separator, U',');
    EXPECT_EQ((*fields)[6].separator, U',');
    EXPECT_EQ((*fields)[7].format, HintFormat::A);
    EXPECT_FALSE((*fields)[7].separator);  // a digit follows: no separator
    EXPECT_EQ((*fields)[9].separator, std::nullopt);
    for (const auto& f : *fields) {
        EXPECT_FALSE(f.repeat);
        EXPECT_FALSE(f.terminator);
    }
}

// After a repeat field the first character following the format is the separator and the second is
// the terminator.
TEST(ParseOctetHint, RepeatWithSeparatorAndTerminator) {
    auto fields = dedu::parse_octet_hint("*1d,;");
    ASSERT_TRUE(fields);
    ASSERT_EQ(fields->size(), 1u);
    EXPECT_TRUE((*fields)[0].repeat);
    EXPECT_EQ((*fields)[0].separator, U',');
    EXPECT_EQ((*fields)[0].terminator, U';');

    // Without repeat the second punctuation character is not a terminator: it cannot start a field.
    EXPECT_FALSE(dedu::parse_octet_hint("1d,;"));
    // A non-ASCII separator is one character.
    auto uni = dedu::parse_octet_hint("1x\u00b7");
    // The separator is one Unicode character, so U+00B7 is accepted although it takes two UTF-8
    // octets.
    ASSERT_TRUE(uni);
    EXPECT_EQ((*uni)[0].separator, U'\u00b7');
}

// Lengths must be nonzero and fit 64 bits, d and o are limited to 16, and format letters must be
// lowercase. Every field needs both a length and a format, and the hint must be nonempty valid
// UTF-8.
TEST(ParseOctetHint, AcceptsAndRefuses) {
    struct Case {
        const char* hint;
        bool ok;
    };
    const Case cases[] = {
        {"1x:", true},
        {"255a", true},
        {"255t", true},
        {"16d", true},
        {"16o", true},
        {"1h", true},
        {"1x ", true},
        {"*1d,", true},
        {"17d", false},
        {"17o", false},
        {"1X:", false},
        {"1D", false},
        {"0x", false},
        {"x", false},
        {"*", false},
        {"", false},
        {"1", false},
        {"*1", false},
        {"1q", false},
        {"1x:0d", false},
        {"99999999999999999999x", false},  // above the 64-bit range
        {"18446744073709551615a", true},   // 64-bit maximum
        {"17x", true},                     // only d and o are bounded by 16
        {"1x:1x:*", false},                // the trailing asterisk has no length
        {"\xff", false},                   // not UTF-8
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dedu::parse_octet_hint(c.hint).has_value(), c.ok) << "hint '" << c.hint << "'";
    }
    auto h = dedu::parse_octet_hint("1h");
    ASSERT_TRUE(h);
    EXPECT_EQ((*h)[0].format, HintFormat::X);
}

// Each field takes length octets as one big-endian number, e.g. "2d" on 01 00 gives 256, and "16d"
// reaches 2^128 − 1. After the hint's fields are used up, the last field repeats over the
// remaining octets. Text formats refuse controls (NUL, ESC, DEL, C1) and invalid UTF-8, while t
// keeps tab, newline and carriage return. For repeat hints the first octet is the group's count.
TEST(FormatOctetsByHint, Table) {
    struct Case {
        const char* hint;
        Bytes octets;
        std::optional<std::string> text;
        bool text_only;
    };
    const std::vector<Case> cases = {
        {"1x:", {0x0A, 0x1B}, "0a:1b", false},
        {"1x:", {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}, "00:1a:2b:3c:4d:5e", false},
        {"1x:", {}, "", false},
        {"1h", {0xAB, 0xCD}, "abcd", false},
        {"1x ", {0xDE, 0xAD}, "de ad", false},
        {"2x", {0x0A, 0x1B, 0x2C}, "0a1b2c", false},  // the last application takes what is left
        {"1d.1d.1d.1d", {0x0A, 0x00, 0x00, 0x01}, "10.0.0.1", false},
        {"1d.1d.1d.1d", {0x0A, 0x00}, "10.0", false},             // no separator at the very end
        {"1d.1d.1d.1d", {1, 2, 3, 4, 5, 6}, "1.2.3.456", false},  // the last field, without separator, repeats
        {"1d.", {1, 2, 3}, "1.2.3", false},
        {"2d", {0x01, 0x00}, "256", false},
        {"16d", Bytes(16, 0xFF), "340282366920938463463374607431768211455", false},
        {"2o", {0x01, 0xFF}, "777", false},
        {"1o", {0x00}, "0", false},
        {"255a", {'a', 'b', 'c'}, "abc", true},
        {"255t", {'a', '\t', 'b', '\n', 'c', '\r'}, "a\tb\nc\r", true},
        {"255a", {'a', 0x00, 'b'}, std::nullopt, true},
        {"255a", {'a', 0x1B}, std::nullopt, true},
        {"255a", {'a', 0x7F}, std::nullopt, true},
        {"255a", {0xC2, 0x85}, std::nullopt, true},  // U+0085, a C1 control
        {"255a", {0xC3, 0xA9}, "\u00e9", true},
        {"255a", {0xC3}, std::nullopt, true},              // invalid UTF-8
        {"255a", {0xED, 0xA0, 0x80}, std::nullopt, true},  // a surrogate
        {"1a1d:1d", {'x', 5, 6}, "x5:6", false},
        // DateAndTime: 2010-03-04,13:30:15.0,+2:0
        {"2d-1d-1d,1d:1d:1d.1d,1a1d:1d",
         {0x07, 0xDA, 3, 4, 13, 30, 15, 0, '+', 2, 0},
         "2010-3-4,13:30:15.0,+2:0",
         false},
        {"2d-1d-1d,1d:1d:1d.1d,1a1d:1d", {0x07, 0xDA, 3, 4, 13, 30, 15, 0}, "2010-3-4,13:30:15.0", false},
        {"*1d,;", {0x02, 0x01, 0x02}, "1,2", false},
        {"*1d,;", {0x02, 0x01, 0x02, 0x01, 0x07}, "1,2;7", false},  // terminator, then a new group
        {"*1d,;", {0x00, 0x01, 0x05}, ";5", false},                 // count 0: only the terminator
        {"*1d,;", {0x03, 0x01}, "1", false},                        // octets run out mid-group
        {"*1d,", {0x02, 0x01, 0x02, 0x01, 0x03}, "1,2,3", false},   // no terminator: separator after each
        {"*1x:", {0x00}, "", false},
        {"1x:", {0x01}, "01", false},
        {"1X:", {0x01}, std::nullopt, false},
        {"", {0x01}, std::nullopt, false},
    };
    // ASSERT_EQ stops the test at the first case whose success differs, so got is only
    // dereferenced when a result was expected.
    for (const auto& c : cases) {
        auto got = dedu::format_octets_by_hint(c.hint, c.octets);
        ASSERT_EQ(got.has_value(), c.text.has_value()) << "hint '" << c.hint << "'";
        if (got) {
            EXPECT_EQ(got->text, *c.text) << "hint '" << c.hint << "'";
            EXPECT_EQ(got->text_only, c.text_only) << "hint '" << c.hint << "'";
        }
    }
}

// UTF-8 is checked per field application rather than over the whole output. Mixing a and t still
// counts as text only.
TEST(FormatOctetsByHint, TextFormatChecksEachApplication) {
    // "1a" splits a two-octet character across applications, so neither half is UTF-8.
    EXPECT_FALSE(dedu::format_octets_by_hint("1a", Bytes{0xC3, 0xA9}));
    auto mixed = dedu::format_octets_by_hint("1a1t", Bytes{'a', 'b'});
    ASSERT_TRUE(mixed);
    EXPECT_TRUE(mixed->text_only);
}

// Hex is case-insensitive and needs no zero padding. A value must fit its field's octets. Empty
// fields, a trailing separator, surrounding spaces and negative numbers are refused, while decimal
// leading zeros are allowed. Text fields count octets, so "2a" splits "abcde" into ab, cd, e.
// Repeat hints are refused here.
TEST(OctetsFromHint, Table) {
    struct Case {
        const char* hint;
        const char* text;
        std::optional<Bytes> octets;
    };
    const std::vector<Case> cases = {
        {"1x:", "0a:1b", Bytes{0x0A, 0x1B}},
        {"1x:", "0A:1B", Bytes{0x0A, 0x1B}},
        {"1x:", "a:b", Bytes{0x0A, 0x0B}},
        {"1x:", "0a1b", std::nullopt},    // 0A1B does not fit one octet
        {"1x:", "0a:", std::nullopt},     // separator at the end
        {"1x:", "0a::1b", std::nullopt},  // empty field
        {"1x:", "0a-1b", std::nullopt},   // wrong separator
        {"1x:", "00:11:22:33:44:55", Bytes{0x00, 0x11, 0x22, 0x33, 0x44, 0x55}},
        {"1x:", "", Bytes{}},
        {"1x:", " 0a", std::nullopt},  // not trimmed
        {"2x", "0a1b", Bytes{0x0A, 0x1B}},
        {"2x", "0a1", std::nullopt},
        {"2x", "0a1b2c3d", Bytes{0x0A, 0x1B, 0x2C, 0x3D}},
        {"1x", "0g", std::nullopt},
        {"1h", "ff", Bytes{0xFF}},
        {"1d.1d.1d.1d", "10.0.0.1", Bytes{0x0A, 0x00, 0x00, 0x01}},
        {"1d.1d.1d.1d", "10.0.0.256", std::nullopt},
        {"1d.1d.1d.1d", "10.0.0.", std::nullopt},
        {"1d.1d.1d.1d", "010.0.0.1", Bytes{0x0A, 0x00, 0x00, 0x01}},
        {"1d.1d.1d.1d", "10.0.0.1.2", std::nullopt},  // the last field has no separator to skip
        {"1d.", "1.2.3", Bytes{1, 2, 3}},
        {"1d.1d.1d.1d", "-1.0.0.1", std::nullopt},
        {"2d", "256", Bytes{0x01, 0x00}},
        {"2d", "65536", std::nullopt},
        {"4d", "1", Bytes{0, 0, 0, 1}},
        {"16d", "340282366920938463463374607431768211455", Bytes(16, 0xFF)},
        {"16d", "340282366920938463463374607431768211456", std::nullopt},  // above 128 bits
        {"17x", "00", std::nullopt},
        {"1o", "377", Bytes{0xFF}},
        {"1o", "400", std::nullopt},
        {"1o", "8", std::nullopt},
        {"255a", "abc", Bytes{'a', 'b', 'c'}},
        {"255a", "", Bytes{}},
        {"2a", "abcde", Bytes{'a', 'b', 'c', 'd', 'e'}},  // fields of two, then the rest
        {"1a", "\u00e9", std::nullopt},                   // two octets never fit a field of one
        {"3a", "a\u00e9b", Bytes{'a', 0xC3, 0xA9, 'b'}},
        {"1a1d:1d", "+2:0", Bytes{'+', 2, 0}},
        {"2d-1d-1d,1d:1d:1d.1d", "2010-3-4,13:30:15.0", Bytes{0x07, 0xDA, 3, 4, 13, 30, 15, 0}},
        {"2d-1d-1d,1d:1d:1d.1d,1a1d:1d", "2010-3-4,13:30:15.0,+2:0", Bytes{0x07, 0xDA, 3, 4, 13, 30, 15, 0, '+', 2, 0}},
        {"*1d,;", "1,2", std::nullopt},
        {"*1x:", "", std::nullopt},
        {"1X:", "0a", std::nullopt},
        {"1x:", "\xff", std::nullopt},
    };
    // std::optional comparison also checks that an expected failure really failed.
    for (const auto& c : cases) {
        auto got = dedu::octets_from_hint(c.hint, c.text);
        EXPECT_EQ(got, c.octets) << "hint '" << c.hint << "' text '" << c.text << "'";
    }
}

// Formatting and then parsing must return the original octets, including hints with no separators,
// where each hex field has a fixed width.
TEST(OctetsFromHint, RoundTripsFormattedText) {
    struct Case {
        const char* hint;
        Bytes octets;
    };
    const std::vector<Case> cases = {
        {"1x:", {0x00, 0x1A, 0xFF}},
        {"1x", {0x00, 0x1A, 0xFF}},
        {"1d.1d.1d.1d", {192, 168, 0, 255}},
        {"2d-1d-1d,1d:1d:1d.1d,1a1d:1d", {0x07, 0xE9, 12, 31, 23, 59, 60, 9, '-', 11, 30}},
        {"255a", {'e', 't', 'h', '0'}},
        {"4x-2x", {0xDE, 0xAD, 0xBE, 0xEF, 0x00, 0x01}},
    };
    for (const auto& c : cases) {
        auto text = dedu::format_octets_by_hint(c.hint, c.octets);
        ASSERT_TRUE(text) << c.hint;
        EXPECT_EQ(dedu::octets_from_hint(c.hint, text->text), c.octets) << c.hint << " " << text->text;
    }
}

// hint_decimals accepts 0 to 38 with at most one leading plus. Spaces, minus signs, other
// characters and overflowing digit strings are refused.
TEST(HintDecimals, Table) {
    struct Case {
        const char* text;
        std::optional<unsigned> n;
    };
    const Case cases[] = {
        {"0", 0u},
        {"2", 2u},
        {"+2", 2u},
        {"38", 38u},
        {"39", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"-2", std::nullopt},
        {"2 ", std::nullopt},
        {" 2", std::nullopt},
        {"2a", std::nullopt},
        {"++2", std::nullopt},
        {"99999999999999999999999", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(dedu::hint_decimals(c.text), c.n) << "'" << c.text << "'";
}

// "d-N" puts a decimal point N digits from the right and pads with zeros, so 5 becomes "0.05"; N =
// 0 adds no point. Negative values print a minus sign before the magnitude in every base, e.g.
// -255 in x is "-ff", and int128_min prints correctly. Uppercase letters, N above 38, a missing or
// non-decimal N, trailing characters and octet hints all fail.
TEST(FormatIntegerByHint, Table) {
    struct Case {
        const char* hint;
        Int128 value;
        std::optional<std::string> text;
    };
    const std::vector<Case> cases = {
        {"d-2", 1234, "12.34"},
        {"d-2", 5, "0.05"},
        {"d-2", -5, "-0.05"},
        {"d-2", 0, "0.00"},
        {"d-2", 100, "1.00"},
        {"d-1", -10, "-1.0"},
        {"d-+3", 1, "0.001"},
        {"d-0", 42, "42"},
        {"d-0", -42, "-42"},
        {"x", -255, "-ff"},
        {"x", 255, "ff"},
        {"x", 0, "0"},
        {"b", 5, "101"},
        {"b", 0, "0"},
        {"o", 8, "10"},
        {"d", -7, "-7"},
        {"d", int128_max, "170141183460469231731687303715884105727"},
        {"d", int128_min, "-170141183460469231731687303715884105728"},
        {"x", int128_min, "-80000000000000000000000000000000"},
        {"d-38", int128_max, "1.70141183460469231731687303715884105727"},
        {"d-38", 1, "0.00000000000000000000000000000000000001"},
        {"X", 1, std::nullopt},
        {"D", 1, std::nullopt},
        {"d-39", 1, std::nullopt},
        {"d-", 1, std::nullopt},
        {"d-x", 1, std::nullopt},
        {"d--2", 1, std::nullopt},
        {"dd", 1, std::nullopt},
        {"d2", 1, std::nullopt},
        {"", 1, std::nullopt},
        {"1x:", 1, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dedu::format_integer_by_hint(c.hint, c.value), c.text)
            << "hint '" << c.hint << "' value " << dedu::int128_text(c.value);
    }
}

// x takes one optional 0x or 0X after the sign. d-N scales by 10^N, so "-1.5" with d-2 gives -150.
// The point may lead or trail, but more than N fraction digits, a leading plus and inner spaces
// fail. Surrounding white space, Unicode spaces included, is trimmed.
TEST(IntegerFromHint, Table) {
    struct Case {
        const char* hint;
        const char* text;
        std::optional<Int128> value;
    };
    const std::vector<Case> cases = {
        {"x", "0xFF", 255},
        {"x", "ff", 255},
        {"x", "0Xff", 255},
        {"x", "-0xff", -255},
        {"x", "0x", std::nullopt},
        {"x", "0x0x1", std::nullopt},  // only one prefix is removed
        {"x", "fg", std::nullopt},
        {"d-2", "-1.5", -150},
        {"d-2", ".5", 50},
        {"d-2", "5.", 500},
        {"d-2", "12", 1200},
        {"d-2", "12.34", 1234},
        {"d-2", "  12.34\t", 1234},
        {"d-2", "\u00a012.34\u3000", 1234},  // Unicode white space is trimmed
        {"d-2", "1.234", std::nullopt},
        {"d-2", ".", std::nullopt},
        {"d-2", "", std::nullopt},
        {"d-2", "-", std::nullopt},
        {"d-2", "+1.5", std::nullopt},
        {"d-2", "1.-5", std::nullopt},
        {"d-2", "1.2.", std::nullopt},
        {"d-2", "1 .5", std::nullopt},
        {"d-0", "7", 7},
        {"d-0", "7.", 7},
        {"d-0", "7.1", std::nullopt},
        {"b", "101", 5},
        {"b", "-101", -5},
        {"b", "+1", std::nullopt},
        {"b", "--1", std::nullopt},
        {"b", "2", std::nullopt},
        {"b", "", std::nullopt},
        {"o", "17", 15},
        {"o", "8", std::nullopt},
        {"d", "170141183460469231731687303715884105727", int128_max},
        {"d", "-170141183460469231731687303715884105727", -int128_max},
        {"d", "170141183460469231731687303715884105728", std::nullopt},
        // The magnitude must fit the signed range before the sign is applied.
        {"d", "-170141183460469231731687303715884105728", std::nullopt},
        {"d", "0000000000000000000000000000000000000000000042", 42},
        {"x", "7fffffffffffffffffffffffffffffff", int128_max},
        {"x", "80000000000000000000000000000000", std::nullopt},
        {"d-38", "1.70141183460469231731687303715884105727", int128_max},
        {"d-38", "1.70141183460469231731687303715884105728", std::nullopt},
        {"X", "1", std::nullopt},
        {"d-39", "1", std::nullopt},
        {"dd", "1", std::nullopt},
        {"", "1", std::nullopt},
    };
    // Both sides go through show, so a mismatch prints decimal values or "none".
    for (const auto& c : cases) {
        EXPECT_EQ(show(dedu::integer_from_hint(c.hint, c.text)), show(c.value))
            << "hint '" << c.hint << "' text '" << c.text << "'";
    }
}

// Every value must survive format then parse under every integer hint. int128_min is left out
// because the parser refuses its magnitude.
TEST(IntegerFromHint, RoundTripsFormattedText) {
    const char* hints[] = {"b", "d", "o", "x", "d-1", "d-2", "d-38"};
    const Int128 values[] = {0, 1, -1, 5, -5, 1234, -1234, int128_max, -int128_max};
    for (const char* hint : hints) {
        for (Int128 v : values) {
            auto text = dedu::format_integer_by_hint(hint, v);
            ASSERT_TRUE(text) << hint;
            EXPECT_EQ(show(dedu::integer_from_hint(hint, *text)), show(v)) << hint << " " << *text;
        }
    }
}

}  // namespace
