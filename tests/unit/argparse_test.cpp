#include "argparse/argparse.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using argparse::flag;
using argparse::Group;
using argparse::option;
using argparse::Output;
using argparse::text;

std::expected<std::uint16_t, std::string> port_value(std::string_view v) {
    auto n = argparse::number_in_range<std::uint16_t>(0, 65535)(v);
    if (!n) return std::unexpected(fmt::format("port must be an integer from 1 to 65535, got '{}'", v));
    if (*n == 0) return std::unexpected(std::string("port must be an integer from 1 to 65535"));
    return *n;
}

// A folder kept as the bytes the platform gave.
std::expected<std::string, std::string> folder(std::string_view v) { return std::string(v); }

argparse::Command probe_command() {
    argparse::Command c{"probe", "3.1.4"};
    c.about("Probe one thing on a remote agent")
        .after_help("EXAMPLES:\n    probe -r:10.0.0.1 -add -o:.1.3\n\nThe end.")
        .help_when_empty()
        .arg(flag("quiet", "quiet").short_name('q').help("Print the value only"))
        .arg(flag("add", "add").help("Create the row"))
        .arg(flag("remove", "remove").help("Delete the row").conflicts_with("varbind"))
        .arg(option("host", "host", "HOST", text).short_name('r').help("Remote host name or address").required())
        .arg(option("port", "port", "PORT", port_value).short_name('p').help("SNMP port").default_value("161"))
        .arg(option("community", "community", "COMMUNITY", text)
                 .short_name('c')
                 .help("Community")
                 .default_value("wexlon"))
        .arg(option("oid", "oid", "OID", text).short_name('o').help("Object identifier").requires_arg("value"))
        .arg(
            option("value", "value", "VALUE", text).help("Value to write").allow_negative_numbers().requires_arg("oid"))
        .arg(option("varbind", "varbind", "OID=VALUE", text).help("One variable. May be repeated").repeatable())
        .arg(option("count", "count", "N", argparse::number_in_range<std::uint32_t>(1, 4294967295u)).help("How many"))
        .arg(option("mib", "mib", "DIR", folder)
                 .short_name('m')
                 .optional_value()
                 .non_empty()
                 .allow_invalid_utf8()
                 .help("Name the OID and decode the value from the MIB catalog in DIR (default: the folder that "
                       "holds probe)"))
        .arg(flag("describe", "describe")
                 .short_name('d')
                 .help("Also describe the object (needs -m)")
                 .requires_arg("mib")
                 .conflicts_with("quiet"))
        .group(Group("Cli", {"quiet", "add", "remove", "host", "port", "community", "oid", "value", "varbind", "count",
                             "mib", "describe"}))
        .group(Group("action", {"add", "remove"}).required().multiple(false))
        .group(Group("variables", {"oid", "varbind"}).required());
    return c;
}

const argparse::Console plain{};

argparse::Result run(std::vector<std::string> args, const argparse::Console& console = plain) {
    args.insert(args.begin(), "/usr/local/bin/probe");
    return argparse::parse(probe_command(), args, console);
}

// A command line that passes every rule, to add one thing to.
std::vector<std::string> base(std::vector<std::string> extra) {
    std::vector<std::string> a{"--add", "-r", "h", "-o", "x", "--value", "y"};
    a.insert(a.end(), extra.begin(), extra.end());
    return a;
}

const std::string usage = "Usage: probe [OPTIONS] <--add|--remove> --host <HOST> <--oid <OID>|--varbind <OID=VALUE>>";
const std::string tail = "\n\n" + usage + "\n\nFor more information, try '--help'.\n";

