/*
 * Tests RowPrinter, which writes one varbind per line in three forms: plain "OID = TYPE: value",
 * quiet (value only), or CSV. With a catalog, it also counts rows per MIB in mib_rows. The suite
 * builds a test catalog once, with an extra index entry placing 1.3.6.1.2.1.31.9 in IF-MIB, and
 * each test opens its own copy. Without a catalog, numeric changes nothing and nothing is counted.
 * With one, names, enum labels and display hints apply, and rows without an object get their MIB
 * or "unknown" appended. write_line, print_row and flush gather text in pending and return a
 * stored failure.
 */
#include "oidtrek-cmd/printer.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "dedu-zoz/catalog/mibs.hpp"
#include "testdata/catalog_fixture.hpp"

namespace {

using oidtrek::RowPrinter;

const snmp::Oid if_oper_status_1{1, 3, 6, 1, 2, 1, 2, 2, 1, 8, 1};
const snmp::Oid enterprise_leaf{1, 3, 6, 1, 4, 1, 8072, 9, 1};
// Placed in IF-MIB by the index, but no object of IF-MIB lies over it.
const snmp::Oid if_mib_orphan{1, 3, 6, 1, 2, 1, 31, 9, 1};

snmp::VarBind integer(const snmp::Oid& oid, std::int32_t v) { return {oid, snmp::Integer{v}}; }
snmp::VarBind text(const snmp::Oid& oid, std::string_view s) {
    return {oid, snmp::OctetString{snmp::Bytes(s.begin(), s.end())}};
}

// Field order matters for brace initialisation: {false, true} means csv only, and {true} means
// quiet only.
struct Form {
    bool quiet = false, csv = false, numeric = false;
};

class OidtrekPrinter : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new testdata::TempFolder("oidtrek-printer");
        // The third argument adds the index entry that places if_mib_orphan in IF-MIB.
        testdata::make_test_catalog(folder_->path(), {}, {{{1, 3, 6, 1, 2, 1, 31, 9}, "IF-MIB"}});
    }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }
    dedu::MibCatalog open() {
        auto c = dedu::open_catalog(folder_->path());
        EXPECT_TRUE(c.has_value()) << c.error();
        return std::move(*c);
    }
    static testdata::TempFolder* folder_;
    dedu::StdoutWriter out_;
};

testdata::TempFolder* OidtrekPrinter::folder_ = nullptr;

std::string line_of(RowPrinter& p, const snmp::VarBind& vb) { return oidtrek::row_line(p, vb); }

// Without a catalog, CSV ignores quiet. The plain form escapes quotes with backslashes, while CSV
// doubles them and quotes a field holding a comma, quote or newline. Blank and empty text stay
// unquoted, and the largest Counter64 and sub-identifier print in full.
TEST_F(OidtrekPrinter, PlainFormsIgnoreNumeric) {
    struct Case {
        Form form;
        snmp::VarBind vb;
        std::string line;
    };
    const std::vector<Case> cases = {
        {{}, integer(if_oper_status_1, 1), ".1.3.6.1.2.1.2.2.1.8.1 = INTEGER: 1"},
        {{false, false, true}, integer(if_oper_status_1, 1), ".1.3.6.1.2.1.2.2.1.8.1 = INTEGER: 1"},
        {{true}, integer(if_oper_status_1, 1), "1"},
        {{false, true}, integer(if_oper_status_1, 1), ".1.3.6.1.2.1.2.2.1.8.1,INTEGER,1"},
        {{true, true, true}, integer(if_oper_status_1, 1), ".1.3.6.1.2.1.2.2.1.8.1,INTEGER,1"},
        {{}, text(enterprise_leaf, "say \"hi\""), ".1.3.6.1.4.1.8072.9.1 = STRING: \"say \\\"hi\\\"\""},
        {{true}, text(enterprise_leaf, "a,b"), "a,b"},
        {{false, true}, text(enterprise_leaf, "a,\"b\"\nc"), ".1.3.6.1.4.1.8072.9.1,STRING,\"a,\"\"b\"\"\nc\""},
        {{false, true}, text(enterprise_leaf, " \t "), ".1.3.6.1.4.1.8072.9.1,STRING, \t "},
        {{false, true}, text(enterprise_leaf, ""), ".1.3.6.1.4.1.8072.9.1,STRING,"},
        {{false, true},
         {enterprise_leaf, snmp::Counter64{18446744073709551615ull}},
         ".1.3.6.1.4.1.8072.9.1,Counter64,18446744073709551615"},
        {{}, {{1, 3, 4294967295u}, snmp::Null{}}, ".1.3.4294967295 = NULL"},
    };
    for (const auto& c : cases) {
        RowPrinter p(nullptr, out_, c.form.quiet, c.form.csv, c.form.numeric);
        EXPECT_EQ(line_of(p, c.vb), c.line);
        // With no catalog, no row is counted.
        EXPECT_TRUE(p.mib_rows.empty());
    }
}

