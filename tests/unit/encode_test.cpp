/*
 * Tests the text-to-value parsers: value_from_keyword for each type keyword, value_from_label for
 * numbers and enum labels with display hints, value_from_bits_text for BITS, value_from_hint for
 * octet strings and value_from_oid_text against a catalog fixture. Each case pairs input text with
 * the show() form of the value, the hex of the octets, or the exact error text. Helpers such as
 * wire_type_name, in_ranges and misfit_message are checked through small tables.
 */
#include "dedu-zoz/typing/encode.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "dedu-zoz/text/inet_text.hpp"
#include "dedu-zoz/text/syntax.hpp"
#include "testdata/catalog_fixture.hpp"
#include "value_show.hpp"

namespace {

using dedu::Int128;
using dedu::Label;
using dedu::TypeDetails;
using dedu::ValueType;
using snmp::Bytes;

using test_values::hex;
using test_values::show;

struct KeywordCase {
    ValueType keyword;
    std::string text;
    std::string result;  // show() of the value, or the message
};

// Number keywords accept a sign and white space around the digits but nothing else: hex prefixes,
// doubled signs and inner blanks fail with the type's range text. Uint rejects even "-0", which
// Int reads as 0.
TEST(ValueFromKeyword, Cases) {
    // Each number keyword has its own error tail naming its range; the full message is "value '"
    // plus the text as typed plus the tail, so surrounding blanks show in it.
    const std::string int_range = "' is not an int (-2147483648 to 2147483647)";
    const std::string uint_range = "' is not a uint (0 to 4294967295)";
    const std::string cnt32_range = "' is not a cnt32 (0 to 4294967295)";
    const std::string cnt64_range = "' is not a cnt64 (0 to 18446744073709551615)";
    const std::string not_ip = "' is not an IPv4 address, such as 10.0.0.1";
    // Ticks takes a plain count or a day and time form: 1d 10:17:36.78 is 8640000 + 3600000 +
    // 102000 + 3678 = 12345678 hundredths.
    const std::string not_ticks = "' is not ticks: a number (0 to 4294967295) or a time, such as 1d 10:17:36.78";
    // Bits take bit numbers split by commas, blanks or bars, skipping empty pieces; bit 0 is the
    // top bit of the first octet, so "0,3" gives 0x80 + 0x10 = 0x90 and "9" gives 00 40. Numbers
    // past 65535 but within 32 bits get their own message, while larger ones and tabs fail as not
    // bits.
    const std::string not_bits = "' is not bits: bit numbers, such as 0,3";
    const std::vector<KeywordCase> cases = {
        {ValueType::Int, " -5 ", "INTEGER -5"},
        {ValueType::Int, "+7", "INTEGER 7"},
        {ValueType::Int, "-0", "INTEGER 0"},
        {ValueType::Int,
         "\xC2\xA0"
         "2147483647\t",
         "INTEGER 2147483647"},
        {ValueType::Int, "-2147483648", "INTEGER -2147483648"},
        {ValueType::Int, " 2147483648 ", "value ' 2147483648 " + int_range},
        {ValueType::Int, "-2147483649", "value '-2147483649" + int_range},
        {ValueType::Int, "99999999999999999999999999999999999999999999",
         "value '99999999999999999999999999999999999999999999" + int_range},
        {ValueType::Int, "+", "value '+" + int_range},
        {ValueType::Int, "-", "value '-" + int_range},
        {ValueType::Int, "", "value '" + int_range},
        {ValueType::Int, "+-1", "value '+-1" + int_range},
        {ValueType::Int, "1 2", "value '1 2" + int_range},
        {ValueType::Int, "0x10", "value '0x10" + int_range},
        {ValueType::Uint, "+7", "Gauge32 7"},
        {ValueType::Uint, "4294967295", "Gauge32 4294967295"},
        {ValueType::Uint, "4294967296", "value '4294967296" + uint_range},
        {ValueType::Uint, "-0", "value '-0" + uint_range},
        {ValueType::Uint, "+", "value '+" + uint_range},
        {ValueType::Uint, "x", "value 'x" + uint_range},
        {ValueType::Cnt32, " 4294967295 ", "Counter32 4294967295"},
        {ValueType::Cnt32, "4294967296", "value '4294967296" + cnt32_range},
        {ValueType::Cnt32, "-1", "value '-1" + cnt32_range},
        {ValueType::Cnt64, "18446744073709551615", "Counter64 18446744073709551615"},
        {ValueType::Cnt64, "+0", "Counter64 0"},
        {ValueType::Cnt64, "18446744073709551616", "value '18446744073709551616" + cnt64_range},
        {ValueType::Cnt64, "-1", "value '-1" + cnt64_range},
        {ValueType::Str, "  a b  ", "OCTET STRING 20206120622020"},
        {ValueType::Str, "", "OCTET STRING "},
        {ValueType::Str, "\xC3\xA9", "OCTET STRING C3A9"},
        {ValueType::Hex, "0x0a:1B", "OCTET STRING 0A1B"},
        {ValueType::Hex, " 0a-1b ", "OCTET STRING 0A1B"},
        {ValueType::Hex, "", "OCTET STRING "},
        {ValueType::Hex, "0a1", "value '0a1' is not hex, such as 0A1B or 0a:1b"},
        {ValueType::Hex, "0G", "value '0G' is not hex, such as 0A1B or 0a:1b"},
        {ValueType::Oid, " .1.3.6.1 ", "OID .1.3.6.1"},
        {ValueType::Oid, "SNMPv2-MIB::sysUpTime.0",
         "value 'SNMPv2-MIB::sysUpTime.0' is not an OID, such as .1.3.6.1.4.1"},
        {ValueType::Oid, "1", "value '1' is not an OID, such as .1.3.6.1.4.1"},
        {ValueType::Ip, "10.0.0.1", "IpAddress 10.0.0.1"},
        {ValueType::Ip, " 255.255.255.255 ", "IpAddress 255.255.255.255"},
        {ValueType::Ip, "010.0.0.1", "value '010.0.0.1" + not_ip},
        {ValueType::Ip, "10.0.0.256", "value '10.0.0.256" + not_ip},
        {ValueType::Ip, "10.0.0", "value '10.0.0" + not_ip},
        {ValueType::Ip, "10.0.0.1.", "value '10.0.0.1." + not_ip},
        {ValueType::Ip, "0010.0.0.1", "value '0010.0.0.1" + not_ip},
        {ValueType::Ip, "100.100.100.1000", "value '100.100.100.1000" + not_ip},
        {ValueType::Ticks, "12345678", "TimeTicks 12345678"},
        {ValueType::Ticks, " 1d 10:17:36.78 ", "TimeTicks 12345678"},
        {ValueType::Ticks, "4294967295", "TimeTicks 4294967295"},
        {ValueType::Ticks, "4294967296", "value '4294967296" + not_ticks},
        {ValueType::Ticks, "-1", "value '-1" + not_ticks},
        {ValueType::Bits, "0,3", "OCTET STRING 90"},
        {ValueType::Bits, "0 3", "OCTET STRING 90"},
        {ValueType::Bits, "0|3", "OCTET STRING 90"},
        {ValueType::Bits, " 3,, 0 |", "OCTET STRING 90"},
        {ValueType::Bits, "9", "OCTET STRING 0040"},
        {ValueType::Bits, "", "OCTET STRING "},
        {ValueType::Bits, " ,|", "OCTET STRING "},
        {ValueType::Bits, "65536", "bit 65536 is above 65535, the highest bit number"},
        {ValueType::Bits, "0,4294967295", "bit 4294967295 is above 65535, the highest bit number"},
        {ValueType::Bits, "4294967296", "value '4294967296" + not_bits},
        {ValueType::Bits, "a", "value 'a" + not_bits},
        {ValueType::Bits, "1,-1", "value '1,-1" + not_bits},
        {ValueType::Bits, "+1", "value '+1" + not_bits},
        {ValueType::Bits, "0\t3", "value '0\t3" + not_bits},
    };
    // Str keeps the text's bytes unchanged, and Hex takes an optional 0x prefix with ':' or '-'
    // between digit pairs, rejecting an odd count of digits.
    for (const auto& c : cases) {
        auto value = dedu::value_from_keyword(c.keyword, c.text);
        // One string column holds both outcomes: the show() text of a value or the error message.
        std::string got = value ? show(*value) : value.error();
        EXPECT_EQ(got, c.result) << dedu::value_type_keyword(c.keyword) << " '" << c.text << "'";
    }
}

// Bit 65535 is the last bit of octet 65535 / 8 = 8191, so the value has 8192 octets with the low
// bit of the last one set.
TEST(ValueFromKeyword, HighestBit) {
    auto value = dedu::value_from_keyword(ValueType::Bits, "65535");
    ASSERT_TRUE(value.has_value()) << value.error();
    const auto& bytes = std::get<snmp::OctetString>(*value).bytes;
    ASSERT_EQ(bytes.size(), 8192u);
    EXPECT_EQ(bytes.back(), 0x01);
}

// Hex and Bits both travel as OCTET STRING, and Uint as Gauge32.
TEST(KeywordWireType, Table) {
    const std::vector<std::pair<ValueType, std::string>> cases = {
        {ValueType::Int, "INTEGER"},       {ValueType::Uint, "Gauge32"},          {ValueType::Str, "OCTET STRING"},
        {ValueType::Hex, "OCTET STRING"},  {ValueType::Oid, "OBJECT IDENTIFIER"}, {ValueType::Ip, "IpAddress"},
        {ValueType::Ticks, "TimeTicks"},   {ValueType::Cnt32, "Counter32"},       {ValueType::Cnt64, "Counter64"},
        {ValueType::Bits, "OCTET STRING"},
    };
    for (const auto& [keyword, name] : cases) EXPECT_EQ(dedu::keyword_wire_type_name(keyword), name);
}

// Only exact SMI spellings map: case, extra blanks and textual convention names give none, and
// BITS travels as OCTET STRING.
TEST(WireTypeName, Table) {
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"INTEGER", "INTEGER"},
        {"Integer32", "INTEGER"},
        {"Gauge", "Gauge32"},
        {"Gauge32", "Gauge32"},
        {"Unsigned32", "Gauge32"},
        {"Counter", "Counter32"},
        {"Counter32", "Counter32"},
        {"Counter64", "Counter64"},
        {"TimeTicks", "TimeTicks"},
        {"IpAddress", "IpAddress"},
        {"NetworkAddress", "IpAddress"},
        {"OBJECT IDENTIFIER", "OBJECT IDENTIFIER"},
        {"OCTET STRING", "OCTET STRING"},
        {"BITS", "OCTET STRING"},
        {"Opaque", "Opaque"},
        {"integer", std::nullopt},
        {"Integer", std::nullopt},
        {"OCTET  STRING", std::nullopt},
        {" INTEGER", std::nullopt},
        {"", std::nullopt},
        {"DisplayString", std::nullopt},
    };
    // wire_type_name returns an optional view, copied to a string here so it compares with the
    // expected column.
    for (const auto& [base, wire] : cases) {
        auto got = dedu::wire_type_name(base);
        EXPECT_EQ(got ? std::optional<std::string>(std::string(*got)) : std::nullopt, wire) << "'" << base << "'";
    }
}

