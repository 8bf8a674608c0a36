/*
 * Checks how the oidpeek command line is parsed, using the cli_test::Program harness built from a
 * program path and the description. parse returns a variant that holds a Cli when the arguments
 * are accepted. refused returns the exit status, the stream and the text printed instead. An
 * option's value may follow a colon or an equals sign, or come as the next argument.
 */
#include "oidpeek-cmd/cli.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dedu-zoz/frame/colon.hpp"
#include "support/cli_harness.hpp"

namespace {

using oidpeek::Cli;

// The usage line names the program by the last part of this path, oidpeek.
const cli_test::Program<Cli> peek{"/opt/tools/oidpeek", oidpeek::description};

TEST(OidpeekCli, DefaultsFillWhatWasNotGiven) {
    auto r = peek.parse({"-r:10.0.0.1", "-o:.1.3.6.1.2.1.1.1.0"});
    ASSERT_TRUE(std::holds_alternative<Cli>(r));
    const Cli& c = std::get<Cli>(r);
    EXPECT_EQ(c.host, "10.0.0.1");
    EXPECT_EQ(c.oid, ".1.3.6.1.2.1.1.1.0");
    // Port 161, a 5-second timeout, v1 and the community wexlon are filled in when not given, and
    // every v3 option stays empty.
    EXPECT_EQ(c.port, 161);
    EXPECT_EQ(c.timeout, 5u);
    EXPECT_EQ(c.snmp_version, dedu::SnmpVersion::V1);
    EXPECT_EQ(c.community, "wexlon");
    EXPECT_FALSE(c.mib.has_value());
    EXPECT_FALSE(c.quiet);
    EXPECT_FALSE(c.describe);
    EXPECT_FALSE(c.engine_id || c.security_name || c.auth_protocol || c.auth_password || c.priv_protocol ||
                 c.priv_password || c.context_name || c.context_engine);
}

TEST(OidpeekCli, MibFolderIsOptional) {
    // mib holds an optional inside an optional: the outer one tells whether -m was given, and the
    // inner one whether a folder came with it.
    struct Case {
        std::vector<std::string> extra;
        bool folder;
        std::string path;
        bool describe;
    };
    // -m followed by -d leaves the folder empty rather than taking -d as the folder. --mib
    // followed by a separate argument takes that argument as the folder.
    const std::vector<Case> cases = {
        {{"-m"}, false, "", false},
        {{"-m:C:\\mibs"}, true, "C:\\mibs", false},
        {{"-m", "-d"}, false, "", true},
        {{"--mib", "/srv/mibs"}, true, "/srv/mibs", false},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"-r:h", "-o:1.3"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        auto r = peek.parse(args);
        ASSERT_TRUE(std::holds_alternative<Cli>(r)) << c.extra[0];
        const Cli& cli = std::get<Cli>(r);
        ASSERT_TRUE(cli.mib.has_value());
        EXPECT_EQ(cli.mib->has_value(), c.folder);
        if (c.folder) {
            EXPECT_EQ(cli.mib->value().string(), c.path);
        }
        EXPECT_EQ(cli.describe, c.describe);
    }
}

TEST(OidpeekCli, ParserErrorsEndWithStatusTwoOnStandardError) {
    // Each refusal exits with status 2 on standard error, with the text between the error prefix
    // and the help hint. Unlike oidpoke, an empty --mib= folder is refused here.
    const std::vector<std::vector<std::string>> cases = {
        {"-r:h", "-o:1.3", "-d"},              // -d needs -m
        {"-r:h", "-o:1.3", "-d", "-q", "-m"},  // -d with -q
        {"-o:1.3"},                            // no host
        {"-r:h", "-o:1.3", "--mib="},          // empty folder
        {"-r:h", "-o:1.3", "-p:0"},
    };
    for (const auto& args : cases) {
        const auto out = peek.refused(args);
        EXPECT_EQ(out.status, 2) << args.back();
        EXPECT_EQ(out.stream, sys::Stream::Err) << args.back();
        EXPECT_TRUE(out.text.starts_with("error: ")) << out.text;
        EXPECT_TRUE(out.text.ends_with("For more information, try '--help'.\n")) << out.text;
    }
}

TEST(OidpeekCli, InvalidPortNamesTheOptionAndTheParserMessage) {
    // Port 0 lies outside 1 to 65535, and the message names the long option with its value
    // placeholder.
    const auto out = peek.refused({"-r:h", "-o:1.3", "-p:0"});
    EXPECT_TRUE(
        out.text.starts_with("error: invalid value '0' for '--port <PORT>': port must be an integer from 1 to 65535\n"))
        << out.text;
}

TEST(OidpeekCli, HelpVersionAndEmptyCommandLine) {
    // --help exits with 0 on standard output. The text starts with the description and shows the
    // usage, the community default and a PowerShell-quoted example.
    const auto help = peek.refused({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.stream, sys::Stream::Out);
    EXPECT_TRUE(help.text.starts_with("Read one SNMP variable from a remote agent\n")) << help.text;
    EXPECT_NE(help.text.find("Usage: oidpeek [OPTIONS] --host <HOST> --oid <OID>"), std::string::npos) << help.text;
    EXPECT_NE(help.text.find("[default: wexlon]"), std::string::npos);
    EXPECT_NE(help.text.find("    oidpeek '-r:10.0.0.1' '-o:.1.3.6.1.2.1.1.1.0'"), std::string::npos);

    const auto version = peek.refused({"-V"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.text, "oidpeek 2.0.0\n");

    // An empty command line prints the same help text, but on standard error with status 2.
    const auto empty = peek.refused({});
    EXPECT_EQ(empty.status, 2);
    EXPECT_EQ(empty.stream, sys::Stream::Err);
    EXPECT_EQ(empty.text, help.text);
}

// The parser accepts an empty host and stores it as the empty string.
TEST(OidpeekCli, EmptyHostPassesTheParser) {
    auto r = peek.parse({"--host=", "-o:1.3"});
    ASSERT_TRUE(std::holds_alternative<Cli>(r));
    EXPECT_EQ(std::get<Cli>(r).host, "");
}

TEST(OidpeekCli, EngineIdAndContextEngineShareTheirParser) {
    // The 0x hex form and the colon-separated form give the same bytes, so -ei and -ce compare
    // equal.
    auto r = peek.parse({"-r:h", "-o:1.3", "-ei:0x8000000001", "-ce:80:00:00:00:01"});
    ASSERT_TRUE(std::holds_alternative<Cli>(r));
    EXPECT_EQ(std::get<Cli>(r).engine_id, std::get<Cli>(r).context_engine);
}

TEST(OidpeekCli, UsageLineNamesTheProgramAsStarted) {
    // A Windows path keeps its extension in the usage line, oidpeek.exe; the unknown option is
    // only there to trigger the error that prints it.
    const cli_test::Program<Cli> started{"C:\\tools\\oidpeek.exe", oidpeek::description};
    const auto out = started.refused({"--bogus"});
    EXPECT_NE(out.text.find("Usage: oidpeek.exe [OPTIONS]"), std::string::npos) << out.text;
}

}  // namespace