TEST(ArgparseHelp, HelpAndEmptyCommandLine) {
    const std::string expected = R"(Probe one thing on a remote agent

Usage: probe [OPTIONS] <--add|--remove> --host <HOST> <--oid <OID>|--varbind <OID=VALUE>>

Options:
  -q, --quiet                  Print the value only
      --add                    Create the row
      --remove                 Delete the row
  -r, --host <HOST>            Remote host name or address
  -p, --port <PORT>            SNMP port [default: 161]
  -c, --community <COMMUNITY>  Community [default: wexlon]
  -o, --oid <OID>              Object identifier
      --value <VALUE>          Value to write
      --varbind <OID=VALUE>    One variable. May be repeated
      --count <N>              How many
  -m, --mib [<DIR>]            Name the OID and decode the value from the MIB catalog in DIR
                               (default: the folder that holds probe)
  -d, --describe               Also describe the object (needs -m)
  -h, --help                   Print help
  -V, --version                Print version

EXAMPLES:
    probe -r:10.0.0.1 -add -o:.1.3

The end.
)";
    struct Case {
        std::vector<std::string> args;
        Output::Kind kind;
        sys::Stream stream;
        int status;
    };
    const std::vector<Case> cases{
        {{"--help"}, Output::Kind::Help, sys::Stream::Out, 0},
        {{"-h"}, Output::Kind::Help, sys::Stream::Out, 0},
        {{"-qh"}, Output::Kind::Help, sys::Stream::Out, 0},
        {{"-p", "7", "--help", "--bogus"}, Output::Kind::Help, sys::Stream::Out, 0},
        {{}, Output::Kind::EmptyHelp, sys::Stream::Err, 2},
    };
    for (const auto& c : cases) {
        auto r = run(c.args);
        ASSERT_FALSE(r.has_value()) << testing::PrintToString(c.args);
        EXPECT_EQ(r.error().text, expected) << testing::PrintToString(c.args);
        EXPECT_EQ(r.error().kind, c.kind);
        EXPECT_EQ(r.error().stream, c.stream);
        EXPECT_EQ(r.error().status, c.status);
    }
}

TEST(ArgparseHelp, VersionStopsReadingBeforeAnyRule) {
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--version"}, {"-V"}, {"-q", "-V", "--bogus"}, {"-d", "-q", "--version"}}) {
        auto r = run(args);
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error().text, "probe 3.1.4\n");
        EXPECT_EQ(r.error().kind, Output::Kind::Version);
        EXPECT_EQ(r.error().stream, sys::Stream::Out);
        EXPECT_EQ(r.error().status, 0);
    }
}