// The text is quoted as typed, blanks included, followed by the number as read; the Int128 minimum
// prints in full.
TEST(MisfitMessage, Text) {
    EXPECT_EQ(dedu::misfit_message(" 5000000000", "INTEGER", "MOD::col", 5000000000),
              "value ' 5000000000' does not fit INTEGER for MOD::col: 5000000000");
    EXPECT_EQ(dedu::misfit_message("-1", "Counter64", "MOD::col", -1),
              "value '-1' does not fit Counter64 for MOD::col: -1");
    EXPECT_EQ(dedu::misfit_message("x", "Gauge32", "M::o", dedu::int128_min),
              "value 'x' does not fit Gauge32 for M::o: -170141183460469231731687303715884105728");
}

// A range is "low..high" or a single number, with white space and '+' allowed; a reversed range
// and an empty list match nothing, but any unreadable entry counts as a match.
TEST(InRanges, Cases) {
    struct Case {
        Int128 value;
        std::vector<std::string> ranges;
        bool inside;
    };
    const std::vector<Case> cases = {
        {5, {"0..3", "5"}, true},
        {5, {"0..3"}, false},
        {5, {"0..3", "not a number"}, true},
        {5, {}, false},
        {0, {"0..3"}, true},
        {3, {"0..3"}, true},
        {4, {"0..3"}, false},
        {-1, {"0..3"}, false},
        {-5, {" -10 .. -1 "}, true},
        {-11, {"-10..-1"}, false},
        {7, {"+7"}, true},
        {2, {"3..0"}, false},
        {2, {"1..x"}, true},
        {2, {"..5"}, true},
        {9, {"0...3"}, true},  // the upper bound ".3" cannot be read
        {dedu::int128_min, {"-170141183460469231731687303715884105728..170141183460469231731687303715884105727"}, true},
        {0, {"0..170141183460469231731687303715884105728"}, true},  // past the range: unreadable
        {5000000000, {"0..4294967295"}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dedu::in_ranges(c.value, c.ranges), c.inside)
            << dedu::int128_text(c.value) << " in " << fmt::format("{}", fmt::join(c.ranges, " | "));
    }
}

