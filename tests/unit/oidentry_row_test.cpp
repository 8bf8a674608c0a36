/*
 * These tests check oidentry's row planning against a catalog built from the entry fixture.
 * column_number and row_index turn the column texts of -vb and the texts of -i into numbers, and
 * column_oid joins entry, column and index. plan_row then turns a Cli and a RowTarget into a
 * RowPlan of SETs, not-given columns and warnings. The fixture's plan helper performs the steps
 * before plan_row: find the table, take its RowStatus column, read the index and build the
 * RowStatus OID. Later tests cover strict mode, duplicate columns, error sources, dry-run text,
 * and the notes and failure texts used around sending.
 */
#include "oidentry-cmd/plan.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "dedu-zoz/catalog/mibs.hpp"
#include "dedu-zoz/catalog/tables.hpp"
#include "oidentry-cmd/row_set.hpp"
#include "snmp/error.hpp"
#include "snmp/oid.hpp"
#include "testdata/entry/entry_catalog.hpp"
#include "value_show.hpp"

namespace {

using oidentry::Cli;
using oidentry::RowPlan;
using oidentry::RowTarget;

// The first three tables are in the fixture catalog. foreign_table is not, so planning for it
// falls back to numbers and to a RowStatus column passed in.
const snmp::Oid params_table{1, 3, 6, 1, 6, 3, 12, 1, 3};
const snmp::Oid notify_table{1, 3, 6, 1, 6, 3, 13, 1, 1};
const snmp::Oid net_to_physical_table{1, 3, 6, 1, 2, 1, 4, 35};
const snmp::Oid foreign_table{1, 3, 6, 1, 4, 1, 99999, 5};

class OidentryRow : public ::testing::Test {
protected:
    // Each test gets a fresh catalog in its own temporary folder; a failed open stops the test in
    // SetUp.
    void SetUp() override {
        testdata::make_entry_catalog(folder_.path());
        auto opened = dedu::open_catalog(folder_.path());
        ASSERT_TRUE(opened) << opened.error();
        catalog_ = std::move(*opened);
    }

    // Looks up a table the test expects in the catalog. On a miss the test is marked failed, and
    // an empty TableRef is returned so the caller can go on.
    dedu::TableRef table(const snmp::Oid& oid) {
        auto found = dedu::table_for_oid(catalog_, oid);
        EXPECT_TRUE(found.has_value());
        return found ? *found : dedu::TableRef{};
    }

    // What main settles before the plan: with the table when `with_table`, else as
    // without one (RowStatus column from -rs).
    std::expected<RowPlan, std::string> plan(const Cli& cli, const snmp::Oid& table_oid, bool use_catalog,
                                             std::uint32_t row_status_column = 0) {
        // found must outlive the plan_row call, because target.table points into it.
        std::optional<dedu::TableRef> found;
        if (use_catalog) found = dedu::table_for_oid(catalog_, table_oid);
        RowTarget target;
        target.table = found ? &*found : nullptr;
        target.entry = dedu::entry_oid(table_oid);
        target.row_status_column = row_status_column;
        // A RowStatus column passed in, as -rs gives one, takes precedence. Otherwise, when the
        // table was found, the catalog supplies the column.
        if (!row_status_column && found) target.row_status_column = *dedu::row_status_column(*found);
        // An index error ends the plan before plan_row, and its text is returned unchanged.
        auto index = oidentry::row_index(cli.index, target.table, use_catalog ? &catalog_ : nullptr);
        if (!index) return std::unexpected(index.error());
        target.index = *index;
        // For params row p1 and column 7 this gives 1.3.6.1.6.3.12.1.3.1.7.112.49: the entry, then
        // the column, then the index arcs.
        target.row_status_oid = oidentry::column_oid(target.entry, target.index, target.row_status_column);
        return oidentry::plan_row(cli, use_catalog ? &catalog_ : nullptr, target);
    }