TEST(ArgparseErrors, EachKindHasItsText) {
    struct Case {
        std::vector<std::string> args;
        std::string text;
    };
    const std::string required_all =
        "error: the following required arguments were not provided:\n"
        "  <--add|--remove>\n  --host <HOST>\n  <--oid <OID>|--varbind <OID=VALUE>>";
    const std::vector<Case> cases{
        // unknown options and stray arguments
        {{"--hots", "x"},
         "error: unexpected argument '--hots' found\n\n  tip: a similar argument exists: '--host'" + tail},
        {{"--frobnicate"}, "error: unexpected argument '--frobnicate' found" + tail},
        {{"--rm"}, "error: unexpected argument '--rm' found" + tail},
        {{"--host=a", "--comunity=x"},
         "error: unexpected argument '--comunity' found\n\n  tip: a similar argument exists: '--community'" + tail},
        {{"-x:1"}, "error: unexpected argument '-x' found" + tail},
        {{"-qz"}, "error: unexpected argument '-z' found" + tail},
        {{"stray"}, "error: unexpected argument 'stray' found" + tail},
        {{"-"}, "error: unexpected argument '-' found" + tail},
        {{"-r", "h", "--", "-q"}, "error: unexpected argument '-q' found" + tail},
        // values
        {{"--host"}, "error: a value is required for '--host <HOST>' but none was supplied" + tail},
        {{"-r", "--add"}, "error: a value is required for '--host <HOST>' but none was supplied" + tail},
        {{"--value", "-x"}, "error: a value is required for '--value <VALUE>' but none was supplied" + tail},
        {{"--host", "-5"}, "error: a value is required for '--host <HOST>' but none was supplied" + tail},
        {{"--mib="}, "error: a value is required for '--mib [<DIR>]' but none was supplied" + tail},
        {{"-m="}, "error: a value is required for '--mib [<DIR>]' but none was supplied" + tail},
        {{"--quiet=1"}, "error: unexpected value '1' for '--quiet' found; no more were expected" + tail},
        {{"-q=1"}, "error: unexpected value '1' for '--quiet' found; no more were expected" + tail},
        {{"--help=x"}, "error: unexpected value 'x' for '--help' found; no more were expected" + tail},
        // repeats, also across the two spellings
        {{"-r", "a", "-r", "b"}, "error: the argument '--host <HOST>' cannot be used multiple times" + tail},
        {{"-r", "a", "--host=b"}, "error: the argument '--host <HOST>' cannot be used multiple times" + tail},
        {{"-q", "--quiet"}, "error: the argument '--quiet' cannot be used multiple times" + tail},
        {{"-qq"}, "error: the argument '--quiet' cannot be used multiple times" + tail},
        {{"-m", "-m", "d"}, "error: the argument '--mib [<DIR>]' cannot be used multiple times" + tail},
        // invalid UTF-8, in a value or in the argument itself
        {{"-r", "\xff"}, "error: invalid UTF-8 was detected in one or more arguments" + tail},
        {{"--host=a\xc3"}, "error: invalid UTF-8 was detected in one or more arguments" + tail},
        {{"-ra\xc3"}, "error: invalid UTF-8 was detected in one or more arguments" + tail},
        {{"--ho\xffst=a"}, "error: invalid UTF-8 was detected in one or more arguments" + tail},
        {{"\xff"}, "error: invalid UTF-8 was detected in one or more arguments" + tail},
        {{"-q\xff"}, "error: invalid UTF-8 was detected in one or more arguments" + tail},
        // value parsers: no usage block
        {{"-p", "0"},
         "error: invalid value '0' for '--port <PORT>': port must be an integer from 1 to 65535\n\n"
         "For more information, try '--help'.\n"},
        {{"--port= 161"},
         "error: invalid value ' 161' for '--port <PORT>': port must be an integer from 1 to 65535, "
         "got ' 161'\n\nFor more information, try '--help'.\n"},
        {{"--count", "0"},
         "error: invalid value '0' for '--count <N>': expected a whole number from 1 to 4294967295"
         "\n\nFor more information, try '--help'.\n"},
        {{"--count=4294967296"},
         "error: invalid value '4294967296' for '--count <N>': expected a whole number from 1 "
         "to 4294967295\n\nFor more information, try '--help'.\n"},
        // the first error wins, and a help flag after it is not reached
        {{"--bogus", "--help"}, "error: unexpected argument '--bogus' found" + tail},
        {{"-p", "0", "-h"},
         "error: invalid value '0' for '--port <PORT>': port must be an integer from 1 to 65535\n\n"
         "For more information, try '--help'.\n"},
        {{"-r", "a", "-r", "b", "--bogus"}, "error: the argument '--host <HOST>' cannot be used multiple times" + tail},
        // conflicts, named in command-line order, before missing options
        {{"-d", "-q"}, "error: the argument '--describe' cannot be used with '--quiet'" + tail},
        {{"-q", "-m", "-d"}, "error: the argument '--quiet' cannot be used with '--describe'" + tail},
        {{"--add", "--remove"}, "error: the argument '--add' cannot be used with '--remove'" + tail},
        {base({"--remove", "--varbind", "v"}), "error: the argument '--add' cannot be used with '--remove'" + tail},
        {{"--remove", "-r", "h", "--varbind", "v"},
         "error: the argument '--remove' cannot be used with '--varbind <OID=VALUE>'" + tail},
        // missing required options, all in one error
        {{"-q"}, required_all + tail},
        {{"--"}, required_all + tail},
        {{"--add", "-r", "h"},
         "error: the following required arguments were not provided:\n"
         "  <--oid <OID>|--varbind <OID=VALUE>>" +
             tail},
        {base({"-d"}), "error: the following required arguments were not provided:\n  --mib [<DIR>]" + tail},
        {{"--add", "-r", "h", "-o", "x"},
         "error: the following required arguments were not provided:\n  --value <VALUE>" + tail},
        {{"--add", "--value", "5"},
         "error: the following required arguments were not provided:\n"
         "  --host <HOST>\n  --oid <OID>" +
             tail},
    };
    for (const auto& c : cases) {
        auto r = run(c.args);
        ASSERT_FALSE(r.has_value()) << testing::PrintToString(c.args);
        EXPECT_EQ(r.error().text, c.text) << testing::PrintToString(c.args);
        EXPECT_EQ(r.error().kind, Output::Kind::Error);
        EXPECT_EQ(r.error().stream, sys::Stream::Err);
        EXPECT_EQ(r.error().status, 2);
    }
}

