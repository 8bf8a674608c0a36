// oidtrek against the scripted agent: genErr places, agents that fail every
// request or fall silent, CSV with awkward values, and the exact sequence of
// requests behind each case.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "support/process.hpp"
#include "support/scripted_agent.hpp"
#include "testdata/catalog_fixture.hpp"

namespace {

using e2e::ProgramResult;
using e2e::ScriptedAgent;

// Builds the instance OID of a system-group scalar from its arc: sys(5) gives .1.3.6.1.2.1.1.5.0,
// which the catalog tests below print as SNMPv2-MIB::sysName.0.
std::string sys(std::uint32_t arc) { return fmt::format(".1.3.6.1.2.1.1.{}.0", arc); }

// sysDescr.0 .. sysServices.0, then ifNumber.0 after the system group.
ScriptedAgent::Script system_script() {
    // Holds seven system scalars, then one variable past the group, so a walk of .1.3.6.1.2.1.1
    // always has a next variable outside the subtree; no test expects a row for that last
    // variable.
    ScriptedAgent::Script s;
    s.add(sys(1), e2e::octets("scripted"))
        .add(sys(2), e2e::object_id(".1.3.6.1.4.1.8072.3.2.10"))
        .add(sys(3), e2e::timeticks(4242))
        .add(sys(4), e2e::octets("ops"))
        .add(sys(5), e2e::octets("name"))
        .add(sys(6), e2e::octets("rack"))
        .add(sys(7), e2e::integer(72))
        .add(".1.3.6.1.2.1.2.1.0", e2e::integer(2));
    return s;
}

// Expected text line for each system scalar in script order, index 0 for sys(1) through index 6
// for sys(7); the Timeticks value 4242 is in hundredths of a second, so it prints as 00:00:42.42.
const std::vector<std::string> system_rows = {
    ".1.3.6.1.2.1.1.1.0 = STRING: \"scripted\"",
    ".1.3.6.1.2.1.1.2.0 = OID: .1.3.6.1.4.1.8072.3.2.10",
    ".1.3.6.1.2.1.1.3.0 = Timeticks: (4242) 00:00:42.42",
    ".1.3.6.1.2.1.1.4.0 = STRING: \"ops\"",
    ".1.3.6.1.2.1.1.5.0 = STRING: \"name\"",
    ".1.3.6.1.2.1.1.6.0 = STRING: \"rack\"",
    ".1.3.6.1.2.1.1.7.0 = INTEGER: 72",
};

// Joins the chosen system_rows in the order given, each ending in a line feed; rows({1, 2, 3}) is
// the output for sys(2) through sys(4), and an index above 6 is out of range because operator[]
// does not check.
std::string rows(std::initializer_list<std::size_t> which) {
    std::string out;
    for (auto i : which) out += system_rows[i] + "\n";
    return out;
}

// The catalog folder is built once per suite and shared through mib(); each test starts its own
// agent with start(), which must come before trek() or requests(), since both dereference agent_.
class OidtrekScripted : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        catalog_dir_ = std::make_unique<testdata::TempFolder>();
        testdata::make_fixture_catalog(catalog_dir_->path());
    }
    static void TearDownTestSuite() { catalog_dir_.reset(); }

    // ASSERT_TRUE inside a void helper returns only from start itself, so when the agent cannot
    // start the test body keeps running with agent_ unchanged.
    void start(const ScriptedAgent::Script& s) {
        auto a = ScriptedAgent::start(s);
        ASSERT_TRUE(a.has_value()) << a.error();
        // Assignment replaces any previous agent; tests that need a fresh request log call
        // agent_.reset() and then start again.
        agent_ = std::move(*a);
    }
    // Takes args by value so the host and the current agent's port can be put in front;
    // with_peer_timeout then adds its own options before the program runs.
    ProgramResult trek(std::vector<std::string> args) {
        args.insert(args.begin(), {"-r:127.0.0.1", "-p:" + std::to_string(agent_->port())});
        return e2e::run_program(e2e::built_program("oidtrek-cmd/oidtrek").string(),
                                e2e::with_peer_timeout(std::move(args)));
    }
    // Every request the current agent has received since it started, as text lines such as "get
    // OID" or "getbulk 0 25 OID"; the log grows across runs against the same agent.
    std::vector<std::string> requests() { return e2e::request_lines(agent_->requests()); }
    static std::string mib() { return "-m:" + catalog_dir_->path().string(); }

    std::unique_ptr<ScriptedAgent> agent_;
    // static inline lets the suite-wide folder be defined inside the class, with no definition
    // outside it.
    static inline std::unique_ptr<testdata::TempFolder> catalog_dir_;
};

