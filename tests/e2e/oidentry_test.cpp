// oidentry run as a process against Debian's snmpd: standard output, standard error,
// the exit status and the table afterwards, read back with Net-SNMP's snmpget and
// snmpwalk.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <memory>
#include <string>
#include <vector>

#include "support/agents.hpp"
#include "support/process.hpp"
#include "testdata/entry/entry_catalog.hpp"

namespace {

using e2e::ProgramResult;

// snmpNotifyTable and snmpTargetParamsTable, entries and RowStatus columns.
const std::string notify_table = ".1.3.6.1.6.3.13.1.1";
// notify_status is notify_table plus ".1.5", so the RowStatus is column 5 of the entry; that is
// the number the tests pass as -rs:5 when the catalog is not used.
const std::string notify_status = ".1.3.6.1.6.3.13.1.1.1.5";
const std::string params_table = ".1.3.6.1.6.3.12.1.3";
const std::string params_entry = ".1.3.6.1.6.3.12.1.3.1";
// params_status is params_entry plus ".7", which is why the snmpTargetParamsTable cases without
// the catalog pass -rs:7.
const std::string params_status = ".1.3.6.1.6.3.12.1.3.1.7";
// IMPLIED SnmpAdminString indexes as arcs.
const std::string n1 = ".110.49";  // "n1"
// n2 and n3 are further IMPLIED indexes in the same arc form as n1. Each is appended to a column
// OID to name one row.
const std::string n2 = ".110.50";
const std::string n3 = ".110.51";
const std::string p1 = ".112.49";  // "p1"

// Values for the four snmpTargetParamsTable columns that have no DEFVAL. Tests append them to an
// argument list, and NotGivenColumnsAndStrict replaces the last one to make it invalid.
const std::vector<std::string> params_values{"-vb:snmpTargetParamsMPModel=1", "-vb:snmpTargetParamsSecurityModel=2",
                                             "-vb:snmpTargetParamsSecurityName=public",
                                             "-vb:snmpTargetParamsSecurityLevel=noAuthNoPriv"};

// Each test gets its own snmpd and its own MIB catalog folder, so rows made by one test are never
// seen by another.
class Oidentry : public ::testing::Test {
protected:
    void SetUp() override {
        e2e::AgentOptions options;
        // The extra snmpd lines add an SNMPv3 user with SHA authentication and AES privacy and
        // give it write access at priv level. The -v:3 cases log in with exactly these names and
        // pass phrases.
        options.extra_config = {
            "createUser entryuser SHA \"entry-auth-pass\" AES \"entry-priv-pass\"",
            "rwuser entryuser priv",
        };
        auto started = e2e::SnmpAgent::start(options);
        // ASSERT stops SetUp when the agent did not start, and the agent's error text is printed
        // with it.
        ASSERT_TRUE(started.has_value()) << started.error();
        agent_ = std::move(*started);
        // The catalog is written before the test body runs, so mib() can point at it from the
        // first call on.
        testdata::make_entry_catalog(catalog_.path());
    }

    // Runs oidentry against this test's agent. Host and port go first, then the test's arguments,
    // and with_peer_timeout adds the timeout. stdin_text feeds standard input, which -vbf:- reads.
    ProgramResult entry(std::vector<std::string> args, const std::string& stdin_text = "") {
        std::vector<std::string> all = {"-r:127.0.0.1", "-p:" + std::to_string(agent_->port())};
        all.insert(all.end(), args.begin(), args.end());
        return e2e::run_program(e2e::built_program("oidentry-cmd/oidentry").string(), e2e::with_peer_timeout(all),
                                {.stdin_text = stdin_text});
    }
    // Passes the catalog folder as oidentry's -m option.
    std::string mib() const { return "-m:" + catalog_.path().string(); }

