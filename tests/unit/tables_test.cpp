/*
 * Checks the table helpers against a catalog built for each test: two JSON modules written by the
 * fixture, an index that also points an OID prefix at a module with no file, and tables such as
 * ifTable that the fixture's catalog already carries. table_for_oid turns an OID into a TableRef,
 * and table_columns, row_status_column, index_names and table_qualified_name read from that ref.
 * defval_text and sort_columns are also checked on their own, the latter against std::stable_sort.
 */
#include "dedu-zoz/catalog/tables.hpp"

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
#include "json/json.hpp"
#include "testdata/catalog_fixture.hpp"

namespace {

using dedu::ColumnInfo;
using dedu::DefVal;
using dedu::TypeDetails;

// Columns out of file order, columns that do not qualify, two RowStatus columns, and a
// DEFVAL of every kind.
constexpr std::string_view table_mib_json = R"json({
  "fv": 1,
  "syntax": {
    "RowStatus": {"t": "INTEGER", "e": [{"n": "active", "v": 1}, {"n": "createAndGo", "v": 4}]},
    "Hundredths": {"t": "Integer32", "h": "d-2"},
    "DisplayString": {"t": "OCTET STRING", "h": "255a"}
  },
  "scalars": [
    {"n": "tabScalar", "i": "1.3.6.1.4.1.32473.66.1.1", "t": "Integer32"}
  ],
  "tables": [
    {"n": "tabTable", "i": "1.3.6.1.4.1.32473.66.2.1",
     "x": [{"n": "tabIndex"}],
     "c": [
       {"n": "tabStatus", "i": "1.3.6.1.4.1.32473.66.2.1.1.9", "s": "RowStatus", "a": "read-create"},
       {"n": "tabIndex", "i": "1.3.6.1.4.1.32473.66.2.1.1.1", "t": "Integer32", "a": "not-accessible"},
       {"n": "tabLevel", "i": "1.3.6.1.4.1.32473.66.2.1.1.3", "s": "Hundredths", "a": "read-create",
        "dv": {"k": "int", "v": 1234}},
       {"n": "tabBadOid", "i": "1.3.6.1.4.1.32473..66.2.1.1.4", "t": "Integer32"},
       {"n": "tabDeep", "i": "1.3.6.1.4.1.32473.66.2.1.1.5.1", "t": "Integer32"},
       {"n": "tabAside", "i": "1.3.6.1.4.1.32473.66.2.1.2.6", "t": "Integer32"},
       {"n": "tabPlain", "i": "1.3.6.1.4.1.32473.66.2.1.1.2", "t": "Integer32", "dv": {"k": "int", "v": 1234}},
       {"n": "tabTwin", "i": "1.3.6.1.4.1.32473.66.2.1.1.3", "t": "Integer32"},
       {"n": "tabOldStatus", "i": "1.3.6.1.4.1.32473.66.2.1.1.12", "s": "RowStatus", "a": "read-create"}
     ]},
    {"n": "plainTable", "i": "1.3.6.1.4.1.32473.66.2.2",
     "c": [{"n": "plainValue", "i": "1.3.6.1.4.1.32473.66.2.2.1.1", "t": "INTEGER",
            "e": [{"n": "active", "v": 1}]}]},
    {"n": "pairTable", "i": "1.3.6.1.4.1.32473.66.2.3",
     "x": [{"n": "ifIndex", "m": "IF-MIB"}, {"n": "ipAddr", "t": "IpAddress"}],
     "c": [{"n": "pairValue", "i": "1.3.6.1.4.1.32473.66.2.3.1.3", "t": "Integer32"}]}
  ],
  "traps": [["1.3.6.1.4.1.32473.66.0.1", "tabEvent", []]]
})json";

// 25 columns, in descending number order with a pair of equal numbers, to go past the
// insertion-sort length.
std::string wide_mib_json() {
    // Arcs run from 25 down to 1, but arc 1 is given number 2, so wide2 and wide1 tie and wide2
    // comes first in the file; a stable sort must keep that order.
    std::string columns;
    for (int k = 25; k >= 1; --k) {
        if (!columns.empty()) columns += ",";
        int number = k == 1 ? 2 : k;  // the last two columns both have number 2
        columns +=
            fmt::format(R"({{"n": "wide{}", "i": "1.3.6.1.4.1.32473.67.2.1.1.{}", "t": "Integer32"}})", k, number);
    }
    // Doubled braces are literal braces to fmt; the single pair takes the column list.
    return fmt::format(R"({{"fv": 1, "tables": [{{"n": "wideTable", "i": "1.3.6.1.4.1.32473.67.2.1", "c": [{}]}}]}})",
                       columns);
}

class TablesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The third argument maps OID prefixes to modules; the prefix ending in 68 names GONE-MIB,
        // which has no JSON file, so lookups under it find no table and opening leaves one
        // warning.
        testdata::make_test_catalog(
            folder_.path(), {{"TABLE-TEST-MIB", std::string(table_mib_json)}, {"WIDE-TEST-MIB", wide_mib_json()}},
            {{{1, 3, 6, 1, 4, 1, 32473, 66}, "TABLE-TEST-MIB"},
             {{1, 3, 6, 1, 4, 1, 32473, 67}, "WIDE-TEST-MIB"},
             {{1, 3, 6, 1, 4, 1, 32473, 68}, "GONE-MIB"}});
        auto opened = dedu::open_catalog(folder_.path());
        // A failed open stops SetUp, and gtest then skips the test body.
        ASSERT_TRUE(opened) << opened.error();
        catalog_ = std::move(*opened);
    }

    // On a miss it records a failure and returns an empty TableRef, so the test keeps running.
    dedu::TableRef table(const snmp::Oid& oid) {
        auto ref = dedu::table_for_oid(catalog_, oid);
        EXPECT_TRUE(ref) << dedu::oid_text(oid);
        return ref ? std::move(*ref) : dedu::TableRef{};
    }

    testdata::TempFolder folder_{"tables-test"};
    // Declared after folder_, so it is destroyed before the folder is.
    dedu::MibCatalog catalog_;
};

const snmp::Oid if_table{1, 3, 6, 1, 2, 1, 2, 2};
const snmp::Oid tab_table{1, 3, 6, 1, 4, 1, 32473, 66, 2, 1};

// Appends arcs to a copy: with(if_table, {1}) gives 1.3.6.1.2.1.2.2.1, the ifEntry.
snmp::Oid with(snmp::Oid oid, std::initializer_list<std::uint32_t> more) {
    oid.insert(oid.end(), more);
    return oid;
}

TEST_F(TablesTest, TableForOid) {
    struct Case {
        snmp::Oid oid;
        std::optional<std::string> table;  // the table's name, or none
    };
    // Only the table's own OID or its entry, one arc of 1 below it, resolve; anything deeper,
    // beside, above or outside a loaded module gives none.
    const std::vector<Case> cases = {
        {if_table, "ifTable"},
        {with(if_table, {1}), "ifTable"},                     // the entry
        {with(if_table, {1, 2}), std::nullopt},               // ifDescr
        {with(if_table, {1, 2, 3}), std::nullopt},            // an ifDescr instance
        {with(if_table, {2}), std::nullopt},                  // beside the entry
        {with(if_table, {1, 1, 1}), std::nullopt},            // under a column
        {{1, 3, 6, 1, 2, 1, 2, 1}, std::nullopt},             // ifNumber, a scalar
        {{1, 3, 6, 1, 2, 1, 2}, std::nullopt},                // above every table
        {{1, 3, 6, 1, 4, 1, 32473, 66, 0, 1}, std::nullopt},  // a notification
        {tab_table, "tabTable"},
        {{1, 3, 6, 1, 4, 1, 32473, 68, 1}, std::nullopt},  // a module without a file
        {{1, 3, 6, 1, 4, 1, 99999, 1}, std::nullopt},      // no module at all
    };
    for (const auto& c : cases) {
        auto ref = dedu::table_for_oid(catalog_, c.oid);
        ASSERT_EQ(ref.has_value(), c.table.has_value()) << dedu::oid_text(c.oid);
        if (!ref) continue;
        const auto& record = ref->module->info.tables.at(ref->table);
        EXPECT_EQ(record.name, *c.table);
        // Record OIDs are stored without a leading dot while oid_text writes one, hence the added
        // dot.
        EXPECT_EQ(dedu::oid_text(ref->oid), "." + record.oid) << "the table's own OID, never the entry";
    }
    // The module without a file leaves its one warning; the others load cleanly.
    ASSERT_EQ(catalog_.warnings.size(), 1u);
    // The warning names the missing file by its JSON name.
    EXPECT_NE(catalog_.warnings[0].find("GONE-MIB.json"), std::string::npos);
}