TEST(ArgparseErrors, DefaultTextGoesThroughTheValueParser) {
    argparse::Command c{"probe", "1"};
    c.arg(option("port", "port", "PORT", port_value).default_value("0"));
    std::vector<std::string> args{"probe", "-V"};
    EXPECT_EQ(argparse::parse(c, args, plain).error().kind, Output::Kind::Version);
    args = {"probe"};
    auto r = argparse::parse(c, args, plain);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().text,
              "error: invalid value '0' for '--port <PORT>': port must be an integer from 1 to 65535\n"
              "\nFor more information, try '--help'.\n");
}

TEST(ArgparseValues, ParsedRecord) {
    auto r = run(base({}));
    ASSERT_TRUE(r.has_value()) << r.error().text;
    EXPECT_EQ(r->get<std::string>("host"), "h");
    EXPECT_EQ(r->get<std::uint16_t>("port"), std::uint16_t{161});  // the default text, parsed
    EXPECT_FALSE(r->contains("port"));
    EXPECT_EQ(r->get<std::string>("community"), "wexlon");
    EXPECT_EQ(r->get<std::string>("oid"), "x");
    EXPECT_EQ(r->get<std::string>("value"), "y");
    EXPECT_TRUE(r->flag("add"));
    EXPECT_FALSE(r->flag("remove"));
    EXPECT_FALSE(r->flag("quiet"));
    EXPECT_FALSE(r->contains("mib"));
    EXPECT_EQ(r->get<std::string>("mib"), std::nullopt);
    EXPECT_EQ(r->get<std::uint32_t>("count"), std::nullopt);
    EXPECT_TRUE(r->get_all<std::string>("varbind").empty());
}

TEST(ArgparseValues, ValueForms) {
    struct Case {
        std::vector<std::string> args;
        std::string id;
        std::string value;
    };
    const std::vector<Case> cases{
        {{"--community", "c1"}, "community", "c1"},
        {{"--community=c=2:x"}, "community", "c=2:x"},
        {{"--community="}, "community", ""},
        {{"--community", ""}, "community", ""},
        {{"-cabc"}, "community", "abc"},
        {{"-c=abc"}, "community", "abc"},
        {{"-qcabc"}, "community", "abc"},
        {{"-c", "-"}, "community", "-"},
        {{"--community=-q"}, "community", "-q"},
        {{"--community", "caf\xc3\xa9"}, "community", "caf\xc3\xa9"},
    };
    for (const auto& c : cases) {
        auto r = run(base(c.args));
        ASSERT_TRUE(r.has_value()) << testing::PrintToString(c.args) << r.error().text;
        EXPECT_EQ(r->get<std::string>(c.id), c.value) << testing::PrintToString(c.args);
    }
}

TEST(ArgparseValues, ShortValueAttachedOrSeparate) {
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"-r10.0.0.1", "--add", "-ox", "--value=y"},
                                               {"-qr", "10.0.0.1", "--add", "-o", "x", "--value", "y"},
                                               {"--host=10.0.0.1", "--add", "--oid=x", "--value=y"}}) {
        auto r = run(args);
        ASSERT_TRUE(r.has_value()) << testing::PrintToString(args) << r.error().text;
        EXPECT_EQ(r->get<std::string>("host"), "10.0.0.1");
        EXPECT_EQ(r->get<std::string>("oid"), "x");
    }
}

TEST(ArgparseValues, OptionalValue) {
    struct Case {
        std::vector<std::string> args;
        std::optional<std::string> folder;  // none: given without one
        bool quiet;
    };
    const std::vector<Case> cases{
        {{"-m"}, std::nullopt, false},
        {{"--mib"}, std::nullopt, false},
        {{"--mib=C:\\mibs"}, "C:\\mibs", false},
        {{"--mib", "mibs"}, "mibs", false},
        {{"-m", "mibs"}, "mibs", false},
        {{"-mmibs"}, "mibs", false},
        {{"-m=mibs"}, "mibs", false},
        {{"--mib", "-q"}, std::nullopt, true},
        {{"-m", "--quiet"}, std::nullopt, true},
        {{"-m", "-"}, "-", false},
        {{"-qm"}, std::nullopt, true},
        {{"--mib=\xff\xfe"}, "\xff\xfe", false},  // a folder need not be UTF-8
        {{"--mib", "\xff"}, "\xff", false},
    };
    for (const auto& c : cases) {
        auto r = run(base(c.args));
        ASSERT_TRUE(r.has_value()) << testing::PrintToString(c.args) << r.error().text;
        EXPECT_TRUE(r->contains("mib"));
        EXPECT_EQ(r->get<std::string>("mib"), c.folder) << testing::PrintToString(c.args);
        EXPECT_EQ(r->flag("quiet"), c.quiet) << testing::PrintToString(c.args);
    }
    auto r = run(base({"-m", "-d"}));
    ASSERT_TRUE(r.has_value());
    EXPECT_TRUE(r->flag("describe"));
    EXPECT_EQ(r->get<std::string>("mib"), std::nullopt);
}

