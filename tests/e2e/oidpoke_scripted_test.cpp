// oidpoke against the scripted agent: answers snmpd does not give (tooBig, odd error
// indexes, a wrong number of bindings), the values that reach the agent, and runs
// that must send nothing.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <memory>
#include <string>
#include <vector>

#include "support/process.hpp"
#include "support/scripted_agent.hpp"
#include "testdata/poke/poke_catalog.hpp"

namespace {

using e2e::ProgramResult;
using e2e::ScriptedAgent;

// Instances of the standard system group: sysContact.0, sysName.0 and sysLocation.0. The
// catalog-backed runs below print them under SNMPv2-MIB names.
const std::string contact = ".1.3.6.1.2.1.1.4.0";
const std::string name = ".1.3.6.1.2.1.1.5.0";
const std::string location = ".1.3.6.1.2.1.1.6.0";
// Prefix of the poke test MIB's objects. The trailing dot lets a test append column and instance,
// so poke + "2.0" is the variable the catalog prints as pokeMac.0.
const std::string poke = ".1.3.6.1.4.1.32473.77.1.";

// Returns the started agent, or nullptr after recording a non-fatal failure with the start error.
// EXPECT is used because gtest's ASSERT macros need a void function, so each caller follows with
// ASSERT_TRUE to stop the test.
std::unique_ptr<ScriptedAgent> start(const ScriptedAgent::Script& script) {
    auto agent = ScriptedAgent::start(script);
    EXPECT_TRUE(agent.has_value()) << agent.error();
    return agent ? std::move(*agent) : nullptr;
}

// Fixes the local peer, the port, SNMP v2c and community private ahead of the test's own
// arguments. stdin_text becomes the child's standard input, which the -vbf:- runs read their
// variable lines from.
ProgramResult poke_at(std::uint16_t port, std::vector<std::string> args, const std::string& stdin_text = "") {
    std::vector<std::string> all = {"-r:127.0.0.1", "-p:" + std::to_string(port), "-v:2c", "-c:private"};
    all.insert(all.end(), args.begin(), args.end());
    return e2e::run_program(e2e::built_program("oidpoke-cmd/oidpoke").string(), e2e::with_peer_timeout(all),
                            {.stdin_text = stdin_text});
}

using e2e::expect_run;

// The poke catalog is built once per suite into a temporary folder, shared by every test through
// mib() and removed after the last test.
class OidpokeScripted : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        catalog_ = std::make_unique<testdata::TempFolder>();
        testdata::make_poke_catalog(catalog_->path());
    }
    static void TearDownTestSuite() { catalog_.reset(); }
    // The -m: option that points oidpoke at the shared catalog.
    static std::string mib() { return "-m:" + catalog_->path().string(); }
    static inline std::unique_ptr<testdata::TempFolder> catalog_;
};

TEST_F(OidpokeScripted, TooBig) {
    ScriptedAgent::Script s;
    // tooBig with error index 0 answers every request here, so all three runs fail. Only the
    // message changes, chosen by how many variables were given and in which form.
    s.set_error("tooBig", 0);
    auto agent = start(s);
    ASSERT_TRUE(agent);
    // One variable given with -vb: the message blames the size of the value.
    expect_run(poke_at(agent->port(), {"-vb:" + contact + "=a"}), 1, "",
               "oidpoke: SNMP SET failed: the agent answered tooBig: the value is too big for one request to it\n");
    // Three variables: the count is named and splitting is advised, since separate runs would not
    // be applied together.
    expect_run(poke_at(agent->port(), {"-vb:" + contact + "=a", "-vb:" + name + "=b", "-vb:" + location + "=c"}), 1, "",
               "oidpoke: SNMP SET failed: the agent answered tooBig: 3 variables are too many for one request to it. "
               "Split them into several runs, which are then not all-or-nothing\n");
    // The -o/-val form gets the agent's raw error instead, with host, port and index.
    expect_run(
        poke_at(agent->port(), {"-o:" + contact, "-val:a"}), 1, "",
        fmt::format("oidpoke: SNMP SET failed: SNMP error from 127.0.0.1:{}: tooBig at index 0\n", agent->port()));
    // Each failure came after its request was sent. The three variables went out as one SET
    // carrying all three OIDs, not split.
    EXPECT_EQ(
        e2e::request_lines(agent->requests()),
        (std::vector<std::string>{"set " + contact, "set " + contact + " " + name + " " + location, "set " + contact}));
}

