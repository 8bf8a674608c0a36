/*
 * Checks the oidgrid command line through a test harness and the colon rewrite directly. It covers
 * the colon-option table, the rewrite of colon options such as -r:host into GNU long options,
 * defaults and parsed field values, and how errors, help, version and an empty command line end.
 * The grid harness's parse yields a variant holding a Cli on success. Its refused reports the exit
 * status, output stream and text of a run that stops early. The rewrite takes the arguments with a
 * program name at index 0 and returns either the rewritten list or an error message.
 */
#include "oidgrid-cmd/cli.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dedu-zoz/frame/colon.hpp"
#include "support/cli_harness.hpp"

namespace {

using oidgrid::Cli;

// One harness serves every test; it pairs the program path with the description that help prints.
const cli_test::Program<Cli> grid{"/opt/tools/oidgrid", oidgrid::description};

// Pins the table entry by entry in order, since the loop compares by position; a reordered or
// added option fails here even if its names are unchanged.
TEST(OidgridCli, ColonTableRows) {
    const std::vector<std::tuple<std::string_view, std::string_view, bool>> rows = {
        {"ei", "engine-id", true},
        {"sn", "security-name", true},
        {"ap", "auth-protocol", true},
        {"aw", "auth-password", true},
        {"pp", "priv-protocol", true},
        {"pw", "priv-password", true},
        {"cn", "context-name", true},
        {"ce", "context-engine", true},
        {"o", "oid", true},
        {"csv", "csv", false},
        {"q", "quiet", false},
        {"r", "host", true},
        {"p", "port", true},
        {"t", "timeout", true},
        {"v", "snmp-version", true},
        {"c", "community", true},
        {"m", "mib", true},
    };
    // ASSERT rather than EXPECT so the indexed loop never reads past the shorter list.
    ASSERT_EQ(oidgrid::colon_table.size(), rows.size());
    for (std::size_t k = 0; k < rows.size(); ++k) {
        EXPECT_EQ(oidgrid::colon_table[k].short_name, std::get<0>(rows[k])) << k;
        EXPECT_EQ(oidgrid::colon_table[k].long_name, std::get<1>(rows[k])) << k;
        EXPECT_EQ(oidgrid::colon_table[k].takes_value, std::get<2>(rows[k])) << k;
    }
}

// Short names sharing a prefix (-c, -cn, -ce, -csv and -p, -pp, -pw) each map to their own long
// option, so matching is on the whole name before the colon. Only the first colon splits, so
// -r:::1 gives ::1. Names not in the table, including -R, which differs from -r only by case, pass
// through unchanged.
TEST(OidgridCli, ColonRewriteKeepsLookalikesApart) {
    struct Case {
        std::string arg;
        std::string rewritten;
    };
    const std::vector<Case> cases = {
        {"-c:ctx", "--community=ctx"},
        {"-cn:ctx", "--context-name=ctx"},
        {"-ce:01", "--context-engine=01"},
        {"-csv", "--csv"},
        {"-p:10161", "--port=10161"},
        {"-pp:DES", "--priv-protocol=DES"},
        {"-pw:secret12", "--priv-password=secret12"},
        {"-r:::1", "--host=::1"},
        {"-m", "--mib"},
        {"-m:/srv/mibs", "--mib=/srv/mibs"},
        {"-R:host", "-R:host"},
        {"-x:1", "-x:1"},
    };
    for (const auto& c : cases) {
        // Index 0 stands for the program name; the rewritten argument is read back at index 1.
        auto r = dedu::rewrite_colon_options({"oidgrid", c.arg}, oidgrid::colon_table);
        ASSERT_TRUE(r) << c.arg;
        EXPECT_EQ((*r)[1], c.rewritten) << c.arg;
    }
    // A flag with a value is refused with a colon or an equals sign, and an empty value after the
    // colon is refused even for -m, which may stand alone.
    const std::vector<std::pair<std::string, std::string>> errors = {
        {"-q:1", "option -q does not take a value"},
        {"-csv=yes", "option -csv does not take a value"},
        {"-r:", "option -r requires a value"},
        {"-m:", "option -m requires a value"},
    };
    for (const auto& [arg, message] : errors) {
        // The trailing --help shows these errors come from the rewrite itself, whatever follows.
        auto r = dedu::rewrite_colon_options({"oidgrid", arg, "--help"}, oidgrid::colon_table);
        ASSERT_FALSE(r) << arg;
        EXPECT_EQ(r.error(), message);
    }
}

TEST(OidgridCli, DefaultsFillWhatWasNotGiven) {
    auto r = grid.parse({"--host", "10.0.0.1", "--oid", ".1.3.6.1.2.1.2.2"});
    ASSERT_TRUE(std::holds_alternative<Cli>(r));
    const Cli& c = std::get<Cli>(r);
    EXPECT_EQ(c.host, "10.0.0.1");
    EXPECT_EQ(c.oid, ".1.3.6.1.2.1.2.2");
    EXPECT_EQ(c.port, 161);
    EXPECT_EQ(c.timeout, 5u);
    EXPECT_EQ(c.snmp_version, dedu::SnmpVersion::V1);
    EXPECT_EQ(c.community, "wexlon");
    EXPECT_FALSE(c.quiet);
    EXPECT_FALSE(c.csv);
    EXPECT_FALSE(c.mib.has_value());
    // The SNMPv3 settings have no defaults; each stays empty unless given.
    EXPECT_FALSE(c.engine_id || c.security_name || c.auth_protocol || c.auth_password || c.priv_protocol ||
                 c.priv_password || c.context_name || c.context_engine);
}

TEST(OidgridCli, FieldsFromOptions) {
    // -p:+161 shows a leading plus is accepted, -v:2 selects V2c, and -m takes no folder here
    // because the next argument is an option.
    auto r = grid.parse({"-q", "-csv", "-r:h", "-p:+161", "-t:600", "-v:2", "--community=", "-o:1.3", "-m", "-sn:u"});
    ASSERT_TRUE(std::holds_alternative<Cli>(r));
    const Cli& c = std::get<Cli>(r);
    EXPECT_TRUE(c.quiet);
    EXPECT_TRUE(c.csv);
    EXPECT_EQ(c.port, 161);
    EXPECT_EQ(c.timeout, 600u);
    EXPECT_EQ(c.snmp_version, dedu::SnmpVersion::V2c);
    EXPECT_EQ(c.community, "");  // an empty community stays empty
    ASSERT_TRUE(c.mib.has_value());
    EXPECT_FALSE(c.mib->has_value());  // -m followed by another option
    EXPECT_EQ(c.security_name, "u");
}

// mib is set whenever -m or --mib appears; its inner value holds a folder only when one follows
// after a colon, after an equals sign or as the next non-option argument.
TEST(OidgridCli, MibFolderIsOptional) {
    struct Case {
        std::vector<std::string> extra;
        bool folder;
        std::string path;
    };
    const std::vector<Case> cases = {
        {{"-m"}, false, ""},
        {{"-m:/srv/mibs"}, true, "/srv/mibs"},
        {{"-m", "/srv/mibs"}, true, "/srv/mibs"},
        {{"--mib=/srv/mibs"}, true, "/srv/mibs"},
        {{"-m", "-q"}, false, ""},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"-r:h", "-o:1.3"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        auto r = grid.parse(args);
        ASSERT_TRUE(std::holds_alternative<Cli>(r)) << c.extra[0];
        const Cli& cli = std::get<Cli>(r);
        ASSERT_TRUE(cli.mib.has_value());
        EXPECT_EQ(cli.mib->has_value(), c.folder);
        if (c.folder) {
            EXPECT_EQ(cli.mib->value().string(), c.path);
        }
    }
}

// Each case breaks one rule: a flag given in both short and long form, a missing required option,
// an empty folder, a port out of range, a value on a flag, an unknown option.
TEST(OidgridCli, ParserErrorsEndWithStatusTwoOnStandardError) {
    const std::vector<std::vector<std::string>> cases = {
        {"-r:h", "-o:1.3", "-q", "--quiet"},
        {"-o:1.3"},                    // no host
        {"-r:h"},                      // no OID
        {"-r:h", "-o:1.3", "--mib="},  // empty folder
        {"-r:h", "-o:1.3", "-p:0"},
        {"-r:h", "-o:1.3", "--csv=yes"},
        {"-r:h", "-o:1.3", "--bogus"},
    };
    for (const auto& args : cases) {
        const auto out = grid.refused(args);
        EXPECT_EQ(out.status, 2) << args.back();
        EXPECT_EQ(out.stream, sys::Stream::Err) << args.back();
        EXPECT_TRUE(out.text.starts_with("error: ")) << out.text;
    }
}

// Matched as substrings; the port-0 message is followed directly by a newline, so it has no got
// part, while timeout 0 does.
TEST(OidgridCli, ValueParserMessages) {
    struct Case {
        std::string arg;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"-p:0", "port must be an integer from 1 to 65535\n"},
        {"-p:65536", "port must be an integer from 1 to 65535, got '65536'\n"},
        {"-t:601", "timeout must be an integer from 1 to 600, got '601'\n"},
        {"-t:0", "timeout must be an integer from 1 to 600, got '0'\n"},
    };
    for (const auto& c : cases) {
        const auto out = grid.refused({"-r:h", "-o:1.3", c.arg});
        EXPECT_NE(out.text.find(c.message), std::string::npos) << out.text;
    }
    // A missing host is reported with the usage placeholder for --host.
    EXPECT_NE(grid.refused({"--oid", "1.3"}).text.find("--host <HOST>"), std::string::npos);
}

