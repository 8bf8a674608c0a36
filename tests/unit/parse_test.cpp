/*
 * Table tests for the text parsers and printers: OIDs, bare dotted arcs, hex octets, TimeTicks as
 * numbers or as d hh:mm:ss.cc, BITS to octets, and bounded decimals. parse_oid trims the text and
 * drops one leading dot. Its errors wrap a stricter inner message with the original text.
 * parse_dotted, parse_hex and the parse_decimal_* functions accept only their own bare form. The
 * cases fix each rule's edges, such as the largest value that fits and the first one that
 * overflows.
 */
#include "dedu-zoz/text/parse.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// arcs is compared only when message is empty; a nonempty message marks a row that must fail with
// exactly that text.
struct OidCase {
    std::string text;
    snmp::Oid arcs;  // when message is empty
    std::string message;
};

std::string arcs_text(std::size_t count) {
    std::string s = "1.3";
    for (std::size_t i = 2; i < count; ++i) s += ".1";
    return s;
}

TEST(ParseOid, Cases) {
    // Texts left empty after trimming and dropping the dot, or beginning with a second dot, get
    // only the outer message. The others add an inner reason that quotes the trimmed text without
    // its leading dot. Arcs are unsigned 32-bit, so 4294967295 fits and one more is invalid. Each
    // arc may carry a plus sign but not a minus or an inner blank. The first arc must be 0 to 2,
    // and the second at most 39 only when the first is 0 or 1, so "2.999" passes.
    const std::vector<OidCase> cases = {
        {".1.3.6.1", {1, 3, 6, 1}, ""},
        {"1.3.6.1", {1, 3, 6, 1}, ""},
        {" \t.1.3.6.1\xC2\xA0 ", {1, 3, 6, 1}, ""},
        {"1.+3.6", {1, 3, 6}, ""},
        {"2.999", {2, 999}, ""},
        {"0.39", {0, 39}, ""},
        {"1.3.4294967295", {1, 3, 4294967295u}, ""},
        {"", {}, "invalid OID ''"},
        {".", {}, "invalid OID '.'"},
        {" . ", {}, "invalid OID ' . '"},
        {"..1.3", {}, "invalid OID '..1.3'"},
        {"  ", {}, "invalid OID '  '"},
        {"1.3.", {}, "invalid OID '1.3.': invalid OID: '1.3.': empty arc"},
        {"1..3", {}, "invalid OID '1..3': invalid OID: '1..3': empty arc"},
        {" .1..3 ", {}, "invalid OID ' .1..3 ': invalid OID: '1..3': empty arc"},
        {"1.3.x", {}, "invalid OID '1.3.x': invalid OID: '1.3.x': invalid arc"},
        {".1.3.x", {}, "invalid OID '.1.3.x': invalid OID: '1.3.x': invalid arc"},
        {"1.3.4294967296", {}, "invalid OID '1.3.4294967296': invalid OID: '1.3.4294967296': invalid arc"},
        {"1.-3", {}, "invalid OID '1.-3': invalid OID: '1.-3': invalid arc"},
        {"1. 3", {}, "invalid OID '1. 3': invalid OID: '1. 3': invalid arc"},
        {"1.x.", {}, "invalid OID '1.x.': invalid OID: '1.x.': invalid arc"},  // parts read in order
        {"1", {}, "invalid OID '1': invalid OID: OID must have at least two arcs to be BER-encodable"},
        {".7", {}, "invalid OID '.7': invalid OID: OID must have at least two arcs to be BER-encodable"},
        {"3.1", {}, "invalid OID '3.1': invalid OID: first arc must be 0, 1, or 2, got 3"},
        {"3.99", {}, "invalid OID '3.99': invalid OID: first arc must be 0, 1, or 2, got 3"},
        {"1.40", {}, "invalid OID '1.40': invalid OID: second arc must be <= 39 when first arc is 1, got 40"},
        {"0.40.1", {}, "invalid OID '0.40.1': invalid OID: second arc must be <= 39 when first arc is 0, got 40"},
    };
    for (const auto& c : cases) {
        auto r = dedu::parse_oid(c.text);
        if (c.message.empty()) {
            ASSERT_TRUE(r.has_value()) << c.text << ": " << r.error();
            EXPECT_EQ(*r, c.arcs) << c.text;
        } else {
            ASSERT_FALSE(r.has_value()) << c.text;
            EXPECT_EQ(r.error(), c.message);
        }
    }
}

