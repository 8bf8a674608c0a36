/*
 * Checks how the oidpoke command line is parsed through the cli_test::Program harness. accepted
 * returns the Cli, refused returns the exit status, stream and text, and colon_error returns the
 * message for a malformed colon option. A write is given either as -o with -val for one variable
 * or as -vb and -vbf lists, and the tests pin which combinations the parser refuses.
 * dedu::empty_value_step is tested directly, and the help text is checked for its type table,
 * examples and line widths.
 */
#include "oidpoke-cmd/cli.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dedu-zoz/frame/colon.hpp"
#include "dedu-zoz/typing/variables.hpp"
#include "support/cli_harness.hpp"

namespace {

using oidpoke::Cli;

const cli_test::Program<Cli> poke{"/opt/tools/oidpoke", oidpoke::description};

TEST(OidpokeCli, DefaultsAndTheSingleVariable) {
    // Port 161, timeout 5, v1 and the community tamsoke are the defaults, and no type, list, MIB
    // or flag is set.
    const Cli c = poke.accepted({"-r:10.0.0.1", "-o:.1.3.6.1.2.1.1.5.0", "-val:edge"});
    EXPECT_EQ(c.host, "10.0.0.1");
    EXPECT_EQ(c.port, 161);
    EXPECT_EQ(c.timeout, 5u);
    EXPECT_EQ(c.snmp_version, dedu::SnmpVersion::V1);
    EXPECT_EQ(c.community, "tamsoke");
    EXPECT_EQ(c.oid, ".1.3.6.1.2.1.1.5.0");
    EXPECT_EQ(c.value, "edge");
    EXPECT_FALSE(c.value_type || c.varbind_file || c.mib || c.quiet || c.describe || c.strict);
    EXPECT_TRUE(c.varbind.empty());
}

TEST(OidpokeCli, EmptyValues) {
    // All four spellings of an empty value give a present but empty string, not a missing value.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"-r:h", "-o:1.3", "-val:"},
             {"-r:h", "-o:1.3", "-val="},
             {"-r:h", "-o:1.3", "--value="},
             {"-r:h", "-o:1.3", "--value", ""},
         }) {
        const Cli c = poke.accepted(args);
        EXPECT_EQ(c.value, std::optional<std::string>("")) << args.back();
    }
    // An empty value after the colon is refused for -o, -c and -m, though -m alone is allowed.
    // Flags refuse any value, whether it follows a colon or an equals sign.
    EXPECT_EQ(poke.colon_error({"-r:h", "-o:", "-val:x"}), "option -o requires a value");
    EXPECT_EQ(poke.colon_error({"-c:", "-r:h"}), "option -c requires a value");
    EXPECT_EQ(poke.colon_error({"-m:"}), "option -m requires a value");
    EXPECT_EQ(poke.colon_error({"-q:1"}), "option -q does not take a value");
    EXPECT_EQ(poke.colon_error({"-d="}), "option -d does not take a value");
    EXPECT_EQ(poke.colon_error({"-strict:yes"}), "option -strict does not take a value");
}

TEST(OidpokeCli, EmptyValueStepStopsAtDoubleDash) {
    // Both -val: and -val= become the long option followed by an empty argument, so 7 inputs grow
    // to 9. These pass through unchanged: the first element, everything after --, the upper-case
    // -VAL: and the non-empty -val:x.
    const std::vector<std::string> in = {"-val:", "-val:", "-val=", "--", "-val:", "-VAL:", "-val:x"};
    const std::vector<std::string> out = {"-val:", "--value", "", "--value", "", "--", "-val:", "-VAL:", "-val:x"};
    EXPECT_EQ(dedu::empty_value_step(in, "--value"), out);
    // The second argument names the long option to substitute.
    EXPECT_EQ(dedu::empty_value_step({"p", "-val:"}, "--var-values"),
              (std::vector<std::string>{"p", "--var-values", ""}));
}

