// oidtrek run as a process against Debian's snmpd: standard output, standard
// error and the exit status checked together, walks compared with snmpwalk.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "support/agents.hpp"
#include "support/process.hpp"
#include "support/v3_agents.hpp"
#include "testdata/catalog_fixture.hpp"

namespace {

using e2e::ProgramResult;

// Subtrees whose rows change from one walk to the next (the walkers' own
// UDP sockets, TCP connections, and the CPU and I/O rates that snmpd has only
// once it took its second sample, which a slow walk outlasts): left out of
// the view that is compared.
const std::vector<std::string> stable_view = {
    "view stable included .1",
    "view stable excluded .1.3.6.1.2.1.6",
    "view stable excluded .1.3.6.1.2.1.7",
    "view stable excluded .1.3.6.1.2.1.25.4",
    "view stable excluded .1.3.6.1.2.1.25.5",
    "view stable excluded .1.3.6.1.4.1.2021.11",
    "rocommunity stablewalk 127.0.0.1 -V stable",
};

// One snmpd serves the whole suite: the stable view for community stablewalk, community wexlon,
// SNMPv3 user trekuser with authentication and privacy, and an extend entry running csv.sh; the
// catalog and scratch folders live as long as the agent.
class OidtrekSnmpd : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // dir_ must exist before the agent starts, because the extend line names the path of
        // csv.sh inside it.
        dir_ = std::make_unique<testdata::TempFolder>();
        // Output that needs quoting in CSV: a comma, a double quote, a line feed.
        e2e::write_text(dir_->path() / "csv.sh", "#!/bin/sh\nprintf 'a,b\\n\"q\"\\n'\n");
        // Gives the owner read, write and execute on the script so the agent can run it.
        std::filesystem::permissions(dir_->path() / "csv.sh", std::filesystem::perms::owner_all);
        e2e::AgentOptions options;
        options.extra_config = stable_view;
        options.extra_config.insert(options.extra_config.end(),
                                    {
                                        "rocommunity wexlon 127.0.0.1",
                                        "createUser trekuser SHA \"trek-auth-pass\" AES \"trek-priv-pass\"",
                                        "rouser trekuser priv",
                                        "extend csvtest " + (dir_->path() / "csv.sh").string(),
                                    });
        auto started = e2e::SnmpAgent::start(options);
        ASSERT_TRUE(started.has_value()) << started.error();
        agent_ = std::move(*started);
        catalog_dir_ = std::make_unique<testdata::TempFolder>();
        testdata::make_fixture_catalog(catalog_dir_->path());
    }
    static void TearDownTestSuite() {
        agent_.reset();
        catalog_dir_.reset();
        dir_.reset();
    }

    static std::string trek_path() { return e2e::built_program("oidtrek-cmd/oidtrek").string(); }
    // Puts host and port in front of the given arguments and adds with_peer_timeout's options.
    static ProgramResult trek(std::vector<std::string> args, const e2e::RunOptions& options = {}) {
        args.insert(args.begin(), {"-r:127.0.0.1", port()});
        return e2e::run_program(trek_path(), e2e::with_peer_timeout(std::move(args)), options);
    }
    // Runs snmpwalk with -On for numeric OIDs, -t set to peer_timeout's count, -r 0 for no
    // retries, then the agent address and the OID last; the Net-SNMP environment points into dir_.
    static ProgramResult snmpwalk(std::vector<std::string> args, const std::string& oid) {
        e2e::RunOptions options;
        options.env = e2e::netsnmp_environment(dir_->path() / "netsnmp");
        args.insert(args.begin(), {"-On", "-t", std::to_string(e2e::peer_timeout.count()), "-r", "0"});
        args.push_back("127.0.0.1:" + std::to_string(agent_->port()));
        args.push_back(oid);
        return e2e::run_program("/usr/bin/snmpwalk", args, options);
    }
    static std::string port() { return "-p:" + std::to_string(agent_->port()); }
    static std::string mib() { return "-m:" + catalog_dir_->path().string(); }

    static inline std::unique_ptr<e2e::SnmpAgent> agent_;
    static inline std::unique_ptr<testdata::TempFolder> catalog_dir_;
    static inline std::unique_ptr<testdata::TempFolder> dir_;
};