using e2e::expect_run;

// genErr on sys(5) only: that row (index 4) is missing, the warning names the span from the last
// row read, sys(4), through the failing OID, the later rows still print, and the run exits 1.
TEST_F(OidtrekScripted, GenErrPlaceIsSkippedWithAWarningAndFailsTheRun) {
    start(system_script().gen_err_on(sys(5)));
    expect_run(trek({"-v:2c", "-os:.1.3.6.1.2.1.1"}), 1, rows({0, 1, 2, 3, 5, 6}),
               "oidtrek: warning: the agent could not read the variables after .1.3.6.1.2.1.1.4.0 through "
               ".1.3.6.1.2.1.1.5.0 (genErr); skipped them\n"
               "oidtrek: the walk is incomplete: the agent returned genErr once\n");
}

// The same agent, but stderr is sent into stdout so the test can check that the warning lands
// between row 3 and row 5; "$0" is the program path and "$@" the remaining arguments.
TEST_F(OidtrekScripted, GenErrWarningComesBetweenTheRowsAroundIt) {
    start(system_script().gen_err_on(sys(5)));
    // bash merges the two streams in the order they were written.
    auto r = e2e::run_program(
        "/bin/bash", {"-c", "\"$0\" \"$@\" 2>&1", e2e::built_program("oidtrek-cmd/oidtrek").string(), "-r:127.0.0.1",
                      "-p:" + std::to_string(agent_->port()), "-v:2c", "-os:.1.3.6.1.2.1.1"});
    // The closing "incomplete" line is the last output, after every row.
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.out, rows({0, 1, 2, 3}) +
                         "oidtrek: warning: the agent could not read the variables after .1.3.6.1.2.1.1.4.0 through "
                         ".1.3.6.1.2.1.1.5.0 (genErr); skipped them\n" +
                         rows({5, 6}) + "oidtrek: the walk is incomplete: the agent returned genErr once\n");
}

// Two genErr places in a column of six: each warning starts at the row just before it (.1 for .2,
// .4 for .5), the summary counts "2 places", and the MIB list counts only the four rows printed.
TEST_F(OidtrekScripted, TwoGenErrPlacesAndTheClosingListBeforeTheError) {
    ScriptedAgent::Script s;
    // Column entries ifDescr.1 through ifDescr.6 with the values "if1" through "if6".
    for (std::uint32_t i = 1; i <= 6; ++i)
        s.add(fmt::format(".1.3.6.1.2.1.2.2.1.2.{}", i), e2e::octets(fmt::format("if{}", i)));
    // gen_err_on returns the script, so both places can be set in one chained statement.
    s.gen_err_on(".1.3.6.1.2.1.2.2.1.2.2").gen_err_on(".1.3.6.1.2.1.2.2.1.2.5");
    start(s);
    expect_run(trek({"-v:2c", mib(), "-os:IF-MIB::ifDescr"}), 1,
               "IF-MIB::ifDescr.1 = STRING: \"if1\"\n"
               "IF-MIB::ifDescr.3 = STRING: \"if3\"\n"
               "IF-MIB::ifDescr.4 = STRING: \"if4\"\n"
               "IF-MIB::ifDescr.6 = STRING: \"if6\"\n"
               "\nMIBs:\n  IF-MIB (4)\n",
               "oidtrek: warning: the agent could not read the variables after .1.3.6.1.2.1.2.2.1.2.1 through "
               ".1.3.6.1.2.1.2.2.1.2.2 (genErr); skipped them\n"
               "oidtrek: warning: the agent could not read the variables after .1.3.6.1.2.1.2.2.1.2.4 through "
               ".1.3.6.1.2.1.2.2.1.2.5 (genErr); skipped them\n"
               "oidtrek: the walk is incomplete: the agent returned genErr in 2 places\n");
}