    testdata::TempFolder folder_{"oidentry-row-test"};
    dedu::MibCatalog catalog_;
};

// Builds a minimal -add Cli with the given -i and -vb texts; every other field, snmp_version
// included, keeps Cli's default.
Cli add_cli(std::vector<std::string> index, std::vector<std::string> varbind = {}) {
    Cli c;
    c.add = true;
    c.host = "h";
    c.community = "tamsoke";
    c.index = std::move(index);
    c.varbind = std::move(varbind);
    return c;
}

// "OID = value" per binding, SETs apart by " | ".
std::string sets_text(const RowPlan& plan) {
    std::string out;
    for (const auto& set : plan.sets) {
        if (!out.empty()) out += " | ";
        std::string one;
        for (const snmp::VarBind& vb : set) {
            if (!one.empty()) one += ", ";
            // Values go through test_values::show, so an integer reads 'INTEGER 6' and an octet
            // string shows its octets in hex.
            one += snmp::dotted(vb.oid) + " = " + test_values::show(vb.value);
        }
        out += one;
    }
    return out;
}

// Without a table, column_number accepts only digits, with an optional '+' and leading zeros, up
// to 4294967295. With the table it also accepts exact column names. 0 is refused either way. With
// the table, a name in the wrong case or an out-of-range number is reported as a missing column,
// while an in-range number such as 99 is returned as it is.
TEST_F(OidentryRow, ColumnNumbers) {
    const dedu::TableRef params = table(params_table);
    struct Case {
        std::string text;
        bool with_table;
        std::string result;
    };
    const std::vector<Case> cases{
        {"3", false, "3"},
        {"+3", false, "3"},
        {"03", true, "3"},
        {"4294967295", false, "4294967295"},
        {"0", false, "column 0 does not exist; columns start at 1"},
        {"0", true, "column 0 does not exist; columns start at 1"},
        {"-1", false, "'-1' is not a column number; column names need the table in the MIB catalog (-m)"},
        {"3a", false, "'3a' is not a column number; column names need the table in the MIB catalog (-m)"},
        {"4294967296", false,
         "'4294967296' is not a column number; column names need the table in the MIB catalog (-m)"},
        {"snmpTargetParamsSecurityName", true, "4"},
        {"snmpTargetParamsSecurityName", false,
         "'snmpTargetParamsSecurityName' is not a column number; column names need the table in the MIB catalog (-m)"},
        {"snmptargetparamssecurityname", true,
         "SNMP-TARGET-MIB::snmpTargetParamsTable has no column snmptargetparamssecurityname"},
        {"4294967296", true, "SNMP-TARGET-MIB::snmpTargetParamsTable has no column 4294967296"},
        {"99", true, "99"},
    };
    for (const Case& c : cases) {
        auto n = oidentry::column_number(c.text, c.with_table ? &params : nullptr);
        EXPECT_EQ(n ? std::to_string(*n) : n.error(), c.result) << c.text;
    }
}

// Without the table, -i must be one text of dot-separated numbers. One leading dot and surrounding
// spaces are dropped. Empty arcs, inner spaces, letters and arcs above 4294967295 are refused, and
// two -i options get their own message.
TEST_F(OidentryRow, IndexAsNumbers) {
    const std::string refusal =
        "is not an index as numbers, such as 1.4.10.0.0.1; names and addresses need the table in the MIB catalog (-m)";
    struct Case {
        std::vector<std::string> texts;
        std::string result;
    };
    const std::vector<Case> cases{
        {{"1.4"}, "1.4"},
        {{".1.4"}, "1.4"},
        {{" 1.4 "}, "1.4"},
        {{"+7"}, "7"},
        {{"4294967295.0"}, "4294967295.0"},
        {{"1..4"}, "-i '1..4' " + refusal},
        {{"1.4."}, "-i '1.4.' " + refusal},
        {{""}, "-i '' " + refusal},
        {{"."}, "-i '.' " + refusal},
        {{"1. 4"}, "-i '1. 4' " + refusal},
        {{"p1"}, "-i 'p1' " + refusal},
        {{"4294967296"}, "-i '4294967296' " + refusal},
        {{"1", "2"},
         "without the table in the MIB catalog, give the index as one -i with its numbers, such as -i:1.4.10.0.0.1"},
    };
    for (const Case& c : cases) {
        auto arcs = oidentry::row_index(c.texts, nullptr, nullptr);
        EXPECT_EQ(arcs ? snmp::dotted(*arcs) : arcs.error(), c.result) << c.texts.front();
        // A catalog without the table reads numbers only too.
        auto again = oidentry::row_index(c.texts, nullptr, &catalog_);
        EXPECT_EQ(again ? snmp::dotted(*again) : again.error(), c.result) << c.texts.front();
    }
}

// With the table, each -i fills one INDEX part in order, and the counts must match.
// snmpTargetParamsName is IMPLIED, so 'p1' becomes its character codes 112.49 with no length arc,
// and '1.4' is also read as text (49.46.52). For ipNetToPhysicalTable the address type may be a
// name or a number (ipv4 or 1), and the address arcs are preceded by their count: 2, 1, then 4 and
// 10.0.0.5.
TEST_F(OidentryRow, IndexByParts) {
    const dedu::TableRef params = table(params_table);
    const dedu::TableRef net = table(net_to_physical_table);
    struct Case {
        const dedu::TableRef* table;
        std::vector<std::string> texts;
        std::string result;
    };
    const std::vector<Case> cases{
        {&params, {"p1"}, "112.49"},  // IMPLIED: no length arc
        {&params, {"1.4"}, "49.46.52"},
        {&params,
         {"a", "b"},
         "SNMP-TARGET-MIB::snmpTargetParamsTable has 1 INDEX part(s) (snmpTargetParamsName), but 2 -i option(s) "
         "were given"},
        {&net, {"2", "ipv4", "10.0.0.5"}, "2.1.4.10.0.0.5"},
        {&net, {"2", "1", "10.0.0.5"}, "2.1.4.10.0.0.5"},
        {&net,
         {"1.4"},
         "IP-MIB::ipNetToPhysicalTable has 3 INDEX part(s) (ipNetToPhysicalIfIndex, ipNetToPhysicalNetAddressType, "
         "ipNetToPhysicalNetAddress), but 1 -i option(s) were given"},
    };
    for (const Case& c : cases) {
        auto arcs = oidentry::row_index(c.texts, c.table, &catalog_);
        EXPECT_EQ(arcs ? snmp::dotted(*arcs) : arcs.error(), c.result) << c.texts.front();
    }
    // A bad first part makes the error quote the offending text.
    auto bad = oidentry::row_index(std::vector<std::string>{"x", "ipv4", "10.0.0.5"}, &net, &catalog_);
    ASSERT_FALSE(bad.has_value());
    EXPECT_NE(bad.error().find("'x'"), std::string::npos) << bad.error();
}

// column_oid appends the column and then the index arcs to the entry OID; with an empty index it
// gives the entry plus the column only.
TEST_F(OidentryRow, OidsAndMessages) {
    const snmp::Oid entry{1, 3, 6, 1, 2, 1, 99, 1};
    const std::vector<std::uint32_t> index{7, 1};
    EXPECT_EQ(snmp::dotted(oidentry::column_oid(entry, index, 3)), "1.3.6.1.2.1.99.1.3.7.1");
    EXPECT_EQ(snmp::dotted(oidentry::column_oid(entry, {}, 3)), "1.3.6.1.2.1.99.1.3");

    EXPECT_EQ(snmp::dotted(oidentry::column_oid(entry, index, 5)), "1.3.6.1.2.1.99.1.5.7.1");
    EXPECT_EQ(snmp::dotted(oidentry::column_oid(entry, index, 2)), "1.3.6.1.2.1.99.1.2.7.1");

    // make_oid refuses this OID. The row message puts the dotted OID, with a leading dot, before
    // make_oid's own text.
    const snmp::Oid bad{7, 1, 1, 5};
    auto checked = snmp::make_oid(bad);
    ASSERT_FALSE(checked.has_value());
    EXPECT_EQ(oidentry::invalid_row_oid_message(bad, checked.error()), "invalid row OID .7.1.1.5: " + checked.error());
    EXPECT_TRUE(checked.error().starts_with("invalid OID: ")) << checked.error();

    // ifTable has no RowStatus column; the message names the table by module and name and points
    // to another tool.
    EXPECT_EQ(oidentry::no_row_status_message(table({1, 3, 6, 1, 2, 1, 2, 2})),
              "IF-MIB::ifTable has no RowStatus column, so oidentry cannot add or delete its rows; use oidpoke to "
              "change it");
}

// -rm sends one SET holding only RowStatus at 6 (destroy), and it lists no not-given columns and
// no warnings.
TEST_F(OidentryRow, RemoveSendsDestroyOnly) {
    Cli c = add_cli({"p1"});
    c.add = false;
    c.remove = true;
    auto p = plan(c, params_table, true);
    ASSERT_TRUE(p) << p.error();
    EXPECT_EQ(sets_text(*p), "1.3.6.1.6.3.12.1.3.1.7.112.49 = INTEGER 6");
    EXPECT_TRUE(p->not_given.empty());
    EXPECT_TRUE(p->warnings.empty());
    EXPECT_EQ(snmp::dotted(p->row_status_oid), "1.3.6.1.6.3.12.1.3.1.7.112.49");
}

// Given columns go in -vb order, with RowStatus last at 4 (createAndGo), all in one SET. A name
// and a number can be mixed: snmpTargetParamsSecurityName is column 4. Each column not given is
// listed with its DEFVAL or '(no DEFVAL)', and only those without a DEFVAL become warnings.
TEST_F(OidentryRow, NotGivenColumnsWithAndWithoutDefval) {
    auto p = plan(add_cli({"p1"}, {"snmpTargetParamsSecurityName=public", "2=3"}), params_table, true);
    ASSERT_TRUE(p) << p.error();
    EXPECT_EQ(sets_text(*p),
              "1.3.6.1.6.3.12.1.3.1.4.112.49 = OCTET STRING 7075626C6963, 1.3.6.1.6.3.12.1.3.1.2.112.49 = INTEGER 3, "
              "1.3.6.1.6.3.12.1.3.1.7.112.49 = INTEGER 4");
    EXPECT_EQ(p->not_given, (std::vector<std::string>{"snmpTargetParamsSecurityModel (no DEFVAL)",
                                                      "snmpTargetParamsSecurityLevel (no DEFVAL)",
                                                      "snmpTargetParamsStorageType (DEFVAL nonVolatile(3))"}));
    EXPECT_EQ(p->warnings,
              (std::vector<std::string>{
                  "SNMP-TARGET-MIB::snmpTargetParamsSecurityModel is not given and has no DEFVAL; the agent may "
                  "refuse the row",
                  "SNMP-TARGET-MIB::snmpTargetParamsSecurityLevel is not given and has no DEFVAL; the agent may "
                  "refuse the row"}));

    // Every column has a DEFVAL: nothing to warn about.
    auto notify = plan(add_cli({"n1"}), notify_table, true);
    ASSERT_TRUE(notify) << notify.error();
    EXPECT_EQ(sets_text(*notify), "1.3.6.1.6.3.13.1.1.1.5.110.49 = INTEGER 4");
    EXPECT_EQ(notify->not_given,
              (std::vector<std::string>{"snmpNotifyTag (DEFVAL \"\")", "snmpNotifyType (DEFVAL trap(1))",
                                        "snmpNotifyStorageType (DEFVAL nonVolatile(3))"}));
    EXPECT_TRUE(notify->warnings.empty());

    // Without the table in the catalog nothing is reported as not given.
    auto numeric = plan(add_cli({"1"}), params_table, false, 7);
    ASSERT_TRUE(numeric) << numeric.error();
    EXPECT_TRUE(numeric->not_given.empty());
    EXPECT_TRUE(numeric->warnings.empty());
}

// With strict set, the first problem that would be a warning becomes the error, followed by ';
// nothing sent (--strict)'. Here that problem is the unlisted 7 for the security level.
TEST_F(OidentryRow, StrictRefusesProblems) {
    Cli c = add_cli({"p1"}, {"snmpTargetParamsSecurityLevel=7", "2=3", "3=2", "4=x"});
    c.strict = true;
    auto p = plan(c, params_table, true);
    ASSERT_FALSE(p);
    EXPECT_EQ(p.error(),
              "7 is not a listed value for SNMP-TARGET-MIB::snmpTargetParamsSecurityLevel: noAuthNoPriv(1), "
              "authNoPriv(2), authPriv(3); nothing sent (--strict)");

    c.varbind = {"2=3", "3=2", "4=x", "5=authPriv"};
    // Once columns 2 to 5 are all given with acceptable values, strict lets the plan through.
    auto ok = plan(c, params_table, true);
    ASSERT_TRUE(ok) << ok.error();

    c.varbind = {"2=3", "3=2", "4=x"};
    auto left_out = plan(c, params_table, true);
    ASSERT_FALSE(left_out);
    EXPECT_EQ(left_out.error(),
              "SNMP-TARGET-MIB::snmpTargetParamsSecurityLevel is not given and has no DEFVAL; the agent may refuse "
              "the row; nothing sent (--strict)");

    // A catalog without the table (column from -rs): a value it cannot check.
    Cli foreign = add_cli({"1"}, {"2=x"});
    foreign.strict = true;
    // foreign_table has no MIB definition for column 2, so strict refuses a value it cannot check.
    auto unchecked = plan(foreign, foreign_table, true, 9);
    ASSERT_FALSE(unchecked);
    EXPECT_EQ(unchecked.error(),
              "no MIB definition for column 2 of the table, so the value cannot be checked; nothing sent (--strict)");
}

// -wait splits the work into two SETs: first RowStatus 5 (createAndWait) alone, then the given
// columns with RowStatus 1 (active).
TEST_F(OidentryRow, WaitSendsTwoSets) {
    Cli c = add_cli({"p1"});
    c.wait = true;
    auto p = plan(c, params_table, true);
    ASSERT_TRUE(p) << p.error();
    EXPECT_EQ(sets_text(*p), "1.3.6.1.6.3.12.1.3.1.7.112.49 = INTEGER 5 | 1.3.6.1.6.3.12.1.3.1.7.112.49 = INTEGER 1");

    c.varbind = {"snmpTargetParamsMPModel=3"};
    auto values = plan(c, params_table, true);
    ASSERT_TRUE(values) << values.error();
    EXPECT_EQ(sets_text(*values),
              "1.3.6.1.6.3.12.1.3.1.7.112.49 = INTEGER 5 | 1.3.6.1.6.3.12.1.3.1.2.112.49 = INTEGER 3, "
              "1.3.6.1.6.3.12.1.3.1.7.112.49 = INTEGER 1");
}

TEST_F(OidentryRow, ColumnGivenTwice) {
    // Without a catalog: typed by keyword, the last value at the place of its last entry.
    auto p = plan(add_cli({"1"}, {"1=a", "2=b", "1:int=3"}), {1, 3, 6, 1, 4, 1, 99999, 5}, false, 9);
    ASSERT_TRUE(p) << p.error();
    // Column 1 comes after column 2 because its last entry came last. '1:int=3' makes it an
    // integer, while the untyped 'b' goes as an octet string. RowStatus 9 with createAndGo closes
    // the SET.
    EXPECT_EQ(sets_text(*p),
              "1.3.6.1.4.1.99999.5.1.2.1 = OCTET STRING 62, 1.3.6.1.4.1.99999.5.1.1.1 = INTEGER 3, "
              "1.3.6.1.4.1.99999.5.1.9.1 = INTEGER 4");
    EXPECT_EQ(p->warnings,
              (std::vector<std::string>{"column 1 is given twice (-vb and -vb); the second value is sent"}));

    // By number and by name: one column. The first value's problem goes with it.
    auto named = plan(add_cli({"p1"}, {"5=7", "snmpTargetParamsSecurityLevel=authPriv", "2=3", "3=2", "4=x"}),
                      params_table, true);
    ASSERT_TRUE(named) << named.error();
    // The warning names the column as the second entry wrote it, and the unlisted 7 from the
    // replaced entry is not reported.
    EXPECT_EQ(named->warnings,
              (std::vector<std::string>{
                  "column snmpTargetParamsSecurityLevel is given twice (-vb and -vb); the second value is sent"}));

    // The second value's problem stays.
    auto kept = plan(add_cli({"p1"}, {"5=1", "5=7", "2=3", "3=2", "4=x"}), params_table, true);
    ASSERT_TRUE(kept) << kept.error();
    // The duplicate warning comes first, followed by the problem of the value that is kept.
    EXPECT_EQ(kept->warnings,
              (std::vector<std::string>{"column 5 is given twice (-vb and -vb); the second value is sent",
                                        "7 is not a listed value for SNMP-TARGET-MIB::snmpTargetParamsSecurityLevel: "
                                        "noAuthNoPriv(1), authNoPriv(2), authPriv(3)"}));
}

TEST_F(OidentryRow, FailuresNameTheirSource) {
    const std::filesystem::path file = folder_ / "row.txt";
    testdata::write_file(file, "# columns\n2=3\n0=x\n");
    Cli c = add_cli({"p1"});
    c.varbind_file = file.string();
    auto p = plan(c, params_table, true);
    ASSERT_FALSE(p);
    EXPECT_EQ(p.error(), file.string() + " line 3: column 0 does not exist; columns start at 1");

    struct Case {
        std::vector<std::string> varbind;
        bool use_catalog;
        std::string error;
    };
    // Each case plans with column 7 as RowStatus, on the catalog with index 'p1' or without it
    // with index '1'. Setting RowStatus by number or by name is refused either way. An unknown
    // name fails only with the table. A bad typed value, and a Counter64 under the version add_cli
    // leaves, fail in both.
    const std::vector<Case> cases{
        {{"7=1"}, true, "column 7 is the RowStatus column, which oidentry sets itself"},
        {{"snmpTargetParamsRowStatus=active"},
         true,
         "column snmpTargetParamsRowStatus is the RowStatus column, which oidentry sets itself"},
        {{"7=1"}, false, "column 7 is the RowStatus column, which oidentry sets itself"},
        {{"nope=1"}, true, "SNMP-TARGET-MIB::snmpTargetParamsTable has no column nope"},
        {{"2:int=x"}, false, "value 'x' is not an int (-2147483648 to 2147483647)"},
        {{"2:cnt64=5"}, false, "Counter64 values need SNMP v2c or v3 (-v:2c); nothing sent"},
        {{"2:cnt64=5"}, true, "Counter64 values need SNMP v2c or v3 (-v:2c); nothing sent"},
    };
    for (const Case& k : cases) {
        auto r = plan(add_cli({k.use_catalog ? "p1" : "1"}, k.varbind), params_table, k.use_catalog, 7);
        ASSERT_FALSE(r) << k.varbind.front();
        EXPECT_EQ(r.error(), k.error);
    }
    // The same Counter64 value is accepted once the version is V2c.
    Cli v2 = add_cli({"1"}, {"2:cnt64=5"});
    v2.snmp_version = dedu::SnmpVersion::V2c;
    EXPECT_TRUE(plan(v2, params_table, false, 7));
}

// dry_run_text inserts the host verbatim, spaces included. Without a catalog it writes dotted OIDs
// with a leading dot, and 'SET' takes a plural 's' only for more than one.
TEST_F(OidentryRow, DryRunText) {
    Cli c = add_cli({"1"}, {"2:int=3"});
    auto one = plan(c, params_table, false, 7);
    ASSERT_TRUE(one) << one.error();
    EXPECT_EQ(oidentry::dry_run_text(*one, " 10.0.0.1 ", nullptr),
              "Would send 1 SET to  10.0.0.1 :\n"
              "  .1.3.6.1.6.3.12.1.3.1.2.1 = INTEGER: 3\n"
              "  .1.3.6.1.6.3.12.1.3.1.7.1 = INTEGER: 4\n"
              "Nothing was sent (-d).");

    Cli w = add_cli({"p1"}, {"snmpTargetParamsMPModel=3"});
    w.wait = true;
    auto two = plan(w, params_table, true);
    ASSERT_TRUE(two) << two.error();
    // With the catalog, OIDs print as module::column with the IMPLIED index as a quoted string,
    // and enum values show their labels. Each SET gets its own heading, and the not-given list
    // comes before the closing line.
    EXPECT_EQ(oidentry::dry_run_text(*two, "h", &catalog_),
              "Would send 2 SETs to h:\n"
              "  SET 1:\n"
              "    SNMP-TARGET-MIB::snmpTargetParamsRowStatus.\"p1\" = INTEGER: createAndWait(5)\n"
              "  SET 2:\n"
              "    SNMP-TARGET-MIB::snmpTargetParamsMPModel.\"p1\" = INTEGER: 3\n"
              "    SNMP-TARGET-MIB::snmpTargetParamsRowStatus.\"p1\" = INTEGER: active(1)\n"
              "Not given, so the agent or the DEFVAL decides:\n"
              "  snmpTargetParamsSecurityModel (no DEFVAL)\n"
              "  snmpTargetParamsSecurityName (no DEFVAL)\n"
              "  snmpTargetParamsSecurityLevel (no DEFVAL)\n"
              "  snmpTargetParamsStorageType (DEFVAL nonVolatile(3))\n"
              "Nothing was sent (-d).");

    // An OID the catalog cannot name.
    auto foreign = plan(add_cli({"1"}), foreign_table, true, 9);
    ASSERT_TRUE(foreign) << foreign.error();
    // An OID the catalog cannot name keeps its dotted form even with the catalog passed.
    EXPECT_EQ(oidentry::dry_run_text(*foreign, "h", &catalog_),
              "Would send 1 SET to h:\n"
              "  .1.3.6.1.4.1.99999.5.1.9.1 = INTEGER: 4\n"
              "Nothing was sent (-d).");
}

// These notes are appended to other messages, so each starts with '; '. The bool picks 'changed'
// or 'deleted', and every note points at the RowStatus OID with a leading dot.
TEST(OidentryRun, FailuresAndNotes) {
    const snmp::Oid rs{1, 3, 6, 1, 6, 3, 12, 1, 3, 1, 7, 112, 49};
    EXPECT_EQ(oidentry::unknown_outcome_note(false, rs),
              "; the agent may have changed the row anyway: check with oidpeek -o:.1.3.6.1.6.3.12.1.3.1.7.112.49");
    EXPECT_EQ(oidentry::unknown_outcome_note(true, rs),
              "; the agent may have deleted the row anyway: check with oidpeek -o:.1.3.6.1.6.3.12.1.3.1.7.112.49");
    EXPECT_EQ(oidentry::kept_row_note(rs),
              "; the row is left in the agent but not active (-keep): fix it with oidpoke and set "
              ".1.3.6.1.6.3.12.1.3.1.7.112.49 to active(1), or delete it with oidentry -rm");

    const std::vector<snmp::VarBind> sent{{rs, snmp::Value{snmp::Integer{6}}}};
    using Answer = std::expected<std::vector<snmp::VarBind>, snmp::Error>;
    // A reply holding the single varbind that was sent is no failure; replies with 0 or 2 varbinds
    // are reported with their count.
    EXPECT_EQ(oidentry::set_failure(Answer(sent), sent, nullptr), std::nullopt);
    EXPECT_EQ(oidentry::set_failure(Answer(std::vector<snmp::VarBind>{}), sent, nullptr),
              std::optional<std::string>("unexpected SNMP response (0 varbind(s))"));
    EXPECT_EQ(oidentry::set_failure(Answer(std::vector<snmp::VarBind>{sent[0], sent[0]}), sent, nullptr),
              std::optional<std::string>("unexpected SNMP response (2 varbind(s))"));
    // Error status 1 gives the tooBig text without an OID. Status 17 gives notWritable and, with
    // error index 1, names the OID of the first sent varbind.
    EXPECT_EQ(
        oidentry::set_failure(Answer(std::unexpected(snmp::Error::error_status("127.0.0.1:161", 1, 1, std::nullopt))),
                              sent, nullptr),
        std::optional<std::string>(
            "SNMP SET failed: the agent answered tooBig: the value is too big for one request to it"));
    EXPECT_EQ(
        oidentry::set_failure(Answer(std::unexpected(snmp::Error::error_status("127.0.0.1:161", 17, 1, std::nullopt))),
                              sent, nullptr),
        std::optional<std::string>("SNMP SET failed: notWritable for .1.3.6.1.6.3.12.1.3.1.7.112.49"));
}

}  // namespace