// INTEGER type details with the given labels and optional display hint, for the label and hint
// cases.
TypeDetails with_labels(std::vector<Label> labels, std::optional<std::string> hint = std::nullopt) {
    TypeDetails type;
    type.base_type = "INTEGER";
    type.labels = std::move(labels);
    type.hint = std::move(hint);
    return type;
}

// Accepted forms are a label, label(number) with the matching number, or a decimal number in the
// Int128 range. Labels are case-sensitive; a label with the wrong number fails as not matching,
// while malformed parentheses fail as not a number or label. Errors end with the object's labels
// as name(number) pairs.
TEST(ValueFromLabel, Labels) {
    const TypeDetails status = with_labels({{"up", 1}, {"down", 2}});
    const std::string name = "IF-MIB::ifAdminStatus";
    const std::string labels = ": up(1), down(2)";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"down", "2"},
        {" down\t", "2"},
        {"down(2)", "2"},
        {" down ( +2 ) ", "2"},
        {"7", "7"},
        {"-7", "-7"},
        {"+0", "0"},
        {"170141183460469231731687303715884105727", "170141183460469231731687303715884105727"},
        {"-170141183460469231731687303715884105728", "-170141183460469231731687303715884105728"},
        {"170141183460469231731687303715884105728",
         "value '170141183460469231731687303715884105728' is not a number or a label of " + name + labels},
        {"down(3)", "value 'down(3)' does not match a label of " + name + labels},
        {"up(2)", "value 'up(2)' does not match a label of " + name + labels},
        {"Down(2)", "value 'Down(2)' does not match a label of " + name + labels},
        {"(1)", "value '(1)' does not match a label of " + name + labels},
        {"sideways", "value 'sideways' is not a number or a label of " + name + labels},
        {"Down", "value 'Down' is not a number or a label of " + name + labels},
        {"down(x)", "value 'down(x)' is not a number or a label of " + name + labels},
        {"down()", "value 'down()' is not a number or a label of " + name + labels},
        {"down(", "value 'down(' is not a number or a label of " + name + labels},
        {"down(2)x", "value 'down(2)x' is not a number or a label of " + name + labels},
        {"", "value '' is not a number or a label of " + name + labels},
    };
    for (const auto& [text, result] : cases) {
        auto n = dedu::value_from_label(text, status, name);
        EXPECT_EQ(n ? dedu::int128_text(*n) : n.error(), result) << "'" << text << "'";
    }
}

