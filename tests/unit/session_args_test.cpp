/*
 * Tests the shared SNMP session options that each program adds to its own command. A test command
 * puts a quiet flag before these options and a MIB folder option after them, and read() turns the
 * parsed matches into a Record. parse() prepends the program name and runs both through
 * parse_command_quietly, which yields either the Record or the text, status and stream the parser
 * would print. The option-error test first passes its arguments through the colon rewriter, so
 * short forms like "-r:h" reach the same parser.
 */
#include "dedu-zoz/frame/session_args.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dedu-zoz/frame/colon.hpp"
#include "dedu-zoz/frame/frame.hpp"

namespace {

// The session part of some program's record.
// Starts from values no parser gives, so each field read shows.
struct Record : dedu::SessionArgs {
    // Port 0 and timeout 0 lie outside the ranges the parser accepts (1 to 65535 and 1 to 600, per
    // the error texts below), and V3 is not the default version. So the 161, 5 and V1 seen after
    // parsing can only have been written by read_session_args.
    Record() {
        port = 0;
        timeout = 0;
        snmp_version = dedu::SnmpVersion::V3;
    }
    bool quiet = false;
    dedu::MibFolder mib;
};

// The order of the arg calls sets the order in help: DefaultsAndProgramTexts checks that --quiet
// comes before --port and --context-engine before --mib.
argparse::Command command(const dedu::SessionArgTexts& texts) {
    argparse::Command c{"prog", "2.0.0"};
    c.arg(argparse::flag("quiet", "quiet").short_name('q').help("Quiet"));
    dedu::add_session_args(c, texts);
    c.arg(dedu::mib_arg("Catalog"));
    c.group(dedu::cli_group({"quiet"}, {"mib"}));
    return c;
}

// A failure from read_session_args is passed up unchanged as its Output, so the caller sees the
// parser's error and no Record. The MIB folder is read only after the session fields succeed.
std::expected<Record, argparse::Output> read(const argparse::Matches& m) {
    Record r;
    r.quiet = m.flag("quiet");
    if (auto ok = dedu::read_session_args(m, r); !ok) return std::unexpected(ok.error());
    r.mib = dedu::read_mib(m);
    return r;
}

// texts defaults to an empty SessionArgTexts, which gives the shared defaults; a program passes
// its own to change the port, the community and the help wording.
std::variant<Record, argparse::Output> parse(std::vector<std::string> args, const dedu::SessionArgTexts& texts = {}) {
    args.insert(args.begin(), "prog");
    return dedu::parse_command_quietly<Record>(command(texts), args, argparse::Console{}, read);
}

TEST(SessionArgs, DefaultsAndProgramTexts) {
    // With only --host given, every other field must come from the defaults, and all eight
    // SNMPv3-only fields stay unset rather than empty.
    auto plain = parse({"--host=h"});
    ASSERT_TRUE(std::holds_alternative<Record>(plain));
    const Record& a = std::get<Record>(plain);
    EXPECT_EQ(a.host, "h");
    EXPECT_EQ(a.port, 161);
    EXPECT_EQ(a.timeout, 5u);
    EXPECT_EQ(a.snmp_version, dedu::SnmpVersion::V1);
    EXPECT_EQ(a.community, "wexlon");
    EXPECT_FALSE(a.engine_id || a.security_name || a.auth_protocol || a.auth_password || a.priv_protocol ||
                 a.priv_password || a.context_name || a.context_engine);
    EXPECT_FALSE(a.mib.has_value());

    // Setting port_default to "162" changes both the parsed value and the default shown in help,
    // so one text feeds both.
    const dedu::SessionArgTexts notify{
        .port_default = "162", .community_default = "tamsoke", .host_help = "Receiver host"};
    auto other = parse({"--host=h"}, notify);
    ASSERT_TRUE(std::holds_alternative<Record>(other));
    EXPECT_EQ(std::get<Record>(other).port, 162);
    EXPECT_EQ(std::get<Record>(other).community, "tamsoke");

    auto help = parse({"--help"}, notify);
    ASSERT_TRUE(std::holds_alternative<argparse::Output>(help));
    const std::string& text = std::get<argparse::Output>(help).text;
    EXPECT_NE(text.find("Receiver host"), std::string::npos);
    EXPECT_NE(text.find("162"), std::string::npos);
    EXPECT_LT(text.find("--quiet"), text.find("--port"));
    EXPECT_LT(text.find("--context-engine"), text.find("--mib"));
}

TEST(SessionArgs, EveryFieldIsReadBack) {
    // "-c" with an empty value and "--context-name=" must be kept as present but empty strings,
    // not treated as missing.
    auto r = parse({"-q",
                    "-r",
                    "h",
                    "-p",
                    "1161",
                    "-t",
                    "9",
                    "-v",
                    "3",
                    "-c",
                    "",
                    "--engine-id=8000000001",
                    "--security-name=u",
                    "--auth-protocol=sha256",
                    "--auth-password=a",
                    "--priv-protocol=aes",
                    "--priv-password=b",
                    "--context-name=",
                    "--context-engine=80:00:00:00:01",
                    "-m",
                    "dir"});
    ASSERT_TRUE(std::holds_alternative<Record>(r));
    const Record& c = std::get<Record>(r);
    EXPECT_TRUE(c.quiet);
    EXPECT_EQ(c.port, 1161);
    EXPECT_EQ(c.timeout, 9u);
    EXPECT_EQ(c.snmp_version, dedu::SnmpVersion::V3);
    EXPECT_EQ(c.community, "");
    // The engine ID given as plain hex and the context engine given with colons both decode to
    // these same five octets.
    const snmp::Bytes engine{0x80, 0, 0, 0, 1};
    EXPECT_EQ(c.engine_id, engine);
    EXPECT_EQ(c.context_engine, engine);
    EXPECT_EQ(c.security_name, "u");
    EXPECT_EQ(c.auth_protocol, dedu::AuthProtocol::Sha256);
    EXPECT_EQ(c.auth_password, "a");
    EXPECT_EQ(c.priv_protocol, dedu::PrivProtocol::Aes128);
    EXPECT_EQ(c.priv_password, "b");
    EXPECT_EQ(c.context_name, "");
    ASSERT_TRUE(c.mib.has_value());
    EXPECT_EQ(*c.mib, std::filesystem::path("dir"));
}

// The errors of the shared session options, found by the parser of every
// program that declares them (each program's own test keeps one row).
TEST(SessionArgs, OptionErrorsEndWithStatusTwoOnStandardError) {
    struct Case {
        std::vector<std::string> args;
        std::string starts;  // the whole first line, when it is checked
        std::string names;
    };
    // Each row lists arguments, an optional full first line to match and an optional text that
    // must appear somewhere; an empty string skips that check.
    const std::vector<Case> cases = {
        {{"-r:a", "-r:b"}, "", "--host"},  // given twice
        {{"-r:a", "--host=b"}, "", ""},    // in its two forms
        {{"-r:h", "--host"}, "", ""},
        {{"-r:h", "-p:0"},
         "error: invalid value '0' for '--port <PORT>': port must be an integer from 1 to 65535\n",
         ""},
        {{"-r:h", "-p:65536"},
         "error: invalid value '65536' for '--port <PORT>': port must be an integer from 1 to 65535, got '65536'\n",
         ""},
        {{"-r:h", "-p:x"}, "", ""},
        {{"-r:h", "-t:0"},
         "error: invalid value '0' for '--timeout <TIMEOUT>': timeout must be an integer from 1 to 600, got '0'\n",
         ""},
        {{"-r:h", "-t:601"},
         "error: invalid value '601' for '--timeout <TIMEOUT>': timeout must be an integer from 1 to 600, got '601'\n",
         ""},
        {{"-r:h", "-v:4"}, "", "unsupported SNMP version '4'"},
        {{"-r:h", "-v"}, "", ""},
    };
    // Built at compile time. The q alias is passed in because -q belongs to the test command, not
    // to the shared rows.
    constexpr auto table = dedu::join_colon_rows(
        dedu::snmpv3_colon_rows, std::array<dedu::ColonAlias, 1>{{{"q", "quiet", false}}}, dedu::target_colon_rows);
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), "prog");
        // The rewrite itself must succeed for every row, so each failure checked below comes from
        // the parser and not from the rewriter.
        auto rewritten = dedu::rewrite_colon_options(std::move(args), table);
        ASSERT_TRUE(rewritten.has_value()) << rewritten.error();
        auto r = dedu::parse_command_quietly<Record>(command({}), *rewritten, argparse::Console{}, read);
        ASSERT_TRUE(std::holds_alternative<argparse::Output>(r)) << c.args.back();
        const auto& out = std::get<argparse::Output>(r);
        SCOPED_TRACE(out.text);
        EXPECT_EQ(out.kind, argparse::Output::Kind::Error);
        EXPECT_EQ(out.status, 2);
        EXPECT_EQ(out.stream, sys::Stream::Err);
        EXPECT_TRUE(out.text.starts_with("error: "));
        EXPECT_TRUE(out.text.ends_with("For more information, try '--help'.\n"));
        if (!c.starts.empty()) {
            EXPECT_TRUE(out.text.starts_with(c.starts));
        }
        if (!c.names.empty()) {
            EXPECT_NE(out.text.find(c.names), std::string::npos);
        }
    }
}

