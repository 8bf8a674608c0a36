/*
 * Defines oidpoke's command line for SET: the argparse command, its help text built from local
 * blocks and shared dedu paragraphs, read_cli, the value-type parser, and the argument step for
 * empty values. Variables are named either by -o with -val and an optional -tp, or by repeatable
 * -vb with -vbf; the option rules keep these two forms apart and require one of them. -m, -d and
 * -strict add catalog typing and checks on top of the shared session options.
 */
#include "oidpoke-cmd/cli.hpp"

#include "dedu-zoz/frame/frame.hpp"
#include "dedu-zoz/typing/variables.hpp"

namespace oidpoke {

namespace {

constexpr std::string_view option_styles =
    "Colon options match Pokavan, for example -r:10.0.0.1 -o:.1.3.6.1.2.1.1.5.0 -val:edge-rtr.\n"
    "GNU options are also accepted: --host 10.0.0.1 --oid .1.3.6.1.2.1.1.5.0 --value edge-rtr.";

constexpr std::string_view types_before =
    "-tp gives the type of -val, as in Pokavan, and OID:TYPE=VALUE in -vb and -vbf\n"
    "takes the same types:";

constexpr std::string_view types_after =
    "-val: with nothing after the colon sets an empty string.\n"
    "The agent's answer is printed like oidpeek's output.\n";

// This block starts mid-sentence after help_catalog_files, so after_help must keep them adjacent.
constexpr std::string_view catalog_to_powershell =
    "oidpoke or in the folder given as -m:DIR. Without a type, the object's MIB\n"
    "type is used, and a value may be written the way -m prints values: an enum\n"
    "label such as down or down(2), BITS labels such as up,loopback, a MAC address\n"
    "such as 00:1a:2b:3c:4d:5e, DateAndTime, a fixed-point number such as 12.50 (a\n"
    "plain integer is sent as it is), an IP address, or an OID as MODULE::name. A\n"
    "type given with -tp or in -vb still sets the type. Each value is checked\n"
    "against its object: writable access, a given type the object can take, listed\n"
    "enum values, ranges, size, and display hint. A failed check is a warning and\n"
    "the request is sent anyway; -strict sends nothing (exit 2). The answer is\n"
    "shown by name and decoded.\n"
    "\n"
    "-d (with -m) prints each value that would be sent and its object's details,\n"
    "and sends nothing.\n"
    "\n"
    "-vb and -vbf set several variables in one request, which the agent applies all\n"
    "together or not at all. -vb:OID=VALUE or -vb:OID:TYPE=VALUE gives one variable\n"
    "and may be repeated; -vbf:FILE reads one such variable per line (-vbf:- reads\n"
    "standard input), skipping blank lines and lines that start with #. The value is\n"
    "everything after the first '='; a value in double quotes may use \\\" \\\\ \\n \\t.\n"
    "The file's variables come first, then the -vb ones. -o, -val and -tp set one\n"
    "variable, as in Pokavan, and cannot be combined with -vb or -vbf. With -m, an\n"
    "OID may be given as a name such as IF-MIB::ifAdminStatus.3.\n"
    "\n"
    "The default community is tamsoke, as in Pokavan. SHA means SHA-1. AES192 and\n"
    "AES256 use the Blumenthal key extension unless the name ends in REEDER. IDEA is\n"
    "not supported. SNMPv3 passwords must be at least 8 octets. --context-engine is\n"
    "accepted only when it is identical to --engine-id, because the SNMP library\n"
    "uses the authoritative engine as contextEngineID.\n"
    "\n"
    "EXAMPLES:\n"
    "    oidpoke -r:10.0.0.1 -t:10 -c:kepla_zu -o:.1.3.6.1.2.1.1.5.0 -val:edge-rtr\n"
    "    oidpoke -r:switch01.example.net -q -p:10161 -o:.1.3.6.1.2.1.1.4.0 -val:SysAdmin\n"
    "    oidpoke -r:10.0.0.1 -o:.1.3.6.1.2.1.2.2.1.7.3 -val:down -m -strict\n"
    "    oidpoke -r:10.0.0.1 -o:.1.3.6.1.2.1.2.2.1.7.3 -val:down -m -d\n"
    "    oidpoke -r:10.0.0.1 -v:2c -vb:.1.3.6.1.2.1.1.4.0=Admin \"-vb:.1.3.6.1.2.1.1.6.0=Server room 2\"\n"
    "    oidpoke -r:10.0.0.1 -v:2c -m -vbf:vlan100.txt\n"
    "    oidpoke -r:::1 -v:3 -sn:SomeName -ap:MD5 -aw:DemoHashCode -pp:DES -pw:DemoCryptKey "
    "-o:.1.3.6.1.2.1.11.30.0 -val:1 -tp:int\n";

constexpr std::string_view powershell_example = "    oidpoke '-r:10.0.0.1' '-o:.1.3.6.1.2.1.1.5.0' '-val:edge-rtr'";

// The order of the blocks is the order of the help: the types list from dedu::help_value_types
// sits between types_before and types_after, and "" gives a blank line.
std::string after_help() {
    return dedu::help_lines({option_styles, dedu::help_option_forms, "", types_before, dedu::help_value_types,
                             types_after, dedu::help_catalog_files, catalog_to_powershell, dedu::help_powershell,
                             powershell_example});
}

}  // namespace

// Every option here is optional; get yields nothing for an absent option and get_all gives every
// -vb in the order given.
std::expected<Cli, argparse::Output> read_cli(const argparse::Matches& m) {
    Cli c;
    c.quiet = m.flag("quiet");
    if (auto ok = dedu::read_session_args(m, c); !ok) return std::unexpected(std::move(ok.error()));
    c.oid = m.get<std::string>("oid");
    c.value = m.get<std::string>("value");
    // The type was already parsed by value_type_parser while the arguments were read, so a bad
    // type name fails there.
    c.value_type = m.get<dedu::ValueType>("value_type");
    c.varbind = m.get_all<std::string>("varbind");
    c.varbind_file = m.get<std::string>("varbind_file");
    c.mib = dedu::read_mib(m);
    c.describe = m.flag("describe");
    c.strict = m.flag("strict");
    return c;
}

// Wraps dedu::parse_value_type in the form the option parser takes, so -tp and the OID:TYPE part
// of -vb accept the same type names.
std::expected<dedu::ValueType, std::string> value_type_parser(std::string_view text) {
    return dedu::parse_value_type(text);
}

// Passes the raw arguments through dedu::empty_value_step for --value; the help ties this to -val:
// with nothing after the colon setting an empty string.
std::vector<std::string> empty_value_arguments(std::vector<std::string> args) {
    return dedu::empty_value_step(std::move(args), "--value");
}

argparse::Command cli_command() {
    using argparse::flag;
    using argparse::option;
    argparse::Command c{std::string(program), "2.0.0"};
    c.about("Write SNMP variables on a remote agent").after_help(after_help()).help_when_empty();
    c.arg(flag("quiet", "quiet").short_name('q').help("Print the value only. With -vb or -vbf, print nothing"));
    // Replaces the shared default community with the one the help names for oidpoke.
    dedu::add_session_args(c, {.community_default = "tamsoke"});
    // -o needs -val and excludes -vb and -vbf, while -val and -tp need -o, so the single-variable
    // form stands alone.
    c.arg(option("oid", "oid", "OID", argparse::text)
              .short_name('o')
              .help("Object identifier to SET, or with -m a name. A leading dot is optional")
              .requires_arg("value")
              .conflicts_with("varbind")
              .conflicts_with("varbind_file"));
    c.arg(option("value", "value", "VALUE", argparse::text)
              .help("Value to write")
              .allow_negative_numbers()
              .requires_arg("oid"));
    c.arg(option("value_type", "type", "TYPE", value_type_parser)
              .help("Type of the value: int, uint, str, hex, oid, ip, ticks, cnt32, cnt64, or bits. Default: str, "
                    "or the object's type with -m")
              .requires_arg("oid"));
    c.arg(option("varbind", "varbind", "OID[:TYPE]=VALUE", argparse::text)
              .help("One variable of a request that sets several: OID=VALUE or OID:TYPE=VALUE. May be repeated")
              .repeatable());
    c.arg(option("varbind_file", "varbind-file", "FILE", argparse::text)
              .help("A file with one OID=VALUE or OID:TYPE=VALUE per line, set in the same request as any -vb; - "
                    "reads standard input"));
    c.arg(
        dedu::mib_arg("Type and check each value, and name the answer, from the MIB catalog in DIR (default: the "
                      "folder that holds oidpoke)"));
    // -d needs -m and cannot be combined with -q; it prints what would be sent and sends nothing.
    c.arg(flag("describe", "describe")
              .short_name('d')
              .help("Print each value that would be sent and its object's details, and send nothing (needs -m)")
              .requires_arg("mib")
              .conflicts_with("quiet"));
    // Only meaningful with the catalog checks, so it requires -m.
    c.arg(flag("strict", "strict")
              .help("Send nothing if a value breaks its object's definition or cannot be checked (needs -m). "
                    "Without it, those are warnings and the request is sent")
              .requires_arg("mib"));
    c.group(dedu::cli_group({"quiet"},
                            {"oid", "value", "value_type", "varbind", "varbind_file", "mib", "describe", "strict"}));
    // At least one of -o, -vb and -vbf must be given; with the conflicts above, -o stands alone
    // while -vb and -vbf may be combined.
    c.group(argparse::Group("variables", {"oid", "varbind", "varbind_file"}).required());
    return c;
}

}  // namespace oidpoke
