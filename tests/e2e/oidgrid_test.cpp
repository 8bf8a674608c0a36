// oidgrid run as a process against Debian's snmpd: standard output, standard
// error and the exit status checked together. The agent's view for the
// default community holds only columns that do not change between runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/agents.hpp"
#include "support/process.hpp"
#include "testdata/catalog_fixture.hpp"

namespace {

using e2e::ProgramResult;

const std::string if_table = ".1.3.6.1.2.1.2.2";
const std::string config_table = ".1.3.6.1.4.1.8072.1.3.2.2";
const std::string output2_table = ".1.3.6.1.4.1.8072.1.3.2.4";
// An extend command's output above 64 KB makes snmpd fail: the big table
// is two commands of 10000 lines each.
constexpr int big_lines = 10000;

class Oidgrid : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        e2e::AgentOptions options;
        options.extra_config = {"rocommunity wexlon 127.0.0.1 -V gridview"};
        for (int column = 1; column <= 8; ++column)
            options.extra_config.push_back("view gridview included .1.3.6.1.2.1.2.2.1." + std::to_string(column));
        for (const std::string& subtree : {config_table, output2_table, std::string(".1.3.6.1.2.1.4.34")})
            options.extra_config.push_back("view gridview included " + subtree);
        options.extra_config.insert(options.extra_config.end(), {
                                                                    "extend bravo /bin/echo b1 b2",
                                                                    "extend a /bin/echo \"x,y\"",
                                                                    "extend zz /bin/echo",
                                                                    "extend abcdefghij /bin/echo ten",
                                                                });
        auto started = e2e::SnmpAgent::start(options);
        ASSERT_TRUE(started.has_value()) << started.error();
        agent_ = std::move(*started);

        // The big table lives on an agent of its own, so that it slows no other test.
        e2e::AgentOptions big;
        big.extra_config = {"rocommunity wexlon 127.0.0.1", "extend big0 /usr/bin/seq 1 " + std::to_string(big_lines),
                            "extend big1 /usr/bin/seq 1 " + std::to_string(big_lines)};
        auto big_started = e2e::SnmpAgent::start(big);
        ASSERT_TRUE(big_started.has_value()) << big_started.error();
        big_agent_ = std::move(*big_started);

        catalog_dir_ = std::make_unique<testdata::TempFolder>();
        std::vector<testdata::ExtraModule> modules;
        const std::filesystem::path extra = std::filesystem::path(SUITE_SOURCE_DIR) / "testdata" / "oidgrid";
        for (const char* name : {"NET-SNMP-EXTEND-MIB"})
            modules.push_back({name, e2e::read_text(extra / (std::string(name) + ".json"))});
        testdata::make_test_catalog(catalog_dir_->path(), modules, {});
    }
    static void TearDownTestSuite() {
        agent_.reset();
        big_agent_.reset();
        catalog_dir_.reset();
    }

    static std::string program() { return e2e::built_program("oidgrid-cmd/oidgrid").string(); }
    static ProgramResult grid(std::vector<std::string> args) {
        args.insert(args.begin(), {"-r:127.0.0.1", "-p:" + std::to_string(agent_->port())});
        return e2e::run_program(program(), e2e::with_peer_timeout(std::move(args)));
    }
    static std::string mib() { return "-m:" + catalog_dir_->path().string(); }

    static inline std::unique_ptr<e2e::SnmpAgent> agent_;
    static inline std::unique_ptr<e2e::SnmpAgent> big_agent_;
    static inline std::unique_ptr<testdata::TempFolder> catalog_dir_;
};

using e2e::expect_run;

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Python's csv module reads the text; each record comes back as its fields,
// escaped, joined by TAB.
std::vector<std::string> python_csv(const std::string& text) {
    e2e::RunOptions options;
    options.stdin_text = text;
    auto r = e2e::run_program("/usr/bin/python3",
                              {"-c",
                               "import csv, io, sys\n"
                               "for row in csv.reader(io.TextIOWrapper(sys.stdin.buffer, newline='')):\n"
                               "    print('\\t'.join(f.encode('unicode_escape').decode() for f in row))\n"},
                              options);
    EXPECT_EQ(r.exit_status, 0) << r.err;
    return lines_of(r.out);
}