// With d-2, "12.5" is 12.5 times 10^2 = 1250 and a third decimal is refused; a plain number such
// as "12", "101" or "8" is taken as decimal before any hint applies, so only text like "ff"
// reaches the x hint.
TEST(ValueFromLabel, Hints) {
    struct Case {
        std::optional<std::string> hint;
        std::string text;
        std::string result;
    };
    const std::vector<Case> cases = {
        {"d-2", "12.5", "1250"},
        {"d-2", " 12.5 ", "1250"},
        {"d-2", "12", "12"},  // a plain number comes before the hint
        {"d-2", "1.234", "value '1.234' is not a number for X"},
        {"x", "ff", "255"},
        {"b", "101", "101"},
        {"o", "8", "8"},
        {"x", "fg", "value 'fg' is not a number for X"},
        {std::nullopt, "12.5", "value '12.5' is not a number for X"},
        {std::nullopt, "x(1)", "value 'x(1)' does not match a label of X: "},
    };
    for (const auto& c : cases) {
        auto n = dedu::value_from_label(c.text, with_labels({}, c.hint), "X");
        EXPECT_EQ(n ? dedu::int128_text(*n) : n.error(), c.result) << c.hint.value_or("-") << " '" << c.text << "'";
    }
    // label(number) accepts any label of that name and number.
    auto twice = dedu::value_from_label("x(2)", with_labels({{"x", 1}, {"x", 2}}), "X");
    ASSERT_TRUE(twice.has_value()) << twice.error();
    EXPECT_EQ(*twice, 2);
    // A label comes before the hint's reading of the same text.
    auto label = dedu::value_from_label("ff", with_labels({{"ff", 9}}, "x"), "X");
    ASSERT_TRUE(label.has_value());
    EXPECT_EQ(*label, 9);
}