TEST_F(OidtrekPrinter, CatalogFormsOfOneRow) {
    struct Case {
        Form form;
        std::string line;
    };
    const std::vector<Case> cases = {
        {{}, "IF-MIB::ifOperStatus.1 = INTEGER: up(1)"},
        {{false, false, true}, ".1.3.6.1.2.1.2.2.1.8.1 = INTEGER: up(1)"},
        {{true}, "up(1)"},
        {{true, false, true}, "up(1)"},
        {{false, true}, ".1.3.6.1.2.1.2.2.1.8.1,IF-MIB::ifOperStatus.1,INTEGER,up(1),1,IF-MIB"},
        {{true, true, true}, ".1.3.6.1.2.1.2.2.1.8.1,IF-MIB::ifOperStatus.1,INTEGER,up(1),1,IF-MIB"},
    };
    for (const auto& c : cases) {
        auto catalog = open();
        RowPrinter p(&catalog, out_, c.form.quiet, c.form.csv, c.form.numeric);
        EXPECT_EQ(line_of(p, integer(if_oper_status_1, 1)), c.line);
        // Every form counts the row.
        EXPECT_EQ(p.mib_rows, (std::map<std::string, std::uint64_t>{{"IF-MIB", 1}}));
    }
}

// A row with no object gets two spaces and its MIB in brackets, or "unknown", and is counted under
// that key. In CSV, the name column is empty and both value columns are quoted.
TEST_F(OidtrekPrinter, RowsWithoutANameKeepTheirNumberAndMib) {
    auto catalog = open();
    RowPrinter p(&catalog, out_, false, false, false);
    EXPECT_EQ(line_of(p, integer(enterprise_leaf, 7)), ".1.3.6.1.4.1.8072.9.1 = INTEGER: 7  [unknown]");
    EXPECT_EQ(line_of(p, integer(if_mib_orphan, 7)), ".1.3.6.1.2.1.31.9.1 = INTEGER: 7  [IF-MIB]");
    EXPECT_EQ(line_of(p, integer(enterprise_leaf, 8)), ".1.3.6.1.4.1.8072.9.1 = INTEGER: 8  [unknown]");
    EXPECT_EQ(p.mib_rows, (std::map<std::string, std::uint64_t>{{"IF-MIB", 1}, {"unknown", 2}}));

    RowPrinter csv(&catalog, out_, false, true, false);
    EXPECT_EQ(line_of(csv, text(enterprise_leaf, "x,y")), ".1.3.6.1.4.1.8072.9.1,,STRING,\"x,y\",\"x,y\",unknown");
}

// The value column follows the DISPLAY-HINT, while the raw column shows uppercase hex bytes
// separated by spaces.
TEST_F(OidtrekPrinter, RawColumnIsThePlainText) {
    auto catalog = open();
    RowPrinter p(&catalog, out_, false, true, false);
    // ifPhysAddress has a DISPLAY-HINT: the value column decodes, the raw one does not.
    const snmp::Oid phys{1, 3, 6, 1, 2, 1, 2, 2, 1, 6, 2};
    snmp::VarBind vb{phys, snmp::OctetString{snmp::Bytes{0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e}}};
    EXPECT_EQ(line_of(p, vb),
              ".1.3.6.1.2.1.2.2.1.6.2,IF-MIB::ifPhysAddress.2,STRING,00:1a:2b:3c:4d:5e,00 1A 2B 3C 4D 5E,IF-MIB");
}

// pending gathers every line of one answer, each ending in a newline. It is cleared before flush
// so that nothing is written. Once failure is set, write_line returns it and adds nothing to
// pending.
TEST_F(OidtrekPrinter, WriteLineGathersTheLinesOfOneAnswer) {
    RowPrinter p(nullptr, out_, false, false, false);
    ASSERT_TRUE(oidtrek::write_line(p, "one").has_value());
    ASSERT_TRUE(oidtrek::print_row(p, integer(if_oper_status_1, 1)).has_value());
    EXPECT_EQ(p.pending, "one\n.1.3.6.1.2.1.2.2.1.8.1 = INTEGER: 1\n");
    p.pending.clear();  // nothing reaches the test's own output
    EXPECT_TRUE(oidtrek::flush(p).has_value());
    // A failed write stays the answer of every later line.
    p.failure = "failed to write output: test";
    EXPECT_EQ(oidtrek::write_line(p, "two"), std::unexpected(std::string("failed to write output: test")));
    EXPECT_EQ(p.pending, "");
}

}  // namespace
