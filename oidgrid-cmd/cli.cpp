/*
 * Defines oidgrid's command line: the -q and -csv flags, the shared session options, the required
 * -o and the optional -m, plus the help text shown after the option list. cli_command builds the
 * argparse command. read_cli turns its matches into a Cli, and any argparse output becomes the
 * error to show.
 */
#include "oidgrid-cmd/cli.hpp"

#include "dedu-zoz/frame/frame.hpp"

namespace oidgrid {

namespace {

// Composed from oidgrid's own lines and the shared blocks from dedu: option forms, SNMPv3 and
// PowerShell quoting.
std::string after_help() {
    return dedu::help_lines({
        "Colon options as in oidtrek, for example -r:10.0.0.1 -o:.1.3.6.1.2.1.2.2.",
        "GNU options are also accepted: --host 10.0.0.1 --oid .1.3.6.1.2.1.2.2.",
        dedu::help_option_forms,
        "",
        "-o is the table's OID, such as .1.3.6.1.2.1.2.2 for ifTable, or its entry's",
        "OID, .1.3.6.1.2.1.2.2.1. With -m it may be the table's name, such as",
        "IF-MIB::ifTable. Every column is read, and the table is printed as a grid with",
        "one line per row, in index order. A cell the agent has no value for is empty.",
        "-csv prints the same columns as comma-separated values. -q leaves out the",
        "heading, or with -csv the header row.",
        "",
        "Without -m, the first column is the row's index as numbers, and the other",
        "columns are headed by their number. With -m (the MIB catalog: the newest",
        "mib-index-YYYYMMDD-HHMM.bin or .bin.gz file and the <MODULE>.json or .json.gz",
        "files next to it, in the folder that holds oidgrid or in the folder given as",
        "-m:DIR), the index is split into one decoded column per INDEX part, the columns",
        "are headed by name, every readable column of the MIB is shown, and the values",
        "are decoded as in oidtrek -m.",
        "",
        "If a request fails partway, the rows read so far are printed and the exit",
        "code is 1.",
        "",
        dedu::help_snmpv3,
        "",
        "EXAMPLES:",
        "    oidgrid -r:10.0.0.1 -v:2c -o:.1.3.6.1.2.1.2.2",
        "    oidgrid -r:10.0.0.1 -v:2c -m -o:IF-MIB::ifTable",
        "    oidgrid -r:10.0.0.1 -v:2c -m -o:IP-MIB::ipNetToPhysicalTable -csv",
        "    oidgrid -r:::1 -v:3 -sn:SomeName -ap:SHA256 -aw:DemoHashCode -o:.1.3.6.1.2.1.2.2 -q",
        "",
        dedu::help_powershell,
        "    oidgrid '-r:10.0.0.1' '-o:.1.3.6.1.2.1.2.2'",
    });
}

}  // namespace

std::expected<Cli, argparse::Output> read_cli(const argparse::Matches& m) {
    Cli c;
    c.quiet = m.flag("quiet");
    c.csv = m.flag("csv");
    // Session options are read before -o, so their errors are reported first.
    if (auto ok = dedu::read_session_args(m, c); !ok) return std::unexpected(std::move(ok.error()));
    // A missing -o returns argparse's output as the error instead of a Cli.
    auto oid = m.required<std::string>("oid");
    if (!oid) return std::unexpected(std::move(oid.error()));
    c.oid = std::move(*oid);
    // -m is optional; read_mib gives its directory, or none.
    c.mib = dedu::read_mib(m);
    return c;
}

argparse::Command cli_command() {
    using argparse::flag;
    using argparse::option;
    // The program name comes from `program`, and "2.0.0" is the version argparse reports.
    argparse::Command c{std::string(program), "2.0.0"};
    c.about("Print an SNMP table of a remote agent").after_help(after_help()).help_when_empty();
    c.arg(flag("quiet", "quiet").short_name('q').help("Leave out the heading, or with -csv the header row"));
    c.arg(flag("csv", "csv").help("Print comma-separated values instead of a grid"));
    dedu::add_session_args(c);
    c.arg(option("oid", "oid", "OID", argparse::text)
              .short_name('o')
              .help("OID of the table or its entry, or with -m the table's name")
              .required());
    c.arg(dedu::mib_arg("Name the columns, split the index and decode the values from the MIB catalog in DIR "
                        "(default: the folder that holds oidgrid)")
              .non_empty());
    // Puts the output flags and the table options in separate groups through the shared cli_group
    // helper.
    c.group(dedu::cli_group({"quiet", "csv"}, {"oid", "mib"}));
    return c;
}

}  // namespace oidgrid