TEST_F(OidpokeScripted, TheErrorIndexNamesTheVariable) {
    ScriptedAgent::Script s;
    // The arguments read as status, error index and the number of the request answered, as the
    // runs bear out: run 1 gets index 2, run 2 gets index 0, run 3 gets index 4, and run 4 gets
    // inconsistentValue at index 2.
    s.set_error("wrongValue", 2, 1).set_error("wrongValue", 0, 2).set_error("wrongValue", 4, 3);
    s.set_error("inconsistentValue", 2, 4);
    auto agent = start(s);
    ASSERT_TRUE(agent);
    const std::vector<std::string> three = {"-vb:" + contact + "=a", "-vb:" + name + "=b", "-vb:" + location + "=c"};
    // Index 2 is 1-based, so it names the second binding, sysName.0, by its numeric OID.
    expect_run(poke_at(agent->port(), three), 1, "", "oidpoke: SNMP SET failed: wrongValue for .1.3.6.1.2.1.1.5.0\n");
    // Index 0 points at no binding, so only the status is reported.
    expect_run(poke_at(agent->port(), three), 1, "", "oidpoke: SNMP SET failed: wrongValue\n");
    // Index 4 is past the three bindings sent, so again no variable is named.
    expect_run(poke_at(agent->port(), three), 1, "", "oidpoke: SNMP SET failed: wrongValue\n");
    std::vector<std::string> named = three;
    // With the catalog, the same index 2 names the variable by its MIB name.
    named.push_back(mib());
    expect_run(poke_at(agent->port(), named), 1, "",
               "oidpoke: SNMP SET failed: inconsistentValue for SNMPv2-MIB::sysName.0\n");
}

TEST_F(OidpokeScripted, AWrongNumberOfBindings) {
    ScriptedAgent::Script s;
    // Rule for the first request: its answer is cut to one binding.
    ScriptedAgent::Rule fewer;
    fewer.nth = {1};
    fewer.truncate = 1;
    // Rule for the second request: an extra binding is appended to its answer.
    ScriptedAgent::Rule more;
    more.nth = {2};
    more.append = {{location, e2e::octets("extra")}};
    s.rule(fewer).rule(more);
    auto agent = start(s);
    ASSERT_TRUE(agent);
    // Two bindings sent and one answered: the run fails with the count received.
    expect_run(poke_at(agent->port(), {"-vb:" + contact + "=a", "-vb:" + name + "=b"}), 1, "",
               "oidpoke: unexpected SNMP response (1 varbind(s))\n");
    // One binding sent and two answered also fails, so the count must match exactly.
    expect_run(poke_at(agent->port(), {"-o:" + contact, "-val:a"}), 1, "",
               "oidpoke: unexpected SNMP response (2 varbind(s))\n");
}