TEST(OidpokeCli, ListsAndTheirOrder) {
    // -vb values are kept in the order given across the colon, separate-argument and equals forms.
    // -vbf is stored alongside them, and no -o is set.
    const Cli c = poke.accepted(
        {"-r:h", "-vb:.1.3.6.1.2.1.1.4.0=a", "--varbind", "1.3.6.1.2.1.1.6.0:str=b", "-vb=1.3=c", "-vbf:list.txt"});
    EXPECT_EQ(c.varbind, (std::vector<std::string>{".1.3.6.1.2.1.1.4.0=a", "1.3.6.1.2.1.1.6.0:str=b", "1.3=c"}));
    EXPECT_EQ(c.varbind_file, "list.txt");
    EXPECT_FALSE(c.oid);
    // A single dash is accepted as the list file name.
    EXPECT_EQ(poke.accepted({"-r:h", "-vbf", "-"}).varbind_file, "-");
}

TEST(OidpokeCli, ValuesThroughTheirParsers) {
    // Only the first colon splits the option, so -r:::1 gives host ::1. -5 after --value is taken
    // as the value, and the type name matches regardless of case.
    const Cli c = poke.accepted({"-r:::1", "-p:10161", "-t:9", "-v:2c", "-c:x", "-o:1.3", "--value", "-5", "-tp:INT",
                                 "-m", "mibs", "-strict", "-q"});
    EXPECT_EQ(c.host, "::1");
    EXPECT_EQ(c.port, 10161);
    EXPECT_EQ(c.timeout, 9u);
    EXPECT_EQ(c.snmp_version, dedu::SnmpVersion::V2c);
    EXPECT_EQ(c.value, "-5");
    EXPECT_EQ(c.value_type, dedu::ValueType::Int);
    ASSERT_TRUE(c.mib && c.mib->has_value());
    EXPECT_EQ(c.mib->value().string(), "mibs");
    EXPECT_TRUE(c.strict && c.quiet);

    // -m alone sets no folder, while --mib= sets an empty folder path instead of being refused.
    EXPECT_FALSE(poke.accepted({"-r:h", "-o:1.3", "-val:1", "-m"}).mib->has_value());
    const Cli empty_folder = poke.accepted({"-r:h", "-o:1.3", "-val:1", "--mib="});
    ASSERT_TRUE(empty_folder.mib && empty_folder.mib->has_value());
    EXPECT_TRUE(empty_folder.mib->value().empty());
    EXPECT_TRUE(poke.accepted({"-r:h", "-o:1.3", "-val:1", "-m", "-d"}).describe);
    // The value may also follow the option directly or come as the next argument.
    EXPECT_EQ(poke.accepted({"-r10.0.0.1", "-o", "1.3", "-val", "x"}).host, "10.0.0.1");
}

TEST(OidpokeCli, ParserErrorsEndWithStatusTwoOnStandardError) {
    // Each refusal exits with 2 on standard error, with the text between the error prefix and the
    // help hint. The cases cover mixing -o with lists, -d or -strict without -m, and -d with -q.
    // They also cover a repeated flag, -m given twice, an unknown option, and -x after --value,
    // which unlike -5 is not taken as a value.
    const std::vector<std::vector<std::string>> cases = {
        {"-r:h", "-o:1.3"},                              // -o without -val
        {"-r:h", "-val:x", "-vb:1.3=x"},                 // -val without -o
        {"-r:h", "-tp:int", "-vb:1.3=x"},                // -tp without -o
        {"-r:h", "-o:1.3", "-val:x", "-vb:1.3=x"},       // -o with -vb
        {"-r:h", "-o:1.3", "-val:x", "-vbf:f"},          // -o with -vbf
        {"-r:h"},                                        // no variables
        {"-o:1.3", "-val:x"},                            // no host
        {"-r:h", "-o:1.3", "-val:x", "-d"},              // -d needs -m
        {"-r:h", "-o:1.3", "-val:x", "-strict"},         // -strict needs -m
        {"-r:h", "-o:1.3", "-val:x", "-d", "-q", "-m"},  // -d with -q
        {"-r:h", "-o:1.3", "-val:x", "-q", "-q"},        // a flag given twice
        {"-r:h", "-o:1.3", "--value", "-x"},             // -x is no value
        {"-r:h", "-o:1.3", "-val:x", "-p:0"},
        {"-r:h", "-o:1.3", "-val:x", "-x:1"},
        {"-r:h", "-o:1.3", "-val:x", "-m", "a", "--mib=b"},
    };
    for (const auto& args : cases) {
        const auto out = poke.refused(args);
        SCOPED_TRACE(out.text);
        EXPECT_EQ(out.status, 2);
        EXPECT_EQ(out.stream, sys::Stream::Err);
        EXPECT_TRUE(out.text.starts_with("error: "));
        EXPECT_TRUE(out.text.ends_with("For more information, try '--help'.\n"));
    }
    // -vb and -vbf are allowed together, and -vbf is allowed alone.
    EXPECT_TRUE(poke.accepted({"-r:h", "-vb:1.3=x", "-vbf:f"}).varbind_file);
    EXPECT_TRUE(poke.accepted({"-r:h", "-vbf:f"}).varbind_file);
}

