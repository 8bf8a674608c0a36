/*
 * Builds a throwaway MIB catalog from two inline JSON modules and a map of OID prefixes to module
 * names, opens it in SetUp, and checks the text describe_object gives for an OID and a received
 * value. The helpers split that text into lines and pick out one labelled line, so most cases
 * compare a single field such as Syntax or Check. check_value_fit, which produces the Check line,
 * and wrap_text, which fills description paragraphs, are also tested directly.
 */
#include "dedu-zoz/catalog/describe.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "dedu-zoz/catalog/mibs.hpp"
#include "testdata/catalog_fixture.hpp"

namespace {

using dedu::Label;
using dedu::TypeDetails;

// Module text with short keys; the expected descriptions show the mapping, for example "u" becomes
// the Units line, "z" the Size line, "r" the Range line, "e" the Values line, "dv" the Default
// line and "x" the table's Index line.
constexpr std::string_view desc_mib_json = R"json({
  "fv": 1,
  "dt": "2026-06-01 (draft)",
  "syntax": {
    "DisplayString": {"t": "OCTET STRING", "h": "255a", "z": ["0..255"]},
    "Flags": {"t": "BITS", "b": [{"n": "a", "v": 0}, {"n": "b", "v": 1}]},
    "Tenths": {"t": "Integer32", "h": "d-1"},
    "Counter32": {"t": "Counter32"}
  },
  "scalars": [
    {"n": "dsFull", "i": "1.3.6.1.4.1.32473.55.1.1", "s": "DisplayString", "a": "read-write", "u": "chars",
     "z": ["0..32"], "dv": {"k": "string", "v": "say \"hi\""},
     "d": "First paragraph is short.\n\nSecond paragraph is long enough that it has to be broken into more than one line when it is filled to the width of the screen.\n\n  indented  table row   \nlast line",
     "rf": "RFC 9999, Section 4.2, which explains at some length why this object exists and who reads it."},
    {"n": "dsState", "i": "1.3.6.1.4.1.32473.55.1.2", "t": "INTEGER", "a": "read-write",
     "e": [{"n": "up", "v": 1}, {"n": "down", "v": 2}], "dv": {"k": "enum", "v": "up", "n": 1}},
    {"n": "dsLevel", "i": "1.3.6.1.4.1.32473.55.1.3", "t": "Gauge32", "r": ["0..500"]},
    {"n": "dsFlags", "i": "1.3.6.1.4.1.32473.55.1.4", "s": "Flags", "dv": {"k": "bits", "v": ["a", "b"]}},
    {"n": "dsBytes", "i": "1.3.6.1.4.1.32473.55.1.5", "t": "OCTET STRING", "dv": {"k": "bytes", "v": "0A0B"}},
    {"n": "dsTenths", "i": "1.3.6.1.4.1.32473.55.1.6", "s": "Tenths", "dv": {"k": "integer", "v": 10}},
    {"n": "dsBare", "i": "1.3.6.1.4.1.32473.55.1.7"},
    {"n": "dsMystery", "i": "1.3.6.1.4.1.32473.55.1.8", "s": "Mystery"},
    {"n": "dsSame", "i": "1.3.6.1.4.1.32473.55.1.9", "s": "Counter32"},
    {"n": "dsTicks", "i": "1.3.6.1.4.1.32473.55.1.10", "t": "TimeTicks", "r": ["0..10"]},
    {"n": "dsSmall", "i": "1.3.6.1.4.1.32473.55.1.11", "t": "INTEGER", "r": ["0..10"]},
    {"n": "dsSpeed", "i": "1.3.6.1.4.1.32473.55.1.12", "t": "Gauge32", "r": ["0..10"]}
  ],
  "tables": [
    {"n": "dsTable", "i": "1.3.6.1.4.1.32473.55.2.1",
     "x": [{"n": "dsIdx"}, {"n": "dsKey"}],
     "c": [{"n": "dsIdx", "i": "1.3.6.1.4.1.32473.55.2.1.1.1", "t": "Integer32", "a": "not-accessible"},
           {"n": "dsKey", "i": "1.3.6.1.4.1.32473.55.2.1.1.2", "s": "DisplayString", "a": "not-accessible"},
           {"n": "dsValue", "i": "1.3.6.1.4.1.32473.55.2.1.1.3", "t": "Integer32", "a": "read-create"}]},
    {"n": "dsBareTable", "i": "1.3.6.1.4.1.32473.55.2.2",
     "c": [{"n": "dsBareValue", "i": "1.3.6.1.4.1.32473.55.2.2.1.1", "t": "Integer32"}]}
  ],
  "traps": [["1.3.6.1.4.1.32473.55.0.1", "dsEvent", []]]
})json";