// Results are the hex of the returned octets, or the error. Names, numbers and name(number) mix
// freely; a name(number) whose number disagrees still sets the named bit and adds a problem line
// instead of failing.
TEST(ValueFromBitsText, Cases) {
    const std::vector<Label> bits = {{"a", 0}, {"b", 1}};
    struct Case {
        std::string text;
        std::string result;  // hex of the octets, or the message
        std::vector<std::string> problems;
    };
    const std::string list = ": a(0), b(1)";
    const std::vector<Case> cases = {
        {"a,b", "C0", {}},
        {"b|a", "C0", {}},
        {"a b", "C0", {}},
        {" a ,, b ", "C0", {}},
        {"", "", {}},
        {"b(1)", "40", {}},
        {"b(+1)", "40", {}},
        {"+3", "10", {}},
        {"3(3)", "10", {}},
        {"9", "0040", {}},
        {"b(5)", "40", {"'b(5)' does not match b(1) of X; setting bit 1"}},
        {"b(1", "40", {"'b(1' does not match b(1) of X; setting bit 1"}},
        {"3(4),a(x)",
         "90",
         {"'3(4)' does not match 3(3) of X; setting bit 3", "'a(x)' does not match a(0) of X; setting bit 0"}},
        {"c", "value 'c' is not a bit of X" + list, {}},
        {"a,B", "value 'B' is not a bit of X" + list, {}},
        {"-1", "value '-1' is not a bit of X" + list, {}},
        {"(1)", "value '(1)' is not a bit of X" + list, {}},
        {"65535", std::string(16382, '0') + "01", {}},
        {"a,65536", "bit 65536 is above 65535, the highest bit number for X", {}},
        // the printed form: octets, then the bits they set
        {"80", std::string(20, '0') + "80", {}},
        {"80 00", "80", {}},
        {"00 00", "0000", {}},
        {"C0 a(0) b(1)", "C0", {}},
        {"c0 0 1", "C0", {}},
        {"40 00 1", "4000", {}},
        {"01 7", "01", {}},
        {"C0 b(1) a(0)", "value 'C0' is not a bit of X" + list, {}},
        {"C0 a(0)", "value 'C0' is not a bit of X" + list, {}},
        {"C0  a(0) b(1)", "value 'C0' is not a bit of X" + list, {}},
        {"10 20", "002008", {}},
    };
    // The cases expect the printed form, octets then their set bits, only with those bits in order
    // and single-spaced; "C0 b(1) a(0)", a missing bit or a double space fail on the octet text.
    // "10 20" reads as bits 10 and 20: bit 10 sets 0x20 in octet 1 and bit 20 sets 0x08 in octet
    // 2.
    for (const auto& c : cases) {
        std::vector<std::string> problems;
        auto octets = dedu::value_from_bits_text(c.text, bits, "X", problems);
        EXPECT_EQ(octets ? hex(*octets) : octets.error(), c.result) << "'" << c.text << "'";
        EXPECT_EQ(problems, c.problems) << "'" << c.text << "'";
    }
}

// The function appends to the list it is given and keeps earlier entries.
TEST(ValueFromBitsText, AppendsToTheCallersList) {
    std::vector<std::string> problems = {"earlier"};
    auto octets = dedu::value_from_bits_text("b(5)", {{"b", 1}}, "X", problems);
    ASSERT_TRUE(octets.has_value());
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_EQ(problems[0], "earlier");
}