using e2e::expect_run;

// The OIDs of the lines ".1.3... = ..." in walk output, in order.
std::vector<std::string> oids_of(const std::string& text) {
    // Matches a line that begins with a dotted numeric OID of at least two arcs followed by " = ",
    // capturing the OID.
    static const std::regex row(R"(^(\.[0-9]+(\.[0-9]+)+) = )");
    std::vector<std::string> oids;
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find('\n', start);
        // A last line without a line feed still counts.
        if (end == std::string::npos) end = text.size();
        std::smatch m;
        const std::string line = text.substr(start, end - start);
        // snmpwalk also prints the endOfMibView that ends its walk.
        if (std::regex_search(line, m, row) &&
            !line.ends_with(" = No more variables left in this MIB View (It is past the end of the MIB tree)"))
            oids.push_back(m[1]);
        start = end + 1;
    }
    return oids;
}

// Splits text into lines with no filtering; empty text gives no lines, and a final line without a
// line feed is kept.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The fields of CSV text as Python's csv module reads them, one row a line, fields joined by '|'.
std::string python_csv(const std::string& text) {
    // Same reader as in the scripted tests: fields joined by '|', line feeds as <LF>.
    e2e::RunOptions options;
    options.stdin_text = text;
    auto r =
        e2e::run_program("/usr/bin/python3",
                         {"-c",
                          "import csv, sys\nfor row in csv.reader(sys.stdin.buffer.read().decode().splitlines(True)):\n"
                          "    print('|'.join(f.replace('\\n', '<LF>') for f in row))"},
                         options);
    EXPECT_EQ(r.exit_status, 0) << r.err;
    return r.out;
}

// Compares OID sequences only, not values, because the stable view excludes the subtrees whose
// rows change between walks.
TEST_F(OidtrekSnmpd, WholeViewAndMib2MatchSnmpwalkOidForOid) {
    struct Case {
        std::vector<std::string> trek;
        std::vector<std::string> walk;
        std::string oid;
    };
    const std::vector<Case> cases = {
        {{"-v:2c", "-c:stablewalk"}, {"-v2c", "-c", "stablewalk"}, ".1"},
        {{"-v:2c", "-c:stablewalk", "-os:.1.3.6.1.2.1"}, {"-v2c", "-c", "stablewalk"}, ".1.3.6.1.2.1"},
        // SNMPv1 walks with GETNEXT only and ends on noSuchName.
        {{"-v:1", "-c:stablewalk"}, {"-v1", "-c", "stablewalk"}, ".1"},
    };
    for (const auto& c : cases) {
        auto ours = trek(c.trek);
        EXPECT_EQ(ours.exit_status, 0) << ours.err;
        EXPECT_EQ(ours.err, "");
        auto theirs = snmpwalk(c.walk, c.oid);
        ASSERT_EQ(theirs.exit_status, 0) << theirs.err;
        const auto our_oids = oids_of(ours.out);
        // More than 100 OIDs, so a walk that stops early cannot pass by matching a short snmpwalk.
        EXPECT_GT(our_oids.size(), 100u);
        const auto their_oids = oids_of(theirs.out);
        EXPECT_EQ(our_oids.size(), their_oids.size()) << c.oid;
        // The four-iterator std::mismatch stops at the end of the shorter list, so the message
        // reports the first OID that differs or "(end)".
        auto diverge = std::mismatch(our_oids.begin(), our_oids.end(), their_oids.begin(), their_oids.end());
        EXPECT_TRUE(diverge.first == our_oids.end() && diverge.second == their_oids.end())
            << c.oid << ": first difference at "
            << (diverge.first == our_oids.end() ? std::string("(end)") : *diverge.first) << " / "
            << (diverge.second == their_oids.end() ? std::string("(end)") : *diverge.second);
    }
}