// A module without the "dt" key, so its Module line carries only the name.
constexpr std::string_view undated_mib_json = R"json({
  "fv": 1,
  "scalars": [{"n": "udValue", "i": "1.3.6.1.4.1.32473.56.1.1", "t": "Integer32"}]
})json";

class DescribeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // GONE-MIB is mapped to a prefix but has no module text, yet opening succeeds;
        // NoObjectGivesNone expects exactly one warning, naming it.
        testdata::make_test_catalog(
            folder_.path(),
            {{"DESC-TEST-MIB", std::string(desc_mib_json)}, {"UNDATED-MIB", std::string(undated_mib_json)}},
            {{{1, 3, 6, 1, 4, 1, 32473, 55}, "DESC-TEST-MIB"}, {{1, 3, 6, 1, 4, 1, 32473, 57}, "GONE-MIB"}});
        auto opened = dedu::open_catalog(folder_.path());
        ASSERT_TRUE(opened) << opened.error();
        catalog_ = std::move(*opened);
    }

    std::optional<std::string> describe(const snmp::Oid& oid, const snmp::Value& value) {
        return dedu::describe_object(catalog_, oid, value);
    }
    // Splits on newlines, keeping empty lines; when end is npos, substr takes the rest. A missing
    // description fails the expectation and yields no lines, so field() then returns none.
    std::vector<std::string> lines(const snmp::Oid& oid, const snmp::Value& value) {
        auto text = describe(oid, value);
        EXPECT_TRUE(text) << dedu::oid_text(oid);
        std::vector<std::string> out;
        if (!text) return out;
        std::size_t start = 0;
        for (;;) {
            std::size_t end = text->find('\n', start);
            out.push_back(text->substr(start, end - start));
            if (end == std::string::npos) break;
            start = end + 1;
        }
        return out;
    }
    // The value of the labelled line, or none when the description has no such line.
    std::optional<std::string> field(const snmp::Oid& oid, const snmp::Value& value, std::string_view label) {
        for (const auto& line : lines(oid, value)) {
            // Two spaces, the label padded to 11 columns and one space: for "OID:" the head is 14
            // characters, matching the expected texts.
            const std::string head = fmt::format("  {:<11} ", label);
            if (line.starts_with(head)) return line.substr(head.size());
        }
        return std::nullopt;
    }

    testdata::TempFolder folder_{"describe-test"};
    dedu::MibCatalog catalog_;
};

// Appends arcs under the DESC-TEST-MIB prefix; ds({1, 1, 0}) is dsFull.0.
snmp::Oid ds(std::initializer_list<std::uint32_t> tail) {
    snmp::Oid oid{1, 3, 6, 1, 4, 1, 32473, 55};
    oid.insert(oid.end(), tail);
    return oid;
}

snmp::Value str(std::string_view text) { return snmp::OctetString{snmp::Bytes(text.begin(), text.end())}; }

// The last arc, 3, follows the column OID and appears as the Instance line; Table and Index come
// from the column's table.
TEST_F(DescribeTest, ColumnWithInstance) {
    const std::string expected =
        "IF-MIB::ifDescr\n"
        "  OID:        .1.3.6.1.2.1.2.2.1.2\n"
        "  Table:      ifTable\n"
        "  Index:      ifIndex\n"
        "  Instance:   3\n"
        "  Syntax:     DisplayString (OCTET STRING)\n"
        "  Size:       0..255\n"
        "  Hint:       255a\n"
        "  Access:     read-only\n"
        "  Module:     IF-MIB, last updated 200006140000Z\n"
        "\n"
        "  A textual string containing information about the interface.";
    EXPECT_EQ(describe({1, 3, 6, 1, 2, 1, 2, 2, 1, 2, 3}, str("eth0")), expected);
}