TEST(ArgparseValues, NegativeNumberOnlyWhereAllowed) {
    for (const char* v : {"-5", "-0", "-12.5"}) {
        auto r = run({"--add", "-r", "h", "-o", "x", "--value", v});
        ASSERT_TRUE(r.has_value()) << v << r.error().text;
        EXPECT_EQ(r->get<std::string>("value"), v);
    }
    for (const char* v : {"-x", "-5x", "-1.", "--5"}) {
        auto r = run({"--add", "-r", "h", "-o", "x", "--value", v});
        ASSERT_FALSE(r.has_value()) << v;
        EXPECT_EQ(r.error().text, "error: a value is required for '--value <VALUE>' but none was supplied" + tail);
    }
    auto r = run({"--add", "-r", "h", "-o", "x", "--value=-x"});
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->get<std::string>("value"), "-x");
}

TEST(ArgparseValues, RepeatableKeepsOrder) {
    auto r = run({"--add", "-r", "h", "--varbind", "b=1", "--varbind=a=2", "--count", "+7", "--varbind", "c=3"});
    ASSERT_TRUE(r.has_value()) << r.error().text;
    EXPECT_EQ(r->get_all<std::string>("varbind"), (std::vector<std::string>{"b=1", "a=2", "c=3"}));
    EXPECT_EQ(r->occurrences("varbind"), 3u);
    EXPECT_EQ(r->get<std::string>("varbind"), "b=1");
    EXPECT_EQ(r->get<std::uint32_t>("count"), 7u);
}

TEST(ArgparseValues, NumberInRange) {
    struct Case {
        std::string text;
        std::optional<std::int64_t> value;
    };
    const std::vector<Case> signed_cases{
        {"5", 5},
        {"+5", 5},
        {"-5", -5},
        {"-10", -10},
        {"10", 10},
        {"11", std::nullopt},
        {"-11", std::nullopt},
        {"+-5", std::nullopt},
        {"-+5", std::nullopt},
        {"+", std::nullopt},
        {"", std::nullopt},
        {" 5", std::nullopt},
        {"5 ", std::nullopt},
        {"0x5", std::nullopt},
        {"++5", std::nullopt},
    };
    auto in_signed = argparse::number_in_range<std::int32_t>(-10, 10);
    for (const auto& c : signed_cases) {
        auto r = in_signed(c.text);
        EXPECT_EQ(r.has_value(), c.value.has_value()) << c.text;
        if (r && c.value) {
            EXPECT_EQ(*r, *c.value) << c.text;
        }
        if (!r) {
            EXPECT_EQ(r.error(), "expected a whole number from -10 to 10");
        }
    }
    auto in_unsigned = argparse::number_in_range<std::uint32_t>(1, 4294967295u);
    for (const char* t : {"-1", "-0", "0", "4294967296", "99999999999999999999"}) EXPECT_FALSE(in_unsigned(t)) << t;
    EXPECT_EQ(in_unsigned("4294967295"), 4294967295u);
    EXPECT_EQ(in_unsigned("+1"), 1u);
}

TEST(ArgparseValues, RefusedRawValueIsShownAsValidText) {
    argparse::Command c{"t", "1"};
    c.arg(option("dir", "dir", "DIR", [](std::string_view) -> std::expected<std::string, std::string> {
              return std::unexpected(std::string("no such folder"));
          }).allow_invalid_utf8());
    std::vector<std::string> args{"t", "--dir=a\xff"};
    auto r = argparse::parse(c, args, plain);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().text,
              "error: invalid value 'a\xef\xbf\xbd' for '--dir <DIR>': no such folder\n\n"
              "For more information, try '--help'.\n");
}