// With a stop OID, the start sys(2) is fetched first by GET; one getbulk from sys(2) then reaches
// sys(4), so no further walk request is sent.
TEST_F(OidtrekScripted, StopOidReadsTheStartFirst) {
    start(system_script());
    expect_run(trek({"-v:2c", "-os:" + sys(2), "-op:" + sys(4)}), 0, rows({1, 2, 3}), "");
    EXPECT_EQ(requests(), (std::vector<std::string>{"get " + sys(2), "getbulk 0 25 " + sys(2)}));
}

// A subtree start that yields rows sends the single getbulk and no GET afterwards.
TEST_F(OidtrekScripted, SubtreeWalkSendsNoGetOnceSomethingWasWalked) {
    start(system_script());
    expect_run(trek({"-v:2c", "-os:.1.3.6.1.2.1.1"}), 0, rows({0, 1, 2, 3, 4, 5, 6}), "");
    EXPECT_EQ(requests(), (std::vector<std::string>{"getbulk 0 25 .1.3.6.1.2.1.1"}));

    // A leaf: the walk finds nothing under it, the GET finds it.
    agent_.reset();
    // A leaf start without -v: the getnext from sys(5) finds nothing under it, so a GET of sys(5)
    // follows and prints row 4.
    start(system_script());
    expect_run(trek({"-os:" + sys(5)}), 0, rows({4}), "");
    EXPECT_EQ(requests(), (std::vector<std::string>{"getnext " + sys(5), "get " + sys(5)}));
}

// A rule that matches only "get" PDUs: the GET of the start sys(2) fails and is skipped with its
// own warning, while the walk still prints sys(3) and sys(4); the run exits 1.
TEST_F(OidtrekScripted, GenErrAtTheSingleGetOnly) {
    ScriptedAgent::Script s = system_script();
    ScriptedAgent::Rule r;
    r.pdu = {"get"};
    r.error = "genErr";
    s.rule(r);
    start(s);
    expect_run(trek({"-v:2c", "-os:" + sys(2), "-op:" + sys(4)}), 1, rows({2, 3}),
               "oidtrek: warning: the agent could not read .1.3.6.1.2.1.1.2.0 (genErr); skipped it\n"
               "oidtrek: the walk is incomplete: the agent returned genErr once\n");
}

// The agent answers every walk request with genErr, but its GET answers:
// the genErr lies past the end. Only an agent that answered nothing but
// genErr, its GET included, leaves the walk incomplete.
TEST_F(OidtrekScripted, AgentThatFailsEveryWalkRequest) {
    // Matches getnext and getbulk only; the all_fail rules below set no pdu and, as these cases
    // show, fail every request, GET included.
    ScriptedAgent::Rule walk_fails;
    walk_fails.pdu = {"getnext", "getbulk"};
    walk_fails.error = "genErr";
    const std::string once = "oidtrek: the walk is incomplete: the agent returned genErr once\n";

    // No value at the start: the GET's noSuchObject is an answer.
    start(system_script().rule(walk_fails));
    // The walk hears only genErr and the GET returns noSuchObject, so nothing is printed and the
    // run exits 0.
    expect_run(trek({"-v:2c", "-os:.1.3.6.1.2.1.1"}), 0, "", "");
    // The last request sent is the GET of the start.
    EXPECT_EQ(requests().back(), "get .1.3.6.1.2.1.1");

    // The GET of the start gets genErr too: its own warning and count.
    agent_.reset();
    ScriptedAgent::Rule all_fail;
    all_fail.error = "genErr";
    start(system_script().rule(all_fail));
    // Here the GET fails as well: one warning for the start and one genErr counted, exit 1.
    expect_run(trek({"-v:2c", "-os:.1.3.6.1.2.1.1"}), 1, "",
               "oidtrek: warning: the agent could not read .1.3.6.1.2.1.1 (genErr); skipped it\n" + once);

    // A leaf start that reads: printed, nothing counted.
    agent_.reset();
    start(system_script().rule(walk_fails));
    // The leaf's GET answers, so its row prints and the run succeeds despite the failing walk.
    expect_run(trek({"-v:2c", "-os:" + sys(5)}), 0, rows({4}), "");

    // Through a stop OID: the GET before the walk was answered.
    agent_.reset();
    start(system_script().rule(walk_fails));
    // With -csv and no rows, only the header line is written.
    expect_run(trek({"-v:2c", "-csv", "-os:.1.3.6.1.2.1.1", "-op:" + sys(7)}), 0, "OID,Type,Value\n", "");
    // With a stop OID the GET of the start goes out before any walk request.
    EXPECT_EQ(requests().front(), "get .1.3.6.1.2.1.1");

    // The start .1 sends no GET, so nothing but genErr was heard.
    agent_.reset();
    start(system_script().rule(walk_fails));
    // Without -os the walk starts at .1, where no GET is sent, so an agent that fails every walk
    // request is reported as one genErr place.
    expect_run(trek({"-v:2c"}), 1, "",
               "oidtrek: warning: the agent answered every request after .1 with genErr; nothing there could be "
               "read\n" +
                   once);
    const auto sent = requests();
    // Counting the prefix "get " with its space excludes getnext and getbulk, so any plain GET
    // would show up here.
    EXPECT_EQ(std::count_if(sent.begin(), sent.end(), [](const std::string& r) { return r.starts_with("get "); }), 0);
}