TEST(OidpokeCli, UnsupportedTypeIsTheInvalidValueError) {
    // The refusal lists every supported type name after the rejected one.
    const auto out = poke.refused({"-r:h", "-o:1.3", "-val:1", "-tp:float"});
    EXPECT_TRUE(out.text.starts_with(
        "error: invalid value 'float' for '--type <TYPE>': unsupported value type 'float'. Supported: int, uint, str, "
        "hex, oid, ip, ticks, cnt32, cnt64, bits\n"))
        << out.text;
}

TEST(OidpokeCli, HelpVersionAndEmptyCommandLine) {
    // -h and --help give the same text. It must hold the type table, the quoting rules for values,
    // and examples including the PowerShell form.
    const auto help = poke.refused({"-h"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.stream, sys::Stream::Out);
    EXPECT_TRUE(help.text.starts_with("Write SNMP variables on a remote agent\n")) << help.text;
    EXPECT_NE(help.text.find("Usage: oidpoke [OPTIONS] --host <HOST> <--oid <OID>|--varbind <OID[:TYPE]=VALUE>|"
                             "--varbind-file <FILE>>"),
              std::string::npos)
        << help.text;
    EXPECT_NE(help.text.find("[default: tamsoke]"), std::string::npos);
    for (const char* line : {
             "\n    int    INTEGER, -2147483648 to 2147483647\n",
             "\n    bits   BITS, as the numbers of the bits to set, such as 0,3\n",
             "a value in double quotes may use \\\" \\\\ \\n \\t.\n",
             "\nEXAMPLES:\n    oidpoke -r:10.0.0.1 -t:10 -c:kepla_zu -o:.1.3.6.1.2.1.1.5.0 -val:",
             "\n    oidpoke -r:10.0.0.1 -v:2c -vb:.1.3.6.1.2.1.1.4.0=Admin \"-vb:.1.3.6.1.2.1.1.6.0=Server room 2\"\n",
             "\nIn PowerShell, quote each colon option so the shell does not split it:\n"
             "    oidpoke '-r:10.0.0.1' '-o:.1.3.6.1.2.1.1.5.0' '-val:",
         }) {
        EXPECT_NE(help.text.find(line), std::string::npos) << line;
    }
    EXPECT_EQ(poke.refused({"--help"}).text, help.text);

    const auto version = poke.refused({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.text, "oidpoke 2.0.0\n");

    // As with oidpeek, an empty command line prints the help on standard error with status 2.
    const auto empty = poke.refused({});
    EXPECT_EQ(empty.status, 2);
    EXPECT_EQ(empty.stream, sys::Stream::Err);
    EXPECT_EQ(empty.text, help.text);
}

TEST(OidpokeCli, ProseLinesOfTheAfterHelpStayShort) {
    // Every line from the -tp paragraph up to EXAMPLES must be at most 79 characters, not counting
    // the newline.
    const auto help = poke.refused({"-h"}).text;
    const std::size_t start = help.find("-tp gives the type");
    const std::size_t end = help.find("EXAMPLES:");
    ASSERT_NE(start, std::string::npos);
    std::size_t pos = start;
    while (pos < end) {
        std::size_t next = help.find('\n', pos);
        EXPECT_LE(next - pos, 79u) << help.substr(pos, next - pos);
        pos = next + 1;
    }
}

}  // namespace