TEST(ArgparseValues, RequiredFieldGuard) {
    auto r = run(base({"-m"}));
    ASSERT_TRUE(r.has_value());
    auto host = r->required<std::string>("host");
    ASSERT_TRUE(host.has_value());
    EXPECT_EQ(*host, "h");
    auto mib = r->required<std::string>("mib");
    ASSERT_FALSE(mib.has_value());
    EXPECT_EQ(mib.error().text, "error: the following required argument was not provided: mib" + tail);
    EXPECT_EQ(mib.error().status, 2);
    EXPECT_EQ(mib.error().stream, sys::Stream::Err);
}

TEST(ArgparseValues, ReadingWithTheWrongTypeIsAProgrammingError) {
    auto r = run(base({}));
    ASSERT_TRUE(r.has_value());
    EXPECT_DEATH((void)r->get<int>("port"), "not declared with");
    EXPECT_DEATH((void)r->get<std::string>("nosuch"), "no argument 'nosuch'");
    EXPECT_DEATH((void)r->flag("host"), "not declared with");
}

TEST(ArgparseProgramName, FileNamePartOfTheFirstArgument) {
    struct Case {
        std::vector<std::string> args;
        std::string name;
    };
    const std::vector<Case> cases{
        {{"/usr/local/bin/probe"}, "probe"},
        {{"C:\\tools\\oidpeek.exe"}, "oidpeek.exe"},
        {{"oidpeek"}, "oidpeek"},
        {{"./a/b\\c.exe"}, "c.exe"},
        {{"/usr/bin/"}, "fallback"},
        {{""}, "fallback"},
        {{"/tmp/\xff.exe"}, "fallback"},
        {{}, "fallback"},
    };
    for (const auto& c : cases) EXPECT_EQ(argparse::program_name(c.args, "fallback"), c.name);

    std::vector<std::string> args{"C:\\tools\\probe.exe", "-q"};
    auto r = argparse::parse(probe_command(), args, plain);
    ASSERT_FALSE(r.has_value());
    EXPECT_NE(r.error().text.find("\nUsage: probe.exe [OPTIONS] <--add|--remove>"), std::string::npos);
    args = {};
    r = argparse::parse(probe_command(), args, plain);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().kind, Output::Kind::EmptyHelp);
    EXPECT_NE(r.error().text.find("\nUsage: probe [OPTIONS]"), std::string::npos);
}

TEST(ArgparseColour, Decision) {
    using S = sys::Stream;
    struct Case {
        std::optional<std::string> no_color, force, clicolor, term;
        bool tty;
        bool colour;
    };
    const std::vector<Case> cases{
        {{}, {}, {}, {}, true, true},
        {{}, {}, {}, {}, false, false},
        {{}, {}, {}, "xterm-256color", true, true},
        {{}, {}, {}, "dumb", true, false},
        // NO_COLOR wins over everything once it is not empty.
        {"1", {}, {}, {}, true, false},
        {"", {}, {}, {}, true, true},
        {"1", "1", {}, {}, true, false},
        {"1", "1", "1", {}, false, false},
        // CLICOLOR_FORCE forces only with a value other than empty or 0.
        {{}, "1", {}, {}, false, true},
        {{}, "yes", {}, {}, false, true},
        {{}, "0", {}, {}, false, false},
        {{}, "", {}, {}, false, false},
        {{}, "", {}, {}, true, true},
        {{}, "0", {}, {}, true, true},
        {{}, "1", {}, "dumb", false, true},
        {{}, "1", "0", {}, false, true},
        {"", "1", {}, {}, false, true},
        // CLICOLOR=0 turns colour off on a terminal; other values leave the terminal's say.
        {{}, {}, "0", {}, true, false},
        {{}, "0", "0", {}, true, false},
        {{}, "", "0", {}, true, false},
        {{}, {}, "1", {}, true, true},
        {{}, {}, "1", {}, false, false},
        {{}, {}, "", {}, true, true},
        {{}, {}, "1", "dumb", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "NO_COLOR " << c.no_color.value_or("(unset)") << " CLICOLOR_FORCE "
                                        << c.force.value_or("(unset)") << " CLICOLOR " << c.clicolor.value_or("(unset)")
                                        << " TERM " << c.term.value_or("(unset)") << " terminal " << c.tty);
        argparse::Console out{c.no_color, c.force, c.term, c.tty, false, c.clicolor};
        argparse::Console err{c.no_color, c.force, c.term, false, c.tty, c.clicolor};
        EXPECT_EQ(out.colour(S::Out), c.colour);
        EXPECT_EQ(err.colour(S::Err), c.colour);
    }
}