// Help and version go to standard output with status 0; an empty command line prints the same help
// text to standard error with status 2.
TEST(OidgridCli, HelpVersionAndEmptyCommandLine) {
    const auto help = grid.refused({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.stream, sys::Stream::Out);
    EXPECT_TRUE(help.text.starts_with("Print an SNMP table of a remote agent\n")) << help.text;
    EXPECT_NE(help.text.find("Usage: oidgrid [OPTIONS] --host <HOST> --oid <OID>"), std::string::npos) << help.text;
    for (const char* text :
         {"Leave out the heading, or with -csv the header row", "Print comma-separated values instead of a grid",
          "OID of the table or its entry, or with -m the table's name", "[default: wexlon]", "[default: 161]",
          "[default: 5]", "[default: 1]"})
        EXPECT_NE(help.text.find(text), std::string::npos) << text;
    // The help must end exactly with this block, so text added after the examples fails.
    const std::string after_help_end =
        "EXAMPLES:\n"
        "    oidgrid -r:10.0.0.1 -v:2c -o:.1.3.6.1.2.1.2.2\n"
        "    oidgrid -r:10.0.0.1 -v:2c -m -o:IF-MIB::ifTable\n"
        "    oidgrid -r:10.0.0.1 -v:2c -m -o:IP-MIB::ipNetToPhysicalTable -csv\n"
        "    oidgrid -r:::1 -v:3 -sn:SomeName -ap:SHA256 -aw:DemoHashCode -o:.1.3.6.1.2.1.2.2 -q\n"
        "\n"
        "In PowerShell, quote each colon option so the shell does not split it:\n"
        "    oidgrid '-r:10.0.0.1' '-o:.1.3.6.1.2.1.2.2'\n";
    EXPECT_TRUE(help.text.ends_with(after_help_end)) << help.text;
    EXPECT_NE(help.text.find("Colon options as in oidtrek, for example -r:10.0.0.1 -o:.1.3.6.1.2.1.2.2.\n"
                             "GNU options are also accepted: --host 10.0.0.1 --oid .1.3.6.1.2.1.2.2.\n"),
              std::string::npos);

    const auto version = grid.refused({"-V"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.stream, sys::Stream::Out);
    EXPECT_EQ(version.text, "oidgrid 2.0.0\n");

    const auto empty = grid.refused({});
    EXPECT_EQ(empty.status, 2);
    EXPECT_EQ(empty.stream, sys::Stream::Err);
    EXPECT_EQ(empty.text, help.text);
}

// The parser checks only that a host is given; an empty string is kept as is.
TEST(OidgridCli, EmptyHostPassesTheParser) {
    auto r = grid.parse({"--host=", "-o:1.3"});
    ASSERT_TRUE(std::holds_alternative<Cli>(r));
    EXPECT_EQ(std::get<Cli>(r).host, "");
}

}  // namespace
