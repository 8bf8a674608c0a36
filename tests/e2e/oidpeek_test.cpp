// oidpeek run as a process against Debian's snmpd: standard output, standard
// error and the exit status checked together.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/agents.hpp"
#include "support/process.hpp"
#include "testdata/catalog_fixture.hpp"

namespace {

using e2e::ProgramResult;

class Oidpeek : public ::testing::Test {
protected:
    // Sets up a community, a SHA-256/AES user that must use privacy, an MD5 user that needs
    // authentication only, and a fixed engine ID. The fixed ID is what the long-option test passes
    // with --engine-id. The fixture catalog is built once for the suite.
    static void SetUpTestSuite() {
        e2e::AgentOptions options;
        options.extra_config = {
            "rocommunity wexlon 127.0.0.1", "createUser peekuser SHA-256 \"peek-auth-pass\" AES \"peek-priv-pass\"",
            "rouser peekuser priv",         "createUser peekmd5 MD5 \"peek-auth-pass\"",
            "rouser peekmd5 auth",          "exactEngineID 0x80001f88046f696470656b",
        };
        auto started = e2e::SnmpAgent::start(options);
        ASSERT_TRUE(started.has_value()) << started.error();
        agent_ = std::move(*started);
        catalog_dir_ = std::make_unique<testdata::TempFolder>();
        testdata::make_fixture_catalog(catalog_dir_->path());
    }
    static void TearDownTestSuite() {
        agent_.reset();
        catalog_dir_.reset();
    }

    // Adds the suite's peer timeout option to every run.
    static ProgramResult peek(std::vector<std::string> args) {
        return e2e::run_program(e2e::built_program("oidpeek-cmd/oidpeek").string(),
                                e2e::with_peer_timeout(std::move(args)));
    }
    static std::string port() { return "-p:" + std::to_string(agent_->port()); }
    static std::string mib() { return "-m:" + catalog_dir_->path().string(); }

    static inline std::unique_ptr<e2e::SnmpAgent> agent_;
    static inline std::unique_ptr<testdata::TempFolder> catalog_dir_;
};

using e2e::expect_run;

// Every version must print the same line. The v2c case gives the OID without its leading dot, and
// the output still has one. The last case spells every option in long form.
TEST_F(Oidpeek, ValueByNumberOverEachVersion) {
    const std::string line = ".1.3.6.1.2.1.1.5.0 = STRING: \"e2e-agent\"\n";
    expect_run(peek({"-r:127.0.0.1", port(), "-o:.1.3.6.1.2.1.1.5.0"}), 0, line, "");
    expect_run(peek({"-r:127.0.0.1", port(), "-v:2c", "-c:public", "-o:1.3.6.1.2.1.1.5.0"}), 0, line, "");
    expect_run(peek({"-r:127.0.0.1", port(), "-v:3", "-sn:peekuser", "-ap:SHA256", "-aw:peek-auth-pass", "-pp:AES128",
                     "-pw:peek-priv-pass", "-o:.1.3.6.1.2.1.1.5.0"}),
               0, line, "");
    expect_run(peek({"--host", "127.0.0.1", "--port", std::to_string(agent_->port()), "--snmp-version", "3",
                     "--security-name", "peekmd5", "--auth-protocol", "md5", "--auth-password", "peek-auth-pass",
                     "--engine-id", "80001f88046f696470656b", "--oid", ".1.3.6.1.2.1.1.5.0"}),
               0, line, "");
}

// With -m the OID is printed by name, and enumerations as name(number). -q leaves only the value,
// and a string without its quotes.
TEST_F(Oidpeek, ValueByNameDecodedAndQuiet) {
    expect_run(peek({"-r:127.0.0.1", port(), "-o:SNMPv2-MIB::sysName.0", mib()}), 0,
               "SNMPv2-MIB::sysName.0 = STRING: \"e2e-agent\"\n", "");
    expect_run(peek({"-r:127.0.0.1", port(), "-o:.1.3.6.1.2.1.2.2.1.8.1", mib()}), 0,
               "IF-MIB::ifOperStatus.1 = INTEGER: up(1)\n", "");
    expect_run(peek({"-q", "-r:127.0.0.1", port(), "-o:IF-MIB::ifOperStatus.1", mib()}), 0, "up(1)\n", "");
    expect_run(peek({"-q", "-r:127.0.0.1", port(), "-o:.1.3.6.1.2.1.1.5.0"}), 0, "e2e-agent\n", "");
}

// Only the prefix is checked: the name of the object resolves, while its value lies outside the
// catalog.
TEST_F(Oidpeek, OidOutsideTheCatalogKeepsItsNumber) {
    // snmpd's own enterprise subtree: no module of the fixture index covers it.
    auto r = peek({"-r:127.0.0.1", port(), "-o:.1.3.6.1.2.1.1.2.0", mib()});
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_TRUE(r.out.starts_with("SNMPv2-MIB::sysObjectID.0 = OID: ")) << r.out;
}

// Without -q the exception goes to standard output; with -q it goes to standard error. Both runs
// end with status 1.
TEST_F(Oidpeek, ExceptionValueWithAndWithoutQuiet) {
    expect_run(peek({"-r:127.0.0.1", port(), "-v:2c", "-c:public", "-o:.1.3.6.1.2.1.1.99.0"}), 1,
               ".1.3.6.1.2.1.1.99.0 = No Such Object available on this agent at this OID\n", "");
    expect_run(peek({"-q", "-r:127.0.0.1", port(), "-v:2c", "-c:public", "-o:.1.3.6.1.2.1.1.99.0"}), 1, "",
               "oidpeek: No Such Object available on this agent at this OID: .1.3.6.1.2.1.1.99.0\n");
}

// Under the default version 1 the agent answers with noSuchName, which is reported as a failed
// GET.
TEST_F(Oidpeek, NoSuchNameOnVersionOneIsAFailedGet) {
    auto r = peek({"-r:127.0.0.1", port(), "-o:.1.3.6.1.2.1.1.99.0"});
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.err.starts_with("oidpeek: SNMP GET failed: SNMP error from 127.0.0.1:")) << r.err;
    EXPECT_NE(r.err.find("noSuchName"), std::string::npos) << r.err;
}

