/*
 * These tests check how oidentry's command line is parsed into a Cli through the cli_test::Program
 * harness. accepted() yields the parsed Cli, refused() yields the argparse::Output printed
 * instead, parse() yields the variant holding either, and colon_error() yields the message for a
 * bad colon-form option. The tests cover defaults, the colon, attached and long option forms, and
 * the -m folder that may be absent. They also cover the -rs range, refused combinations that end
 * with status 2 on stderr, and help, version and empty-command output.
 */
#include "oidentry-cmd/cli.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dedu-zoz/frame/colon.hpp"
#include "support/cli_harness.hpp"

namespace {

using oidentry::Cli;

// The program path and description feed the harness; the help test checks that the description
// leads the help text.
const cli_test::Program<Cli> entry{"/opt/tools/oidentry", oidentry::description};

// Only the required options and -add are given, so every other field shows its default: port 161,
// timeout 5, SNMPv1, the built-in community and no optional values. Repeated -i and -vb collect in
// the order given.
TEST(OidentryCli, DefaultsAndLists) {
    const Cli c =
        entry.accepted({"-r:10.0.0.1", "-add", "-o:1.3.6.1.6.3.12.1.3", "-i:1", "-i:2", "-vb:1=a", "-vb:2=b"});
    EXPECT_TRUE(c.add);
    EXPECT_FALSE(c.remove || c.quiet || c.wait || c.keep || c.describe || c.strict);
    EXPECT_EQ(c.host, "10.0.0.1");
    EXPECT_EQ(c.port, 161);
    EXPECT_EQ(c.timeout, 5u);
    EXPECT_EQ(c.snmp_version, dedu::SnmpVersion::V1);
    EXPECT_EQ(c.community, "tamsoke");
    EXPECT_EQ(c.oid, "1.3.6.1.6.3.12.1.3");
    EXPECT_EQ(c.index, (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(c.varbind, (std::vector<std::string>{"1=a", "2=b"}));
    EXPECT_FALSE(c.row_status || c.varbind_file || c.mib || c.engine_id || c.security_name);
}

TEST(OidentryCli, ColonAndLongForms) {
    const Cli c = entry.accepted(
        {"-rm", "-r10.0.0.1", "-p:10161", "-t:9", "-v:2c", "-c:pub", "-o:1.3", "-i:7", "-rs:5", "-q", "-m"});
    EXPECT_TRUE(c.remove);
    EXPECT_FALSE(c.add);
    EXPECT_EQ(c.host, "10.0.0.1");
    EXPECT_EQ(c.port, 10161);
    EXPECT_EQ(c.timeout, 9u);
    EXPECT_EQ(c.snmp_version, dedu::SnmpVersion::V2c);
    EXPECT_EQ(c.row_status, std::optional<std::uint32_t>(5));
    EXPECT_TRUE(c.quiet);
    // -m as the last argument leaves mib present but holding an empty path: the catalog is asked
    // for without a folder.
    ASSERT_TRUE(c.mib.has_value());
    EXPECT_FALSE(c.mib->has_value());

    const Cli l = entry.accepted({"--add", "--host", "h", "--oid", "1.3", "--index", "1", "--wait", "--keep",
                                  "--varbind-file", "-", "--describe", "--mib=cat", "--strict"});
    EXPECT_TRUE(l.add && l.wait && l.keep && l.describe && l.strict);
    EXPECT_EQ(l.varbind_file, std::optional<std::string>("-"));
    EXPECT_EQ(l.mib, std::optional<std::optional<std::filesystem::path>>(std::filesystem::path("cat")));
}

// mib is a two-level optional: an empty outer level means -m is absent, and an empty inner level
// means -m was given without a folder.
TEST(OidentryCli, MibFolderForms) {
    using Mib = std::optional<std::optional<std::filesystem::path>>;
    const std::vector<std::string> base{"-r:h", "-o:1.3", "-i:1"};
    auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> args = base;
        args.insert(args.end(), more.begin(), more.end());
        return entry.accepted(args);
    };
    // Everything after the first colon is the folder, so a drive path keeps its own colon.
    EXPECT_EQ(with({"-add", "-m:C:\\mibs"}).mib, Mib(std::filesystem::path("C:\\mibs")));
    // A separate word after -m becomes the folder, even a lone '-'.
    EXPECT_EQ(with({"-add", "-m", "mibs"}).mib, Mib(std::filesystem::path("mibs")));
    EXPECT_EQ(with({"-add", "-m", "-"}).mib, Mib(std::filesystem::path("-")));
    // Here -add is read as the next option rather than the folder, leaving -m without one.
    const Cli c = with({"-m", "-add"});
    EXPECT_EQ(c.mib, Mib(std::optional<std::filesystem::path>()));
    EXPECT_TRUE(c.add);
}

// -rs takes 1 to 4294967295, the whole uint32 range except 0. Zero, one past the top, a non-number
// and a negative are all refused with status 2 and the same range text.
TEST(OidentryCli, RowStatusRange) {
    EXPECT_EQ(entry.accepted({"-r:h", "-add", "-o:1.3", "-i:1", "-rs:1"}).row_status, std::optional<std::uint32_t>(1));
    EXPECT_EQ(entry.accepted({"-r:h", "-add", "-o:1.3", "-i:1", "-rs:4294967295"}).row_status,
              std::optional<std::uint32_t>(4294967295U));
    for (const char* bad : {"-rs:0", "-rs:4294967296", "-rs:x", "-rs:-1"}) {
        const argparse::Output out = entry.refused({"-r:h", "-add", "-o:1.3", "-i:1", bad});
        EXPECT_EQ(out.status, 2) << bad;
        EXPECT_NE(out.text.find("expected a whole number from 1 to 4294967295"), std::string::npos) << out.text;
    }
}

TEST(OidentryCli, RefusedCommandLines) {
    const std::vector<std::vector<std::string>> refused{
        {"-r:h", "-add", "-rm", "-o:1.3", "-i:1"},       // both actions
        {"-r:h", "-o:1.3", "-i:1"},                      // no action
        {"-r:h", "-add", "-o:1.3"},                      // no index
        {"-r:h", "-add", "-i:1"},                        // no table
        {"-add", "-o:1.3", "-i:1"},                      // no host
        {"-r:h", "-add", "-o:1.3", "-i:1", "-d", "-q"},  // describe and quiet
        {"-r:h", "-rm", "-o:1.3", "-i:1", "-vb:1=a"},    // values with -rm
        {"-r:h", "-rm", "-o:1.3", "-i:1", "-vbf:f"},
        {"-r:h", "-add", "-o:1.3", "-i:1", "-strict"},  // -strict needs -m
        {"-r:h", "-add", "-o:1.3", "-i100"},            // no one-letter index
        {"-r:h", "-add", "-o:1.3", "-i:1", "--rm"},
        {"-r:h", "-add", "-add", "-o:1.3", "-i:1"},
        {"-r:h", "-add", "-o:1.3", "-i:1", "-p:0"},
    };
    for (const auto& args : refused) {
        const argparse::Output out = entry.refused(args);
        EXPECT_EQ(out.kind, argparse::Output::Kind::Error) << args.back();
        EXPECT_EQ(out.stream, sys::Stream::Err);
        EXPECT_EQ(out.status, 2);
    }
    EXPECT_NE(
        entry.refused({"-r:h", "-add", "-o:1.3", "-i:1", "-p:0"}).text.find("port must be an integer from 1 to 65535"),
        std::string::npos);
    // colon_error covers the value rules: a flag given a value, or an option with nothing after
    // ':' or '='.
    EXPECT_EQ(entry.colon_error({"-q:1"}), "option -q does not take a value");
    EXPECT_EQ(entry.colon_error({"-rm:x"}), "option -rm does not take a value");
    EXPECT_EQ(entry.colon_error({"-r:"}), "option -r requires a value");
    EXPECT_EQ(entry.colon_error({"-r="}), "option -r requires a value");
    EXPECT_EQ(entry.colon_error({"-vbf:"}), "option -vbf requires a value");
}

// Help goes to stdout with status 0 and starts with the description. The pieces check the
// defaults, the flags and the examples section.
TEST(OidentryCli, HelpVersionAndEmpty) {
    const argparse::Output help = entry.refused({"-h"});
    EXPECT_EQ(help.stream, sys::Stream::Out);
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.text.starts_with("Add or delete a row of an SNMP table on a remote agent\n")) << help.text;
    for (const char* piece : {"--row-status <COLUMN>", "[default: tamsoke]", "Print nothing on success", "-h, --help",
                              "-V, --version", "SNMPv3 passwords must be at least 8 octets.\n\nEXAMPLES:",
                              "    oidentry '-r:10.0.0.1' -m -rm '-o:Q-BRIDGE-MIB::dot1qVlanStaticTable' '-i:100'"})
        EXPECT_NE(help.text.find(piece), std::string::npos) << piece;

    const argparse::Output version = entry.refused({"-V"});
    EXPECT_EQ(version.text, "oidentry 2.0.0\n");
    EXPECT_EQ(version.status, 0);

    // parse returns a variant. With no arguments it holds an Output of kind EmptyHelp, not a Cli,
    // and still reports on stderr with status 2.
    auto none = entry.parse({});
    ASSERT_TRUE(std::holds_alternative<argparse::Output>(none));
    const argparse::Output& empty = std::get<argparse::Output>(none);
    EXPECT_EQ(empty.kind, argparse::Output::Kind::EmptyHelp);
    EXPECT_EQ(empty.stream, sys::Stream::Err);
    EXPECT_EQ(empty.status, 2);
}

}  // namespace