// An octet string is read by its display hint when the text fits it, otherwise sent as the text's
// bytes with a problem line. Only the exact syntax name InetAddress reads IPv4 and IPv6 literals
// into 4 or 16 octets; a zone index or leading zero falls back to text without a problem, and a
// hint takes precedence over the address reading.
TEST(ValueFromHint, Cases) {
    struct Case {
        std::optional<std::string> syntax;
        std::optional<std::string> hint;
        std::string text;
        std::string octets;
        std::vector<std::string> problems;
    };
    const std::vector<Case> cases = {
        {std::nullopt, "1x:", "00:11:22", "001122", {}},
        {std::nullopt,
         "1x:",
         "00-11",
         "30302D3131",
         {"'00-11' does not match the display hint 1x: of X; sending it as text"}},
        {std::nullopt, "1d.", "1.2", "0102", {}},
        {std::nullopt, "255a", " ab ", "20616220", {}},
        {std::nullopt, "255t", "\xC3\xA9", "C3A9", {}},
        {std::nullopt, std::nullopt, " 10.0.0.1 ", "2031302E302E302E3120", {}},
        {"InetAddress", std::nullopt, " 10.0.0.1 ", "0A000001", {}},
        {"InetAddress", std::nullopt, "::1", "00000000000000000000000000000001", {}},
        {"InetAddress", std::nullopt, "::ffff:10.0.0.1", "00000000000000000000FFFF0A000001", {}},
        {"InetAddress", std::nullopt, "fe80::1%1", "666538303A3A312531", {}},
        {"InetAddress", std::nullopt, "010.0.0.1", "3031302E302E302E31", {}},
        {"InetAddress", "1x:", "zz", "7A7A", {"'zz' does not match the display hint 1x: of X; sending it as text"}},
        {"InetAddressIPv4", std::nullopt, "10.0.0.1", "31302E302E302E31", {}},
        {"inetaddress", std::nullopt, "10.0.0.1", "31302E302E302E31", {}},
    };
    for (const auto& c : cases) {
        TypeDetails type;
        type.base_type = "OCTET STRING";
        type.hint = c.hint;
        std::vector<std::string> problems;
        std::optional<std::string_view> syntax;
        if (c.syntax) syntax = *c.syntax;
        // syntax stays empty for rows with no syntax name, which read the text by hint alone or as
        // plain bytes.
        EXPECT_EQ(hex(dedu::value_from_hint(c.text, syntax, type, "X", problems)), c.octets) << "'" << c.text << "'";
        EXPECT_EQ(problems, c.problems) << "'" << c.text << "'";
    }
}

// Fixture catalog so OID values can be given as MODULE::name with an instance suffix.
class ValueFromOidText : public ::testing::Test {
protected:
    void SetUp() override {
        testdata::make_fixture_catalog(folder_.path());
        auto opened = dedu::open_catalog(folder_.path());
        ASSERT_TRUE(opened.has_value()) << opened.error();
        catalog_ = std::move(*opened);
    }
    testdata::TempFolder folder_{"encode-test"};
    dedu::MibCatalog catalog_;
};

// Dotted numbers are read with or without a leading dot; names must carry a MODULE:: prefix, and a
// bare name fails with the combined message.
TEST_F(ValueFromOidText, NumbersAndNames) {
    const std::string not_oid = "' is not an OID or MODULE::name, such as .1.3.6.1 or SNMPv2-MIB::sysUpTime";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {" .1.3.6.1 ", "OID .1.3.6.1"},
        {"1.3.6.1.4.1.99999", "OID .1.3.6.1.4.1.99999"},
        {" SNMPv2-MIB::sysUpTime.0 ", "OID .1.3.6.1.2.1.1.3.0"},
        {"IF-MIB::ifDescr.3", "OID .1.3.6.1.2.1.2.2.1.2.3"},
        {"sysUpTime", "value 'sysUpTime" + not_oid},
        {"1.3.x", "value '1.3.x" + not_oid},
        {"", "value '" + not_oid},
    };
    for (const auto& [text, result] : cases) {
        auto oid = dedu::value_from_oid_text(catalog_, text);
        EXPECT_EQ(oid ? show(*oid) : oid.error(), result) << "'" << text << "'";
    }
}

// Failures inside a MODULE::name reading keep the resolver's own explanation after the fixed
// prefix; the test only requires it to be non-empty.
TEST_F(ValueFromOidText, NameErrorsCarryTheResolverText) {
    for (const std::string text : {"NO-SUCH-MIB::thing", "SNMPv2-MIB::noSuchObject", "SNMPv2-MIB::sysUpTime.x"}) {
        auto oid = dedu::value_from_oid_text(catalog_, text);
        ASSERT_FALSE(oid.has_value()) << text;
        EXPECT_TRUE(oid.error().starts_with("the value is not an OID: ")) << oid.error();
        EXPECT_GT(oid.error().size(), std::string("the value is not an OID: ").size());
    }
}

}  // namespace