// Forty octets exceed the size 0..32, which yields the Check line. Paragraphs stay separated by
// blank lines, the long one is filled and wrapped, the indented row keeps its extra indent but
// loses trailing blanks, and the reference is wrapped after its label.
TEST_F(DescribeTest, ScalarWithEveryLine) {
    const std::string expected =
        "DESC-TEST-MIB::dsFull\n"
        "  OID:        .1.3.6.1.4.1.32473.55.1.1\n"
        "  Syntax:     DisplayString (OCTET STRING)\n"
        "  Size:       0..32\n"
        "  Hint:       255a\n"
        "  Units:      chars\n"
        "  Access:     read-write\n"
        "  Default:    \"say \\\"hi\\\"\"\n"
        "  Check:      40 octets is outside size 0..32\n"
        "  Module:     DESC-TEST-MIB, last updated 2026-06-01 (draft)\n"
        "\n"
        "  First paragraph is short.\n"
        "\n"
        "  Second paragraph is long enough that it has to be broken into more than one\n"
        "  line when it is filled to the width of the screen.\n"
        "\n"
        "    indented  table row\n"
        "  last line\n"
        "\n"
        "  Reference: RFC 9999, Section 4.2, which explains at some length why this\n"
        "  object exists and who reads it.";
    EXPECT_EQ(describe(ds({1, 1, 0}), str(std::string(40, 'x'))), expected);
}

