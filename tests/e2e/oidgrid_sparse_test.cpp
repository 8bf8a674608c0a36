// oidgrid over sparse tables from the scripted agent: every row has a line
// with its cells in their columns, whatever few cells each row holds.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "support/process.hpp"
#include "support/scripted_agent.hpp"

namespace {

using e2e::ScriptedAgent;

const std::string entry = ".1.3.6.1.4.1.32473.60.1";

std::string trimmed(std::string line) {
    line.erase(line.find_last_not_of(' ') + 1);
    return line;
}

TEST(OidgridSparse, OneCellPerRowOnTheDiagonal) {
    // Row r holds only column r; the agent serves the variables in OID order,
    // so the walk hands over one column after another with one row each.
    constexpr int n = 300;
    ScriptedAgent::Script s;
    for (int r = 1; r <= n; ++r) s.add(fmt::format("{}.{}.{}", entry, r, r), e2e::octets(fmt::format("v{}", r)));
    auto agent = ScriptedAgent::start(s);
    ASSERT_TRUE(agent.has_value()) << agent.error();
    const std::vector<std::string> target = {"-r:127.0.0.1", "-p:" + std::to_string((*agent)->port()), "-v:2c",
                                             "-o:" + entry};

    // Grid: the index column is as wide as "Index", column c as "v" and its number.
    std::string heading = "Index";
    std::string dashes = "-----";
    std::vector<std::string> rows(n, "");
    for (int r = 1; r <= n; ++r) rows[r - 1] = fmt::format("{:<5}", r);
    for (int c = 1; c <= n; ++c) {
        const std::size_t width = fmt::format("{}", c).size() + 1;
        heading += fmt::format("  {:<{}}", c, width);
        dashes += "  " + std::string(width, '-');
        for (int r = 1; r <= n; ++r)
            if (r >= c) rows[r - 1] += fmt::format("  {:<{}}", r == c ? fmt::format("v{}", c) : "", width);
    }
    std::string grid = trimmed(heading) + "\n" + dashes + "\n";
    for (const std::string& row : rows) grid += trimmed(row) + "\n";
    auto g = e2e::run_program(e2e::built_program("oidgrid-cmd/oidgrid").string(), e2e::with_peer_timeout(target));
    EXPECT_EQ(g.exit_status, 0) << g.err;
    EXPECT_EQ(g.err, "");
    EXPECT_EQ(g.out, grid);

    // CSV: every row has all its fields, the empty ones included.
    std::string csv = "Index";
    for (int c = 1; c <= n; ++c) csv += fmt::format(",{}", c);
    csv += "\n";
    for (int r = 1; r <= n; ++r) {
        csv += fmt::format("{}", r);
        for (int c = 1; c <= n; ++c) csv += c == r ? fmt::format(",v{}", r) : ",";
        csv += "\n";
    }
    std::vector<std::string> args = target;
    args.push_back("-csv");
    auto c = e2e::run_program(e2e::built_program("oidgrid-cmd/oidgrid").string(), e2e::with_peer_timeout(args));
    EXPECT_EQ(c.exit_status, 0) << c.err;
    EXPECT_EQ(c.out, csv);
}

TEST(OidgridSparse, RowsWithDifferentColumnsAndGaps) {
    // Columns 2, 5 and 9 only; each row holds some of them, and one row none
    // of the others' columns.
    ScriptedAgent::Script s;
    s.add(entry + ".2.1", e2e::octets("a"))
        .add(entry + ".2.3", e2e::octets("tab\there"))
        .add(entry + ".5.2", e2e::integer(-7))
        .add(entry + ".5.3", e2e::octets("wide value"))
        .add(entry + ".9.1", e2e::octets("z"))
        .add(entry + ".9.4", e2e::octets(""));
    auto agent = ScriptedAgent::start(s);
    ASSERT_TRUE(agent.has_value()) << agent.error();
    const std::vector<std::string> target = {"-r:127.0.0.1", "-p:" + std::to_string((*agent)->port()), "-v:2c",
                                             "-o:" + entry};
    auto g = e2e::run_program(e2e::built_program("oidgrid-cmd/oidgrid").string(), e2e::with_peer_timeout(target));
    EXPECT_EQ(g.exit_status, 0) << g.err;
    EXPECT_EQ(g.out,
              "Index  2          5           9\n"
              "-----  ---------  ----------  -\n"
              "1      a                      z\n"
              "2                 -7\n"
              "3      tab\\there  wide value\n"
              "4\n");
    std::vector<std::string> args = target;
    args.push_back("-csv");
    args.push_back("-q");
    auto c = e2e::run_program(e2e::built_program("oidgrid-cmd/oidgrid").string(), e2e::with_peer_timeout(args));
    EXPECT_EQ(c.exit_status, 0) << c.err;
    EXPECT_EQ(c.out, "1,a,,z\n2,,-7,\n3,tab\there,wide value,\n4,,,\n");
}

}  // namespace