// 128 arcs is the largest count accepted; 129 fails with a message naming both counts.
TEST(ParseOid, ArcCount) {
    auto ok = dedu::parse_oid(arcs_text(128));
    ASSERT_TRUE(ok.has_value());
    EXPECT_EQ(ok->size(), 128u);
    std::string t = arcs_text(129);
    auto r = dedu::parse_oid(t);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), "invalid OID '" + t + "': invalid OID: OID has 129 arcs, exceeds maximum 128");
}

TEST(ParseDotted, Cases) {
    using Arcs = std::vector<std::uint32_t>;
    // parse_dotted does no trimming and allows no leading dot, and it accepts a single arc such as
    // "7", which parse_oid would reject.
    const std::vector<std::pair<std::string, std::optional<Arcs>>> cases = {
        {"1.3.6", Arcs{1, 3, 6}}, {"+1.3", Arcs{1, 3}},
        {"7", Arcs{7}},           {"5.4294967295", Arcs{5, 4294967295u}},
        {"", std::nullopt},       {".1.3", std::nullopt},
        {"1.3.", std::nullopt},   {"1..3", std::nullopt},
        {" 1.3", std::nullopt},   {"1.4294967296", std::nullopt},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(dedu::parse_dotted(text), expected) << text;
}

TEST(ParseHex, Cases) {
    // The 0x prefix counts only directly at the start, so "0 x0A" and "0x0x0A" fail. Empty input
    // and a lone prefix give empty bytes here, whereas parse_engine_id rejects them. An odd digit
    // count fails.
    const std::vector<std::pair<std::string, std::optional<snmp::Bytes>>> cases = {
        {"0A1B", snmp::Bytes{0x0A, 0x1B}},
        {"0a:1b", snmp::Bytes{0x0A, 0x1B}},
        {"0x0A-1B", snmp::Bytes{0x0A, 0x1B}},
        {" 0a 1b\t", snmp::Bytes{0x0A, 0x1B}},
        {"0XfF", snmp::Bytes{0xFF}},
        {"0", std::nullopt},
        {"0x", snmp::Bytes{}},
        {"", snmp::Bytes{}},
        {"0A1", std::nullopt},
        {"0G", std::nullopt},
        {"0x0x0A", std::nullopt},
        {"0 x0A", std::nullopt},
        {"\xC3\xA9\xC3\xA9", std::nullopt},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(dedu::parse_hex(text), expected) << text;
}

TEST(ParseTicks, Cases) {
    // Three forms are accepted: a plain number, a time text, or "(n)" followed by a time text that
    // must equal n. Hours must be two digits below 24, minutes and seconds below 60, and
    // hundredths exactly two digits. Worked: 1d 10:17:36.78 is 8640000 + 37056 * 100 + 78 =
    // 12345678. Likewise, 497d 02:27:52.95 reaches 4294967295 exactly, and one hundredth more
    // overflows. Unlike parse_decimal_u64, a leading plus is rejected.
    const std::vector<std::pair<std::string, std::optional<std::uint32_t>>> cases = {
        {"12345678", 12345678u},
        {" 12345678 ", 12345678u},
        {"+5", std::nullopt},
        {"1d 10:17:36.78", 12345678u},
        {"(12345678) 1d 10:17:36.78", 12345678u},
        {"( 12345678 )  1d 10:17:36.78 ", 12345678u},
        {"(12345679) 1d 10:17:36.78", std::nullopt},
        {"(12345678 1d 10:17:36.78", std::nullopt},
        {"(+12345678) 1d 10:17:36.78", std::nullopt},
        {"(123)", std::nullopt},
        {"()", std::nullopt},
        {"00:00:01", 100u},
        {"0:00:01", std::nullopt},
        {"00:00:01.5", std::nullopt},
        {"00:00:01.500", std::nullopt},
        {"00:00:01.05", 105u},
        {"24:00:00", std::nullopt},
        {"23:60:00", std::nullopt},
        {"23:59:60", std::nullopt},
        {"1d 00:00:00", 8640000u},
        {"497d 02:27:52.95", 4294967295u},
        {"497d 02:27:52.96", std::nullopt},
        {"4294967295", 4294967295u},
        {"4294967296", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {"1d  10:17:36", std::nullopt},
        {"1d10:17:36", std::nullopt},
        {"d 10:17:36", std::nullopt},
        {"4294967296d 00:00:00", std::nullopt},
        {"00:00", std::nullopt},
        {"00:00:00:00", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(dedu::parse_ticks(text), expected) << text;
}

// The time form alone, with no trimming and no "(n)"; 01:02:03.04 is 3723 seconds and 4
// hundredths, so 372304.
TEST(ParseTimeText, NoTrimming) {
    EXPECT_EQ(dedu::parse_time_text("01:02:03.04"), 372304u);
    EXPECT_EQ(dedu::parse_time_text(" 01:02:03"), std::nullopt);
    EXPECT_EQ(dedu::parse_time_text("2d 00:00:00.00"), 17280000u);
}

// Exactly two ASCII digits, with no sign.
TEST(TwoDigitNumber, Cases) {
    EXPECT_EQ(dedu::two_digit_number("00"), 0);
    EXPECT_EQ(dedu::two_digit_number("99"), 99);
    EXPECT_EQ(dedu::two_digit_number("07"), 7);
    EXPECT_EQ(dedu::two_digit_number("7"), std::nullopt);
    EXPECT_EQ(dedu::two_digit_number("007"), std::nullopt);
    EXPECT_EQ(dedu::two_digit_number("+7"), std::nullopt);
    EXPECT_EQ(dedu::two_digit_number("a1"), std::nullopt);
}

// Bit n sets the bit with value 0x80 >> (n % 8) in octet n / 8. The result is as long as the
// highest octet used, and repeated numbers set the same bit. Worked: {0, 3} gives 0x80 | 0x10 =
// 0x90, and {9} needs two octets, the second being 0x40.
TEST(BitsToOctets, Cases) {
    const std::vector<std::pair<std::vector<std::uint64_t>, snmp::Bytes>> cases = {
        {{}, {}},
        {{0}, {0x80}},
        {{0, 3}, {0x90}},
        {{9}, {0x00, 0x40}},
        {{7, 8}, {0x01, 0x80}},
        {{3, 3, 0}, {0x90}},
        {{15, 16}, {0x00, 0x01, 0x80}},
    };
    for (const auto& [bits, octets] : cases) EXPECT_EQ(dedu::bits_to_octets(bits), octets);
}

// One decimal text per arc is appended after whatever texts already holds.
TEST(ArcsToTexts, Appends) {
    std::vector<std::string> texts = {"x"};
    dedu::arcs_to_texts(texts, {0, 10, 4294967295u});
    EXPECT_EQ(texts, (std::vector<std::string>{"x", "0", "10", "4294967295"}));
}

// A dot is printed before each arc, and the empty OID prints as a single dot.
TEST(OidText, Printed) {
    EXPECT_EQ(dedu::oid_text({1, 3, 6, 1, 2, 1, 1, 1, 0}), ".1.3.6.1.2.1.1.1.0");
    EXPECT_EQ(dedu::oid_text({}), ".");
    EXPECT_EQ(dedu::oid_text({4294967295u}), ".4294967295");
}

// One optional leading plus and ASCII digits only, with no blanks; each width rejects the first
// value past its maximum.
TEST(Decimal, Rule) {
    EXPECT_EQ(dedu::parse_decimal_u64("18446744073709551615"), 18446744073709551615ull);
    EXPECT_EQ(dedu::parse_decimal_u64("18446744073709551616"), std::nullopt);
    EXPECT_EQ(dedu::parse_decimal_u64("+0"), 0u);
    EXPECT_EQ(dedu::parse_decimal_u64("+"), std::nullopt);
    EXPECT_EQ(dedu::parse_decimal_u64("+-1"), std::nullopt);
    EXPECT_EQ(dedu::parse_decimal_u64("1 "), std::nullopt);
    EXPECT_EQ(dedu::parse_decimal_u64(""), std::nullopt);
    EXPECT_EQ(dedu::parse_decimal_u32("4294967295"), 4294967295u);
    EXPECT_EQ(dedu::parse_decimal_u32("4294967296"), std::nullopt);
    EXPECT_EQ(dedu::parse_decimal_u16("65535"), 65535);
    EXPECT_EQ(dedu::parse_decimal_u16("65536"), std::nullopt);
}

}  // namespace
