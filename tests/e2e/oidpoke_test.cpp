// oidpoke run as a process against Debian's snmpd: standard output, standard error,
// the exit status and the agent's state afterwards, read back with Net-SNMP's snmpget.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <memory>
#include <string>
#include <vector>

#include "support/agents.hpp"
#include "support/process.hpp"
#include "testdata/catalog_fixture.hpp"

namespace {

using e2e::ProgramResult;

const std::string sys_descr = ".1.3.6.1.2.1.1.1.0";
const std::string sys_contact = ".1.3.6.1.2.1.1.4.0";
const std::string sys_location = ".1.3.6.1.2.1.1.6.0";
// snmpTargetAddrEntry and the IMPLIED index "poke".
const std::string target_entry = ".1.3.6.1.6.3.12.1.2.1";
// With an IMPLIED index, the four characters follow the column directly, with no length
// sub-identifier.
const std::string poke_row = ".112.111.107.101";

// Each test starts its own snmpd, configured with a v3 user that has read-write access at the
// authentication-plus-privacy level.
class Oidpoke : public ::testing::Test {
protected:
    void SetUp() override {
        e2e::AgentOptions options;
        options.extra_config = {
            "createUser pokeuser SHA \"poke-auth-pass\" AES \"poke-priv-pass\"",
            "rwuser pokeuser priv",
        };
        auto started = e2e::SnmpAgent::start(options);
        ASSERT_TRUE(started.has_value()) << started.error();
        agent_ = std::move(*started);
    }

    // Unlike the scripted tests, no version or community is fixed here. Runs that omit -v use
    // oidpoke's default, which the v1 error names in SnmpV1ErrorNames show to be v1.
    ProgramResult poke(std::vector<std::string> args, const std::string& stdin_text = "") {
        std::vector<std::string> all = {"-r:127.0.0.1", "-p:" + std::to_string(agent_->port())};
        all.insert(all.end(), args.begin(), args.end());
        return e2e::run_program(e2e::built_program("oidpoke-cmd/oidpoke").string(), e2e::with_peer_timeout(all),
                                {.stdin_text = stdin_text});
    }

    // What Net-SNMP's snmpget prints for the OIDs (numeric OIDs, full value lines).
    std::string snmpget(std::vector<std::string> oids) {
        const std::string seconds = std::to_string(e2e::peer_timeout.count());
        // Community public, numeric output (-On) so lines compare with the dotted constants, the
        // same timeout as oidpoke's peer, and no retries.
        std::vector<std::string> args = {
            "-v2c", "-c", "public", "-On", "-t", seconds, "-r", "0", fmt::format("127.0.0.1:{}", agent_->port())};
        args.insert(args.end(), oids.begin(), oids.end());
        // snmpget runs with an environment built around its own temporary folder, netsnmp_.
        auto r = e2e::run_program("/usr/bin/snmpget", args, {.env = e2e::netsnmp_environment(netsnmp_.path())});
        EXPECT_EQ(r.exit_status, 0) << r.err;
        return r.out;
    }