// With no arguments the help text goes to standard error with status 2. The parser rejects port 0
// before anything else runs.
TEST_F(Oidpeek, HelpVersionAndParserErrors) {
    auto help = peek({"--help"});
    EXPECT_EQ(help.exit_status, 0);
    EXPECT_TRUE(help.out.starts_with("Read one SNMP variable from a remote agent\n")) << help.out;
    EXPECT_EQ(help.err, "");

    expect_run(peek({"--version"}), 0, "oidpeek 2.0.0\n", "");

    auto empty = peek({});
    EXPECT_EQ(empty.exit_status, 2);
    EXPECT_EQ(empty.out, "");
    EXPECT_EQ(empty.err, help.out);

    auto bad_port = peek({"-r:127.0.0.1", "-o:1.3", "-p:0"});
    expect_run(bad_port, 2, "",
               "error: invalid value '0' for '--port <PORT>': port must be an integer from 1 to 65535\n\n"
               "For more information, try '--help'.\n");

    auto unknown = peek({"-r:127.0.0.1", "-o:1.3", "--bogus"});
    EXPECT_EQ(unknown.exit_status, 2);
    EXPECT_TRUE(unknown.err.starts_with("error: ")) << unknown.err;
    EXPECT_NE(unknown.err.find("Usage: oidpeek [OPTIONS] --host <HOST> --oid <OID>"), std::string::npos);
}

// Every case ends with status 2 and the given message on standard error, with nothing on standard
// output.
TEST_F(Oidpeek, UsageErrorsBeforeAnythingIsSent) {
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const std::vector<Case> cases = {
        {{"-r:", "-o:1.3"}, "oidpeek: option -r requires a value\n"},
        {{"-q:1", "-r:h", "-o:1.3"}, "oidpeek: option -q does not take a value\n"},
        {{"-r: ", "-o:1.3"}, "oidpeek: host is required\n"},
        {{"-r:h", "-o: "}, "oidpeek: OID is required\n"},
        {{"-r:h", "-o:sysDescr.0"},
         "oidpeek: invalid OID 'sysDescr.0': invalid OID: 'sysDescr.0': invalid arc: a name needs its module, such "
         "as IF-MIB::ifDescr.3, and the MIB catalog (-m)\n"},
        {{"-r:h", "-o:.9x"}, "oidpeek: invalid OID '.9x': invalid OID: '9x': invalid arc\n"},
        {{"-r:h", "-o:IF-MIB::ifDescr.1"}, "oidpeek: IF-MIB::ifDescr.1 is a name; names need the MIB catalog (-m)\n"},
        {{"-r:h", "-o:1.3", "-v:2c", "-sn:x"}, "oidpeek: options --security-name are valid for SNMPv3 only\n"},
        {{"-r:h", "-o:1.3", "-v:3", "-sn:x", "-ap:SHA", "-aw:short"},
         "oidpeek: invalid authentication settings: password is shorter than the RFC 3414 minimum of 8 octets\n"},
    };
    for (const auto& c : cases) expect_run(peek(c.args), 2, "", c.err);
}

