// oidgrid against the scripted agent: tables with exactly the rows, values
// and faults a test needs, with every request the program sent.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/process.hpp"
#include "support/scripted_agent.hpp"
#include "testdata/catalog_fixture.hpp"

namespace {

using e2e::ProgramResult;
using e2e::ScriptedAgent;

// An enterprise subtree the scripted agent fills for each test. Columns are test_entry + ".N",
// followed by the row index.
const std::string test_table = ".1.3.6.1.4.1.32473.5.1";
const std::string test_entry = test_table + ".1";
// ifTable's entry, so with the catalog the IF-MIB names apply.
const std::string if_entry = ".1.3.6.1.2.1.2.2.1";

// If the agent does not start, this records a failure and returns nullptr; each test then stops at
// ASSERT_TRUE(agent).
std::unique_ptr<ScriptedAgent> start(const ScriptedAgent::Script& s) {
    auto agent = ScriptedAgent::start(s);
    EXPECT_TRUE(agent.has_value()) << (agent ? "" : agent.error());
    return agent ? std::move(*agent) : nullptr;
}

// Host and port go in front of the test's arguments, then with_peer_timeout adds the timeout.
ProgramResult grid(const ScriptedAgent& agent, std::vector<std::string> args) {
    args.insert(args.begin(), {"-r:127.0.0.1", "-p:" + std::to_string(agent.port())});
    return e2e::run_program(e2e::built_program("oidgrid-cmd/oidgrid").string(),
                            e2e::with_peer_timeout(std::move(args)));
}

using e2e::expect_run;

// Parses oidgrid's CSV with Python's csv module and prints each row with repr. newline='' keeps CR
// and LF inside quoted fields, so a line break comes back as part of one field only if oidgrid
// quoted it.
std::string python_csv(const std::string& text) {
    e2e::RunOptions options;
    options.stdin_text = text;
    auto r = e2e::run_program("/usr/bin/python3",
                              {"-c",
                               "import csv, io, sys\n"
                               "for row in csv.reader(io.TextIOWrapper(sys.stdin.buffer, newline='')):\n"
                               "    print(repr(row))\n"},
                              options);
    EXPECT_EQ(r.exit_status, 0) << r.err;
    return r.out;
}

class OidgridAgent : public ::testing::Test {
protected:
    // The catalog is built once for the whole suite and shared by its tests; TearDownTestSuite
    // frees the folder afterwards.
    static void SetUpTestSuite() {
        catalog_dir_ = std::make_unique<testdata::TempFolder>();
        testdata::make_fixture_catalog(catalog_dir_->path());
    }
    static void TearDownTestSuite() { catalog_dir_.reset(); }
    static std::string mib() { return "-m:" + catalog_dir_->path().string(); }
    static inline std::unique_ptr<testdata::TempFolder> catalog_dir_;
};

// The grid writes tab, LF and CR as \t, \n and \r, so each row stays on one line. The CSV keeps
// the raw characters and quotes the fields holding LF or CR, and Python reads those fields back
// unchanged.
TEST_F(OidgridAgent, ControlCharactersAreEscapedInTheGridOnly) {
    ScriptedAgent::Script s;
    s.add(if_entry + ".1.1", e2e::integer(1))
        .add(if_entry + ".1.2", e2e::integer(2))
        .add(if_entry + ".1.3", e2e::integer(3))
        .add(if_entry + ".2.1", e2e::octets("tab\there"))
        .add(if_entry + ".2.2", e2e::octets("line\nfeed"))
        .add(if_entry + ".2.3", e2e::octets("cr\rhere"));
    auto agent = start(s);
    ASSERT_TRUE(agent);
    // Without the catalog, columns are headed by number and rows by their index arcs.
    expect_run(grid(*agent, {"-v:2c", "-o:.1.3.6.1.2.1.2.2"}), 0,
               "Index  1  2\n"
               "-----  -  ----------\n"
               "1      1  tab\\there\n"
               "2      2  line\\nfeed\n"
               "3      3  cr\\rhere\n",
               "");
    const auto csv = grid(*agent, {"-v:2c", "-o:.1.3.6.1.2.1.2.2", "-csv"});
    // The field with a tab is not quoted; the fields with LF and CR are.
    expect_run(csv, 0, "Index,1,2\n1,1,tab\there\n2,2,\"line\nfeed\"\n3,3,\"cr\rhere\"\n", "");
    EXPECT_EQ(python_csv(csv.out),
              "['Index', '1', '2']\n['1', '1', 'tab\\there']\n['2', '2', 'line\\nfeed']\n"
              "['3', '3', 'cr\\rhere']\n");
}

// Rows are ordered by index arcs taken as numbers: 1, 1.0, 1.5, 2, 10, so 10 comes after 2. Column
// 5 exists only for row 2, so its other cells are blank.
TEST_F(OidgridAgent, OneWalkReadsTheTableAndRowsSortByNumbers) {
    ScriptedAgent::Script s;
    for (const char* index : {"1", "1.0", "1.5", "2", "10"}) {
        s.add(test_entry + ".2." + index, e2e::octets(std::string("b") + index));
        s.add(test_entry + ".3." + index, e2e::integer(7));
    }
    s.add(test_entry + ".5.2", e2e::counter32(5));
    // The first variable beyond the table is where the walk stops.
    s.add(".1.3.6.1.4.1.32473.6", e2e::integer(0));  // past the table
    auto agent = start(s);
    ASSERT_TRUE(agent);
    const std::string table =
        "Index  2     3  5\n"
        "-----  ----  -  -\n"
        "1      b1    7\n"
        "1.0    b1.0  7\n"
        "1.5    b1.5  7\n"
        "2      b2    7  5\n"
        "10     b10   7\n";
    expect_run(grid(*agent, {"-v:2c", "-o:" + test_table}), 0, table, "");
    // One GetBulk from the table OID, with 0 non-repeaters and 25 repetitions, suffices. The table
    // holds 5 rows times 2 columns plus one, 11 variables, and the variable past them fits in the
    // same answer.
    EXPECT_EQ(e2e::request_lines((*agent).requests()), (std::vector<std::string>{"getbulk 0 25 " + test_table}));
    // Without -v, and starting from the entry OID instead of the table, the grid is the same.
    expect_run(grid(*agent, {"-o:" + test_entry}), 0, table, "");
    // -q drops the heading and dash lines, so the index column is only as wide as its longest
    // value, 1.0.
    expect_run(grid(*agent, {"-v:2c", "-o:" + test_table, "-q"}), 0,
               "1    b1    7\n"
               "1.0  b1.0  7\n"
               "1.5  b1.5  7\n"
               "2    b2    7  5\n"
               "10   b10   7\n",
               "");
}

// Both variables lie under column 1 of the entry, with the arcs 4.1 and 4.2 after it.
TEST_F(OidgridAgent, EntryWithOnlyColumnOneAndLongIndexesIsTakenForATable) {
    ScriptedAgent::Script s;
    s.add(test_entry + ".1.4.1", e2e::integer(41)).add(test_entry + ".1.4.2", e2e::integer(42));
    auto agent = start(s);
    ASSERT_TRUE(agent);
    // Every variable lies under entry.1 with two more arcs: the first index arc is read as the column.
    expect_run(grid(*agent, {"-v:2c", "-o:" + test_entry}), 0, "Index  4\n-----  --\n1      41\n2      42\n", "");
}

// ifIndex is a single arc, so the index 2.5 does not fit. That row shows 2.5 in the first column,
// and oidgrid warns once. Column 12 is not in the catalog and is headed by its number among the
// named columns.
TEST_F(OidgridAgent, IndexThatDoesNotFitIsShownAsNumbers) {
    ScriptedAgent::Script s;
    s.add(if_entry + ".2.1", e2e::octets("lo"))
        .add(if_entry + ".2.2.5", e2e::octets("odd"))
        .add(if_entry + ".2.3", e2e::octets("eth0"))
        .add(if_entry + ".8.2.5", e2e::integer(1))
        .add(if_entry + ".12.3", e2e::counter32(9));  // a column the catalog lacks
    auto agent = start(s);
    ASSERT_TRUE(agent);
    const std::string names =
        "ifIndex,ifDescr,ifType,ifMtu,ifSpeed,ifPhysAddress,ifAdminStatus,ifOperStatus,ifLastChange,ifInOctets,"
        "ifInUcastPkts,12,ifInDiscards,ifInErrors,ifInUnknownProtos,ifOutOctets,ifOutUcastPkts,ifOutDiscards,"
        "ifOutErrors\n";
    // Each row has a cell for all 19 columns. The integer at column 8 is shown with the catalog's
    // label, up(1).
    expect_run(grid(*agent, {"-v:2c", "-o:IF-MIB::ifTable", mib(), "-csv"}), 0,
               names +
                   "1,lo,,,,,,,,,,,,,,,,,\n"
                   "2.5,odd,,,,,,up(1),,,,,,,,,,,\n"
                   "3,eth0,,,,,,,,,,9,,,,,,,\n",
               "oidgrid: warning: some rows of IF-MIB::ifTable have an index that does not fit its INDEX; it is "
               "shown as numbers in the first index column\n");
}

TEST_F(OidgridAgent, InetAddressIndexFromTheCatalog) {
    const std::string entry = ".1.3.6.1.2.1.4.35.1";
    ScriptedAgent::Script s;
    s.add(entry + ".4.2.1.4.10.0.0.9", e2e::hex("001122334455"))
        .add(entry + ".4.3.2.16.254.128.0.0.0.0.0.0.0.0.0.0.0.0.0.1", e2e::hex("0a0b0c0d0e0f"))
        .add(entry + ".7.2.1.4.10.0.0.9", e2e::integer(1))
        .add(entry + ".7.3.2.16.254.128.0.0.0.0.0.0.0.0.0.0.0.0.0.1", e2e::integer(1));
    auto agent = start(s);
    ASSERT_TRUE(agent);
    const auto r = grid(*agent, {"-v:2c", "-o:IP-MIB::ipNetToPhysicalTable", mib(), "-csv"});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // Only the start of the first three lines is compared, since more columns follow.
    std::istringstream lines(r.out);
    std::string header, first, second;
    std::getline(lines, header);
    std::getline(lines, first);
    std::getline(lines, second);
    EXPECT_TRUE(header.starts_with(
        "ipNetToPhysicalIfIndex,ipNetToPhysicalNetAddressType,ipNetToPhysicalNetAddress,ipNetToPhysicalPhysAddress,"))
        << header;
    // The address cell is wrapped in double quotes, which CSV doubles inside its own quotes. The
    // physical address is shown as colon-separated hex.
    EXPECT_TRUE(first.starts_with("2,ipv4,\"\"\"10.0.0.9\"\"\",00:11:22:33:44:55,")) << first;
    EXPECT_TRUE(second.starts_with("3,ipv6,\"\"\"fe80::1\"\"\",0a:0b:0c:0d:0e:0f,")) << second;
}

// The agent answers two requests and then falls silent. Each GetBulk brings 25 rows, so 50 of the
// 60 rows are read before the one-second timeout.
TEST_F(OidgridAgent, WalkCutShortPrintsTheRowsReadSoFar) {
    ScriptedAgent::Script s;
    for (int k = 1; k <= 60; ++k) s.add(fmt::format("{}.2.{}", test_entry, k), e2e::integer(k));
    s.silence_after(2);
    auto agent = start(s);
    ASSERT_TRUE(agent);
    const auto r = grid(*agent, {"-v:2c", "-t:1", "-o:" + test_table, "-q", "-csv"});
    std::string rows;
    for (int k = 1; k <= 50; ++k) rows += fmt::format("{},{}\n", k, k);
    // The rows already read are printed. The walk failure goes to standard error with exit status
    // 1.
    expect_run(r, 1, rows,
               fmt::format("oidgrid: SNMP walk failed: timeout after 1s waiting for a response to GetBulkRequest "
                           "from 127.0.0.1:{} (0 retries)\n",
                           agent->port()));
}

// A genErr on one variable is skipped past: row 2's cell in column 3 stays blank. The run exits 1
// because the table is incomplete.
TEST_F(OidgridAgent, GenErrPlaceIsLeftOutAndMakesTheTableIncomplete) {
    ScriptedAgent::Script s;
    for (int k = 1; k <= 3; ++k) {
        s.add(fmt::format("{}.2.{}", test_entry, k), e2e::integer(k));
        s.add(fmt::format("{}.3.{}", test_entry, k), e2e::integer(10 * k));
    }
    s.gen_err_on(test_entry + ".3.2");
    auto agent = start(s);
    ASSERT_TRUE(agent);
    expect_run(grid(*agent, {"-v:2c", "-o:" + test_table}), 1,
               "Index  2  3\n"
               "-----  -  --\n"
               "1      1  10\n"
               "2      2\n"
               "3      3  30\n",
               "oidgrid: warning: the agent could not read the variables after .1.3.6.1.4.1.32473.5.1.1.3.1 through "
               ".1.3.6.1.4.1.32473.5.1.1.3.2 (genErr); skipped them\n"
               "oidgrid: the table is incomplete: the agent returned genErr once\n");
}

// A rule with only an error set answers every request with genErr. In both versions nothing is
// printed and the exit status is 1, so this is not reported as an empty table.
TEST_F(OidgridAgent, AgentAnsweringOnlyGenErrIsNoEmptyTable) {
    ScriptedAgent::Script s;
    s.add(test_entry + ".2.1", e2e::integer(1));
    ScriptedAgent::Rule every;
    every.error = "genErr";
    s.rule(every);
    auto agent = start(s);
    ASSERT_TRUE(agent);
    for (const char* version : {"-v:1", "-v:2c"}) {
        expect_run(grid(*agent, {version, "-o:" + test_table}), 1, "",
                   "oidgrid: warning: the agent answered every request after .1.3.6.1.4.1.32473.5.1 with genErr; "
                   "nothing there could be read\n"
                   "oidgrid: the table is incomplete: the agent returned genErr once\n");
    }
}

// SNMPv1 has no Counter64, so column 3 is missing from the grid read without -v. The other columns
// and rows match the v2c grid.
TEST_F(OidgridAgent, VersionsOneAndTwoGiveTheSameTable) {
    ScriptedAgent::Script s;
    s.add(test_entry + ".2.1", e2e::octets("a"))
        .add(test_entry + ".2.2", e2e::octets("b"))
        .add(test_entry + ".3.1", e2e::counter64(5))  // no variable of SNMPv1
        .add(test_entry + ".4.1", e2e::ip_address("10.0.0.1"));
    auto agent = start(s);
    ASSERT_TRUE(agent);
    expect_run(grid(*agent, {"-v:2c", "-o:" + test_table}), 0,
               "Index  2  3  4\n-----  -  -  --------\n1      a  5  10.0.0.1\n2      b\n", "");
    expect_run(grid(*agent, {"-o:" + test_table}), 0, "Index  2  4\n-----  -  --------\n1      a  10.0.0.1\n2      b\n",
               "");
    const auto requests = e2e::request_lines(agent->requests());
    ASSERT_GE(requests.size(), 2u);
    // The request log covers both runs. Entry 1 assumes the v2c run sent one request, so it is the
    // first request of the run without -v: a GetNext from the table OID.
    EXPECT_EQ(requests[1], "getnext " + test_table);
}

// Without the catalog, an empty table prints nothing and exits 0. With it, the heading comes from
// the catalog's column names in both grid and CSV, and -q prints nothing.
TEST_F(OidgridAgent, EmptyTableHasItsHeadingOnlyWithTheCatalog) {
    ScriptedAgent::Script s;
    s.add(".1.3.6.1.2.1.1.1.0", e2e::octets("no tables here"));
    auto agent = start(s);
    ASSERT_TRUE(agent);
    expect_run(grid(*agent, {"-v:2c", "-o:.1.3.6.1.2.1.4.20"}), 0, "", "");
    expect_run(grid(*agent, {"-v:2c", "-o:IP-MIB::ipAddrTable", mib()}), 0,
               "ipAdEntAddr  ipAdEntIfIndex  ipAdEntNetMask  ipAdEntBcastAddr  ipAdEntReasmMaxSize\n"
               "-----------  --------------  --------------  ----------------  -------------------\n",
               "");
    expect_run(grid(*agent, {"-v:2c", "-o:IP-MIB::ipAddrTable", mib(), "-csv"}), 0,
               "ipAdEntAddr,ipAdEntIfIndex,ipAdEntNetMask,ipAdEntBcastAddr,ipAdEntReasmMaxSize\n", "");
    expect_run(grid(*agent, {"-v:2c", "-o:IP-MIB::ipAddrTable", mib(), "-q"}), 0, "", "");
}

// IF-MIB::ifDescr is a column, not a table. The catalog has no table there, and the variables
// under it are not columns of an entry, so oidgrid exits 1 and asks for the table or its entry.
TEST_F(OidgridAgent, ColumnOidWithTheCatalog) {
    ScriptedAgent::Script s;
    s.add(if_entry + ".2.1", e2e::octets("lo")).add(if_entry + ".2.2", e2e::octets("eth0"));
    auto agent = start(s);
    ASSERT_TRUE(agent);
    expect_run(grid(*agent, {"-v:2c", "-o:IF-MIB::ifDescr", mib()}), 1, "",
               "oidgrid: warning: the MIB catalog has no table at .1.3.6.1.2.1.2.2.1.2; the columns are shown by "
               "number\n"
               "oidgrid: none of the variables under .1.3.6.1.2.1.2.2.1.2 is a column of a table entry; give the "
               "table or its entry\n");
}

}  // namespace