    // Runs a Net-SNMP tool with v2c, community public, numeric OIDs (-On), the shared peer timeout
    // in seconds and no retries (-r 0), followed by the OIDs. The netsnmp_ folder reaches the
    // tools through their environment.
    ProgramResult netsnmp(const std::string& tool, std::vector<std::string> oids) {
        const std::string seconds = std::to_string(e2e::peer_timeout.count());
        std::vector<std::string> args = {
            "-v2c", "-c", "public", "-On", "-t", seconds, "-r", "0", fmt::format("127.0.0.1:{}", agent_->port())};
        args.insert(args.end(), oids.begin(), oids.end());
        return e2e::run_program(tool, args, {.env = e2e::netsnmp_environment(netsnmp_.path())});
    }
    // What Net-SNMP's snmpget prints for the OIDs (numeric OIDs, full value lines).
    std::string snmpget(std::vector<std::string> oids) {
        // EXPECT rather than ASSERT, so a failing tool still lets the caller compare the output it
        // returned.
        auto r = netsnmp("/usr/bin/snmpget", std::move(oids));
        EXPECT_EQ(r.exit_status, 0) << r.err;
        return r.out;
    }
    // Walks one subtree. Like snmpget, it records a nonzero exit status as a test failure and
    // returns standard output.
    std::string snmpwalk(const std::string& oid) {
        auto r = netsnmp("/usr/bin/snmpwalk", {oid});
        EXPECT_EQ(r.exit_status, 0) << r.err;
        return r.out;
    }