// The warning about the catalog folder always comes first on standard error, even when a usage
// error follows.
TEST_F(Oidpeek, MissingCatalogFolderWarnsFirst) {
    const std::string warning = "oidpeek: warning: cannot read folder /nonexistent/mibs: No such file or directory\n";
    expect_run(peek({"-r:127.0.0.1", port(), "-o:.1.3.6.1.2.1.1.5.0", "-m:/nonexistent/mibs"}), 0,
               ".1.3.6.1.2.1.1.5.0 = STRING: \"e2e-agent\"\n", warning);
    // -d without a catalog prints what the same command prints without -d.
    expect_run(peek({"-r:127.0.0.1", port(), "-o:.1.3.6.1.2.1.1.5.0", "-m:/nonexistent/mibs", "-d"}), 0,
               ".1.3.6.1.2.1.1.5.0 = STRING: \"e2e-agent\"\n", warning);
    expect_run(peek({"-r: ", "-o:1.3", "-m:/nonexistent/mibs"}), 2, "", warning + "oidpeek: host is required\n");
    expect_run(peek({"-r:h", "-o:IF-MIB::ifDescr.1", "-m:/nonexistent/mibs"}), 2, "",
               warning + "oidpeek: cannot find IF-MIB::ifDescr.1: no MIB catalog was loaded\n");
}

// The broken IF-MIB.json is named inside the lookup error with the parser's message. For an
// unknown module, both file names that were looked for are listed.
TEST_F(Oidpeek, UnusableModuleIsReportedOnceInsideTheError) {
    testdata::TempFolder dir;
    testdata::make_fixture_catalog(dir.path());
    e2e::write_text(dir.path() / "IF-MIB.json", "{bad");
    auto r = peek({"-r:127.0.0.1", port(), "-o:IF-MIB::ifDescr.1", "-m:" + dir.path().string()});
    expect_run(r, 2, "",
               "oidpeek: cannot find IF-MIB::ifDescr.1: " + (dir.path() / "IF-MIB.json").string() +
                   ": not a MIB info file: key must be a string at line 1 column 2\n");

    auto unknown = peek({"-r:127.0.0.1", port(), "-o:NOPE-MIB::x.0", "-m:" + dir.path().string()});
    expect_run(
        unknown, 2, "",
        "oidpeek: cannot find NOPE-MIB::x.0: no NOPE-MIB.json or NOPE-MIB.json.gz in " + dir.path().string() + "\n");
}

// The silent port never answers, so the GET times out. A count of exactly one datagram matches the
// "(0 retries)" in the message.
TEST_F(Oidpeek, TimeoutAgainstASilentPortSendsOnce) {
    e2e::SilentUdpPort silent;
    auto r = peek({"-r:127.0.0.1", "-p:" + std::to_string(silent.port()), "-t:1", "-o:.1.3.6.1.2.1.1.5.0"});
    expect_run(r, 1, "",
               "oidpeek: SNMP GET failed: timeout after 1s waiting for a response to GetRequest from 127.0.0.1:" +
                   std::to_string(silent.port()) + " (0 retries)\n");
    EXPECT_EQ(silent.datagrams(), 1u);
}

TEST_F(Oidpeek, UnresolvableHostName) {
    // The .invalid name is reserved and never resolves. The message shows the default port 161
    // added to the host.
    auto r = peek({"-r:no-such-host.invalid", "-t:2", "-o:.1.3.6.1.2.1.1.5.0"});
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(
        r.err.starts_with("oidpeek: SNMP connection failed: could not resolve address 'no-such-host.invalid:161'"))
        << r.err;
}

// A table column is described with its instance suffix and the table it belongs to.
TEST_F(Oidpeek, DescribeAColumnOfAnIndexedTable) {
    auto r = peek({"-r:127.0.0.1", port(), "-v:2c", "-c:public", "-o:IF-MIB::ifDescr.1", mib(), "-d"});
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(r.out.starts_with("IF-MIB::ifDescr.1 = STRING: \"lo\"\n\nIF-MIB::ifDescr\n")) << r.out;
    EXPECT_NE(r.out.find("  Instance:   1\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  Table:      ifTable\n"), std::string::npos) << r.out;
}

}  // namespace