TEST_F(DescribeTest, TableInstanceLines) {
    struct Case {
        snmp::Oid oid;
        std::optional<std::string> table, index, instance;
    };
    // In ds({2, 1, 1, 3, 5, 2, 104, 105}) the 5 is dsIdx and the 2 gives dsKey's length, so the
    // two arcs after it show as "hi"; in the 5, 9, 1 case a length of 9 with one arc left does not
    // fit, so all three show as numbers.
    const std::vector<Case> cases = {
        // a scalar has none of them, also with its .0
        {ds({1, 2, 0}), std::nullopt, std::nullopt, std::nullopt},
        {ds({1, 2}), std::nullopt, std::nullopt, std::nullopt},
        // a column read with an empty instance
        {ds({2, 1, 1, 3}), "dsTable", "dsIdx, dsKey", std::nullopt},
        {ds({2, 1, 1, 3, 5, 2, 104, 105}), "dsTable", "dsIdx, dsKey", "5, \"hi\""},
        // arcs the INDEX cannot explain still show, as numbers
        {ds({2, 1, 1, 3, 5, 9, 1}), "dsTable", "dsIdx, dsKey", "5, 9, 1"},
        {ds({2, 2, 1, 1, 4, 2}), "dsBareTable", std::nullopt, "4, 2"},
        {{1, 3, 6, 1, 2, 1, 31, 1, 1, 1, 1, 7}, "ifXTable (augments ifEntry)", "ifIndex", "7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(dedu::oid_text(c.oid));
        // dsBareTable's record has no "x" key, so its case expects an Instance line with no Index
        // line.
        EXPECT_EQ(field(c.oid, snmp::Integer{1}, "Table:"), c.table);
        EXPECT_EQ(field(c.oid, snmp::Integer{1}, "Index:"), c.index);
        EXPECT_EQ(field(c.oid, snmp::Integer{1}, "Instance:"), c.instance);
        // The OID line is the object's own OID, without the instance.
        auto oid = field(c.oid, snmp::Integer{1}, "OID:");
        ASSERT_TRUE(oid);
        EXPECT_TRUE(dedu::oid_text(c.oid).starts_with(*oid));
    }
    // For a column with an instance, the OID line ends at the column: the arcs 5, 2, 104, 105 are
    // not part of it.
    EXPECT_EQ(field(ds({2, 1, 1, 3, 5, 2, 104, 105}), snmp::Integer{1}, "OID:"), ".1.3.6.1.4.1.32473.55.2.1.1.3");
}

// Only scalars and columns are described: tables, entries, notifications, arcs with no record
// above them, prefixes outside every module and a module whose file is missing all give none.
TEST_F(DescribeTest, NoObjectGivesNone) {
    const std::vector<snmp::Oid> oids = {
        ds({2, 1}),                        // a table
        ds({2, 1, 1}),                     // its entry
        ds({0, 1}),                        // a notification
        ds({9, 9}),                        // inside the module, but no record above it
        {1, 3, 6, 1, 4, 1, 99999, 1},      // no module
        {1, 3, 6, 1, 4, 1, 32473, 57, 1},  // a module without a file
    };
    for (const auto& oid : oids) EXPECT_EQ(describe(oid, snmp::Integer{1}), std::nullopt) << dedu::oid_text(oid);
    ASSERT_EQ(catalog_.warnings.size(), 1u);
    EXPECT_NE(catalog_.warnings[0].find("GONE-MIB"), std::string::npos);
}

// dsMystery names a syntax the module does not define, so only that name shows; dsBare has neither
// syntax nor type and shows "unknown".
TEST_F(DescribeTest, SyntaxDefaultAndModuleLines) {
    struct Case {
        snmp::Oid oid;
        std::string label;
        std::optional<std::string> value;
    };
    const std::vector<Case> cases = {
        {ds({1, 2}), "Syntax:", "INTEGER"},
        {ds({1, 9}), "Syntax:", "Counter32"},  // the syntax name equals its base type
        {ds({1, 7}), "Syntax:", "unknown"},
        {ds({1, 8}), "Syntax:", "Mystery"},
        {ds({1, 6}), "Syntax:", "Tenths (Integer32)"},
        {ds({1, 2}), "Values:", "up(1), down(2)"},
        {ds({1, 4}), "Bits:", "a(0), b(1)"},
        {ds({1, 4}), "Syntax:", "Flags (BITS)"},
        {ds({1, 3}), "Range:", "0..500"},
        {ds({1, 6}), "Hint:", "d-1"},
        {ds({1, 7}), "Hint:", std::nullopt},
        {ds({1, 7}), "Access:", std::nullopt},
        {ds({1, 7}), "Units:", std::nullopt},
        {ds({1, 2}), "Default:", "up(1)"},
        {ds({1, 4}), "Default:", "{ a, b }"},
        {ds({1, 5}), "Default:", "'0A0B'H"},
        {ds({1, 6}), "Default:", "1.0"},
        {ds({1, 7}), "Default:", std::nullopt},
        {{1, 3, 6, 1, 4, 1, 32473, 56, 1, 1}, "Module:", "UNDATED-MIB"},
        {ds({1, 7}), "Module:", "DESC-TEST-MIB, last updated 2026-06-01 (draft)"},
    };
    // Defaults follow the syntax: the d-1 hint turns dsTenths' integer 10 into "1.0", bytes print
    // as '0A0B'H, bits as a braced list and an enum as label(number).
    for (const auto& c : cases)
        EXPECT_EQ(field(c.oid, snmp::Integer{1}, c.label), c.value) << dedu::oid_text(c.oid) << " " << c.label;
    // No description and no reference: the module line is the last.
    EXPECT_EQ(lines(ds({1, 7}), snmp::Null{}).back(), "  Module:     DESC-TEST-MIB, last updated 2026-06-01 (draft)");
}

// A wire type that differs from the object's base type is reported instead of any range, as the
// INTEGER 700 for dsLevel shows. UInteger32 is taken as Gauge32; NoSuchInstance, Null, objects
// without a base type and octets for a BITS object give no line.
TEST_F(DescribeTest, CheckLine) {
    struct Case {
        snmp::Oid oid;
        snmp::Value value;
        std::optional<std::string> check;
    };
    const std::vector<Case> cases = {
        {ds({1, 2}), snmp::Integer{5}, "5 is not a listed value"},
        {ds({1, 2}), snmp::Integer{2}, std::nullopt},
        {ds({1, 3}), snmp::Gauge32{700}, "700 is outside 0..500"},
        {ds({1, 3}), snmp::Gauge32{500}, std::nullopt},
        {ds({1, 3}), snmp::UInteger32{700}, "700 is outside 0..500"},  // UInteger32 travels as Gauge32
        {ds({1, 3}), snmp::Integer{700}, "the agent sent INTEGER, but DESC-TEST-MIB::dsLevel is Gauge32"},
        {ds({1, 11}), snmp::Gauge32{70}, "the agent sent Gauge32, but DESC-TEST-MIB::dsSmall is INTEGER"},
        {ds({1, 11}), snmp::Integer{-1}, "-1 is outside 0..10"},
        {ds({1, 12}), snmp::UInteger32{70}, "70 is outside 0..10"},
        {ds({1, 10}), snmp::TimeTicks{5000}, std::nullopt},  // ticks are never range-checked
        {ds({1, 10}), snmp::Integer{5}, "the agent sent INTEGER, but DESC-TEST-MIB::dsTicks is TimeTicks"},
        {ds({1, 2}), snmp::NoSuchInstance{}, std::nullopt},
        {ds({1, 2}), snmp::Null{}, std::nullopt},
        {ds({1, 7}), snmp::Integer{5}, std::nullopt},  // no base type, nothing to check against
        {ds({1, 4}), snmp::Integer{5}, "the agent sent INTEGER, but DESC-TEST-MIB::dsFlags is BITS"},
        {ds({1, 4}), str("\xC0"), std::nullopt},
        {{1, 3, 6, 1, 2, 1, 2, 2, 1, 2, 1}, str(std::string(300, 'a')), "300 octets is outside size 0..255"},
    };
    for (const auto& c : cases) EXPECT_EQ(field(c.oid, c.value, "Check:"), c.check) << dedu::oid_text(c.oid);
}

// append_description adds a blank line and the description after the value text, without a
// trailing newline; for an OID with nothing to describe it adds the fixed "No MIB details"
// sentence instead.
TEST_F(DescribeTest, ReadProgramStep) {
    std::string text = "IF-MIB::ifDescr.1 = STRING: eth0";
    dedu::append_description(text, catalog_, snmp::Oid{1, 3, 6, 1, 2, 1, 2, 2, 1, 2, 1}, str("eth0"));
    EXPECT_TRUE(
        text.starts_with("IF-MIB::ifDescr.1 = STRING: eth0\n\nIF-MIB::ifDescr\n  OID:        .1.3.6.1.2.1.2.2.1.2\n"));
    EXPECT_FALSE(text.ends_with("\n"));

    std::string table_text = "IF-MIB::ifTable = INTEGER: 1";
    dedu::append_description(table_text, catalog_, snmp::Oid{1, 3, 6, 1, 2, 1, 2, 2}, snmp::Integer{1});
    EXPECT_EQ(table_text, "IF-MIB::ifTable = INTEGER: 1\n\nNo MIB details for this OID.");
}

// A value outside the labels is reported before any range; a listed value is still range-checked.
// Ranges join with " | " in the message, an unreadable range lets any value pass, and sizes apply
// to OCTET STRING length only, not to Opaque or to ranges.
TEST(CheckValueFit, Cases) {
    TypeDetails labels;
    labels.labels = {Label{"up", 1}, Label{"down", 2}};
    TypeDetails labels_and_range = labels;
    labels_and_range.ranges = {"2..5"};
    TypeDetails two_ranges;
    two_ranges.ranges = {"0..5", "7"};
    TypeDetails unreadable;
    unreadable.ranges = {"low..high"};
    TypeDetails sizes;
    sizes.sizes = {"1..4", "8"};
    TypeDetails wide;
    wide.ranges = {"0..10"};
    struct Case {
        snmp::Value value;
        const TypeDetails* type;
        std::optional<std::string> problem;
    };
    const std::vector<Case> cases = {
        {snmp::Integer{5}, &labels, "5 is not a listed value"},
        {snmp::Integer{5}, &labels_and_range, "5 is not a listed value"},
        {snmp::Integer{1}, &labels_and_range, "1 is outside 2..5"},  // listed, but still range-checked
        {snmp::Integer{2}, &labels_and_range, std::nullopt},
        {snmp::Gauge32{7}, &two_ranges, std::nullopt},
        {snmp::Gauge32{6}, &two_ranges, "6 is outside 0..5 | 7"},
        {snmp::Counter32{0}, &two_ranges, std::nullopt},
        {snmp::Counter64{18446744073709551615u}, &wide, "18446744073709551615 is outside 0..10"},
        {snmp::Integer{-2147483647 - 1}, &wide, "-2147483648 is outside 0..10"},
        {snmp::Integer{99}, &unreadable, std::nullopt},
        {snmp::OctetString{}, &sizes, "0 octets is outside size 1..4 | 8"},
        {snmp::OctetString{snmp::Bytes(8)}, &sizes, std::nullopt},
        {snmp::OctetString{snmp::Bytes(5)}, &sizes, "5 octets is outside size 1..4 | 8"},
        {snmp::OctetString{snmp::Bytes(5)}, &wide, std::nullopt},  // ranges are not sizes
        {snmp::Opaque{snmp::Bytes(5)}, &sizes, std::nullopt},
        {snmp::TimeTicks{99}, &wide, std::nullopt},
        {snmp::IpAddress{}, &wide, std::nullopt},
        {snmp::ObjectId{{1, 3}}, &sizes, std::nullopt},
        {snmp::EndOfMibView{}, &labels, std::nullopt},
    };
    // The extreme cases expect the full unsigned 64-bit maximum and the INTEGER minimum in the
    // message text.
    for (std::size_t k = 0; k < cases.size(); ++k)
        EXPECT_EQ(dedu::check_value_fit(cases[k].value, *cases[k].type), cases[k].problem) << "case " << k;
}

// Indent is two spaces and lines hold at most 78 bytes: 2 + 38 + 1 + 36 is 77, so adding " d"
// would make 79 and wraps, while with 35 b's the line reaches exactly 78. Only a newline splits
// lines, so a carriage return stays on its line.
TEST(WrapText, Cases) {
    const std::string w38(38, 'a');
    const std::string w37(37, 'b');
    const std::string w100(100, 'c');
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"", {""}},
        {"one", {"  one"}},
        {"one\n", {"  one", ""}},
        {"one\n\ntwo", {"  one", "", "  two"}},
        {"  kept  as  is  \t", {"    kept  as  is"}},
        {"a  b\xC2\xA0", {"  a  b"}},  // trailing no-break space is white space too
        {"line\r\nnext", {"  line\r", "  next"}},
        // 2 + 38 + 1 + 37 = 78 bytes fits; one more word does not
        {w38 + " " + w37, {"  " + w38 + " " + w37}},
        {w38 + " " + w37 + " d", {"  " + w38 + " " + w37, "  d"}},
        {w38 + " " + std::string(36, 'b') + " d", {"  " + w38 + " " + std::string(36, 'b'), "  d"}},
        {w38 + " " + std::string(35, 'b') + " d", {"  " + w38 + " " + std::string(35, 'b') + " d"}},
        // a word longer than the line stands alone
        {"x " + w100 + " y", {"  x", "  " + w100, "  y"}},
        {w100, {"  " + w100}},
        {" lead and trail ", {"  lead and trail"}},
    };
    // Empty text still yields one line, an empty one, and text ending in a newline gets an empty
    // last line with no indent.
    for (const auto& c : cases) EXPECT_EQ(dedu::wrap_text(c.text), c.lines) << c.text;
}

