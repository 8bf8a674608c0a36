/*
 * Builds oidtrek's argparse command and reads its matches into a Cli. cli_command declares the
 * flags, the session options, the start and stop OIDs, -m and -n, with long help from after_help.
 * read_cli reads the same names back, so a renamed option must change in both functions. start_oid
 * has a default of .1, so it is present even without -os.
 */
#include "oidtrek-cmd/cli.hpp"

#include <utility>

#include "dedu-zoz/frame/frame.hpp"

namespace oidtrek {

// Joins fixed lines with shared help fragments from dedu. The line after help_catalog_files
// continues that fragment's sentence, so the two must stay together.
std::string after_help() {
    return dedu::help_lines({
        "Colon options match Treskell, for example -r:10.0.0.1 -os:.1.3.6.1.2.1.1.",
        "GNU options are also accepted: --host 10.0.0.1 --start-oid .1.3.6.1.2.1.1.",
        dedu::help_option_forms,
        "",
        "Without --stop-oid, the walk covers the subtree under --start-oid.",
        "With --stop-oid, the walk continues in lexicographic order through that OID,",
        "which can extend past the start subtree. If the start OID is a single",
        "instance with nothing under it, its value is printed instead.",
        "",
        "-q prints values only. With -csv, it keeps the OID,Type,Value rows and drops",
        "the header row instead.",
        "",
        dedu::help_catalog_files,
        "oidtrek or in the folder given as -m:DIR. Rows are shown by name, such as",
        "IF-MIB::ifOperStatus.1, with decoded values: enum labels such as up(1), display",
        "hints such as MAC addresses, and units. A row without a name keeps its numeric",
        "OID and ends with its MIB, as in \"[IF-MIB]\" or \"[unknown]\". The walk ends",
        "with a list of the MIBs found. With -csv the columns are OID,Name,Type,Value,",
        "Raw,MIB: the numeric OID and the raw value stay, and the name and the decoded",
        "value are added. -q without -csv prints decoded values only. If the index or a",
        "module file is missing or damaged, a warning goes to stderr and the walk runs",
        "as usual.",
        "",
        "-n (with -m) prints every row with its numeric OID instead of its name, as in",
        "\".1.3.6.1.2.1.2.2.1.8.1 = INTEGER: up(1)\". The values stay decoded, and the",
        "walk still ends with the list of MIBs. -n changes nothing with -csv or -q.",
        "",
        dedu::help_snmpv3,
        "",
        "EXAMPLES:",
        "    oidtrek -r:10.0.0.1 -t:10 -c:kepla_zu -os:.1.3.6.1.2.1.1",
        "    oidtrek -r:switch01.example.net -csv",
        "    oidtrek -r:10.0.0.1 -os:.1.3.6.1.2.1.2 -m:C:\\mibs",
        "    oidtrek -r:::1 -v:3 -sn:SomeName -ap:MD5 -aw:DemoHashCode -pp:DES -pw:DemoCryptKey -os:.1.3.6.1.2.1.2 "
        "-op:.1.3.6.1.2.1.5 -q",
        "",
        dedu::help_powershell,
        "    oidtrek '-r:10.0.0.1' '-os:.1.3.6.1.2.1.1'",
    });
}

// A failure in the session arguments or in start_oid is returned as the parser's output; the other
// reads cannot fail here.
std::expected<Cli, argparse::Output> read_cli(const argparse::Matches& m) {
    Cli c;
    c.quiet = m.flag("quiet");
    c.csv = m.flag("csv");
    if (auto ok = dedu::read_session_args(m, c); !ok) return std::unexpected(std::move(ok.error()));
    // The default .1 set in cli_command supplies this when -os is not given.
    auto start = m.required<std::string>("start_oid");
    if (!start) return std::unexpected(std::move(start.error()));
    c.start_oid = std::move(*start);
    // This stays empty without --stop-oid, and the walk then covers only the start subtree.
    c.stop_oid = m.get<std::string>("stop_oid");
    c.mib = dedu::read_mib(m);
    c.numeric = m.flag("numeric");
    return c;
}

argparse::Command cli_command() {
    using argparse::flag;
    using argparse::option;
    argparse::Command c{std::string(program), "2.0.0"};
    // help_when_empty prints the help when no argument is given.
    c.about("Walk SNMP variables on a remote agent").after_help(after_help()).help_when_empty();
    c.arg(flag("quiet", "quiet").short_name('q').help("Print variable values only"));
    c.arg(flag("csv", "csv").help("Write OID, type, and value as comma-separated values"));
    dedu::add_session_args(c);
    c.arg(option("start_oid", "start-oid", "OID", argparse::text)
              .help("First OID to walk, or with -m a name. The default .1 is the whole tree an agent serves")
              .default_value(".1"));
    c.arg(option("stop_oid", "stop-oid", "OID", argparse::text)
              .help("Last OID to walk, inclusive. Default: the end of the start subtree"));
    // non_empty refuses an empty DIR for -m.
    c.arg(dedu::mib_arg("Name the rows and decode the values from the MIB catalog in DIR (default: the folder that "
                        "holds oidtrek)")
              .non_empty());
    // requires_arg("mib") makes -n without -m a parse error.
    c.arg(flag("numeric", "numeric")
              .short_name('n')
              .help("Print each row's numeric OID instead of its name (needs -m)")
              .requires_arg("mib"));
    // Keeps the output flags apart from the walk options.
    c.group(dedu::cli_group({"quiet", "csv"}, {"start_oid", "stop_oid", "mib", "numeric"}));
    return c;
}

}  // namespace oidtrek