TEST_F(TablesTest, EntryOid) {
    EXPECT_EQ(dedu::entry_oid(if_table), with(if_table, {1}));
    // entry_oid appends arc 1 whatever the input, even to an empty OID.
    EXPECT_EQ(dedu::entry_oid(snmp::Oid{}), snmp::Oid{1});
}

// Of the nine columns in the file six survive, ordered by each column's last arc rather than by
// file order, where tabStatus is listed first.
TEST_F(TablesTest, ColumnsSortedAndFiltered) {
    const auto columns = dedu::table_columns(table(tab_table));
    std::vector<std::string> names;
    std::vector<std::uint32_t> numbers;
    for (const auto& c : columns) {
        names.push_back(c.name);
        numbers.push_back(c.number);
    }
    // tabBadOid does not parse, tabDeep and tabAside do not sit right under the entry;
    // tabLevel and tabTwin share number 3 and keep their file order.
    EXPECT_EQ(names,
              (std::vector<std::string>{"tabIndex", "tabPlain", "tabLevel", "tabTwin", "tabStatus", "tabOldStatus"}));
    EXPECT_EQ(numbers, (std::vector<std::uint32_t>{1, 2, 3, 3, 9, 12}));

    // Once sorted, index four is tabStatus, number 9.
    const ColumnInfo& status = columns[4];
    EXPECT_EQ(status.access, "read-create");
    // A column declared by syntax name keeps that name as its type_name.
    EXPECT_EQ(status.type_name, "RowStatus");
    EXPECT_EQ(status.defval, std::nullopt);
    const ColumnInfo& index = columns[0];
    EXPECT_EQ(index.type_name, std::nullopt) << "a column with only a base type has no syntax name";
    EXPECT_EQ(index.access, "not-accessible");
    // The same integer DEFVAL, with and without the column type's d-2 hint.
    EXPECT_EQ(columns[2].defval, "12.34");
    EXPECT_EQ(columns[1].defval, "1234");
}

TEST_F(TablesTest, WideTableSortsStably) {
    const auto columns = dedu::table_columns(table({1, 3, 6, 1, 4, 1, 32473, 67, 2, 1}));
    // All 25 columns qualify, since each sits one arc under the entry.
    ASSERT_EQ(columns.size(), 25u);
    for (std::size_t k = 1; k < columns.size(); ++k) EXPECT_LE(columns[k - 1].number, columns[k].number);
    // wide2 comes before wide1 in the file, and both have number 2.
    EXPECT_EQ(columns[0].name, "wide2");
    EXPECT_EQ(columns[1].name, "wide1");
    // wide25 has the highest number and so ends the list.
    EXPECT_EQ(columns[24].name, "wide25");
}

TEST(SortColumns, ShortAndLongListsAgree) {
    // Sizes run from empty to 40, so lists on both sides of the insertion-sort length are measured
    // against std::stable_sort.
    for (std::size_t size : {0u, 1u, 7u, 20u, 21u, 40u}) {
        std::vector<ColumnInfo> columns;
        for (std::size_t k = 0; k < size; ++k) {
            ColumnInfo c;
            // (k * 7) % 5 cycles 0, 2, 4, 1, 3, so every number recurs each five columns: c0 and
            // c5 both get 0, and c0 must stay first.
            c.number = static_cast<std::uint32_t>((k * 7) % 5);
            c.name = fmt::format("c{}", k);
            columns.push_back(c);
        }
        auto expected = columns;
        std::stable_sort(expected.begin(), expected.end(),
                         [](const ColumnInfo& a, const ColumnInfo& b) { return a.number < b.number; });
        dedu::sort_columns(columns);
        ASSERT_EQ(columns.size(), expected.size());
        // Names, not numbers, are compared, so the order among equal numbers is checked too.
        for (std::size_t k = 0; k < size; ++k) EXPECT_EQ(columns[k].name, expected[k].name) << size;
    }
}

TEST_F(TablesTest, RowStatusColumn) {
    struct Case {
        snmp::Oid table;
        std::optional<std::uint32_t> column;
    };
    // RowStatus columns are found by their syntax name, and the lowest number wins when there are
    // several.
    const std::vector<Case> cases = {
        {tab_table, 9},                                       // the lower of two RowStatus columns
        {{1, 3, 6, 1, 4, 1, 32473, 66, 2, 2}, std::nullopt},  // INTEGER with RowStatus labels, another name
        {if_table, std::nullopt},
        {{1, 3, 6, 1, 2, 1, 31, 1, 4}, 2},  // ifRcvAddressTable
        {{1, 3, 6, 1, 2, 1, 4, 34}, 10},    // ipAddressTable
        {{1, 3, 6, 1, 6, 3, 12, 1, 2}, 9},  // snmpTargetAddrTable
    };
    for (const auto& c : cases) EXPECT_EQ(dedu::row_status_column(table(c.table)), c.column) << dedu::oid_text(c.table);
}