TEST_F(OidtrekSnmpd, VersionOneAndTwoAgreeWhereNoCounter64Lies) {
    // Both versions walk the system group; the OID lists must be identical and longer than the
    // seven scalars.
    auto v1 = trek({"-v:1", "-c:public", "-os:.1.3.6.1.2.1.1"});
    auto v2 = trek({"-v:2c", "-c:public", "-os:.1.3.6.1.2.1.1"});
    EXPECT_EQ(v1.exit_status, 0) << v1.err;
    EXPECT_EQ(v2.exit_status, 0) << v2.err;
    EXPECT_EQ(oids_of(v1.out), oids_of(v2.out));
    EXPECT_GT(oids_of(v1.out).size(), 7u);
}

TEST_F(OidtrekSnmpd, StopOids) {
    const std::string sys_descr = ".1.3.6.1.2.1.1.1.0";
    const std::string sys_name = ".1.3.6.1.2.1.1.5.0 = STRING: \"e2e-agent\"";
    // Exactly at an existing OID: the start's own value first, the stop included.
    auto at = trek({"-os:" + sys_descr, "-op:.1.3.6.1.2.1.1.5.0"});
    EXPECT_EQ(at.exit_status, 0) << at.err;
    EXPECT_EQ(at.err, "");
    EXPECT_EQ(oids_of(at.out), (std::vector<std::string>{sys_descr, ".1.3.6.1.2.1.1.2.0", ".1.3.6.1.2.1.1.3.0",
                                                         ".1.3.6.1.2.1.1.4.0", ".1.3.6.1.2.1.1.5.0"}));
    EXPECT_TRUE(at.out.ends_with(sys_name + "\n")) << at.out;

    // Equal to the start: the single GET alone.
    expect_run(trek({"-os:.1.3.6.1.2.1.1.5.0", "-op:.1.3.6.1.2.1.1.5.0"}), 0, sys_name + "\n", "");

    // Across a subtree border, through ifNumber.0.
    auto across = trek({"-v:2c", "-c:public", "-os:.1.3.6.1.2.1.1.9", "-op:.1.3.6.1.2.1.2.1.0"});
    EXPECT_EQ(across.exit_status, 0) << across.err;
    auto oids = oids_of(across.out);
    ASSERT_GT(oids.size(), 2u);
    EXPECT_TRUE(oids.front().starts_with(".1.3.6.1.2.1.1.9.1.")) << oids.front();
    EXPECT_EQ(oids.back(), ".1.3.6.1.2.1.2.1.0");

    // Before the start: a usage error, nothing sent.
    expect_run(trek({"-os:.1.3.6.1.2.1.2", "-op:.1.3.6.1.2.1.1"}), 2, "",
               "oidtrek: stop OID is before the start OID\n");
    expect_run(trek({"-os:.1.3.6.1.2.1.1", "-op:.1.3.6.1.2.1"}), 2, "", "oidtrek: stop OID is before the start OID\n");
}

TEST_F(OidtrekSnmpd, LeafStartPrintsItsOwnValue) {
    const std::string line = ".1.3.6.1.2.1.1.5.0 = STRING: \"e2e-agent\"\n";
    expect_run(trek({"-os:.1.3.6.1.2.1.1.5.0"}), 0, line, "");
    // The leading dot of a numeric OID is optional.
    expect_run(trek({"-v:2c", "-c:public", "-os:1.3.6.1.2.1.1.5.0"}), 0, line, "");
    // Nothing under it and no value at it: no output at all.
    expect_run(trek({"-v:2c", "-c:public", "-os:.1.3.6.1.2.1.1.99"}), 0, "", "");
    // With -csv the header is written even when no row follows.
    expect_run(trek({"-v:2c", "-c:public", "-csv", "-os:.1.3.6.1.2.1.1.99"}), 0, "OID,Type,Value\n", "");
}