    std::unique_ptr<e2e::SnmpAgent> agent_;
    testdata::TempFolder netsnmp_;
};

using e2e::expect_run;

// snmpget's line for a string value, which oidpoke's own output also matches.
std::string string_line(const std::string& oid, const std::string& text) {
    return fmt::format("{} = STRING: \"{}\"\n", oid, text);
}

TEST_F(Oidpoke, StringSetOverEachVersion) {
    // No -v, so the default version is used.
    expect_run(poke({"-c:private", "-o:" + sys_contact, "-val:Ops team"}), 0, string_line(sys_contact, "Ops team"), "");
    EXPECT_EQ(snmpget({sys_contact}), string_line(sys_contact, "Ops team"));
    // An OID given without the leading dot is printed with one.
    expect_run(poke({"-v:2c", "-c:private", "-o:1.3.6.1.2.1.1.4.0", "-val:NOC"}), 0, string_line(sys_contact, "NOC"),
               "");
    EXPECT_EQ(snmpget({sys_contact}), string_line(sys_contact, "NOC"));
    // v3 with SHA authentication and AES privacy, matching the user created in SetUp.
    expect_run(poke({"-v:3", "-sn:pokeuser", "-ap:SHA", "-aw:poke-auth-pass", "-pp:AES", "-pw:poke-priv-pass",
                     "-o:" + sys_location, "-val:Server room 2"}),
               0, string_line(sys_location, "Server room 2"), "");
    EXPECT_EQ(snmpget({sys_location}), string_line(sys_location, "Server room 2"));
    // The GNU form and the empty value.
    expect_run(poke({"--community", "private", "--oid", sys_contact, "-val:"}), 0, string_line(sys_contact, ""), "");
    EXPECT_EQ(snmpget({sys_contact}), sys_contact + " = \"\"\n");  // snmpget's form of an empty string
}

TEST_F(Oidpoke, QuietPrintsTheValueOrNothing) {
    // -q with one variable prints just its value.
    expect_run(poke({"-q", "-c:private", "-o:" + sys_contact, "-val:Quiet one"}), 0, "Quiet one\n", "");
    // -q with -vb prints nothing, even for one variable.
    expect_run(poke({"-q", "-v:2c", "-c:private", "-vb:" + sys_location + "=Quiet two"}), 0, "", "");
    EXPECT_EQ(snmpget({sys_contact, sys_location}),
              string_line(sys_contact, "Quiet one") + string_line(sys_location, "Quiet two"));
}

TEST_F(Oidpoke, TwoVariablesAtomically) {
    expect_run(poke({"-v:2c", "-c:private", "-vb:" + sys_contact + "=Admin", "-vb:" + sys_location + "=Lab"}), 0,
               string_line(sys_contact, "Admin") + string_line(sys_location, "Lab"), "");
    EXPECT_EQ(snmpget({sys_contact, sys_location}),
              string_line(sys_contact, "Admin") + string_line(sys_location, "Lab"));

    // sysDescr.0 is not writable: the agent refuses the whole request and names it at index 2.
    expect_run(poke({"-v:2c", "-c:private", "-vb:" + sys_contact + "=Changed", "-vb:" + sys_descr + "=x"}), 1, "",
               "oidpoke: SNMP SET failed: notWritable for .1.3.6.1.2.1.1.1.0\n");
    EXPECT_EQ(snmpget({sys_contact}), string_line(sys_contact, "Admin"));

    testdata::TempFolder catalog;
    testdata::make_fixture_catalog(catalog.path());
    // With the catalog, oidpoke warns that sysDescr is read-only but still sends, and the agent's
    // error names it by MIB name.
    expect_run(poke({"-v:2c", "-c:private", "-m:" + catalog.path().string(), "-vb:" + sys_contact + "=Changed",
                     "-vb:SNMPv2-MIB::sysDescr.0=x"}),
               1, "",
               "oidpoke: warning: SNMPv2-MIB::sysDescr is read-only\n"
               "oidpoke: SNMP SET failed: notWritable for SNMPv2-MIB::sysDescr.0\n");
    EXPECT_EQ(snmpget({sys_contact}), string_line(sys_contact, "Admin"));
}

TEST_F(Oidpoke, FileLinesFirstThenVb) {
    testdata::TempFolder dir;
    const auto file = dir.path() / "vars.txt";
    // The file has a comment line, a blank line, leading spaces, a quoted value with escaped
    // quotes and a CRLF ending. The value set is Rack "7".
    e2e::write_text(file, "# the file's variables come first\n\n  " + sys_location + "=\"Rack \\\"7\\\"\"\r\n");
    // -vb comes first on the command line, yet the file's variable is printed first.
    expect_run(poke({"-v:2c", "-c:private", "-vb:" + sys_contact + "=From vb", "-vbf:" + file.string()}), 0,
               fmt::format("{} = STRING: \"Rack \\\"7\\\"\"\n", sys_location) + string_line(sys_contact, "From vb"),
               "");
    EXPECT_EQ(snmpget({sys_location}), fmt::format("{} = STRING: \"Rack \\\"7\\\"\"\n", sys_location));

    // -vbf with - as a separate argument reads the lines from standard input, and a :keyword works
    // there as it does on -vb.
    expect_run(poke({"-v:2c", "-c:private", "-vbf", "-"}, sys_contact + ":str=From stdin\n" + sys_location + "=Hall\n"),
               0, string_line(sys_contact, "From stdin") + string_line(sys_location, "Hall"), "");
    EXPECT_EQ(snmpget({sys_contact, sys_location}),
              string_line(sys_contact, "From stdin") + string_line(sys_location, "Hall"));

    // A bad line names its source; nothing is sent.
    expect_run(poke({"-v:2c", "-c:private", "-vbf:-"}, sys_contact + "=ok\n" + sys_location + ":int=many\n"), 2, "",
               "oidpoke: standard input line 2: value 'many' is not an int (-2147483648 to 2147483647)\n");
    EXPECT_EQ(snmpget({sys_contact}), string_line(sys_contact, "From stdin"));
}

TEST_F(Oidpoke, KeywordsCreateAndRemoveATargetRow) {
    const std::string domain = target_entry + ".2" + poke_row;
    const std::string address = target_entry + ".3" + poke_row;
    const std::string params = target_entry + ".7" + poke_row;
    const std::string status = target_entry + ".9" + poke_row;
    // Four columns of one row go in one SET, with status 4 (createAndGo). The colons in the hex
    // text only separate digits, giving six octets.
    expect_run(
        poke({"-v:2c", "-c:private", "-vb:" + domain + ":oid=.1.3.6.1.6.1.1", "-vb:" + address + ":hex=7f00:0001:0fa1",
              "-vb:" + params + ":str=pokeparams", "-vb:" + status + ":int=4"}),
        0,
        domain + " = OID: .1.3.6.1.6.1.1\n" + address + " = Hex-STRING: 7F 00 00 01 0F A1\n" +
            string_line(params, "pokeparams") + status + " = INTEGER: 4\n",
        "");
    // Once the row is made the agent reports status 1 (active), and snmpget's hex line ends with a
    // space.
    EXPECT_EQ(snmpget({domain, address, params, status}),
              domain + " = OID: .1.3.6.1.6.1.1\n" + address + " = Hex-STRING: 7F 00 00 01 0F A1 \n" +
                  string_line(params, "pokeparams") + status + " = INTEGER: 1\n");

    // By name through the catalog: the RowStatus label.
    testdata::TempFolder catalog;
    testdata::make_fixture_catalog(catalog.path());
    // The catalog resolves the quoted IMPLIED index and turns the label destroy into 6, which
    // removes the row.
    expect_run(poke({"-v:2c", "-c:private", "-m:" + catalog.path().string(),
                     "-o:SNMP-TARGET-MIB::snmpTargetAddrRowStatus.\"poke\"", "-val:destroy"}),
               0, "SNMP-TARGET-MIB::snmpTargetAddrRowStatus.\"poke\" = INTEGER: destroy(6)\n", "");
    EXPECT_EQ(snmpget({status}), status + " = No Such Instance currently exists at this OID\n");
}

TEST_F(Oidpoke, SnmpV1ErrorNames) {
    // v1 by default: an unknown object gives noSuchName, reported with host, port and index 1 for
    // the single -o variable.
    expect_run(
        poke({"-c:private", "-o:.1.3.6.1.2.1.1.99.0", "-val:x"}), 1, "",
        fmt::format("oidpoke: SNMP SET failed: SNMP error from 127.0.0.1:{}: noSuchName at index 1\n", agent_->port()));
    // An INTEGER sent for a string object gives badValue.
    expect_run(
        poke({"-c:private", "-o:" + sys_contact, "-val:5", "-tp:int"}), 1, "",
        fmt::format("oidpoke: SNMP SET failed: SNMP error from 127.0.0.1:{}: badValue at index 1\n", agent_->port()));
    // With two -vb variables, the index becomes the variable's OID instead.
    expect_run(poke({"-c:private", "-vb:" + sys_location + "=fine", "-vb:" + sys_contact + ":int=5"}), 1, "",
               "oidpoke: SNMP SET failed: badValue for .1.3.6.1.2.1.1.4.0\n");
    // The whole request failed, so sysLocation keeps the agent's starting value.
    EXPECT_EQ(snmpget({sys_location}), string_line(sys_location, "Unknown"));  // left as it was
}

TEST_F(Oidpoke, Counter64NeedsV2c) {
    // Refused before sending, with status 2, because v1 has no Counter64.
    expect_run(poke({"-c:private", "-o:.1.3.6.1.4.1.32473.1.0", "-val:5", "-tp:cnt64"}), 2, "",
               "oidpoke: Counter64 values need SNMP v2c or v3 (-v:2c); nothing sent\n");
}

TEST_F(Oidpoke, AVariableGivenTwice) {
    // The second value wins and takes the later place, so sysLocation prints before sysContact.
    expect_run(poke({"-v:2c", "-c:private", "-vb:" + sys_contact + "=first", "-vb:" + sys_location + "=here",
                     "-vb:1.3.6.1.2.1.1.4.0=second"}),
               0, string_line(sys_location, "here") + string_line(sys_contact, "second"),
               "oidpoke: warning: .1.3.6.1.2.1.1.4.0 is given twice (-vb and -vb); the second value is sent\n");
    EXPECT_EQ(snmpget({sys_contact}), string_line(sys_contact, "second"));
}

TEST_F(Oidpoke, TheAnswerByNameWithTheCatalog) {
    testdata::TempFolder catalog;
    testdata::make_fixture_catalog(catalog.path());
    expect_run(
        poke({"-v:2c", "-c:private", "-m:" + catalog.path().string(), "-o:SNMPv2-MIB::sysContact.0", "-val:Named"}), 0,
        "SNMPv2-MIB::sysContact.0 = STRING: \"Named\"\n", "");
    // The label disabled is sent as 2, as snmpget confirms.
    expect_run(poke({"-v:2c", "-c:private", "-m:" + catalog.path().string(), "-o:SNMPv2-MIB::snmpEnableAuthenTraps.0",
                     "-val:disabled"}),
               0, "SNMPv2-MIB::snmpEnableAuthenTraps.0 = INTEGER: disabled(2)\n", "");
    EXPECT_EQ(snmpget({".1.3.6.1.2.1.11.30.0"}), ".1.3.6.1.2.1.11.30.0 = INTEGER: 2\n");
}

TEST_F(Oidpoke, WarningOrder) {
    testdata::TempFolder catalog;
    testdata::make_fixture_catalog(catalog.path());
    // A newer, damaged index file is passed over with a warning of its own.
    e2e::write_text(catalog.path() / "mib-index-20300101-0000.bin", "not an index");
    const std::string mib = "-m:" + catalog.path().string();
    // Bindings that each cause a message: read-only sysDescr, an OID with no MIB type, and
    // sysContact given twice.
    auto r = poke({"-v:2c", "-c:private", mib, "-vb:" + sys_descr + "=x", "-vb:.1.3.6.1.4.1.32473.1.0=y",
                   "-vb:" + sys_contact + "=a", "-vb:" + sys_contact + "=b"});
    EXPECT_EQ(r.exit_status, 1) << r.err;
    std::vector<std::string> lines;
    // Splits standard error at each newline; the final newline leaves no empty entry.
    for (std::size_t pos = 0; pos < r.err.size();) {
        auto end = r.err.find('\n', pos);
        lines.push_back(r.err.substr(pos, end - pos));
        pos = end + 1;
    }
    ASSERT_EQ(lines.size(), 5u) << r.err;
    // The catalog warning comes first and names the index file used instead.
    EXPECT_TRUE(lines[0].starts_with("oidpoke: warning: ") && lines[0].ends_with("; using mib-index-20260101-0000.bin"))
        << lines[0];
    EXPECT_EQ(lines[1], "oidpoke: warning: no MIB type for .1.3.6.1.4.1.32473.1.0; sending the value as str");
    EXPECT_EQ(lines[2], "oidpoke: warning: .1.3.6.1.2.1.1.4.0 is given twice (-vb and -vb); the second value is sent");
    EXPECT_EQ(lines[3], "oidpoke: warning: SNMPv2-MIB::sysDescr is read-only");
    EXPECT_EQ(lines[4], "oidpoke: SNMP SET failed: notWritable for SNMPv2-MIB::sysDescr.0");

    // A usage error: the catalog's warning, then the error line, without the value warnings.
    auto usage = poke({"-v:2c", mib, "-strict", "-vb:" + sys_descr + "=x", "-vb:.1.3.6.1.4.1.32473.1.0=y"});
    EXPECT_EQ(usage.exit_status, 2);
    EXPECT_TRUE(usage.err.starts_with("oidpoke: warning: ")) << usage.err;
    EXPECT_TRUE(
        usage.err.ends_with("; using mib-index-20260101-0000.bin\n"
                            "oidpoke: no MIB definition for .1.3.6.1.4.1.32473.1.0, so the value cannot be "
                            "checked; nothing sent (--strict)\n"))
        << usage.err;
}

}  // namespace
