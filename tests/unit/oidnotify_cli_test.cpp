/*
 * Drives the oidnotify command line through cli_test::Program, whose accepted call returns the
 * parsed Cli and whose refused call returns the text, stream and status the parser printed. The
 * tests pin the defaults, the field each short colon option fills, values that begin with a dash
 * or are empty, the optional MIB folder, the error, help and version texts, and the two rewriting
 * steps, empty_value_step and rewrite_colon_options, which are also called directly.
 */
#include "oidnotify-cmd/cli.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dedu-zoz/frame/colon.hpp"
#include "dedu-zoz/typing/variables.hpp"
#include "support/cli_harness.hpp"

namespace {

using oidnotify::Cli;

// The program name shown in usage lines comes from the last part of this path, as
// UsageLineNamesTheProgramAsStarted shows with a Windows path.
const cli_test::Program<Cli> notify{"/opt/tools/oidnotify", oidnotify::description};

TEST(OidnotifyCli, DefaultsFillWhatWasNotGiven) {
    // Only the two required options are given, so every other field checked below must hold its
    // default.
    const Cli c = notify.accepted({"-r:10.0.0.1", "-to:.1.3.6.1.4.1.32473.0.7"});
    EXPECT_EQ(c.host, "10.0.0.1");
    EXPECT_EQ(c.trap_oid, ".1.3.6.1.4.1.32473.0.7");
    EXPECT_EQ(c.port, 162);
    EXPECT_EQ(c.timeout, 5u);
    EXPECT_EQ(c.snmp_version, dedu::SnmpVersion::V1);
    EXPECT_EQ(c.community, "wexlon");
    // The v3 settings are optionals and all stay empty when -v keeps its default of V1.
    EXPECT_FALSE(c.engine_id || c.security_name || c.auth_protocol || c.auth_password || c.priv_protocol ||
                 c.priv_password || c.context_name || c.context_engine);
    EXPECT_FALSE(c.enterprise_oid || c.var_oids || c.var_types || c.var_values || c.delimiter || c.varbind_file);
    EXPECT_TRUE(c.varbind.empty());
    // mib is an optional holding an optional folder; an empty outer value means -m was never
    // given, unlike a bare -m in MibFolderIsOptional.
    EXPECT_FALSE(c.mib.has_value());
    EXPECT_FALSE(c.quiet || c.inform || c.strict);
}

TEST(OidnotifyCli, EveryOptionReachesItsField) {
    // Each option appears once in colon form, so an option missing from colon_table would leave
    // its field at the default and fail one of the checks below.
    const Cli c =
        notify.accepted({"-q", "-r:h", "-p:10162", "-t:600", "-v:3", "-c:x", "-ei:8000000001", "-sn:u", "-ap:sha256",
                         "-aw:aaaaaaaa", "-pp:aes", "-pw:pppppppp", "-cn:ctx", "-ce:8000000001",
                         "-to:1.3.6.1.6.3.1.1.5.1", "-eo:1.3.6.1.4.1.32473", "-inform", "-m:/srv/mibs", "-strict"});
    EXPECT_TRUE(c.quiet && c.inform && c.strict);
    EXPECT_EQ(c.port, 10162);
    EXPECT_EQ(c.timeout, 600u);
    EXPECT_EQ(c.snmp_version, dedu::SnmpVersion::V3);
    EXPECT_EQ(c.community, "x");
    // -ei is read as hex text, so 8000000001 becomes the five bytes 0x80, 0, 0, 0, 1.
    EXPECT_EQ(c.engine_id, (snmp::Bytes{0x80, 0, 0, 0, 1}));
    EXPECT_EQ(c.context_engine, c.engine_id);
    EXPECT_EQ(c.security_name, "u");
    EXPECT_EQ(c.auth_protocol, dedu::AuthProtocol::Sha256);
    EXPECT_EQ(c.priv_protocol, dedu::PrivProtocol::Aes128);
    EXPECT_EQ(c.context_name, "ctx");
    EXPECT_EQ(c.enterprise_oid, "1.3.6.1.4.1.32473");
    ASSERT_TRUE(c.mib && c.mib->has_value());
    EXPECT_EQ(c.mib->value().string(), "/srv/mibs");
}

TEST(OidnotifyCli, ListsKeepTheirTextAndVarbindsTheirOrder) {
    // The lists stay raw text here; split_list cuts them at the delimiter later, as the plan tests
    // show.
    const Cli lists = notify.accepted({"-r:h", "-to:1.3", "-del:;", "-vid:1.3.1;1.3.2", "-vtp:int;str", "-val:0,3;x"});
    EXPECT_EQ(lists.delimiter, ";");
    EXPECT_EQ(lists.var_oids, "1.3.1;1.3.2");
    EXPECT_EQ(lists.var_types, "int;str");
    EXPECT_EQ(lists.var_values, "0,3;x");

    // -vb may repeat, and its values keep their order; -vbf:- keeps the dash as its value.
    const Cli vbs = notify.accepted({"-r:h", "-to:1.3", "-vb:a", "-vb:b", "-vbf:-"});
    EXPECT_EQ(vbs.varbind, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(vbs.varbind_file, "-");

    // A short option also takes a value glued on with no colon.
    EXPECT_EQ(notify.accepted({"-r10.0.0.1", "-to:1.3"}).host, "10.0.0.1");
}

TEST(OidnotifyCli, ValuesThatLookNegativeOrEmpty) {
    // A value that begins with a dash is accepted after the long option as a separate argument and
    // after the colon, since the colon form is rewritten into one --var-values=-5 argument.
    EXPECT_EQ(notify.accepted({"-r:h", "-to:1.3", "-vid:1.3", "--var-values", "-5"}).var_values, "-5");
    EXPECT_EQ(notify.accepted({"-r:h", "-to:1.3", "-vid:1.3", "-val:-5"}).var_values, "-5");
    // Both -val: and -val= give an empty value; empty_value_step turns them into the long option
    // followed by an empty argument.
    EXPECT_EQ(notify.accepted({"-r:h", "-to:1.3", "-vid:1.3", "-val:"}).var_values, "");
    EXPECT_EQ(notify.accepted({"-r:h", "-to:1.3", "-vid:1.3", "-val="}).var_values, "");
    // The parser lets empty values through; the plan checks are what refuse an empty or blank
    // host.
    const Cli empty_host = notify.accepted({"--host=", "--trap-oid="});
    EXPECT_EQ(empty_host.host, "");
    EXPECT_EQ(empty_host.trap_oid, "");
}

TEST(OidnotifyCli, EmptyValueStepStopsAtDoubleDash) {
    using V = std::vector<std::string>;
    // Only the exact lowercase spellings -val: and -val= are rewritten; -val:x and -VAL: pass
    // through unchanged.
    auto step = [](V args) { return dedu::empty_value_step(std::move(args), "--var-values"); };
    EXPECT_EQ(step(V{"p", "-val:", "-val=", "-val:x", "-VAL:"}),
              (V{"p", "--var-values", "", "--var-values", "", "-val:x", "-VAL:"}));
    // Arguments after -- are left alone.
    EXPECT_EQ(step(V{"p", "--", "-val:"}), (V{"p", "--", "-val:"}));
    // After "--" the parser takes -val: as no option at all.
    auto r = notify.parse({"-r:h", "-to:1.3", "-vid:1.3", "-val:x", "--", "-val:"});
    // The stray -val: after -- makes the parser refuse, so the result is printed Output and not a
    // Cli.
    ASSERT_TRUE(std::holds_alternative<argparse::Output>(r));
}

TEST(OidnotifyCli, MibFolderIsOptional) {
    struct Case {
        std::vector<std::string> extra;
        bool folder;
        std::string path;
    };
    // A bare -m, or -m followed by another option, sets the outer optional with no folder; a
    // folder after the colon or as the next argument fills it, and a Windows path keeps its drive
    // colon because everything after the option's colon is the value.
    const std::vector<Case> cases = {
        {{"-m"}, false, ""},
        {{"-m", "-eo:1.3.6.1"}, false, ""},
        {{"-m:C:\\mibs"}, true, "C:\\mibs"},
        {{"--mib", "/srv/mibs"}, true, "/srv/mibs"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"-r:h", "-to:1.3"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const Cli cli = notify.accepted(args);
        // The first extra argument labels the row that failed.
        ASSERT_TRUE(cli.mib.has_value()) << c.extra[0];
        EXPECT_EQ(cli.mib->has_value(), c.folder);
        if (c.folder) {
            EXPECT_EQ(cli.mib->value().string(), c.path);
        }
    }
}

TEST(OidnotifyCli, ParserErrorsNameWhatIsWrong) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> named;
    };
    // Each row lists texts the error must contain: missing required options, options that need
    // another (-strict needs --mib, -vid and -val need each other, -vtp and -del need -vid), -vid
    // with -val against -vb or -vbf, a repeated flag, and port 0 outside 1 to 65535.
    const std::vector<Case> cases = {
        {{"-q"}, {"--host <HOST>", "--trap-oid <OID>"}},
        {{"-r:h", "-to:1.3", "-strict"}, {"--mib"}},
        {{"-r:h", "-to:1.3", "-vid:x"}, {"--var-values"}},
        {{"-r:h", "-to:1.3", "-val:x"}, {"--var-oids"}},
        {{"-r:h", "-to:1.3", "-vtp:int"}, {"--var-oids"}},
        {{"-r:h", "-to:1.3", "-del:;"}, {"--var-oids"}},
        {{"-r:h", "-to:1.3", "-vid:x", "-val:y", "-vb:z"}, {"cannot be used with"}},
        {{"-r:h", "-to:1.3", "-vid:x", "-val:y", "-vbf:file"}, {"cannot be used with"}},
        {{"-q", "-q", "-r:h", "-to:1.3"}, {"--quiet"}},
        {{"-r:h", "-to:1.3", "-p:0"}, {"port must be an integer from 1 to 65535\n"}},
    };
    for (const auto& c : cases) {
        // Every parser error has the same frame: status 2 on stderr, beginning with "error: " and
        // ending with the hint to try --help.
        const auto out = notify.refused(c.args);
        EXPECT_EQ(out.status, 2) << out.text;
        EXPECT_EQ(out.stream, sys::Stream::Err);
        EXPECT_TRUE(out.text.starts_with("error: ")) << out.text;
        EXPECT_TRUE(out.text.ends_with("For more information, try '--help'.\n")) << out.text;
        for (const auto& name : c.named) EXPECT_NE(out.text.find(name), std::string::npos) << out.text;
    }
}

TEST(OidnotifyCli, HelpVersionAndEmptyCommandLine) {
    // --help is honored even after another option, and prints to stdout with status 0.
    for (const auto& args : std::vector<std::vector<std::string>>{{"-h"}, {"--help"}, {"-q", "--help"}}) {
        const auto help = notify.refused(args);
        EXPECT_EQ(help.status, 0);
        EXPECT_EQ(help.stream, sys::Stream::Out);
        EXPECT_TRUE(help.text.starts_with("Send an SNMP trap or inform to a receiver\n")) << help.text;
        EXPECT_NE(help.text.find("--host <HOST>"), std::string::npos);
        EXPECT_NE(help.text.find("--trap-oid <OID>"), std::string::npos);
        EXPECT_NE(help.text.find("[default: 162]"), std::string::npos);
        EXPECT_NE(help.text.find("[default: wexlon]"), std::string::npos);
        // The help text must contain the whole after_help block.
        EXPECT_NE(help.text.find(oidnotify::after_help()), std::string::npos);
    }
    const auto version = notify.refused({"-V"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.stream, sys::Stream::Out);
    EXPECT_EQ(version.text, "oidnotify 2.0.0\n");

    // An empty command line prints the same text as --help, but as an error with status 2 on
    // stderr.
    const auto empty = notify.refused({});
    EXPECT_EQ(empty.status, 2);
    EXPECT_EQ(empty.stream, sys::Stream::Err);
    EXPECT_EQ(empty.text, notify.refused({"--help"}).text);
}

TEST(OidnotifyCli, AfterHelpHasItsSixtyOneLines) {
    const std::string text = oidnotify::after_help();
    // Sixty-one lines means sixty newlines, because the text has no newline after its last line.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 60);
    EXPECT_FALSE(text.ends_with("\n"));
    EXPECT_NE(text.find("\n\nEXAMPLES:\n    oidnotify -r:10.0.0.1 -to:.1.3.6.1.4.1.32473.0.7\n"), std::string::npos);
    EXPECT_NE(text.find(" -q -v:2c -p:10162 -to:.1.3.6.1.6.3.1.1.5.1 -eo:.1.3.6.1.4.1.32473\n"), std::string::npos);
    // The text ends on the last example, whose list arguments are quoted so the shell keeps each
    // semicolon.
    EXPECT_TRUE(text.ends_with("'-vtp:str;str' '-val:router;lab'"));
    // Table lines: four blanks, then a keyword column seven characters wide.
    EXPECT_NE(text.find("\n    cnt64  Counter64, 0 to 18446744073709551615; needs SNMP v2c or v3\n"),
              std::string::npos);
}

TEST(OidnotifyCli, ColonTableLongestShortNameWins) {
    // A short name is matched as the longest entry of colon_table that begins the argument, so
    // -vid, -vtp, -val, -vbf and -vb are not read as -v with a value; -vb:a=b keeps the "=" in its
    // value.
    auto r = dedu::rewrite_colon_options({"p", "-vid:1.3", "-vtp:int", "-val:x", "-vbf:f", "-v:2c", "-vb:a=b"},
                                         oidnotify::colon_table);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(*r, (std::vector<std::string>{"p", "--var-oids=1.3", "--var-types=int", "--var-values=x",
                                            "--varbind-file=f", "--snmp-version=2c", "--varbind=a=b"}));
    // A flag given a value and a valued option left empty are both refused with the short name; an
    // empty -val: only gets past this step because empty_value_step rewrites it first.
    auto flag_value = dedu::rewrite_colon_options({"p", "-inform:yes"}, oidnotify::colon_table);
    ASSERT_FALSE(flag_value.has_value());
    EXPECT_EQ(flag_value.error(), "option -inform does not take a value");
    auto no_value = dedu::rewrite_colon_options({"p", "-r:"}, oidnotify::colon_table);
    ASSERT_FALSE(no_value.has_value());
    EXPECT_EQ(no_value.error(), "option -r requires a value");
}

TEST(OidnotifyCli, UsageLineNamesTheProgramAsStarted) {
    // Started as a .exe from a Windows path, the usage line shows the file name with its
    // extension.
    const cli_test::Program<Cli> started{"C:\\tools\\oidnotify.exe", oidnotify::description};
    const auto out = started.refused({"--bogus"});
    EXPECT_NE(out.text.find("Usage: oidnotify.exe [OPTIONS]"), std::string::npos) << out.text;
}

}  // namespace