TEST_F(OidpokeScripted, EachKeywordReachesTheAgent) {
    auto agent = start(ScriptedAgent::Script{});
    ASSERT_TRUE(agent);
    // Plain OIDs with no catalog, so each value's type comes only from its keyword, or from no
    // keyword for 11.0.
    const std::string base = ".1.3.6.1.4.1.32473.9.";
    auto r = poke_at(agent->port(), {"-vb:" + base + "1.0:int=-5", "-vb:" + base + "2.0:uint=4294967295",
                                     "-vb:" + base + "3.0:str=a b", "-vb:" + base + "4.0:hex=0x0a1b",
                                     "-vb:" + base + "5.0:oid=.1.3.6.1.4.1", "-vb:" + base + "6.0:ip=10.0.0.1",
                                     "-vb:" + base + "7.0:ticks=1d 10:17:36.78", "-vb:" + base + "8.0:cnt32=9",
                                     "-vb:" + base + "9.0:cnt64=18446744073709551615", "-vb:" + base + "10.0:bits=0,3",
                                     "-vb:" + base + "11.0=plain"});
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    auto seen = agent->requests();
    // All eleven bindings went out in one SET.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].pdu, "set");
    // Traced values: uint is sent as Gauge32. The ticks 1d 10:17:36.78 are 86400 + 37056.78 =
    // 123456.78 s, or 12345678 hundredths. Bits 0,3 set the first and fourth bits of the first
    // octet, 0x80 | 0x10 = 0x90. A value with no keyword goes as an octet string. Both uint and
    // cnt64 take their type's maximum.
    EXPECT_EQ(seen[0].values,
              (std::vector<e2e::ScriptValue>{
                  e2e::integer(-5), e2e::gauge32(4294967295), e2e::octets("a b"), e2e::hex("0a1b"),
                  e2e::object_id(".1.3.6.1.4.1"), e2e::ip_address("10.0.0.1"), e2e::timeticks(12345678),
                  e2e::counter32(9), e2e::counter64(18446744073709551615ull), e2e::hex("90"), e2e::octets("plain")}));
    // Output echoes each binding in the order given, with its type name.
    EXPECT_TRUE(r.out.starts_with(base + "1.0 = INTEGER: -5\n" + base + "2.0 = Gauge32: 4294967295\n")) << r.out;

    // The same single variable with -tp, and more than ten variables in one request.
    expect_run(poke_at(agent->port(), {"-o:" + base + "6.0", "-val:192.0.2.7", "-tp:ip"}), 0,
               base + "6.0 = IpAddress: 192.0.2.7\n", "");
    std::vector<std::string> many;
    // Twelve distinct OIDs, base.20.1 to base.20.12, with values v1 to v12. -q keeps standard
    // output empty.
    for (int i = 1; i <= 12; ++i) many.push_back(fmt::format("-vb:{}20.{}=v{}", base, i, i));
    many.push_back("-q");
    expect_run(poke_at(agent->port(), many), 0, "", "");
    seen = agent->requests();
    // Requests so far: the eleven-binding SET, the -tp SET, then this one, whose twelve OIDs went
    // in one PDU.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[2].oids.size(), 12u);
}

TEST_F(OidpokeScripted, TypedByTheMibSyntax) {
    auto agent = start(ScriptedAgent::Script{});
    ASSERT_TRUE(agent);
    // No keywords here: each value is converted by the catalog's syntax for its object, whether
    // reached by name or by numeric OID.
    auto r =
        poke_at(agent->port(), {mib(), "-vb:POKE-TEST-MIB::pokeState.0=down", "-vb:" + poke + "2.0=00:1a:2b:3c:4d:5e",
                                "-vb:" + poke + "3.0=alpha,delta", "-vb:POKE-TEST-MIB::pokeAddr.0=2001:db8::1",
                                "-vb:" + poke + "7.0=1d 10:17:36.78", "-vb:" + poke + "10.0=SNMPv2-MIB::sysUpTime"});
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    auto seen = agent->requests();
    ASSERT_EQ(seen.size(), 1u);
    // down becomes the enumeration value 2, and the MAC text becomes its six octets. The named
    // bits become the two octets shown and the IPv6 text becomes 16 octets. The timeticks are
    // traced as in EachKeywordReachesTheAgent, and a MIB name given as a value becomes its OID.
    EXPECT_EQ(seen[0].values,
              (std::vector<e2e::ScriptValue>{e2e::integer(2), e2e::hex("001a2b3c4d5e"), e2e::hex("8040"),
                                             e2e::hex("20010db8000000000000000000000001"), e2e::timeticks(12345678),
                                             e2e::object_id(".1.3.6.1.2.1.1.3")}));
    // Output uses MIB names and enumeration labels, and shows the octet string in the form it was
    // given.
    EXPECT_TRUE(
        r.out.starts_with("POKE-TEST-MIB::pokeState.0 = INTEGER: down(2)\n"
                          "POKE-TEST-MIB::pokeMac.0 = STRING: 00:1a:2b:3c:4d:5e\n"))
        << r.out;
}

