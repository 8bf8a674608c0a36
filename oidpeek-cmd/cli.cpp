/*
 * Defines oidpeek's command line: the argparse command with its options and help text, and
 * read_cli, which turns the parsed matches into a Cli. The session options come from the shared
 * dedu helpers, and this file adds -q, -o, -m and -d on top of them. The help after the option
 * list explains colon and GNU forms, the catalog's effect on output, and gives examples.
 */
#include "oidpeek-cmd/cli.hpp"

#include "dedu-zoz/frame/frame.hpp"

namespace oidpeek {

namespace {

// The entries are joined by dedu::help_lines; the shared dedu paragraphs sit between the program's
// own lines and "" entries give blank lines. The line after help_catalog_files starts
// mid-sentence, so it must stay right after that entry.
std::string after_help() {
    return dedu::help_lines({
        "Colon options match Pellagor, for example -r:10.0.0.1 -o:.1.3.6.1.2.1.1.1.0.",
        "GNU options are also accepted: --host 10.0.0.1 --oid .1.3.6.1.2.1.1.1.0.",
        dedu::help_option_forms,
        "",
        dedu::help_snmpv3,
        "",
        dedu::help_catalog_files,
        "oidpeek or in the folder given as -m:DIR. The OID is shown by name, such as",
        "IF-MIB::ifOperStatus.3, and the value is decoded: enum labels such as up(1),",
        "display hints such as MAC addresses, and units. An OID without a name keeps the",
        "numeric form, with a second line naming its MIB, such as \"MIB: IF-MIB\" or",
        "\"MIB: unknown\". With -q, only the decoded value is printed. If the index or a",
        "module file is missing or damaged, a warning goes to stderr and the GET runs as",
        "usual.",
        "",
        "-d (with -m) also prints the object's details: syntax, enum values, ranges,",
        "units, access, default value, description, and whether the value fits its type.",
        "",
        "EXAMPLES:",
        "    oidpeek -r:10.0.0.1 -o:.1.3.6.1.2.1.1.1.0",
        "    oidpeek --host 10.0.0.1 --snmp-version 2c --community wexlon --oid .1.3.6.1.2.1.1.1.0",
        "    oidpeek -q -r:switch01.example.net -v:2c -p:10161 -o:.1.3.6.1.2.1.1.5.0",
        "    oidpeek -r:10.0.0.1 -o:.1.3.6.1.2.1.2.2.1.2.1 -m:C:\\mibs",
        "    oidpeek -r:10.0.0.1 -o:.1.3.6.1.2.1.2.2.1.8.1 -m -d",
        "    oidpeek -r:::1 -v:3 -sn:SomeName -ap:SHA -aw:DemoHashCode -pp:AES128 -pw:DemoCryptKey "
        "-o:.1.3.6.1.2.1.1.1.0",
        "",
        dedu::help_powershell,
        "    oidpeek '-r:10.0.0.1' '-o:.1.3.6.1.2.1.1.1.0'",
    });
}

}  // namespace

// Session arguments are read first, and any error from them or from -o is returned as argparse
// output instead of a Cli.
std::expected<Cli, argparse::Output> read_cli(const argparse::Matches& m) {
    Cli c;
    c.quiet = m.flag("quiet");
    if (auto ok = dedu::read_session_args(m, c); !ok) return std::unexpected(std::move(ok.error()));
    // -o is also marked required in cli_command; this returns argparse's output if it is still
    // absent.
    auto oid = m.required<std::string>("oid");
    if (!oid) return std::unexpected(std::move(oid.error()));
    c.oid = std::move(*oid);
    c.mib = dedu::read_mib(m);
    c.describe = m.flag("describe");
    return c;
}

argparse::Command cli_command() {
    using argparse::flag;
    using argparse::option;
    argparse::Command c{std::string(program), "2.0.0"};
    // help_when_empty shows the help when the program is run with no arguments.
    c.about("Read one SNMP variable from a remote agent").after_help(after_help()).help_when_empty();
    c.arg(flag("quiet", "quiet").short_name('q').help("Print the value only"));
    dedu::add_session_args(c);
    c.arg(option("oid", "oid", "OID", argparse::text)
              .short_name('o')
              .help("Object identifier to GET. A leading dot is optional")
              .required());
    // non_empty applies to the directory given to -m; -m alone still means the folder that holds
    // oidpeek.
    c.arg(dedu::mib_arg("Name the OID and decode the value from the MIB catalog in DIR (default: the folder that "
                        "holds oidpeek)")
              .non_empty());
    // -d needs -m and cannot be combined with -q, which prints only the value.
    c.arg(flag("describe", "describe")
              .short_name('d')
              .help("Also print the object's details from the MIB catalog (needs -m)")
              .requires_arg("mib")
              .conflicts_with("quiet"));
    // cli_group receives -q apart from the three options this command adds.
    c.group(dedu::cli_group({"quiet"}, {"oid", "mib", "describe"}));
    return c;
}

}  // namespace oidpeek