// The grid of these cells as the table program should print it.
std::vector<std::string> grid_of(const std::vector<std::vector<std::string>>& rows, bool heading) {
    std::vector<std::size_t> widths(rows.front().size(), 0);
    for (std::size_t r = heading ? 0 : 1; r < rows.size(); ++r)
        for (std::size_t k = 0; k < widths.size(); ++k) widths[k] = std::max(widths[k], rows[r][k].size());
    auto line = [&](const std::vector<std::string>& cells) {
        std::string out;
        for (std::size_t k = 0; k < cells.size(); ++k) {
            if (k > 0) out += "  ";
            out += cells[k] + std::string(widths[k] - cells[k].size(), ' ');
        }
        return out.substr(0, out.find_last_not_of(' ') + 1);
    };
    std::vector<std::string> out;
    if (heading) {
        out.push_back(line(rows.front()));
        std::vector<std::string> dashes;
        for (std::size_t w : widths) dashes.emplace_back(w, '-');
        out.push_back(line(dashes));
    }
    for (std::size_t r = 1; r < rows.size(); ++r) out.push_back(line(rows[r]));
    return out;
}

std::vector<std::vector<std::string>> split_fields(const std::vector<std::string>& records) {
    std::vector<std::vector<std::string>> rows;
    for (const std::string& record : records) {
        std::vector<std::string> fields;
        std::size_t start = 0;
        for (;;) {
            const std::size_t tab = record.find('\t', start);
            fields.push_back(record.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
            if (tab == std::string::npos) break;
            start = tab + 1;
        }
        rows.push_back(std::move(fields));
    }
    return rows;
}

// The default version and the table OID give the reference output; the entry OID (one arc longer)
// and v2c, with either option spelling, must print exactly the same bytes and an empty standard
// error.
TEST_F(Oidgrid, IfTableByTableAndEntryOidOverV1AndV2c) {
    const auto by_table = grid({"-o:" + if_table});
    ASSERT_EQ(by_table.exit_status, 0) << by_table.err;
    EXPECT_EQ(by_table.err, "");
    const auto lines = lines_of(by_table.out);
    ASSERT_GE(lines.size(), 3u);
    // Only the edges of the heading are checked: the view built in SetUpTestSuite admits ifEntry
    // columns 1 to 8, so the heading ends at column 8, and the other cells vary from host to host.
    EXPECT_TRUE(lines[0].starts_with("Index  1  2 ")) << lines[0];
    EXPECT_TRUE(lines[0].ends_with("  7  8")) << lines[0];
    EXPECT_TRUE(lines[1].starts_with("-----  -  ")) << lines[1];
    EXPECT_TRUE(lines[2].starts_with("1      1  lo  ")) << lines[2];

    // expect_run takes the run's result, then the expected exit status, standard output and
    // standard error, in that order.
    expect_run(grid({"-o:" + if_table + ".1"}), 0, by_table.out, "");
    expect_run(grid({"-v:2c", "-o:" + if_table}), 0, by_table.out, "");
    expect_run(grid({"-v:2c", "--oid", if_table + ".1"}), 0, by_table.out, "");
}

// The CSV is read back by a separate parser, so quoting and the count of empty fields are checked
// by something other than oidgrid itself.
TEST_F(Oidgrid, CsvReadsBackAsTheGridCells) {
    const auto csv = grid({"-v:2c", "-o:" + if_table, "-csv"});
    ASSERT_EQ(csv.exit_status, 0) << csv.err;
    EXPECT_EQ(csv.err, "");
    const auto records = python_csv(csv.out);
    ASSERT_GE(records.size(), 2u);
    // Each record here is the fields joined by TAB after python_csv escaped them, so a literal TAB
    // inside a field would appear as a backslash and t, never as a separator.
    EXPECT_EQ(records[0], "Index\t1\t2\t3\t4\t5\t6\t7\t8");
    EXPECT_EQ(records[1], "1\t1\tlo\t24\t65536\t10000000\t\t1\t1");
    const auto rows = split_fields(records);
    // Nine fields means the index plus the eight visible columns; an empty cell still produces its
    // field.
    for (const auto& row : rows) EXPECT_EQ(row.size(), 9u);

    // The grid and -q have the same cells; -q takes its widths from the cells alone.
    const auto grid_run = grid({"-v:2c", "-o:" + if_table});
    // grid_of is given the parsed CSV cells, so a cell that differs between the two output forms
    // fails this comparison.
    EXPECT_EQ(lines_of(grid_run.out), grid_of(rows, true));
    const auto quiet = grid({"-v:2c", "-o:" + if_table, "-q"});
    // In the -q case grid_of skips the heading when it computes widths; for example, an index
    // column whose widest cell is "10" is 2 wide instead of the 5 of "Index".
    EXPECT_EQ(lines_of(quiet.out), grid_of(rows, false));
    EXPECT_EQ(quiet.err, "");

    const auto quiet_csv = grid({"-v:2c", "-o:" + if_table, "-csv", "-q"});
    // With -csv -q the only change is that the heading record is gone, so the expected records are
    // all of them but the first.
    EXPECT_EQ(python_csv(quiet_csv.out), std::vector<std::string>(records.begin() + 1, records.end()));
}

TEST_F(Oidgrid, StringIndexedTableByNumbersAndByItsIndex) {
    // Index order is numeric: the length of the token comes first, so 2 before 10.
    expect_run(grid({"-o:" + config_table}), 0,
               "Index                                    2          3      4  5  6  7  20  21\n"
               "---------------------------------------  ---------  -----  -  -  -  -  --  --\n"
               "1.97                                     /bin/echo  \"x,y\"     5  1  1  4   1\n"
               "2.122.122                                /bin/echo            5  1  1  4   1\n"
               "5.98.114.97.118.111                      /bin/echo  b1 b2     5  1  1  4   1\n"
               "10.97.98.99.100.101.102.103.104.105.106  /bin/echo  ten       5  1  1  4   1\n",
               "");
    // With the catalog, the index is shown as the token, quoted, and the columns are named; the
    // row order is the numeric order above, so the tokens appear as a, zz, bravo, abcdefghij.
    expect_run(grid({"-v:2c", "-o:NET-SNMP-EXTEND-MIB::nsExtendConfigTable", mib()}), 0,
               "nsExtendToken  nsExtendCommand  nsExtendArgs  nsExtendInput  nsExtendCacheTime  nsExtendExecType  "
               "nsExtendRunType  nsExtendStorage  nsExtendStatus\n"
               "-------------  ---------------  ------------  -------------  -----------------  ----------------  "
               "---------------  ---------------  --------------\n"
               "\"a\"            /bin/echo        \"x,y\"                        5                  exec(1)           "
               "run-on-read(1)   permanent(4)     active(1)\n"
               "\"zz\"           /bin/echo                                     5                  exec(1)           "
               "run-on-read(1)   permanent(4)     active(1)\n"
               "\"bravo\"        /bin/echo        b1 b2                        5                  exec(1)           "
               "run-on-read(1)   permanent(4)     active(1)\n"
               "\"abcdefghij\"   /bin/echo        ten                          5                  exec(1)           "
               "run-on-read(1)   permanent(4)     active(1)\n",
               "");
    // In CSV the quoted token gets its quotes doubled and is wrapped in quotes, so "a" becomes
    // """a"""; "x,y" is quoted because of its comma; zz ran /bin/echo with no arguments, so its
    // output line is empty.
    expect_run(grid({"-v:2c", "-o:NET-SNMP-EXTEND-MIB::nsExtendOutput2Table", mib(), "-csv"}), 0,
               "nsExtendToken,nsExtendLineIndex,nsExtendOutLine\n"
               "\"\"\"a\"\"\",1,\"x,y\"\n"
               "\"\"\"zz\"\"\",1,\n"
               "\"\"\"bravo\"\"\",1,b1 b2\n"
               "\"\"\"abcdefghij\"\"\",1,ten\n",
               "");
}

TEST_F(Oidgrid, InetAddressIndexSplitsByTheTypeBeforeIt) {
    // Only two rows are looked for, with any row allowed to hold them, because the other addresses
    // depend on the host.
    const auto r = grid({"-v:2c", "-o:IP-MIB::ipAddressTable", mib(), "-csv"});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const auto rows = split_fields(python_csv(r.out));
    ASSERT_GE(rows.size(), 3u);
    EXPECT_EQ(rows[0][0], "ipAddressAddrType");
    EXPECT_EQ(rows[0][1], "ipAddressAddr");
    EXPECT_EQ(rows[0][2], "ipAddressIfIndex");
    // The heading row cannot match, since its first field is the column name; the address field is
    // compared with its surrounding quotes.
    auto has = [&](const std::string& type, const std::string& address) {
        return std::any_of(rows.begin(), rows.end(),
                           [&](const auto& row) { return row[0] == type && row[1] == "\"" + address + "\""; });
    };
    EXPECT_TRUE(has("ipv4", "127.0.0.1")) << r.out;
    EXPECT_TRUE(has("ipv6", "::1")) << r.out;
}

// Both runs exit with 1 and print nothing on standard output; with -m the catalog warning comes
// before the same error.
TEST_F(Oidgrid, ColumnOidIsNoTable) {
    // Without -m every variable of a column lacks an index arc under the column's own OID.
    expect_run(grid({"-o:" + if_table + ".1.2"}), 1, "",
               "oidgrid: none of the variables under .1.3.6.1.2.1.2.2.1.2 is a column of a table entry; give the "
               "table or its entry\n");
    expect_run(grid({"-o:IF-MIB::ifDescr", mib()}), 1, "",
               "oidgrid: warning: the MIB catalog has no table at .1.3.6.1.2.1.2.2.1.2; the columns are shown by "
               "number\n"
               "oidgrid: none of the variables under .1.3.6.1.2.1.2.2.1.2 is a column of a table entry; give the "
               "table or its entry\n");
    // An OID the catalog has no table for still gets values decoded.
    const auto r = grid({"-o:.1.3.6.1.2.1.2.2", "-m:" + catalog_dir_->path().string() + "/none"});
    EXPECT_EQ(r.exit_status, 0);
}

// An OID with no variables under it is not an error: exit status 0, with nothing on either stream,
// in v1 and in v2c.
TEST_F(Oidgrid, NothingUnderTheOid) {
    expect_run(grid({"-o:.1.3.6.1.4.1.32473.1"}), 0, "", "");
    expect_run(grid({"-v:2c", "-o:.1.3.6.1.4.1.32473.1"}), 0, "", "");
}

// bash -c sets $0 to program() and $1 to the form, and the unquoted $1 adds no argument when the
// form is empty; PIPESTATUS[0] makes the script's exit status oidgrid's own, not that of head.
TEST_F(Oidgrid, ReaderThatLeavesEarlyEndsTheRunQuietly) {
    const std::string script = "\"$0\" -r:127.0.0.1 -p:" + std::to_string(big_agent_->port()) + " " +
                               e2e::peer_timeout_option() + " -v:2c -o:" + output2_table +
                               " -q $1 | head -n 1; exit ${PIPESTATUS[0]}";
    // The grid's index column is as wide as its widest index, 4.98.105.103.49.10000.
    for (std::string form : {"", "-csv"}) {
        const auto r = e2e::run_program("/bin/bash", {"-c", script, program(), form});
        EXPECT_EQ(r.exit_status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        // The widest index, 4.98.105.103.49.10000, is 21 characters, so the 17-character first
        // index gets 4 padding spaces plus the 2 between columns: six spaces before the value 1.
        // That padding depends on a row near the end of the table.
        EXPECT_EQ(r.out, form.empty() ? "4.98.105.103.48.1      1\n" : "4.98.105.103.48.1,1\n");
    }
}

// full_output runs the program with its standard output on a device that is full, so the write of
// the grid fails.
TEST_F(Oidgrid, FullOutputIsAnError) {
    const auto r = e2e::run_in_script(
        e2e::full_output, program(),
        {"-r:127.0.0.1", "-p:" + std::to_string(agent_->port()), e2e::peer_timeout_option(), "-o:" + if_table});
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.out, "");
    // The error text, the exit status 1 and the empty standard output are all checked.
    EXPECT_EQ(r.err, "oidgrid: failed to write output: No space left on device\n");
}

// The table has two commands of 10000 lines each, which makes 20000 rows; every 997th row is
// checked for its position.
TEST_F(Oidgrid, BigTableInOrder) {
    auto r = e2e::run_program(program(), {"-r:127.0.0.1", "-p:" + std::to_string(big_agent_->port()),
                                          e2e::peer_timeout_option(), "-v:2c", "-o:" + output2_table, "-csv", "-q"});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    const auto lines = lines_of(r.out);
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(2 * big_lines));
    for (int k = 0; k < 2 * big_lines; k += 997) {
        const std::string line = std::to_string(k % big_lines + 1);
        EXPECT_EQ(lines[static_cast<std::size_t>(k)],
                  "4.98.105.103." + std::to_string(48 + k / big_lines) + "." + line + "," + line);
    }
}

}  // namespace
