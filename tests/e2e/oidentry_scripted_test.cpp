// oidentry against the scripted agent: answers snmpd does not give (a wrong number of
// bindings, refusals of the second SET and of the clean-up, tooBig), and the SETs that
// reach the agent in their order.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "support/process.hpp"
#include "support/scripted_agent.hpp"

namespace {

using e2e::ProgramResult;
using e2e::ScriptedAgent;

// A table of no MIB: entry .1, RowStatus column 9, row index 5.
const std::string table = ".1.3.6.1.4.1.32473.90";
// The RowStatus cell of row 5, while the name and level lines below are columns 2 and 3 of the
// same row.
const std::string status = ".1.3.6.1.4.1.32473.90.1.9.5";
const std::string name = ".1.3.6.1.4.1.32473.90.1.2.5";
const std::string level = ".1.3.6.1.4.1.32473.90.1.3.5";

// Uses EXPECT rather than ASSERT so that it can still return a value; a failed start gives
// nullptr, which each test stops on with ASSERT_TRUE.
std::unique_ptr<ScriptedAgent> start(const ScriptedAgent::Script& script) {
    auto agent = ScriptedAgent::start(script);
    EXPECT_TRUE(agent.has_value()) << agent.error();
    return agent ? std::move(*agent) : nullptr;
}

// -add unless the arguments hold -rm.
ProgramResult entry_at(std::uint16_t port, std::vector<std::string> args, const std::string& version = "2c") {
    // So -wait and -keep always come with -add, while a run with -rm never gets it.
    if (std::find(args.begin(), args.end(), "-rm") == args.end()) args.insert(args.begin(), "-add");
    // Fixed options come first: community private, the table root, RowStatus in column 9 and row
    // index 5; the test's own arguments follow.
    std::vector<std::string> all = {
        "-r:127.0.0.1", "-p:" + std::to_string(port), "-v:" + version, "-c:private", "-o:" + table, "-rs:9", "-i:5"};
    all.insert(all.end(), args.begin(), args.end());
    return e2e::run_program(e2e::built_program("oidentry-cmd/oidentry").string(), e2e::with_peer_timeout(all));
}

using e2e::expect_run;

// Column 2 set to the string "lab" and column 3 typed as int 2.
const std::vector<std::string> values{"-vb:2=lab", "-vb:3:int=2"};

TEST(OidentryScripted, AddAndWaitSendTheirSets) {
    ScriptedAgent::Script s;
    auto agent = start(s);
    ASSERT_TRUE(agent);
    const std::string answer = name + " = STRING: \"lab\"\n" + level + " = INTEGER: 2\n";
    // Under version 1 without -wait, one SET carries both values and createAndGo(4), as seen[0]
    // confirms with its version and last value.
    expect_run(entry_at(agent->port(), values, "1"), 0, answer + status + " = INTEGER: 4\n", "");
    std::vector<std::string> wait = values;
    wait.push_back("-wait");
    // With -wait, createAndWait(5) goes alone first, then the values with active(1), each answer
    // printed in turn.
    expect_run(entry_at(agent->port(), wait), 0, status + " = INTEGER: 5\n" + answer + status + " = INTEGER: 1\n", "");
    // -rm sends destroy(6) alone, and -q keeps its answer off standard output.
    expect_run(entry_at(agent->port(), {"-rm", "-q"}), 0, "", "");

    const auto seen = agent->requests();
    EXPECT_EQ(e2e::request_lines(seen),
              (std::vector<std::string>{"set " + name + " " + level + " " + status, "set " + status,
                                        "set " + name + " " + level + " " + status, "set " + status}));
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].version, "v1");
    EXPECT_EQ(seen[0].values.back(), e2e::integer(4));
    EXPECT_EQ(seen[1].values.back(), e2e::integer(5));
    EXPECT_EQ(seen[2].values.back(), e2e::integer(1));
    EXPECT_EQ(seen[3].values.back(), e2e::integer(6));
}

