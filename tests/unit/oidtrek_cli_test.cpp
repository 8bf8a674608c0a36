/*
 * Tests oidtrek's command line through the cli_test harness. trek.accepted parses arguments into a
 * Cli, and trek.refused captures the exit status, stream and text when parsing stops.
 * rewrite_colon_options first rewrites colon options such as -r:h using colon_table, so the
 * table's order and the rewrite's own messages are checked as well as the parser's. The rest
 * covers defaults, how options reach fields, the optional -m folder, help and version output, and
 * the fixed layout of after_help.
 */
#include "oidtrek-cmd/cli.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dedu-zoz/frame/colon.hpp"
#include "support/cli_harness.hpp"

namespace {

using oidtrek::Cli;

const cli_test::Program<Cli> trek{"/opt/tools/oidtrek", oidtrek::description};

// Among the 19 rows, only csv, q and n are flags without a value; every other row requires one.
TEST(OidtrekCli, ColonTableHasItsNineteenRowsInOrder) {
    const std::vector<std::string> expected = {"ei",  "sn", "ap", "aw", "pp", "pw", "cn", "ce", "os", "op",
                                               "csv", "q",  "r",  "p",  "t",  "v",  "c",  "m",  "n"};
    ASSERT_EQ(oidtrek::colon_table.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(oidtrek::colon_table[i].short_name, expected[i]);
    for (const auto& row : oidtrek::colon_table) {
        const bool flag = row.short_name == "csv" || row.short_name == "q" || row.short_name == "n";
        EXPECT_EQ(row.takes_value, !flag) << row.short_name;
    }
}

// With only a host, the version is v1, timeout 5, start ".1", no stop, and every v3 field is
// unset. mib is not given at all, so the outer optional is empty.
TEST(OidtrekCli, HostAloneGivesEveryDefault) {
    const Cli c = trek.accepted({"--host=10.0.0.1"});
    EXPECT_EQ(c.host, "10.0.0.1");
    EXPECT_EQ(c.port, 161);
    EXPECT_EQ(c.timeout, 5u);
    EXPECT_EQ(c.snmp_version, dedu::SnmpVersion::V1);
    EXPECT_EQ(c.community, "wexlon");
    EXPECT_EQ(c.start_oid, ".1");
    EXPECT_FALSE(c.stop_oid.has_value());
    EXPECT_FALSE(c.quiet || c.csv || c.numeric);
    EXPECT_FALSE(c.mib.has_value());
    EXPECT_FALSE(c.engine_id || c.security_name || c.auth_protocol || c.auth_password || c.priv_protocol ||
                 c.priv_password || c.context_name || c.context_engine);
}

TEST(OidtrekCli, OptionsReachTheirFields) {
    // "-r:::1" splits at the first colon only, leaving the host "::1". "-p:+161" reads as 161,
    // "-v:2" selects v2c, and "--community=" sets an empty community. A bare -m gives an engaged
    // mib with no folder.
    const Cli c = trek.accepted({"-q", "-csv", "-r:::1", "-p:+161", "-t:600", "-v:2",
                                 "--community=", "-os:.1.3.6.1.2.1.1", "-op:.1.3.6.1.2.1.5", "-m", "-n"});
    EXPECT_TRUE(c.quiet && c.csv && c.numeric);
    EXPECT_EQ(c.host, "::1");
    EXPECT_EQ(c.port, 161);
    EXPECT_EQ(c.timeout, 600u);
    EXPECT_EQ(c.snmp_version, dedu::SnmpVersion::V2c);
    EXPECT_EQ(c.community, "");
    EXPECT_EQ(c.start_oid, ".1.3.6.1.2.1.1");
    EXPECT_EQ(c.stop_oid, ".1.3.6.1.2.1.5");
    ASSERT_TRUE(c.mib.has_value());
    EXPECT_FALSE(c.mib->has_value());

    // The host can follow -r as a separate argument. "sha-256" maps to Sha256 and "aes" to Aes128.
    // An engine ID with an 0x prefix and one written as colon-separated bytes give the same five
    // bytes.
    const Cli v3 = trek.accepted({"-r", "h", "-v:3", "-sn:user", "-ap:sha-256", "-aw:authpass1", "-pp:aes",
                                  "-pw:privpass1", "-cn:ctx", "-ei:0x8000000001", "-ce:80:00:00:00:01"});
    EXPECT_EQ(v3.host, "h");
    EXPECT_EQ(v3.security_name, "user");
    EXPECT_EQ(v3.auth_protocol, dedu::AuthProtocol::Sha256);
    EXPECT_EQ(v3.auth_password, "authpass1");
    EXPECT_EQ(v3.priv_protocol, dedu::PrivProtocol::Aes128);
    EXPECT_EQ(v3.priv_password, "privpass1");
    EXPECT_EQ(v3.context_name, "ctx");
    EXPECT_EQ(v3.engine_id, (snmp::Bytes{0x80, 0, 0, 0, 1}));
    EXPECT_EQ(v3.engine_id, v3.context_engine);
}

// -m followed by another option takes no folder from it. --mib=, -m: and --mib with a separate
// argument all set the folder. "-m:C:\mibs" keeps its later colon, since only the first one
// splits. -n before -m is accepted.
TEST(OidtrekCli, MibFolderIsOptional) {
    struct Case {
        std::vector<std::string> args;
        bool folder;
        std::string path;
    };
    const std::vector<Case> cases = {
        {{"-m", "--host=10.0.0.1"}, false, ""},
        {{"-r:h", "-m"}, false, ""},
        {{"-r:h", "--mib=C:\\mibs"}, true, "C:\\mibs"},
        {{"-r:h", "-m:C:\\mibs"}, true, "C:\\mibs"},
        {{"-r:h", "--mib", "/srv/mibs"}, true, "/srv/mibs"},
        {{"-r:h", "-n", "-m"}, false, ""},
    };
    for (const auto& c : cases) {
        const Cli cli = trek.accepted(c.args);
        // args.back() only labels the failing case.
        ASSERT_TRUE(cli.mib.has_value()) << c.args.back();
        EXPECT_EQ(cli.mib->has_value(), c.folder) << c.args.back();
        if (c.folder) {
            EXPECT_EQ(cli.mib->value().string(), c.path);
        }
    }
}

// Each refusal, whether from a missing host, -n without -m, a repeated flag, an empty --mib=, port
// 0, an unknown option, a value given to a flag or a repeated -os, ends with status 2 on standard
// error, framed by "error: " and the --help hint.
TEST(OidtrekCli, ParserErrorsEndWithStatusTwoOnStandardError) {
    const std::vector<std::vector<std::string>> cases = {
        {"--start-oid=.1.3.6.1.2.1.1"},  // no host
        {"-r:h", "-n"},                  // -n needs -m
        {"-r:h", "-q", "--quiet"},
        {"-r:h", "--mib="},
        {"-r:h", "-p:0"},
        {"-r:h", "-x:1"},
        {"-r:h", "--csv=yes"},
        {"-r:h", "-os:1.3", "-os:1.4"},
    };
    for (const auto& args : cases) {
        const auto out = trek.refused(args);
        EXPECT_EQ(out.status, 2) << args.back();
        EXPECT_EQ(out.stream, sys::Stream::Err) << args.back();
        EXPECT_TRUE(out.text.starts_with("error: ")) << out.text;
        EXPECT_TRUE(out.text.ends_with("For more information, try '--help'.\n")) << out.text;
    }
}

TEST(OidtrekCli, ParserMessagesNameWhatIsWrong) {
    struct Case {
        std::vector<std::string> args;
        std::string text;
    };
    const std::vector<Case> cases = {
        {{"-r:h", "-p:0"}, "error: invalid value '0' for '--port <PORT>': port must be an integer from 1 to 65535\n"},
    };
    for (const auto& c : cases) {
        const auto out = trek.refused(c.args);
        EXPECT_TRUE(out.text.starts_with(c.text)) << out.text;
    }
    // When --host is missing, the message lists it among the required arguments; -n without -m
    // names --mib.
    const auto no_host = trek.refused({"--start-oid=.1.3.6.1.2.1.1"});
    EXPECT_NE(no_host.text.find("the following required arguments were not provided:"), std::string::npos)
        << no_host.text;
    EXPECT_NE(no_host.text.find("--host <HOST>"), std::string::npos) << no_host.text;
    const auto no_mib = trek.refused({"--host=10.0.0.1", "-n"});
    EXPECT_NE(no_mib.text.find("--mib"), std::string::npos) << no_mib.text;
}

// --help and -V exit 0 on standard output. The help shows each default and ends with after_help
// plus a newline. An empty command line prints the same help, but on standard error with status 2.
TEST(OidtrekCli, HelpVersionAndEmptyCommandLine) {
    const auto help = trek.refused({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.stream, sys::Stream::Out);
    EXPECT_TRUE(help.text.starts_with("Walk SNMP variables on a remote agent\n")) << help.text;
    EXPECT_NE(help.text.find("Usage: oidtrek [OPTIONS] --host <HOST>"), std::string::npos) << help.text;
    for (const char* piece : {"[default: 161]", "[default: 5]", "[default: 1]", "[default: wexlon]", "[default: .1]",
                              "Print variable values only", "-V, --version"})
        EXPECT_NE(help.text.find(piece), std::string::npos) << piece;
    EXPECT_TRUE(help.text.ends_with(oidtrek::after_help() + "\n")) << help.text;

    // Options are listed in declaration order.
    std::size_t at = 0;
    for (const char* name :
         {"--quiet",         "--csv",           "--host",          "--port",          "--timeout",
          "--snmp-version",  "--community",     "--engine-id",     "--security-name", "--auth-protocol",
          "--auth-password", "--priv-protocol", "--priv-password", "--context-name",  "--context-engine",
          "--start-oid",     "--stop-oid",      "--mib",           "--numeric",       "--help",
          "--version"}) {
        // Each search starts where the previous name was found, so an option listed before its
        // predecessor is not found and the check fails.
        auto next = help.text.find(name, at);
        ASSERT_NE(next, std::string::npos) << name;
        at = next;
    }

    const auto version = trek.refused({"-V"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.stream, sys::Stream::Out);
    EXPECT_EQ(version.text, "oidtrek 2.0.0\n");

    const auto empty = trek.refused({});
    EXPECT_EQ(empty.status, 2);
    EXPECT_EQ(empty.stream, sys::Stream::Err);
    EXPECT_EQ(empty.text, help.text);
}

// A final piece is kept even without a trailing newline. Since the last line is an example, the
// text has no trailing newline and the count of 41 includes no empty tail. Indexes 17, 25 and 37
// are zero-based.
TEST(OidtrekCli, AfterHelpHasFortyOneLinesSevenEmpty) {
    std::vector<std::string> lines;
    std::string text = oidtrek::after_help();
    std::size_t start = 0;
    while (true) {
        auto end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    EXPECT_EQ(lines.size(), 41u);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string()), 7);
    EXPECT_EQ(lines[17], "OID and ends with its MIB, as in \"[IF-MIB]\" or \"[unknown]\". The walk ends");
    EXPECT_EQ(lines[25], "\".1.3.6.1.2.1.2.2.1.8.1 = INTEGER: up(1)\". The values stay decoded, and the");
    EXPECT_EQ(lines[37],
              "    oidtrek -r:::1 -v:3 -sn:SomeName -ap:MD5 -aw:DemoHashCode -pp:DES -pw:DemoCryptKey "
              "-os:.1.3.6.1.2.1.2 -op:.1.3.6.1.2.1.5 -q");
    EXPECT_EQ(lines.back(), "    oidtrek '-r:10.0.0.1' '-os:.1.3.6.1.2.1.1'");
}

// The parser requires these options to be present, but accepts empty strings for them.
TEST(OidtrekCli, EmptyHostAndTextsPassTheParser) {
    const Cli c = trek.accepted({"--host=", "--start-oid=", "--stop-oid="});
    EXPECT_EQ(c.host, "");
    EXPECT_EQ(c.start_oid, "");
    EXPECT_EQ(c.stop_oid, "");
}

// These errors come from the colon rewrite itself, not from the parser. The "=" form is checked
// for short names too, and even an empty value is refused for a flag. After "--", arguments pass
// through unchanged; index 2 counts the program name at index 0.
TEST(OidtrekCli, ColonProblemsComeFromTheRewrite) {
    struct Case {
        std::string arg;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"-r:", "option -r requires a value"},       {"-csv:1", "option -csv does not take a value"},
        {"-q=1", "option -q does not take a value"}, {"-n:", "option -n does not take a value"},
        {"-os=", "option -os requires a value"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"oidtrek", c.arg, "-r:h"};
        auto r = dedu::rewrite_colon_options(args, oidtrek::colon_table);
        ASSERT_FALSE(r.has_value()) << c.arg;
        EXPECT_EQ(r.error(), c.message);
    }
    auto after_dashes = dedu::rewrite_colon_options({"oidtrek", "--", "-r:h"}, oidtrek::colon_table);
    ASSERT_TRUE(after_dashes.has_value());
    EXPECT_EQ((*after_dashes)[2], "-r:h");
}

}  // namespace