// Builds 200 words, every third prefixed with "long", then checks that wrapping keeps each word in
// order, starts every line with exactly two spaces and stays within 78 bytes.
TEST(WrapText, LongParagraphKeepsEveryWord) {
    std::string text;
    for (int k = 0; k < 200; ++k) text += fmt::format("{}word{} ", k % 3 == 0 ? "long" : "", k);
    text.pop_back();
    const auto lines = dedu::wrap_text(text);
    ASSERT_GT(lines.size(), 5u);
    std::string rejoined;
    for (const auto& line : lines) {
        EXPECT_LE(line.size(), 78u) << line;
        ASSERT_TRUE(line.starts_with("  ")) << line;
        EXPECT_NE(line[2], ' ') << line;
        if (!rejoined.empty()) rejoined += ' ';
        rejoined += line.substr(2);
    }
    EXPECT_EQ(rejoined, text);
    // Each line is as full as it may be: the next line's first word would not have fit.
    for (std::size_t k = 0; k + 1 < lines.size(); ++k) {
        // The next line's first word runs to its first space after the indent; on a one-word line
        // find returns npos and substr then takes the rest.
        const std::string next = lines[k + 1].substr(2, lines[k + 1].find(' ', 2) - 2);
        // If this line plus a space plus that word were 78 or less, the word would have fit here;
        // 79 or more shows the line was full.
        EXPECT_GE(lines[k].size() + 1 + next.size(), 79u) << lines[k];
    }
}

}  // namespace