// A wrong number of bindings in the answer tells nothing certain about the row: no
// success, no clean-up, the note to check it.
TEST(OidentryScripted, WrongBindingCountIsAFailure) {
    ScriptedAgent::Script s;
    ScriptedAgent::Rule more;
    // The rules count requests across the agent's whole life from 1: request 1 is the first run's
    // SET, requests 2 and 3 the -wait run's two SETs, and request 4 the -rm run's SET.
    more.nth = {1};
    more.append = {e2e::Binding{".1.3.6.1.2.1.1.5.0", e2e::octets("extra")}};
    s.rule(more);
    ScriptedAgent::Rule fewer;
    fewer.nth = {3};
    fewer.truncate = 1;
    s.rule(fewer);
    ScriptedAgent::Rule none;
    none.nth = {4};
    none.truncate = 0;
    s.rule(none);
    auto agent = start(s);
    ASSERT_TRUE(agent);

    const std::string check = "; the agent may have changed the row anyway: check with oidpeek -o:" + status + "\n";
    // A run with -add and no values sends the status binding alone, and the appended binding makes
    // the answer hold 2.
    expect_run(entry_at(agent->port(), {}), 1, "", "oidentry: unexpected SNMP response (2 varbind(s))" + check);
    std::vector<std::string> wait = values;
    wait.push_back("-wait");
    // Request 2, createAndWait, is answered normally; request 3 loses two of its three bindings,
    // and no destroy follows, which is why only four requests reach the agent.
    expect_run(entry_at(agent->port(), wait), 1, "", "oidentry: unexpected SNMP response (1 varbind(s))" + check);
    expect_run(entry_at(agent->port(), {"-rm"}), 1, "",
               "oidentry: unexpected SNMP response (0 varbind(s)); the agent may have deleted the row anyway: check "
               "with oidpeek -o:" +
                   status + "\n");
    EXPECT_EQ(e2e::request_lines(agent->requests()),
              (std::vector<std::string>{"set " + status, "set " + status, "set " + name + " " + level + " " + status,
                                        "set " + status}));
}

TEST(OidentryScripted, SecondSetRefused) {
    ScriptedAgent::Script s;
    // Each call gives an error name, the 1-based binding it points at, and the request number:
    // request 2 is the first run's values SET, whose second binding is the level column.
    s.set_error("notWritable", 2, 2);                            // -wait: values refused, destroy answered
    // Request 5 is the second run's values SET, refused at the name column, and request 6 its
    // destroy, refused too.
    s.set_error("notWritable", 1, 5).set_error("genErr", 1, 6);  // -wait: destroy refused too
    s.set_error("wrongValue", 2, 8);                             // -wait -keep
    // Request 9 is the fourth run's createAndWait, so that run stops before any values are sent.
    s.set_error("resourceUnavailable", 1, 9);                    // -wait: createAndWait refused
    auto agent = start(s);
    ASSERT_TRUE(agent);
    std::vector<std::string> wait = values;
    wait.push_back("-wait");

    expect_run(entry_at(agent->port(), wait), 1, "",
               "oidentry: SNMP SET failed: notWritable for " + level + "; the row was removed again\n");
    expect_run(entry_at(agent->port(), wait), 1, "",
               fmt::format("oidentry: SNMP SET failed: notWritable for {}; removing the row with destroy(6) failed "
                           "too: SNMP error from 127.0.0.1:{}: genErr at index 1. It is left in the agent but not "
                           "active\n",
                           name, agent->port()));
    // With -keep, the refused values SET is not followed by a destroy, so the third run sends two
    // requests, not three.
    std::vector<std::string> keep = wait;
    keep.push_back("-keep");
    expect_run(entry_at(agent->port(), keep), 1, "",
               "oidentry: SNMP SET failed: wrongValue for " + level +
                   "; the row is left in the agent but not active (-keep): fix it with oidpoke and set " + status +
                   " to active(1), or delete it with oidentry -rm\n");
    // No row was created, so the message has no note on removal or keeping and no further SET
    // follows.
    expect_run(entry_at(agent->port(), wait), 1, "",
               "oidentry: SNMP SET failed: resourceUnavailable for " + status + "\n");

    const auto seen = agent->requests();
    const std::string values_set = "set " + name + " " + level + " " + status;
    EXPECT_EQ(e2e::request_lines(seen),
              (std::vector<std::string>{"set " + status, values_set, "set " + status,  // removed again
                                        "set " + status, values_set, "set " + status,  // destroy failed
                                        "set " + status, values_set,                   // kept
                                        "set " + status}));                            // first SET
    ASSERT_EQ(seen.size(), 9u);
    // The clean-up SETs of the first two runs carry destroy(6) as their only binding.
    EXPECT_EQ(seen[2].values, (std::vector<e2e::ScriptValue>{e2e::integer(6)}));
    EXPECT_EQ(seen[5].values, (std::vector<e2e::ScriptValue>{e2e::integer(6)}));
}

TEST(OidentryScripted, TooBig) {
    ScriptedAgent::Script s;
    // Index 0 on the first two requests, so the error points at no single variable.
    s.set_error("tooBig", 0, 1).set_error("tooBig", 0, 2);
    auto agent = start(s);
    ASSERT_TRUE(agent);
    // The -rm run's SET has one binding, so its message blames the size of the value.
    expect_run(entry_at(agent->port(), {"-rm"}), 1, "",
               "oidentry: SNMP SET failed: the agent answered tooBig: the value is too big for one request to it\n");
    // Without -wait the two values and the status go in one SET, so the message counts 3 variables
    // and proposes splitting them.
    expect_run(entry_at(agent->port(), values), 1, "",
               "oidentry: SNMP SET failed: the agent answered tooBig: 3 variables are too many for one request to "
               "it. Split them into several runs, which are then not all-or-nothing\n");
}

}  // namespace