// Under O, O.10.4.0 reads and O.11.1.0 answers genErr, with nothing
// between: a genErr probe past the end ends the walk with success, while an
// agent that answers every request with genErr is one genErr place, with a
// stop OID or without, in both programs. The exact GET goes out at most once.
TEST_F(OidtrekScripted, GenErrPastTheEndInBothPrograms) {
    // Base OID of a layout with .10.4.0 readable, .11.1.0 answering genErr, and .12.1.0 after it.
    const std::string o = ".1.3.6.1.4.1.32473.60";
    ScriptedAgent::Script layout;
    layout.add(o + ".10.4.0", e2e::octets("d"))
        .add(o + ".11.1.0", e2e::octets("x"))
        .add(o + ".12.1.0", e2e::integer(1));
    layout.gen_err_on(o + ".11.1.0");
    // Two agents run side by side: past_end uses the layout as is, and gen_err_everything copies
    // it and adds a rule that fails every request.
    auto past_end = ScriptedAgent::start(layout);
    ASSERT_TRUE(past_end.has_value()) << past_end.error();
    ScriptedAgent::Script everything = layout;
    ScriptedAgent::Rule all_fail;
    all_fail.error = "genErr";
    everything.rule(all_fail);
    auto gen_err_everything = ScriptedAgent::start(everything);
    ASSERT_TRUE(gen_err_everything.has_value()) << gen_err_everything.error();

    const std::string row = o + ".10.4.0 = STRING: \"d\"\n";
    const std::string trek_once = "oidtrek: the walk is incomplete: the agent returned genErr once\n";
    // One run: which agent and program, the extra arguments, the expected exit status, stdout and
    // stderr, and the number of GETs it should send.
    struct Case {
        ScriptedAgent* agent;
        std::string program;
        std::vector<std::string> args;
        int status;
        std::string out, err;
        long gets;  // GET requests on the wire
    };
    // Starts .10.5 and .10.4.5 have nothing under them, and the next variable is the genErr at
    // .11.1.0, so the walk ends with success after one GET; -os:.10.4 walks .10.4.0 and sends no
    // GET.
    const std::vector<Case> cases = {
        {past_end->get(), "oidtrek", {"-os:" + o + ".10.5"}, 0, "", "", 1},
        {past_end->get(), "oidtrek", {"-os:" + o + ".10.4.5"}, 0, "", "", 1},
        {past_end->get(), "oidgrid", {"-o:" + o + ".10.5"}, 0, "", "", 1},
        {past_end->get(), "oidtrek", {"-os:" + o + ".10.4.0", "-op:" + o + ".10.9"}, 0, row, "", 1},
        {past_end->get(), "oidtrek", {"-os:" + o + ".10.4.0", "-op:" + o + ".10.4.0"}, 0, row, "", 1},
        {past_end->get(), "oidtrek", {"-os:" + o + ".10.4"}, 0, row, "", 0},
        {gen_err_everything->get(),
         "oidtrek",
         {"-os:.2.5", "-op:.2.100"},
         1,
         "",
         "oidtrek: warning: the agent could not read .2.5 (genErr); skipped it\n" + trek_once,
         1},
        {gen_err_everything->get(),
         "oidtrek",
         {"-os:.2.5"},
         1,
         "",
         "oidtrek: warning: the agent could not read .2.5 (genErr); skipped it\n" + trek_once,
         1},
        {gen_err_everything->get(),
         "oidgrid",
         {"-o:" + o + ".10.5"},
         1,
         "",
         "oidgrid: warning: the agent answered every request after " + o +
             ".10.5 with genErr; nothing there could be read\n"
             "oidgrid: the table is incomplete: the agent returned genErr once\n",
         1},
    };
    // Each run gets host, port and -v:2c in front of the case's own arguments, without
    // with_peer_timeout.
    for (const auto& c : cases) {
        std::vector<std::string> args = {"-r:127.0.0.1", "-p:" + std::to_string(c.agent->port()), "-v:2c"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        // The agents serve every case, so GETs are counted only from the log size recorded before
        // this run.
        const std::size_t before = c.agent->requests().size();
        // The program path follows "<name>-cmd/<name>", e.g. "oidgrid-cmd/oidgrid".
        auto r = e2e::run_program(e2e::built_program(c.program + "-cmd/" + c.program).string(), args);
        // Labels any failure with the program name and its first one or two case arguments.
        SCOPED_TRACE(c.program + " " + c.args.front() + (c.args.size() > 1 ? " " + c.args[1] : ""));
        expect_run(r, c.status, c.out, c.err);
        const auto sent = e2e::request_lines(c.agent->requests());
        // The cast turns the log size into the signed difference type that iterator arithmetic
        // needs.
        EXPECT_EQ(std::count_if(sent.begin() + static_cast<std::ptrdiff_t>(before), sent.end(),
                                [](const std::string& line) { return line.starts_with("get "); }),
                  c.gets);
    }
}

// A row whose IMPLIED last INDEX part is an empty string: its name ends with
// the part before, oidgrid still shows the empty string as a cell, and the
// name reads back to the row's OID (as does the name with "" written out).
TEST_F(OidtrekScripted, EmptyImpliedLastIndexPartInBothPrograms) {
    // A one-table catalog whose index is zKey then zName, with "y": true on zName; only zValue is
    // read-only, so it is the only column the agent answers for.
    testdata::TempFolder catalog;
    testdata::make_test_catalog(catalog.path(), {{"WALK-TEST-MIB", R"json({
  "fv": 1,
  "syntax": {"DisplayString": {"t": "OCTET STRING", "h": "255a", "z": ["0..255"]}},
  "tables": [
    {"n": "zTable", "i": "1.3.6.1.4.1.32473.61.1",
     "x": [{"n": "zKey", "t": "Integer32"}, {"n": "zName", "s": "DisplayString", "y": true}],
     "c": [{"n": "zKey", "i": "1.3.6.1.4.1.32473.61.1.1.1", "t": "Integer32", "a": "not-accessible"},
           {"n": "zName", "i": "1.3.6.1.4.1.32473.61.1.1.2", "s": "DisplayString", "a": "not-accessible"},
           {"n": "zValue", "i": "1.3.6.1.4.1.32473.61.1.1.3", "t": "Integer32", "a": "read-only"}]}
  ]
})json"}},
                                {{{1, 3, 6, 1, 4, 1, 32473, 61}, "WALK-TEST-MIB"}});
    const std::string z_value = ".1.3.6.1.4.1.32473.61.1.1.3";
    ScriptedAgent::Script s;
    // Row 4 has no zName bytes after its zKey, and row 5 has two; the walk output shows them as
    // zValue.4 and zValue.5."ab".
    s.add(z_value + ".4", e2e::integer(7)).add(z_value + ".5.97.98", e2e::integer(8));
    start(s);
    const std::string m = "-m:" + catalog.path().string();
    // The list line counts the two zValue rows.
    const std::string list = "\nMIBs:\n  WALK-TEST-MIB (2)\n";

    expect_run(trek({"-v:2c", m, "-os:WALK-TEST-MIB::zTable"}), 0,
               "WALK-TEST-MIB::zValue.4 = INTEGER: 7\nWALK-TEST-MIB::zValue.5.\"ab\" = INTEGER: 8\n" + list, "");
    // oidgrid reads the same two rows directly, without with_peer_timeout.
    auto grid = e2e::run_program(
        e2e::built_program("oidgrid-cmd/oidgrid").string(),
        {"-r:127.0.0.1", "-p:" + std::to_string(agent_->port()), "-v:2c", m, "-o:WALK-TEST-MIB::zTable", "-csv"});
    // The empty zName cell holds the two characters "" and is CSV-quoted as six quote marks; "ab"
    // with its quotes becomes """ab""" the same way.
    expect_run(grid, 0, "zKey,zName,zValue\n4,\"\"\"\"\"\",7\n5,\"\"\"ab\"\"\",8\n", "");

    // The name as printed, given back: the GET asks for exactly the row's OID.
    const std::string printed = "WALK-TEST-MIB::zValue.4";
    // Both the name as printed and the same name with an explicit empty string appended must
    // resolve to zValue.4.
    for (const std::string& given : {printed, printed + ".\"\""}) {
        expect_run(trek({"-v:2c", m, "-os:" + given, "-op:" + given}), 0,
                   printed + " = INTEGER: 7\n\nMIBs:\n  WALK-TEST-MIB (1)\n", "");
        // The request log grows over both loop passes on one agent; the second-to-last request
        // must be the GET of zValue.4 itself.
        EXPECT_EQ(requests().end()[-2], "get " + z_value + ".4") << given;
    }
}

TEST_F(OidtrekScripted, SilentAgentAfterSomeRows) {
    ScriptedAgent::Script s;
    for (std::uint32_t i = 1; i <= 4; ++i)
        s.add(fmt::format(".1.3.6.1.2.1.2.2.1.2.{}", i), e2e::octets(fmt::format("if{}", i)));
    // The agent stops answering after two requests; with SNMPv1's single variable per answer that
    // leaves two rows.
    s.silence_after(2);
    start(s);
    // SNMPv1: one variable per answer, so two rows before the silence.
    auto r = trek({"-t:1", mib(), "-os:.1.3.6.1.2.1.2.2.1.2"});
    // The rows already read are printed with their MIB list, yet the run fails with exit 1.
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.out,
              "IF-MIB::ifDescr.1 = STRING: \"if1\"\nIF-MIB::ifDescr.2 = STRING: \"if2\"\n\nMIBs:\n  IF-MIB (2)\n");
    EXPECT_TRUE(r.err.starts_with("oidtrek: SNMP walk failed: ")) << r.err;
    EXPECT_NE(r.err.find("timeout"), std::string::npos) << r.err;
    // Exactly one line on stderr: the walk-failed message that mentions the timeout.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1);
}