TEST_F(OidtrekSnmpd, CsvFieldsReadBackWithPythonsCsv) {
    const std::string full = "-os:.1.3.6.1.4.1.8072.1.3.2.3.1.2";  // nsExtendOutputFull
    auto csv = trek({"-v:2c", "-c:public", "-csv", full});
    EXPECT_EQ(csv.exit_status, 0) << csv.err;
    EXPECT_EQ(csv.err, "");
    // The extend output has a comma, a line feed and quotes, so the whole field is quoted and its
    // quotes doubled.
    EXPECT_EQ(csv.out,
              "OID,Type,Value\n.1.3.6.1.4.1.8072.1.3.2.3.1.2.7.99.115.118.116.101.115.116,STRING,\"a,b\n\"\"q\"\"\"\n");
    EXPECT_EQ(python_csv(csv.out),
              "OID|Type|Value\n.1.3.6.1.4.1.8072.1.3.2.3.1.2.7.99.115.118.116.101.115.116|STRING|a,b<LF>\"q\"\n");

    auto quiet = trek({"-v:2c", "-c:public", "-csv", "-q", full});
    EXPECT_EQ(quiet.exit_status, 0) << quiet.err;
    EXPECT_EQ(python_csv(quiet.out),
              ".1.3.6.1.4.1.8072.1.3.2.3.1.2.7.99.115.118.116.101.115.116|STRING|a,b<LF>\"q\"\n");

    // The fixture catalog names nothing here, so Name is empty and MIB is "unknown".
    auto named = trek({"-v:2c", "-c:public", "-csv", mib(), full});
    EXPECT_EQ(named.exit_status, 0) << named.err;
    EXPECT_EQ(named.err, "");
    EXPECT_EQ(python_csv(named.out),
              "OID|Name|Type|Value|Raw|MIB\n"
              ".1.3.6.1.4.1.8072.1.3.2.3.1.2.7.99.115.118.116.101.115.116||STRING|a,b<LF>\"q\"|a,b<LF>\"q\"|unknown\n");

    // Text lines keep the value's line feed inside its quotes.
    expect_run(trek({"-v:2c", "-c:public", full}), 0,
               ".1.3.6.1.4.1.8072.1.3.2.3.1.2.7.99.115.118.116.101.115.116 = STRING: \"a,b\n\\\"q\\\"\"\n", "");
}