TEST_F(OidpokeScripted, ChecksWarnAndStrictSendsNothing) {
    auto agent = start(ScriptedAgent::Script{});
    ASSERT_TRUE(agent);
    // Each binding trips one check: read-only, not a listed enumeration value, out of range,
    // Opaque, given twice (with :int, then :hex), and no MIB entry at all.
    const std::vector<std::string> vars = {mib(),
                                           "-vb:" + poke + "9.0=text",
                                           "-vb:" + poke + "1.0=9",
                                           "-vb:" + poke + "2.0:int=5",
                                           "-vb:" + poke + "5.0=11",
                                           "-vb:" + poke + "6.0=blob",
                                           "-vb:" + poke + "2.0:hex=001a2b3c4d5e",
                                           "-vb:.1.3.6.1.4.1.32473.9.1.0=x"};
    auto r = poke_at(agent->port(), vars);
    EXPECT_EQ(r.exit_status, 0) << r.err;
    // Without -strict the warnings are printed and the SET still goes out. The duplicate and
    // no-type warnings come first; the per-object checks follow in the order given. Only the
    // second pokeMac value is checked, so its earlier :int causes no type warning.
    EXPECT_EQ(r.err,
              "oidpoke: warning: .1.3.6.1.4.1.32473.77.1.2.0 is given twice (-vb and -vb); the second value is sent\n"
              "oidpoke: warning: no MIB type for .1.3.6.1.4.1.32473.9.1.0; sending the value as str\n"
              "oidpoke: warning: POKE-TEST-MIB::pokeLabel is read-only\n"
              "oidpoke: warning: 9 is not a listed value for POKE-TEST-MIB::pokeState: up(1), down(2), testing(3)\n"
              "oidpoke: warning: 11 is outside 1..10 for POKE-TEST-MIB::pokeLevel\n"
              "oidpoke: warning: POKE-TEST-MIB::pokeBlob is Opaque, which oidpoke cannot build from text; sending "
              "the value as str\n");
    // Sent once despite all six warnings.
    EXPECT_EQ(agent->requests().size(), 1u);

    // The unknown OID is dropped, so the refusal lists only the four catalog checks, joined with
    // "; " on one line, with exit status 2. The duplicate's warning is not printed in this run.
    std::vector<std::string> strict = vars;
    strict.pop_back();
    strict.push_back("-strict");
    expect_run(poke_at(agent->port(), strict), 2, "",
               "oidpoke: POKE-TEST-MIB::pokeLabel is read-only; 9 is not a listed value for POKE-TEST-MIB::pokeState: "
               "up(1), down(2), testing(3); 11 is outside 1..10 for POKE-TEST-MIB::pokeLevel; POKE-TEST-MIB::pokeBlob "
               "is Opaque, which oidpoke cannot build from text; sending the value as str; nothing sent (--strict)\n");
    // Under -strict, a keyword type that contradicts the MIB syntax is refused.
    expect_run(poke_at(agent->port(), {mib(), "-strict", "-o:" + poke + "2.0", "-val:5", "-tp:int"}), 2, "",
               "oidpoke: type int sends INTEGER, but POKE-TEST-MIB::pokeMac is OCTET STRING; nothing sent "
               "(--strict)\n");
    // -strict also refuses a variable the catalog cannot check at all.
    expect_run(poke_at(agent->port(), {mib(), "-strict", "-vb:.1.3.6.1.4.1.32473.9.1.0=x"}), 2, "",
               "oidpoke: no MIB definition for .1.3.6.1.4.1.32473.9.1.0, so the value cannot be checked; nothing "
               "sent (--strict)\n");
    testdata::TempFolder empty;
    // An empty folder loads no catalog, so its warning comes first, then the refusal, since
    // nothing can be checked.
    expect_run(poke_at(agent->port(), {"-m:" + empty.path().string(), "-strict", "-vb:" + contact + "=x"}), 2, "",
               fmt::format("oidpoke: warning: no mib-index-*.bin or mib-index-*.bin.gz in {}\n"
                           "oidpoke: no MIB catalog was loaded, so the value cannot be checked; nothing sent "
                           "(--strict)\n",
                           empty.path().string()));
    // Strict and the checks all pass: sent.
    expect_run(poke_at(agent->port(), {mib(), "-strict", "-q", "-o:POKE-TEST-MIB::pokeLevel.0", "-val:3"}), 0,
               "3 steps\n", "");
    // Only the first run and this one reached the agent; every -strict refusal sent nothing.
    EXPECT_EQ(agent->requests().size(), 2u);
}