TEST_F(OidtrekScripted, CsvOfAwkwardValuesReadsBackWithPythonsCsv) {
    ScriptedAgent::Script s;
    // Values with a comma, double quotes, a line feed, only spaces, and nothing, plus one integer
    // and one OID outside the catalog's modules.
    s.add(".1.3.6.1.2.1.2.2.1.2.1", e2e::octets("a,b"))
        .add(".1.3.6.1.2.1.2.2.1.2.2", e2e::octets("say \"hi\""))
        .add(".1.3.6.1.2.1.2.2.1.2.3", e2e::octets("two\nlines"))
        .add(".1.3.6.1.2.1.2.2.1.2.4", e2e::octets("  "))
        .add(".1.3.6.1.2.1.2.2.1.2.5", e2e::octets(""))
        .add(".1.3.6.1.2.1.2.2.1.8.1", e2e::integer(1))
        .add(".1.3.6.1.4.1.8072.9.1", e2e::octets("x"));
    start(s);
    // Reads CSV with Python's csv module and prints each row's fields joined by '|', line feeds
    // shown as <LF>, so a quoted multi-line field stays on one printed row.
    auto parse = [](const std::string& text) {
        e2e::RunOptions options;
        options.stdin_text = text;
        auto r = e2e::run_program(
            "/usr/bin/python3",
            {"-c",
             "import csv, sys\nfor row in csv.reader(sys.stdin.buffer.read().decode().splitlines(True)):\n"
             "    print('|'.join(f.replace('\\n', '<LF>') for f in row))"},
            options);
        EXPECT_EQ(r.exit_status, 0) << r.err;
        return r.out;
    };

    // The start .1.3.6.1.2.1.2.2.1 leaves out the enterprise OID.
    auto plain = trek({"-v:2c", "-csv", "-os:.1.3.6.1.2.1.2.2.1"});
    EXPECT_EQ(plain.exit_status, 0) << plain.err;
    // Only fields that hold a comma, a quote or a line feed are quoted, with inner quotes doubled;
    // the all-space and empty values are written bare.
    EXPECT_EQ(plain.out,
              "OID,Type,Value\n"
              ".1.3.6.1.2.1.2.2.1.2.1,STRING,\"a,b\"\n"
              ".1.3.6.1.2.1.2.2.1.2.2,STRING,\"say \"\"hi\"\"\"\n"
              ".1.3.6.1.2.1.2.2.1.2.3,STRING,\"two\nlines\"\n"
              ".1.3.6.1.2.1.2.2.1.2.4,STRING,  \n"
              ".1.3.6.1.2.1.2.2.1.2.5,STRING,\n"
              ".1.3.6.1.2.1.2.2.1.8.1,INTEGER,1\n");
    EXPECT_EQ(parse(plain.out),
              "OID|Type|Value\n"
              ".1.3.6.1.2.1.2.2.1.2.1|STRING|a,b\n"
              ".1.3.6.1.2.1.2.2.1.2.2|STRING|say \"hi\"\n"
              ".1.3.6.1.2.1.2.2.1.2.3|STRING|two<LF>lines\n"
              ".1.3.6.1.2.1.2.2.1.2.4|STRING|  \n"
              ".1.3.6.1.2.1.2.2.1.2.5|STRING|\n"
              ".1.3.6.1.2.1.2.2.1.8.1|INTEGER|1\n");

    // -q drops the header row; start equal to stop yields the single row, still quoted across its
    // line feed.
    auto quiet = trek({"-v:2c", "-csv", "-q", "-os:.1.3.6.1.2.1.2.2.1.2.3", "-op:.1.3.6.1.2.1.2.2.1.2.3"});
    expect_run(quiet, 0, ".1.3.6.1.2.1.2.2.1.2.3,STRING,\"two\nlines\"\n", "");

    // With the catalog, CSV gains Name, Raw and MIB columns; the stop at the enterprise OID
    // includes it, with an empty Name and MIB "unknown".
    auto named = trek({"-v:2c", "-csv", mib(), "-os:.1.3.6.1.2.1.2.2.1.2.2", "-op:.1.3.6.1.4.1.8072.9.1"});
    EXPECT_EQ(named.exit_status, 0) << named.err;
    EXPECT_EQ(named.err, "");
    // Value shows the enumeration label up(1) while Raw keeps the number 1.
    EXPECT_EQ(parse(named.out),
              "OID|Name|Type|Value|Raw|MIB\n"
              ".1.3.6.1.2.1.2.2.1.2.2|IF-MIB::ifDescr.2|STRING|say \"hi\"|say \"hi\"|IF-MIB\n"
              ".1.3.6.1.2.1.2.2.1.2.3|IF-MIB::ifDescr.3|STRING|two<LF>lines|two<LF>lines|IF-MIB\n"
              ".1.3.6.1.2.1.2.2.1.2.4|IF-MIB::ifDescr.4|STRING|  |  |IF-MIB\n"
              ".1.3.6.1.2.1.2.2.1.2.5|IF-MIB::ifDescr.5|STRING|||IF-MIB\n"
              ".1.3.6.1.2.1.2.2.1.8.1|IF-MIB::ifOperStatus.1|INTEGER|up(1)|1|IF-MIB\n"
              ".1.3.6.1.4.1.8072.9.1||STRING|x|x|unknown\n");
}