TEST(ArgparseColour, ErrorAndHeadingsAreStyledForTheirOwnStream) {
    const argparse::Console err_tty{{}, {}, {}, false, true};
    auto r = run({"--bogus"}, err_tty);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().text, "\x1b[1;31merror:\x1b[0m unexpected argument '--bogus' found\n\n\x1b[1;4mUsage:\x1b[0m " +
                                  usage.substr(7) + "\n\nFor more information, try '--help'.\n");
    auto bad = run({"-p", "0"}, err_tty);
    EXPECT_TRUE(bad.error().text.starts_with("\x1b[1;31merror:\x1b[0m invalid value '0'"));

    auto help = run({"--help"}, err_tty);  // standard output is no terminal here
    EXPECT_EQ(help.error().text.find('\x1b'), std::string::npos);
    auto empty = run({}, err_tty);
    EXPECT_NE(empty.error().text.find("\x1b[1;4mUsage:\x1b[0m probe [OPTIONS]"), std::string::npos);
    EXPECT_NE(empty.error().text.find("\x1b[1;4mOptions:\x1b[0m\n"), std::string::npos);

    auto ok = run(base({"-m"}), err_tty);
    ASSERT_TRUE(ok.has_value());
    EXPECT_TRUE(ok->required<std::string>("mib").error().text.starts_with("\x1b[1;31merror:\x1b[0m the following"));
}

TEST(ArgparseDeclaration, ValidateCatchesBrokenDeclarations) {
    EXPECT_TRUE(probe_command().validate().has_value());
    struct Case {
        argparse::Command command;
        std::string message;
    };
    auto cmd = [] { return argparse::Command{"t", "1"}; };
    std::vector<Case> cases;
    cases.push_back({cmd().arg(flag("a", "a")).arg(flag("a", "b")), "argument 'a': the id is declared twice"});
    cases.push_back({cmd().arg(flag("a", "x")).arg(flag("b", "x")), "argument 'b': the long name is declared twice"});
    cases.push_back({cmd().arg(flag("a", "a").short_name('q')).arg(flag("b", "b").short_name('q')),
                     "argument 'b': the short name is declared twice"});
    cases.push_back({cmd().arg(flag("a", "help")), "argument 'a': --help and --version belong to the parser"});
    cases.push_back({cmd().arg(flag("a", "a").short_name('V')), "argument 'a': -h and -V belong to the parser"});
    cases.push_back(
        {cmd().arg(flag("a", "a").short_name('-')), "argument 'a': the short name must be an ASCII letter or digit"});
    cases.push_back({cmd().arg(flag("a", "a").default_value("x")),
                     "argument 'a': a flag takes no value settings and cannot be required"});
    cases.push_back({cmd().arg(option("a", "a", "", text)), "argument 'a': an option with a value needs a value name"});
    cases.push_back({cmd().arg(flag("a", "a").requires_arg("mibb")), "argument 'a': requires unknown argument 'mibb'"});
    cases.push_back(
        {cmd().arg(flag("a", "a").conflicts_with("b")), "argument 'a': conflicts with unknown argument 'b'"});
    cases.push_back({cmd().arg(flag("a", "a")).group(Group("g", {"a", "z"})), "group 'g': unknown argument 'z'"});
    cases.push_back(
        {cmd().arg(flag("a", "--a")), "argument 'a': the long name must be non-empty, without leading dash or '='"});
    for (const auto& c : cases) {
        auto r = c.command.validate();
        ASSERT_FALSE(r.has_value()) << c.message;
        EXPECT_EQ(r.error(), c.message);
    }
    std::vector<std::string> args{"t"};
    EXPECT_DEATH((void)argparse::parse(cases.front().command, args, plain), "argparse: t: argument 'a'");
}

TEST(ArgparseOutput, WriteGivesTheStatus) {
    EXPECT_EQ(argparse::write(Output{Output::Kind::Version, "", sys::Stream::Out, 0}), 0);
    EXPECT_EQ(argparse::write(Output{Output::Kind::Error, "", sys::Stream::Err, 2}), 2);
}

}  // namespace