TEST_F(TablesTest, IndexNames) {
    // Index names follow the table's index list in order, whatever module each index object comes
    // from: ifIndex is taken from IF-MIB.
    EXPECT_EQ(dedu::index_names(table({1, 3, 6, 1, 4, 1, 32473, 66, 2, 3})),
              (std::vector<std::string>{"ifIndex", "ipAddr"}));
    EXPECT_EQ(dedu::index_names(table({1, 3, 6, 1, 2, 1, 4, 35})),
              (std::vector<std::string>{"ipNetToPhysicalIfIndex", "ipNetToPhysicalNetAddressType",
                                        "ipNetToPhysicalNetAddress"}));
    // plainTable declares no index list, so it has no names.
    EXPECT_TRUE(dedu::index_names(table({1, 3, 6, 1, 4, 1, 32473, 66, 2, 2})).empty());
    const auto ref = table(if_table);
    // The overload taking a module and a table number gives the same names as the TableRef form.
    EXPECT_EQ(dedu::index_names(*ref.module, ref.table), std::vector<std::string>{"ifIndex"});
    // A table number past the module's tables gives an empty list.
    EXPECT_TRUE(dedu::index_names(*ref.module, 999).empty());
}

TEST_F(TablesTest, QualifiedName) {
    const auto ref = table(if_table);
    // The name is the module name, two colons and the table name.
    EXPECT_EQ(dedu::table_qualified_name(*ref.module, ref.table), "IF-MIB::ifTable");
    const auto pair = table({1, 3, 6, 1, 4, 1, 32473, 66, 2, 3});
    EXPECT_EQ(dedu::table_qualified_name(*pair.module, pair.table), "TABLE-TEST-MIB::pairTable");
}

// The fixture catalog's own modules show DEFVALs of each stored form: an enum label with its
// number, an OID with its name, plain integers, and an empty string printed as a pair of quotes.
TEST_F(TablesTest, FixtureDefvals) {
    struct Case {
        snmp::Oid table;
        std::string column;
        std::optional<std::string> defval;
    };
    const std::vector<Case> cases = {
        {{1, 3, 6, 1, 2, 1, 31, 1, 4}, "ifRcvAddressType", "volatile(2)"},
        {{1, 3, 6, 1, 2, 1, 31, 1, 4}, "ifRcvAddressStatus", std::nullopt},
        {{1, 3, 6, 1, 2, 1, 4, 34}, "ipAddressPrefix", "zeroDotZero (0.0)"},
        {{1, 3, 6, 1, 6, 3, 12, 1, 2}, "snmpTargetAddrTimeout", "1500"},
        {{1, 3, 6, 1, 6, 3, 12, 1, 2}, "snmpTargetAddrRetryCount", "3"},  // DEFVAL in array form
        {{1, 3, 6, 1, 6, 3, 12, 1, 2}, "snmpTargetAddrTagList", "\"\""},
    };
    for (const auto& c : cases) {
        // found makes a misspelt or missing column fail instead of passing with nothing checked.
        bool found = false;
        for (const auto& column : dedu::table_columns(table(c.table))) {
            if (column.name != c.column) continue;
            found = true;
            EXPECT_EQ(column.defval, c.defval) << c.column;
        }
        EXPECT_TRUE(found) << c.column;
    }
}

// Wraps a string as a JSON value to keep the cases short.
json::Value jstr(std::string s) { return json::Value{std::move(s)}; }