// With the catalog, an OID no module names prints numerically with a trailing "  [unknown]", and
// the list shows IF-MIB, SNMPv2-MIB, then unknown, one each.
TEST_F(OidtrekScripted, NamedRowsWithoutANameAndTheListOrder) {
    ScriptedAgent::Script s;
    s.add(".1.3.6.1.2.1.1.5.0", e2e::octets("name"))
        .add(".1.3.6.1.2.1.2.2.1.8.1", e2e::integer(2))
        .add(".1.3.6.1.4.1.8072.9.1", e2e::integer(7));
    start(s);
    expect_run(trek({"-v:2c", mib(), "-os:.1.3"}), 0,
               "SNMPv2-MIB::sysName.0 = STRING: \"name\"\n"
               "IF-MIB::ifOperStatus.1 = INTEGER: down(2)\n"
               ".1.3.6.1.4.1.8072.9.1 = INTEGER: 7  [unknown]\n"
               "\nMIBs:\n  IF-MIB (1)\n  SNMPv2-MIB (1)\n  unknown (1)\n",
               "");
    // -n prints numeric OIDs and drops the [unknown] tag but keeps the label down(2) and the MIB
    // list.
    expect_run(trek({"-v:2c", mib(), "-n", "-os:.1.3"}), 0,
               ".1.3.6.1.2.1.1.5.0 = STRING: \"name\"\n"
               ".1.3.6.1.2.1.2.2.1.8.1 = INTEGER: down(2)\n"
               ".1.3.6.1.4.1.8072.9.1 = INTEGER: 7\n"
               "\nMIBs:\n  IF-MIB (1)\n  SNMPv2-MIB (1)\n  unknown (1)\n",
               "");
    // -q prints values alone, labels kept, with no MIB list.
    expect_run(trek({"-v:2c", mib(), "-q", "-os:.1.3"}), 0, "name\ndown(2)\n7\n", "");
}