TEST_F(OidpokeScripted, DryRunSendsNothing) {
    auto agent = start(ScriptedAgent::Script{});
    ASSERT_TRUE(agent);
    // -d with one catalog object and one standard object: neither is sent.
    auto r = poke_at(agent->port(), {mib(), "-d", "-vb:POKE-TEST-MIB::pokeState.0=down", "-vb:" + contact + "=x"});
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // The report opens with one Would set line per binding, then the notice, then a blank line
    // before further text.
    EXPECT_TRUE(
        r.out.starts_with("Would set POKE-TEST-MIB::pokeState.0 = INTEGER: down(2)\n"
                          "Would set SNMPv2-MIB::sysContact.0 = STRING: \"x\"\n"
                          "Nothing was sent (-d).\n\n"))
        << r.out;
    // Further down, a block starts with the sysContact name after a blank line.
    EXPECT_NE(r.out.find("\n\nSNMPv2-MIB::sysContact"), std::string::npos) << r.out;
    // The report ends with exactly one newline.
    EXPECT_TRUE(r.out.ends_with("\n") && !r.out.ends_with("\n\n")) << r.out;

    testdata::TempFolder empty;
    // Without a catalog the dry run prints a single line, and the catalog warning still goes to
    // standard error.
    auto without = poke_at(agent->port(), {"-m:" + empty.path().string(), "-d", "-o:" + contact, "-val:x"});
    EXPECT_EQ(without.exit_status, 0) << without.err;
    EXPECT_EQ(without.out, "No MIB catalog was loaded. Nothing was sent (-d).\n");
    EXPECT_TRUE(without.err.starts_with("oidpoke: warning: no mib-index-*.bin")) << without.err;
    // The host and the variables are still checked.
    expect_run(e2e::run_program(e2e::built_program("oidpoke-cmd/oidpoke").string(),
                                {"--host= ", "-m:" + empty.path().string(), "-d", "-o:" + contact, "-val:x"}),
               2, "", without.err + "oidpoke: host is required\n");

    // No run in this test sent a request.
    EXPECT_TRUE(agent->requests().empty());
}

// A row whose IMPLIED last INDEX part is empty: the name and the Instance line
// end with the part before it, and that name, given back, is the same variable.
TEST_F(OidpokeScripted, DryRunOfARowWithAnEmptyImpliedLastPart) {
    testdata::TempFolder catalog;
    // One table indexed by rowOwner then rowName, with "y" set on rowName as the IMPLIED part.
    // Both index columns are text of size 0..32, and rowValue is the only read-create column.
    testdata::make_test_catalog(catalog.path(), {{"POKE-ROW-MIB", R"json({
  "fv": 1,
  "syntax": {"SnmpAdminString": {"t": "OCTET STRING", "h": "255t", "z": ["0..32"]}},
  "tables": [
    {"n": "rowTable", "i": "1.3.6.1.4.1.32473.78.1",
     "x": [{"n": "rowOwner", "s": "SnmpAdminString"}, {"n": "rowName", "s": "SnmpAdminString", "y": true}],
     "c": [{"n": "rowOwner", "i": "1.3.6.1.4.1.32473.78.1.1.1", "s": "SnmpAdminString", "a": "not-accessible"},
           {"n": "rowName", "i": "1.3.6.1.4.1.32473.78.1.1.2", "s": "SnmpAdminString", "a": "not-accessible"},
           {"n": "rowValue", "i": "1.3.6.1.4.1.32473.78.1.1.3", "t": "Integer32", "a": "read-create"}]}
  ]
})json"}},
                                {{{1, 3, 6, 1, 4, 1, 32473, 78}, "POKE-ROW-MIB"}});
    auto agent = start(ScriptedAgent::Script{});
    ASSERT_TRUE(agent);
    const std::string m = "-m:" + catalog.path().string();
    // The numeric form is column 3 (rowValue), then rowOwner as length 2 and two bytes, then
    // nothing for the empty IMPLIED rowName. The second entry is the name the first one prints,
    // given back.
    for (const std::string given : {".1.3.6.1.4.1.32473.78.1.1.3.2.97.98", "POKE-ROW-MIB::rowValue.\"ab\""}) {
        auto r = poke_at(agent->port(), {m, "-d", "-o:" + given, "-val:5"});
        EXPECT_EQ(r.exit_status, 0) << given << ": " << r.err;
        EXPECT_EQ(r.err, "") << given;
        // Both forms print the same name and instance, so the printed name leads back to the same
        // variable.
        EXPECT_TRUE(r.out.starts_with("Would set POKE-ROW-MIB::rowValue.\"ab\" = INTEGER: 5\n")) << given << r.out;
        EXPECT_NE(r.out.find("\n  Index:      rowOwner, rowName\n  Instance:   \"ab\"\n"), std::string::npos)
            << given << r.out;
    }
    EXPECT_TRUE(agent->requests().empty());
}