TEST_F(OidtrekSnmpd, NamesFromTheCatalogAndTheClosingList) {
    // A name with its module, resolved through the catalog, walks sysName and lists SNMPv2-MIB
    // once.
    auto named = trek({"-v:2c", "-c:public", mib(), "-os:SNMPv2-MIB::sysName"});
    expect_run(named, 0, "SNMPv2-MIB::sysName.0 = STRING: \"e2e-agent\"\n\nMIBs:\n  SNMPv2-MIB (1)\n", "");

    expect_run(trek({"-v:2c", "-c:public", mib(), "-n", "-os:SNMPv2-MIB::sysName"}), 0,
               ".1.3.6.1.2.1.1.5.0 = STRING: \"e2e-agent\"\n\nMIBs:\n  SNMPv2-MIB (1)\n", "");
    expect_run(trek({"-v:2c", "-c:public", mib(), "-q", "-os:SNMPv2-MIB::sysName"}), 0, "e2e-agent\n", "");
    expect_run(trek({"-v:2c", "-c:public", mib(), "-os:SNMPv2-MIB::sysName.0"}), 0,
               "SNMPv2-MIB::sysName.0 = STRING: \"e2e-agent\"\n\nMIBs:\n  SNMPv2-MIB (1)\n", "");

    // The system group and ifNumber through a stop OID: both MIBs in the list.
    auto two = trek({"-v:2c", "-c:public", mib(), "-os:SNMPv2-MIB::sysServices.0", "-op:IF-MIB::ifNumber.0"});
    EXPECT_EQ(two.exit_status, 0) << two.err;
    EXPECT_EQ(two.err, "");
    EXPECT_TRUE(two.out.starts_with("SNMPv2-MIB::sysServices.0 = INTEGER: 72\n")) << two.out;
    EXPECT_NE(two.out.find("\nIF-MIB::ifNumber.0 = INTEGER: "), std::string::npos) << two.out;
    // The list must end the output with IF-MIB (1) then SNMPv2-MIB with any count.
    const std::regex list(R"(\n\nMIBs:\n  IF-MIB \(1\)\n  SNMPv2-MIB \([0-9]+\)\n$)");
    EXPECT_TRUE(std::regex_search(two.out, list)) << two.out;

    // A name without -m, and with -m when the folder holds no index.
    expect_run(trek({"-os:SNMPv2-MIB::sysName"}), 2, "",
               "oidtrek: SNMPv2-MIB::sysName is a name; names need the MIB catalog (-m)\n");
    // A folder with no index files: a warning, then exit 2 for a name; a numeric OID with -n still
    // walks, with the warning kept.
    auto empty = dir_->path() / "no-index";
    std::filesystem::create_directories(empty);
    expect_run(trek({"-m:" + empty.string(), "-os:SNMPv2-MIB::sysName"}), 2, "",
               "oidtrek: warning: no mib-index-*.bin or mib-index-*.bin.gz in " + empty.string() +
                   "\noidtrek: cannot find SNMPv2-MIB::sysName: no MIB catalog was loaded\n");
    expect_run(trek({"-m:" + empty.string(), "-n", "-os:.1.3.6.1.2.1.1.5.0"}), 0,
               ".1.3.6.1.2.1.1.5.0 = STRING: \"e2e-agent\"\n",
               "oidtrek: warning: no mib-index-*.bin or mib-index-*.bin.gz in " + empty.string() + "\n");
}

TEST_F(OidtrekSnmpd, ReaderThatLeavesEndsTheWalkQuietly) {
    e2e::RunOptions options;
    // head exits after one line and PIPESTATUS[0] carries oidtrek's own status, which must be 0
    // with empty stderr when its reader leaves.
    auto r = e2e::run_program("/bin/bash",
                              {"-c", "\"$0\" \"$@\" | head -n 1; exit ${PIPESTATUS[0]}", trek_path(), "-r:127.0.0.1",
                               port(), e2e::peer_timeout_option(), "-v:2c", "-c:public"},
                              options);
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(lines_of(r.out).size(), 1u) << r.out;
    EXPECT_TRUE(r.out.starts_with(".1.3.6.1.2.1.1.1.0 = STRING: ")) << r.out;

    auto named = e2e::run_program("/bin/bash",
                                  {"-c", "\"$0\" \"$@\" | head -n 1; exit ${PIPESTATUS[0]}", trek_path(),
                                   "-r:127.0.0.1", port(), e2e::peer_timeout_option(), "-v:2c", "-c:public", mib()},
                                  options);
    EXPECT_EQ(named.exit_status, 0) << named.err;
    EXPECT_EQ(named.err, "");
    // With the catalog the first row carries its name.
    EXPECT_EQ(named.out, "SNMPv2-MIB::sysDescr.0 = STRING: \"dedu-zoz test agent\"\n");
}

TEST_F(OidtrekSnmpd, OtherWriteFailureIsTheRunsError) {
    // e2e::full_output makes the writes fail, and the message shows the error reported as "No
    // space left on device"; this is a failure, exit 1.
    auto r = e2e::run_in_script(e2e::full_output, trek_path(),
                                {"-r:127.0.0.1", port(), e2e::peer_timeout_option(), "-os:.1.3.6.1.2.1.1"});
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.err, "oidtrek: failed to write output: No space left on device\n");
}