TEST_F(OidtrekScripted, ModuleFileThatCannotBeUsedWarnsJustBeforeItsRow) {
    // A catalog whose IF-MIB file is damaged: the warning comes when the
    // first IF-MIB row is printed, after the rows before it.
    testdata::TempFolder broken;
    testdata::make_fixture_catalog(broken.path());
    // Overwrites the fixture's IF-MIB file with text that is not JSON.
    e2e::write_text(broken.path() / "IF-MIB.json", "{ not json");
    ScriptedAgent::Script s;
    s.add(".1.3.6.1.2.1.1.5.0", e2e::octets("name"))
        .add(".1.3.6.1.2.1.2.2.1.8.1", e2e::integer(1))
        .add(".1.3.6.1.2.1.2.2.1.8.2", e2e::integer(2));
    start(s);
    // bash merges the two streams in the order they were written.
    auto r = e2e::run_program(
        "/bin/bash", {"-c", "\"$0\" \"$@\" 2>&1", e2e::built_program("oidtrek-cmd/oidtrek").string(), "-r:127.0.0.1",
                      "-p:" + std::to_string(agent_->port()), e2e::peer_timeout_option(), "-v:2c",
                      "-m:" + broken.path().string(), "-os:.1.3.6.1.2.1"});
    EXPECT_EQ(r.exit_status, 0);
    // Splits the merged output at each line feed; the expected text always ends in one.
    const auto lines = [&] {
        std::vector<std::string> out;
        std::size_t start = 0;
        while (start < r.out.size()) {
            auto end = r.out.find('\n', start);
            out.push_back(r.out.substr(start, end - start));
            start = end + 1;
        }
        return out;
    }();
    // One row, the warning, two rows, the blank line, "MIBs:" and two list entries: eight lines.
    ASSERT_EQ(lines.size(), 8u) << r.out;
    EXPECT_EQ(lines[0], "SNMPv2-MIB::sysName.0 = STRING: \"name\"");
    EXPECT_TRUE(lines[1].starts_with("oidtrek: warning: ")) << lines[1];
    EXPECT_NE(lines[1].find("IF-MIB.json"), std::string::npos) << lines[1];
    // Rows from the damaged module print numerically, tagged [IF-MIB], and still count in the
    // list.
    EXPECT_EQ(lines[2], ".1.3.6.1.2.1.2.2.1.8.1 = INTEGER: 1  [IF-MIB]");
    EXPECT_EQ(lines[3], ".1.3.6.1.2.1.2.2.1.8.2 = INTEGER: 2  [IF-MIB]");
    EXPECT_EQ(lines[4], "");
    EXPECT_EQ(lines[5], "MIBs:");
    EXPECT_EQ(lines[6], "  IF-MIB (2)");
    EXPECT_EQ(lines[7], "  SNMPv2-MIB (1)");
}

// An agent with no variables: the walk from the default start finds nothing, and the run still
// exits 0 with no output.
TEST_F(OidtrekScripted, DefaultStartWithAnEmptyView) {
    ScriptedAgent::Script s;
    start(s);
    expect_run(trek({"-v:2c"}), 0, "", "");
    // The single GET of .1 sends nothing: only the walk went out.
    EXPECT_EQ(requests(), (std::vector<std::string>{"getbulk 0 25 .1.0"}));
}

}  // namespace