TEST(SessionArgs, MibHasThreeStates) {
    // MibFolder has three states: absent when -m is not given (first test), present with a path
    // (second test), and, checked here, present but holding no path when -m has no value.
    auto without = parse({"--host=h", "-m"});
    ASSERT_TRUE(std::holds_alternative<Record>(without));
    ASSERT_TRUE(std::get<Record>(without).mib.has_value());
    EXPECT_FALSE(std::get<Record>(without).mib->has_value());
}

TEST(SessionArgs, ColonRowsJoinInOrder) {
    constexpr auto table = dedu::join_colon_rows(
        dedu::snmpv3_colon_rows, std::array<dedu::ColonAlias, 1>{{{"q", "quiet", false}}}, dedu::target_colon_rows);
    std::string names;
    for (const auto& row : table) names += std::string(row.short_name) + " ";
    // Eight SNMPv3 rows, then the one alias, then five target rows: 8 + 1 + 5 = 14, matching the
    // static_assert.
    EXPECT_EQ(names, "ei sn ap aw pp pw cn ce q r p t v c ");
    static_assert(table.size() == 14);
}

TEST(SessionArgs, HelpLinesJoinWithoutAFinalLineFeed) {
    // Lines are joined by single line feeds, an empty entry becomes a blank line, and nothing
    // follows the last line; an empty list gives an empty string.
    EXPECT_EQ(dedu::help_lines({"a", "", "b"}), "a\n\nb");
    EXPECT_EQ(dedu::help_lines({}), "");
}

}  // namespace