TEST_F(OidpokeScripted, TheClientsLimitIsSixtyFiveThousand) {
    auto agent = start(ScriptedAgent::Script{});
    ASSERT_TRUE(agent);
    std::string lines;
    // i yields distinct OIDs; for example, i = 65535 gives .9.65.535. The 65536 lines, one more
    // than the limit, are fed through standard input.
    for (int i = 0; i < 65536; ++i) lines += fmt::format(".1.3.6.1.4.1.32473.9.{}.{}=x\n", i / 1000, i % 1000);
    // The limit is checked before anything is sent, and the SET is refused rather than split,
    // because it must be applied as a whole.
    expect_run(poke_at(agent->port(), {"-vbf:-"}, lines), 1, "",
               "oidpoke: SNMP SET failed: configuration error: set_many: 65536 varbinds exceeds "
               "max_oids_per_request (65535); SET must be atomic and cannot be split across PDUs\n");
    EXPECT_TRUE(agent->requests().empty());
}

// Standard output to a pipe whose reader has gone: the SET is done, so that is no failure.
// Standard output to a full device: the error line and status 1.
TEST_F(OidpokeScripted, OutputThatCannotBeWritten) {
    auto agent = start(ScriptedAgent::Script{});
    ASSERT_TRUE(agent);
    const std::string program = e2e::built_program("oidpoke-cmd/oidpoke").string();
    const std::vector<std::string> args = {
        "-r:127.0.0.1", "-p:" + std::to_string(agent->port()), "-v:2c", "-c:private", "-o:" + contact, "-val:x"};
    // A Python wrapper closes the pipe's read end and runs oidpoke with the write end as its
    // standard output. It then prints the exit status and standard error joined by |.
    std::vector<std::string> gone = {"-c",
                                     "import os, subprocess, sys\n"
                                     "r, w = os.pipe()\n"
                                     "os.close(r)\n"
                                     "p = subprocess.run(sys.argv[1:], stdout=w, stderr=subprocess.PIPE)\n"
                                     "sys.stdout.write('%d|%s' % (p.returncode, p.stderr.decode()))\n",
                                     program};
    gone.insert(gone.end(), args.begin(), args.end());
    auto r = e2e::run_program("/usr/bin/python3", gone);
    // Status 0 and an empty standard error: the unread pipe is not reported.
    EXPECT_EQ(r.out, "0|");

    // This time standard output goes to a full device through the run_in_script helper.
    auto f = e2e::run_in_script(e2e::full_output, program, args);
    EXPECT_EQ(f.exit_status, 1);
    EXPECT_EQ(f.err, "oidpoke: failed to write output: No space left on device\n");
    // Both runs sent their SET; the output failure comes only after the request.
    EXPECT_EQ(agent->requests().size(), 2u);
}

TEST(OidpokeNoAnswer, TimeoutAfterTheLateWarnings) {
    // A UDP port that receives datagrams but never answers.
    e2e::SilentUdpPort silent;
    auto r = e2e::run_program(
        e2e::built_program("oidpoke-cmd/oidpoke").string(),
        {"-r:127.0.0.1", "-p:" + std::to_string(silent.port()), "-t:1", "-o:1.3.6.1.2.1.1.4.0", "-val:x"});
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.out, "");
    // With -t:1 the run gives up after one second.
    EXPECT_TRUE(r.err.starts_with("oidpoke: SNMP SET failed: timeout after 1s waiting for ")) << r.err;
    // Exactly one datagram arrived, so no retry was sent.
    EXPECT_EQ(silent.datagrams(), 1u);
}

}  // namespace