    // Set in SetUp; the unique_ptr keeps the agent running for the whole test.
    std::unique_ptr<e2e::SnmpAgent> agent_;
    testdata::TempFolder netsnmp_;
    testdata::TempFolder catalog_;
};

using e2e::expect_run;

// The line snmpget prints for an instance the agent does not have. Tests use it to show that a row
// is gone or was never made.
std::string absent(const std::string& oid) { return oid + " = No Such Instance currently exists at this OID\n"; }
// The line snmpget prints for an INTEGER with -On. For example, integer(notify_status + n1, 4)
// gives ".1.3.6.1.6.3.13.1.1.1.5.110.49 = INTEGER: 4".
std::string integer(const std::string& oid, int value) { return fmt::format("{} = INTEGER: {}\n", oid, value); }

// Creates one row with each way of reaching the agent, then checks two things: the agent made
// every row active and filled the DEFVAL column. It ends by showing that a repeated createAndGo
// fails with exit status 1.
TEST_F(Oidentry, CreateAndGoOverEachVersion) {
    // Without the catalog: the table's OID, -rs and the index as numbers.
    expect_run(entry({"-c:private", "-add", "-o:" + notify_table, "-rs:5", "-i:110.49"}), 0,
               integer(notify_status + n1, 4), "");
    // Here the index has a leading dot (n2), while the first call has none, so both forms are
    // accepted. Without the catalog the sent RowStatus is printed as the bare number 4.
    expect_run(entry({"-v:2c", "-c:private", "-add", "-o:" + notify_table, "-rs:5", "-i:" + n2}), 0,
               integer(notify_status + n2, 4), "");
    // The table OID is given without a leading dot, and the SNMPv3 user is the one SetUp created.
    expect_run(entry({"-v:3", "-sn:entryuser", "-ap:SHA", "-aw:entry-auth-pass", "-pp:AES", "-pw:entry-priv-pass",
                      "-add", "-o:1.3.6.1.6.3.13.1.1", "-rs:5", "-i:110.51"}),
               0, integer(notify_status + n3, 4), "");
    // All three rows read back as 1 (active), because createAndGo(4) makes a row active at once.
    EXPECT_EQ(snmpget({notify_status + n1, notify_status + n2, notify_status + n3}),
              integer(notify_status + n1, 1) + integer(notify_status + n2, 1) + integer(notify_status + n3, 1));
    // The DEFVALs were the agent's to apply.
    EXPECT_EQ(snmpwalk(".1.3.6.1.6.3.13.1.1.1.3"), integer(".1.3.6.1.6.3.13.1.1.1.3" + n1, 1) +
                                                       integer(".1.3.6.1.6.3.13.1.1.1.3" + n2, 1) +
                                                       integer(".1.3.6.1.6.3.13.1.1.1.3" + n3, 1));

    // A second createAndGo of an existing row.
    expect_run(entry({"-v:2c", "-c:private", "-add", "-o:" + notify_table, "-rs:5", "-i:110.49"}), 1, "",
               "oidentry: SNMP SET failed: inconsistentValue for " + notify_status + n1 + "\n");
}

// With -m, the table, the index and the columns go by name, and the output uses the catalog's
// names and enumeration labels. The given columns are printed before createAndGo(4), so all go in
// one SET.
TEST_F(Oidentry, ByNameWithTheCatalog) {
    // -i:n1 is the index as a string. Through the catalog it becomes the same arcs as n1.
    expect_run(entry({"-v:2c", "-c:private", mib(), "-add", "-o:SNMP-NOTIFICATION-MIB::snmpNotifyTable", "-i:n1",
                      "-vb:snmpNotifyTag=ops", "-vb:snmpNotifyType=inform"}),
               0,
               "SNMP-NOTIFICATION-MIB::snmpNotifyTag.\"n1\" = STRING: \"ops\"\n"
               "SNMP-NOTIFICATION-MIB::snmpNotifyType.\"n1\" = INTEGER: inform(2)\n"
               "SNMP-NOTIFICATION-MIB::snmpNotifyRowStatus.\"n1\" = INTEGER: createAndGo(4)\n",
               "");
    // The walk shows four things. Column 2 holds the sent tag and column 3 holds 2 (inform).
    // Column 4 holds 3, filled by the agent though not given. The RowStatus is active (1).
    EXPECT_EQ(snmpwalk(notify_table), ".1.3.6.1.6.3.13.1.1.1.2.110.49 = STRING: \"ops\"\n" +
                                          integer(".1.3.6.1.6.3.13.1.1.1.3" + n1, 2) +
                                          integer(".1.3.6.1.6.3.13.1.1.1.4" + n1, 3) + integer(notify_status + n1, 1));
    // -i by numbers names the same row when the table is not taken from the catalog.
    expect_run(entry({"-v:2c", "-c:private", "-rm", "-o:" + notify_table, "-rs:5", "-i:110.49"}), 0,
               integer(notify_status + n1, 6), "");
    // After destroy(6) the RowStatus instance is absent, so the whole row was removed.
    EXPECT_EQ(snmpget({notify_status + n1}), absent(notify_status + n1));
}

// oidentry warns about a value the catalog says is wrong but still sends it. The agent's error
// becomes exit status 1, and no row is created.
TEST_F(Oidentry, AgentRefusesBadColumns) {
    // The warning text is kept apart so the test can check its place before the SET failure in
    // standard error.
    const std::string base_type = "type str sends OCTET STRING, but SNMP-NOTIFICATION-MIB::snmpNotifyType is INTEGER";
    // ":str" forces an OCTET STRING into an INTEGER column, so the agent answers wrongType.
    expect_run(entry({"-v:2c", "-c:private", mib(), "-add", "-o:SNMP-NOTIFICATION-MIB::snmpNotifyTable", "-i:n1",
                      "-vb:snmpNotifyType:str=x"}),
               1, "",
               "oidentry: warning: " + base_type +
                   "\n"
                   "oidentry: SNMP SET failed: wrongType for SNMP-NOTIFICATION-MIB::snmpNotifyType.\"n1\"\n");
    // "-vb:3=9" names the column by number, and the catalog resolves it to snmpNotifyType. 9 is
    // neither trap(1) nor inform(2), so the agent answers wrongValue.
    expect_run(
        entry({"-v:2c", "-c:private", mib(), "-add", "-o:SNMP-NOTIFICATION-MIB::snmpNotifyTable", "-i:n1", "-vb:3=9"}),
        1, "",
        "oidentry: warning: 9 is not a listed value for SNMP-NOTIFICATION-MIB::snmpNotifyType: trap(1), "
        "inform(2)\n"
        "oidentry: SNMP SET failed: wrongValue for SNMP-NOTIFICATION-MIB::snmpNotifyType.\"n1\"\n");
    // Neither refused createAndGo left a row behind.
    EXPECT_EQ(snmpget({notify_status + n1}), absent(notify_status + n1));
}

// -wait sends createAndWait(5) first. A second SET then carries the column values together with
// active(1). The output lists the varbinds of both SETs in that order.
TEST_F(Oidentry, WaitThenActive) {
    std::vector<std::string> args{
        "-v:2c", "-c:private", mib(), "-add", "-wait", "-o:SNMP-TARGET-MIB::snmpTargetParamsTable", "-i:p1"};
    // Adds the four columns that have no DEFVAL, so the second SET can make the row active.
    args.insert(args.end(), params_values.begin(), params_values.end());
    expect_run(entry(args), 0,
               "SNMP-TARGET-MIB::snmpTargetParamsRowStatus.\"p1\" = INTEGER: createAndWait(5)\n"
               "SNMP-TARGET-MIB::snmpTargetParamsMPModel.\"p1\" = INTEGER: 1\n"
               "SNMP-TARGET-MIB::snmpTargetParamsSecurityModel.\"p1\" = INTEGER: 2\n"
               "SNMP-TARGET-MIB::snmpTargetParamsSecurityName.\"p1\" = STRING: \"public\"\n"
               "SNMP-TARGET-MIB::snmpTargetParamsSecurityLevel.\"p1\" = INTEGER: noAuthNoPriv(1)\n"
               "SNMP-TARGET-MIB::snmpTargetParamsRowStatus.\"p1\" = INTEGER: active(1)\n",
               "");
    // Columns 2 to 5 hold the sent values. Column 6 holds 3, set by the agent though never sent.
    // Column 7, the RowStatus, is active (1).
    EXPECT_EQ(snmpwalk(params_table), integer(params_entry + ".2" + p1, 1) + integer(params_entry + ".3" + p1, 2) +
                                          params_entry + ".4" + p1 + " = STRING: \"public\"\n" +
                                          integer(params_entry + ".5" + p1, 1) + integer(params_entry + ".6" + p1, 3) +
                                          integer(params_status + p1, 1));

    // -rm, then the row reads noSuchInstance.
    expect_run(entry({"-v:2c", "-c:private", mib(), "-rm", "-o:SNMP-TARGET-MIB::snmpTargetParamsTable", "-i:p1"}), 0,
               "SNMP-TARGET-MIB::snmpTargetParamsRowStatus.\"p1\" = INTEGER: destroy(6)\n", "");
    // After destroy(6) the RowStatus is absent, so the row no longer exists.
    EXPECT_EQ(snmpget({params_status + p1}), absent(params_status + p1));
}

// 7 is not a listed security level, so the createAndWait SET succeeds and the second SET fails. By
// default oidentry then deletes the row. With -keep it leaves the row not active and says how to
// finish or remove it.
TEST_F(Oidentry, FailingSecondSetIsCleanedUpUnlessKept) {
    std::vector<std::string> args{"-v:2c",
                                  "-c:private",
                                  mib(),
                                  "-add",
                                  "-wait",
                                  "-o:SNMP-TARGET-MIB::snmpTargetParamsTable",
                                  "-i:p1",
                                  "-vb:snmpTargetParamsMPModel=1",
                                  "-vb:snmpTargetParamsSecurityModel=2",
                                  "-vb:snmpTargetParamsSecurityName=public",
                                  "-vb:snmpTargetParamsSecurityLevel=7"};
    // The catalog already knows the value is not listed, so this warning comes before the agent's
    // failure.
    const std::string warning =
        "oidentry: warning: 7 is not a listed value for SNMP-TARGET-MIB::snmpTargetParamsSecurityLevel: "
        "noAuthNoPriv(1), authNoPriv(2), authPriv(3)\n";
    const std::string failure =
        "oidentry: SNMP SET failed: wrongValue for SNMP-TARGET-MIB::snmpTargetParamsSecurityLevel.\"p1\"";
    // Without -keep, the failure message ends with the note that the row was removed, and the row
    // is absent afterwards.
    expect_run(entry(args), 1, "", warning + failure + "; the row was removed again\n");
    EXPECT_EQ(snmpget({params_status + p1}), absent(params_status + p1));

    // -keep is accepted here only because -wait is in the arguments; UsageErrorsSendNothing shows
    // -keep without -wait refused with exit status 2.
    args.push_back("-keep");
    // The note names the RowStatus instance by number: params_status followed by the arcs of p1.
    expect_run(entry(args), 1, "",
               warning + failure +
                   "; the row is left in the agent but not active (-keep): fix it with oidpoke and set "
                   ".1.3.6.1.6.3.12.1.3.1.7.112.49 to active(1), or delete it with oidentry -rm\n");
    // With -keep the RowStatus instance exists, and the next check shows it is not active(1). So
    // the row stays in the agent with the second SET's active never applied.
    EXPECT_NE(snmpget({params_status + p1}), absent(params_status + p1));
    EXPECT_NE(snmpget({params_status + p1}), integer(params_status + p1, 1));

    // Cleans up by numbers, with -rs:7 and the index arcs of p1. -q leaves standard output empty
    // on success.
    expect_run(entry({"-v:2c", "-c:private", "-q", "-rm", "-o:" + params_table, "-rs:7", "-i:112.49"}), 0, "", "");
    EXPECT_EQ(snmpget({params_status + p1}), absent(params_status + p1));
}

TEST_F(Oidentry, QuietAndFileValues) {
    // The tag is given by name and then again as column 2. oidentry warns, sends the second value,
    // and -q keeps standard output empty.
    expect_run(entry({"-v:2c", "-c:private", "-q", mib(), "-add", "-o:" + notify_table, "-i:n1", "-vbf:-"},
                     "# the tag\nsnmpNotifyTag=ops\n2=noc\n"),
               0, "",
               "oidentry: warning: column 2 is given twice (standard input line 2 and standard input line 3); "
               "the second value is sent\n");
    EXPECT_EQ(snmpget({".1.3.6.1.6.3.13.1.1.1.2" + n1}), ".1.3.6.1.6.3.13.1.1.1.2" + n1 + " = STRING: \"noc\"\n");
}

// -strict turns the catalog's warnings into refusals: exit status 2, nothing sent, and the row
// stays absent.
TEST_F(Oidentry, NotGivenColumnsAndStrict) {
    const std::vector<std::string> base{
        "-v:2c", "-c:private", mib(), "-add", "-o:SNMP-TARGET-MIB::snmpTargetParamsTable", "-i:p1"};
    std::vector<std::string> strict = base;
    strict.push_back("-strict");
    // One message joins all four missing-column notes with "; ". These are the same columns that
    // params_values fills.
    const std::string left_out =
        "SNMP-TARGET-MIB::snmpTargetParamsMPModel is not given and has no DEFVAL; the agent may refuse the row; "
        "SNMP-TARGET-MIB::snmpTargetParamsSecurityModel is not given and has no DEFVAL; the agent may refuse the "
        "row; SNMP-TARGET-MIB::snmpTargetParamsSecurityName is not given and has no DEFVAL; the agent may refuse "
        "the row; SNMP-TARGET-MIB::snmpTargetParamsSecurityLevel is not given and has no DEFVAL; the agent may "
        "refuse the row";
    // Exit status 2, the same as for usage errors; the message ends with "nothing sent
    // (--strict)".
    expect_run(entry(strict), 2, "", "oidentry: " + left_out + "; nothing sent (--strict)\n");
    EXPECT_EQ(snmpget({params_status + p1}), absent(params_status + p1));

    strict.insert(strict.end(), params_values.begin(), params_values.end());
    // Replaces the last of params_values, the security level, with 7. Every column is now given,
    // but one value is not listed.
    strict.back() = "-vb:snmpTargetParamsSecurityLevel=7";
    expect_run(entry(strict), 2, "",
               "oidentry: 7 is not a listed value for SNMP-TARGET-MIB::snmpTargetParamsSecurityLevel: "
               "noAuthNoPriv(1), authNoPriv(2), authPriv(3); nothing sent (--strict)\n");
    // Nothing was sent, so there is still no row.
    EXPECT_EQ(snmpget({params_status + p1}), absent(params_status + p1));

    // Without -strict the left-out columns are warnings, and the agent decides.
    std::vector<std::string> values = base;
    // All four columns without DEFVAL are given here, so -strict has nothing to refuse. The
    // storage-type column is left to its DEFVAL.
    values.insert(values.end(), params_values.begin(), params_values.end());
    values.push_back("-strict");
    // Without -wait, a single SET carries the columns followed by createAndGo(4).
    expect_run(entry(values), 0,
               "SNMP-TARGET-MIB::snmpTargetParamsMPModel.\"p1\" = INTEGER: 1\n"
               "SNMP-TARGET-MIB::snmpTargetParamsSecurityModel.\"p1\" = INTEGER: 2\n"
               "SNMP-TARGET-MIB::snmpTargetParamsSecurityName.\"p1\" = STRING: \"public\"\n"
               "SNMP-TARGET-MIB::snmpTargetParamsSecurityLevel.\"p1\" = INTEGER: noAuthNoPriv(1)\n"
               "SNMP-TARGET-MIB::snmpTargetParamsRowStatus.\"p1\" = INTEGER: createAndGo(4)\n",
               "");
    EXPECT_EQ(snmpget({params_entry + ".6" + p1}), integer(params_entry + ".6" + p1, 3));  // its DEFVAL
}

// -d prints the SETs that would be sent and the columns left out, then exits 0. The SilentUdpPort
// counts datagrams, showing that none left the program.
TEST_F(Oidentry, DryRunSendsNothing) {
    // A UDP port that never answers. The program is run directly rather than through entry(),
    // because host and port must point here.
    e2e::SilentUdpPort silent;
    auto r =
        e2e::run_program(e2e::built_program("oidentry-cmd/oidentry").string(),
                         {"-r:127.0.0.1", "-p:" + std::to_string(silent.port()), mib(), "-add", "-wait",
                          "-o:SNMP-TARGET-MIB::snmpTargetParamsTable", "-i:p1", "-vb:snmpTargetParamsMPModel=3", "-d"});
    // -wait yields two SETs: createAndWait(5) alone, then the given column with active(1). The
    // not-given list includes the storage type with its DEFVAL. Warnings appear only for the three
    // columns without one.
    expect_run(r, 0,
               "Would send 2 SETs to 127.0.0.1:\n"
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
               "Nothing was sent (-d).\n",
               "oidentry: warning: SNMP-TARGET-MIB::snmpTargetParamsSecurityModel is not given and has no DEFVAL; "
               "the agent may refuse the row\n"
               "oidentry: warning: SNMP-TARGET-MIB::snmpTargetParamsSecurityName is not given and has no DEFVAL; the "
               "agent may refuse the row\n"
               "oidentry: warning: SNMP-TARGET-MIB::snmpTargetParamsSecurityLevel is not given and has no DEFVAL; "
               "the agent may refuse the row\n");
    EXPECT_EQ(silent.datagrams(), 0u);

    // A delete without the catalog is one SET of the RowStatus, printed as the bare 6, with "SET"
    // in the singular.
    auto rm = e2e::run_program(e2e::built_program("oidentry-cmd/oidentry").string(),
                               {"-r:127.0.0.1", "-p:" + std::to_string(silent.port()), "-rm", "-o:" + notify_table,
                                "-rs:5", "-i:110.49", "-d"});
    expect_run(rm, 0,
               "Would send 1 SET to 127.0.0.1:\n  " + notify_status + n1 + " = INTEGER: 6\nNothing was sent (-d).\n",
               "");
    // Still zero, so neither dry run sent anything.
    EXPECT_EQ(silent.datagrams(), 0u);
}

// A SET that times out may still have reached the agent. So oidentry exits 1 and points the user
// at oidpeek for the RowStatus instance rather than trying to undo anything.
TEST_F(Oidentry, TimeoutNote) {
    e2e::SilentUdpPort silent;
    const std::string program = e2e::built_program("oidentry-cmd/oidentry").string();
    const std::string port = "-p:" + std::to_string(silent.port());
    // -t:1 limits the wait to one second. Only the fixed start and end of the message are
    // compared, not the text between them.
    auto add = e2e::run_program(
        program, {"-r:127.0.0.1", port, "-t:1", "-v:2c", "-add", "-wait", "-o:" + notify_table, "-rs:5", "-i:110.49"});
    EXPECT_EQ(add.exit_status, 1);
    EXPECT_EQ(add.out, "");
    EXPECT_TRUE(add.err.starts_with("oidentry: SNMP SET failed: timeout after ")) << add.err;
    EXPECT_TRUE(add.err.ends_with(
        "; the agent may have changed the row anyway: check with oidpeek -o:" + notify_status + n1 + "\n"))
        << add.err;

    // For a delete, the note says "may have deleted" instead of "may have changed".
    auto rm =
        e2e::run_program(program, {"-r:127.0.0.1", port, "-t:1", "-rm", "-o:" + notify_table, "-rs:5", "-i:110.49"});
    EXPECT_EQ(rm.exit_status, 1);
    EXPECT_TRUE(rm.err.ends_with("; the agent may have deleted the row anyway: check with oidpeek -o:" + notify_status +
                                 n1 + "\n"))
        << rm.err;
    // One SET each (and the client's retries of it), no destroy(6) after the createAndWait.
    EXPECT_GE(silent.datagrams(), 2u);
}

// SNMPv3: the note only when the SET itself went out, not when engine
// discovery, which comes first, got no answer.
TEST_F(Oidentry, SnmpV3TimeoutNoteOnlyAfterTheSet) {
    const std::string program = e2e::built_program("oidentry-cmd/oidentry").string();
    // SetUp's SNMPv3 user, but sent to a silent port, so no agent ever answers.
    const std::vector<std::string> v3 = {"-v:3",    "-sn:entryuser",      "-ap:SHA", "-aw:entry-auth-pass",
                                         "-pp:AES", "-pw:entry-priv-pass"};
    // Runs oidentry at the given silent port with a one-second timeout, the v3 options, then the
    // case's arguments.
    auto at = [&](const e2e::SilentUdpPort& silent, std::vector<std::string> args) {
        std::vector<std::string> all = {"-r:127.0.0.1", "-p:" + std::to_string(silent.port()), "-t:1"};
        all.insert(all.end(), v3.begin(), v3.end());
        all.insert(all.end(), args.begin(), args.end());
        return e2e::run_program(program, all);
    };
    // args are the case's own options. err is a fmt format string whose {} gets the peer as
    // host:port.
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const std::string row = "-o:" + notify_table;
    const std::string note = "; the agent may have changed the row anyway: check with oidpeek -o:" + notify_status + n1;
    // In the first two cases the expected text ends without the note: the wait was for an engine
    // discovery report, so no SET had gone out.
    const std::vector<Case> cases = {
        // Discovery's one datagram, and no SET after it.
        {{"-add", "-wait", row, "-rs:5", "-i:110.49"}, "an engine discovery report from {} (0 retries)\n"},
        {{"-rm", row, "-rs:5", "-i:110.49"}, "an engine discovery report from {} (0 retries)\n"},
        // With the engine ID given there is no discovery: the datagram is the createAndWait SET.
        {{"-ei:80001f8880aabbccdd", "-add", "-wait", row, "-rs:5", "-i:110.49"},
         "a response to SetRequest from {} (0 retries)" + note + "\n"},
    };
    // Each case gets a fresh silent port, so its count starts at 0. Exactly one datagram means one
    // request with no retries.
    for (const Case& c : cases) {
        e2e::SilentUdpPort silent;
        const std::string peer = "127.0.0.1:" + std::to_string(silent.port());
        auto r = at(silent, c.args);
        EXPECT_EQ(r.exit_status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err,
                  "oidentry: SNMP SET failed: timeout after 1s waiting for " + fmt::format(fmt::runtime(c.err), peer));
        EXPECT_EQ(silent.datagrams(), 1u) << r.err;
    }
}

// Each case is refused before anything is sent: exit status 2 and empty standard output. At the
// end the agent still has no snmpTargetParamsTable rows.
TEST_F(Oidentry, UsageErrorsSendNothing) {
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    // The loop below turns the argument MIB into mib() and LONG into an -i with a long index. An
    // expected message may skip its middle with "...", and one without a final newline only has to
    // start standard error.
    const std::vector<Case> cases{
        {{"-r: ", "-add", "-o: ", "-i:1"}, "oidentry: host is required\n"},
        {{"-add", "-o: ", "-i:1"}, "oidentry: OID is required\n"},
        {{"-rm", "-wait", "-keep", "-o:1.3", "-i:1"}, "oidentry: -wait needs -add\n"},
        {{"-add", "-keep", "-o:1.3", "-i:1"}, "oidentry: -keep needs -wait\n"},
        {{"-add", "-o:ifTable", "-i:1"},
         "oidentry: invalid OID 'ifTable': ...: a name needs its module, such as IF-MIB::ifDescr.3, and the MIB "
         "catalog (-m)\n"},
        {{"-add", "-o:SNMP-TARGET-MIB::snmpTargetParamsTable", "-i:1"},
         "oidentry: SNMP-TARGET-MIB::snmpTargetParamsTable is a name; names need the MIB catalog (-m)\n"},
        {{"-add", "-o:1.3.6.1.6.3.12.1.3", "-i:1"},
         "oidentry: -rs is required without -m: the number of the table's RowStatus column\n"},
        {{"-add", "-o:1.3.6.1.4.1.99999.5", "-i:1", "MIB"},
         "oidentry: the MIB catalog has no table at .1.3.6.1.4.1.99999.5; give its RowStatus column with -rs\n"},
        {{"-add", "-o:IF-MIB::ifTable", "-i:1", "MIB"},
         "oidentry: IF-MIB::ifTable has no RowStatus column, so oidentry cannot add or delete its rows; use oidpoke "
         "to change it\n"},
        {{"-add", "-o:1.3.6.1.6.3.12.1.3", "-rs:7", "-i:1", "-i:2"},
         "oidentry: without the table in the MIB catalog, give the index as one -i with its numbers, such as "
         "-i:1.4.10.0.0.1\n"},
        {{"-add", "-o:1.3", "-rs:7", "LONG"}, "oidentry: invalid row OID "},
        {{"-add", "-o:1.3.6.1.6.3.12.1.3", "-rs:7", "-i:1", "-v:2c", "-sn:x"},
         "oidentry: options --security-name are valid for SNMPv3 only\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        std::string long_index = "1";
        // long_index is "1" followed by 130 ".1" arcs, 131 in all. With the table's 1.3, the row
        // OID is longer than the 128 sub-identifiers an SNMP OID may have.
        for (int k = 0; k < 130; ++k) long_index += ".1";
        for (std::string& a : args) {
            if (a == "MIB") a = mib();
            if (a == "LONG") a = "-i:" + long_index;
        }
        // A blank host comes in place of the usual one.
        auto r = args.front().starts_with("-r:")
                     ? e2e::run_program(e2e::built_program("oidentry-cmd/oidentry").string(), args)
                     : entry(args);
        EXPECT_EQ(r.exit_status, 2) << c.err << r.err;
        EXPECT_EQ(r.out, "");
        // Three ways to match. With "...", the text before it must start the output and the text
        // after it must end it. A message ending in a newline must match exactly. Any other
        // message only has to be a prefix.
        const auto dots = c.err.find("...");
        if (dots != std::string::npos) {
            EXPECT_TRUE(r.err.starts_with(c.err.substr(0, dots))) << r.err;
            EXPECT_TRUE(r.err.ends_with(c.err.substr(dots + 3))) << r.err;
        } else if (c.err.ends_with("\n")) {
            EXPECT_EQ(r.err, c.err);
        } else {
            EXPECT_TRUE(r.err.starts_with(c.err)) << r.err;
        }
    }
    // snmpwalk finds nothing in the table, so no refused case created a row.
    EXPECT_EQ(snmpwalk(params_table), params_table + " = No Such Object available on this agent at this OID\n");
}

}  // namespace