// Each DefVal has a kind, a JSON value, an optional enum number and an optional OID name;
// defval_text picks its format by kind and, for int, by the column type's display hint.
TEST(DefvalText, Kinds) {
    TypeDetails plain;
    TypeDetails hundredths;
    hundredths.hint = "d-2";
    TypeDetails hex_hint;
    hex_hint.hint = "x";
    TypeDetails bad_hint;
    // A hint defval_text does not take, so the integer falls back to plain digits.
    bad_hint.hint = "q-7";
    struct Case {
        DefVal defval;
        const TypeDetails* type;
        std::string text;
    };
    // The 5 in the middle is not a string: the bits format leaves it out, while an unknown kind
    // prints the whole array as JSON.
    const json::Array names{jstr("a"), json::Value{std::uint64_t{5}}, jstr("b")};
    // Worked examples: 1234 with d-2 moves the point two places to 12.34, and -5 becomes -0.05
    // with a zero before the point; hint x prints 255 as ff. Enum labels take their number in
    // parentheses, or the number alone when the value is no string. Bits keep only string elements
    // and print empty braces when the value is not an array. Bytes wrap the hex in 'H, null giving
    // ''H. Floats under int keep their own text, 2.0 included; kinds other than these exact
    // lowercase words print the value's JSON text, with object keys sorted.
    const std::vector<Case> cases = {
        {{"enum", jstr("active"), 1, std::nullopt}, &plain, "active(1)"},
        {{"enum", jstr("active"), std::nullopt, std::nullopt}, &plain, "active"},
        {{"enum", json::Value{std::uint64_t{3}}, -3, std::nullopt}, &plain, "(-3)"},
        {{"bits", json::Value{names}, std::nullopt, std::nullopt}, &plain, "{ a, b }"},
        {{"bits", json::Value{json::Array{}}, std::nullopt, std::nullopt}, &plain, "{  }"},
        {{"bits", jstr("a"), std::nullopt, std::nullopt}, &plain, "{  }"},
        {{"bits", json::Value{json::Array{jstr(""), jstr("c")}}, std::nullopt, std::nullopt}, &plain, "{ , c }"},
        {{"bytes", jstr("0A"), std::nullopt, std::nullopt}, &plain, "'0A'H"},
        {{"bytes", json::Value{nullptr}, std::nullopt, std::nullopt}, &plain, "''H"},
        {{"string", jstr("a\"b"), std::nullopt, std::nullopt}, &plain, "\"a\\\"b\""},
        {{"string", jstr("c:\\x"), std::nullopt, std::nullopt}, &plain, "\"c:\\\\x\""},
        {{"oid", jstr("0.0"), std::nullopt, std::nullopt}, &plain, "0.0"},
        {{"oid", jstr("0.0"), std::nullopt, "zeroDotZero"}, &plain, "zeroDotZero (0.0)"},
        {{"int", json::Value{std::uint64_t{1234}}, std::nullopt, std::nullopt}, &hundredths, "12.34"},
        {{"int", json::Value{std::uint64_t{1234}}, std::nullopt, std::nullopt}, &plain, "1234"},
        {{"int", json::Value{std::int64_t{-3}}, std::nullopt, std::nullopt}, &plain, "-3"},
        {{"int", json::Value{std::int64_t{-5}}, std::nullopt, std::nullopt}, &hundredths, "-0.05"},
        {{"int", json::Value{std::uint64_t{255}}, std::nullopt, std::nullopt}, &hex_hint, "ff"},
        {{"int", json::Value{std::uint64_t{7}}, std::nullopt, std::nullopt}, &bad_hint, "7"},
        // Above the signed 64-bit range the hint is not used.
        {{"int", json::Value{std::uint64_t{18446744073709551615u}}, std::nullopt, std::nullopt},
         &hundredths,
         "18446744073709551615"},
        {{"int", json::Value{1.5}, std::nullopt, std::nullopt}, &hundredths, "1.5"},
        {{"int", json::Value{2.0}, std::nullopt, std::nullopt}, &plain, "2.0"},
        {{"Enum", jstr("up"), 1, std::nullopt}, &plain, "\"up\""},  // the kind is case-sensitive
        {{"other", jstr("tab\there"), std::nullopt, std::nullopt}, &plain, "\"tab\\there\""},
        {{"other", json::Value{true}, std::nullopt, std::nullopt}, &plain, "true"},
        {{"other", json::Value{nullptr}, std::nullopt, std::nullopt}, &plain, "null"},
        {{"other", json::Value{names}, std::nullopt, std::nullopt}, &plain, "[\"a\",5,\"b\"]"},
        {{"other", json::Value{json::Members{{"z", json::Value{false}}, {"a", jstr("x")}}}, std::nullopt, std::nullopt},
         &plain,
         "{\"a\":\"x\",\"z\":false}"},
    };
    // The message names the kind and the expected text, since the cases carry no other label.
    for (const auto& c : cases)
        EXPECT_EQ(dedu::defval_text(c.defval, *c.type), c.text) << c.defval.kind << " -> " << c.text;
}

}  // namespace