TEST_F(OidtrekSnmpd, SnmpV3WalkMatchesV2c) {
    // SNMPv3 with SHA authentication and AES privacy up to sysServices.0 must give the same seven
    // OIDs as v2c.
    auto v3 = trek({"-v:3", "-sn:trekuser", "-ap:SHA", "-aw:trek-auth-pass", "-pp:AES", "-pw:trek-priv-pass",
                    "-os:.1.3.6.1.2.1.1", "-op:.1.3.6.1.2.1.1.7.0"});
    EXPECT_EQ(v3.exit_status, 0) << v3.err;
    EXPECT_EQ(v3.err, "");
    auto v2 = trek({"-v:2c", "-c:public", "-os:.1.3.6.1.2.1.1", "-op:.1.3.6.1.2.1.1.7.0"});
    EXPECT_EQ(oids_of(v3.out), oids_of(v2.out));
    EXPECT_EQ(oids_of(v3.out).size(), 7u) << v3.out;

    // A wrong authentication passphrase fails with exit 1, no rows and an oidtrek message; -t:2 is
    // passed for the timeout.
    auto refused = trek({"-v:3", "-sn:trekuser", "-ap:SHA", "-aw:wrong-auth-pass", "-t:2", "-os:.1.3.6.1.2.1.1"});
    EXPECT_EQ(refused.exit_status, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_TRUE(refused.err.starts_with("oidtrek: ")) << refused.err;
}

TEST_F(OidtrekSnmpd, UsageErrorsBeforeAnythingIsSent) {
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    // Each error is checked by prefix, so messages ending with parser detail after the colon, such
    // as invalid OID, still match; "-r: " counts as no host.
    const std::vector<Case> cases = {
        {{"-r:"}, "oidtrek: option -r requires a value\n"},
        {{"-csv:1", "-r:h"}, "oidtrek: option -csv does not take a value\n"},
        {{"-r: "}, "oidtrek: host is required\n"},
        {{"-r: ", "-os:bad"}, "oidtrek: host is required\n"},
        {{"-r:h", "-os:3"}, "oidtrek: invalid OID '3': "},
        {{"-r:h", "-v:1", "-ei:8000000001", "-ce:8000000001"},
         "oidtrek: options --engine-id, --context-engine are valid for SNMPv3 only\n"},
        {{"-r:h", "-v:1", "-sn:x"}, "oidtrek: options --security-name are valid for SNMPv3 only\n"},
        {{"-r:h", "-os:sysDescr.0"}, "oidtrek: invalid OID 'sysDescr.0': "},
    };
    // Every case exits 2 with empty stdout, so nothing is printed before the argument check fails.
    for (const auto& c : cases) {
        auto r = e2e::run_program(trek_path(), c.args);
        EXPECT_EQ(r.exit_status, 2) << c.err;
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(r.err.starts_with(c.err)) << r.err;
    }
    auto named = e2e::run_program(trek_path(), {"-r:h", "-os:sysDescr.0"});
    // The unqualified name's message ends by asking for module and catalog.
    EXPECT_TRUE(named.err.ends_with(": a name needs its module, such as IF-MIB::ifDescr.3, and the MIB catalog (-m)\n"))
        << named.err;
    // An unknown option gets the command-line parser's "error: " message and exit 2.
    auto parser = e2e::run_program(trek_path(), {"-r:h", "-x:1"});
    EXPECT_EQ(parser.exit_status, 2);
    EXPECT_TRUE(parser.err.starts_with("error: ")) << parser.err;
    // No arguments prints the usage text on stderr and exits 2; -V prints the version and exits 0.
    auto empty = e2e::run_program(trek_path(), {});
    EXPECT_EQ(empty.exit_status, 2);
    EXPECT_TRUE(empty.err.starts_with("Walk SNMP variables on a remote agent\n")) << empty.err;
    expect_run(e2e::run_program(trek_path(), {"-V"}), 0, "oidtrek 2.0.0\n", "");
}

}  // namespace
