#include "oidgrid-cmd/cli.hpp"

#include "sys/sys.hpp"

namespace oidgrid {

const std::array<dedu::ColonAlias, 17> colon_table{{
    {"ei", "engine-id", true},
    {"sn", "security-name", true},
    {"ap", "auth-protocol", true},
    {"aw", "auth-password", true},
    {"pp", "priv-protocol", true},
    {"pw", "priv-password", true},
    {"cn", "context-name", true},
    {"ce", "context-engine", true},
    {"o", "oid", true},
    {"csv", "csv", false},
    {"q", "quiet", false},
    {"r", "host", true},
    {"p", "port", true},
    {"t", "timeout", true},
    {"v", "snmp-version", true},
    {"c", "community", true},
    {"m", "mib", true},
}};

namespace {

constexpr const char* after_help =
    "Colon options as in oidtrek, for example -r:10.0.0.1 -o:.1.3.6.1.2.1.2.2.\n"
    "GNU options are also accepted: --host 10.0.0.1 --oid .1.3.6.1.2.1.2.2.\n"
    "A single-letter option may use a colon, an equals sign, or a separate argument.\n"
    "\n"
    "-o is the table's OID, such as .1.3.6.1.2.1.2.2 for ifTable, or its entry's\n"
    "OID, .1.3.6.1.2.1.2.2.1. With -m it may be the table's name, such as\n"
    "IF-MIB::ifTable. Every column is read, and the table is printed as a grid with\n"
    "one line per row, in index order. A cell the agent has no value for is empty.\n"
    "-csv prints the same columns as comma-separated values. -q leaves out the\n"
    "heading, or with -csv the header row.\n"
    "\n"
    "Without -m, the first column is the row's index as numbers, and the other\n"
    "columns are headed by their number. With -m (the MIB catalog: the newest\n"
    "mib-index-YYYYMMDD-HHMM.bin or .bin.gz file and the <MODULE>.json or .json.gz\n"
    "files next to it, in the folder that holds oidgrid or in the folder given as\n"
    "-m:DIR), the index is split into one decoded column per INDEX part, the columns\n"
    "are headed by name, every readable column of the MIB is shown, and the values\n"
    "are decoded as in oidtrek -m.\n"
    "\n"
    "If a request fails partway, the rows read so far are printed and the exit\n"
    "code is 1.\n"
    "\n"
    "SHA means SHA-1. AES192 and AES256 use the Blumenthal key extension unless the\n"
    "name ends in REEDER. IDEA is not supported. SNMPv3 passwords must be at least\n"
    "8 octets. --context-engine is accepted only when it is identical to --engine-id,\n"
    "because the SNMP library uses the authoritative engine as contextEngineID.\n"
    "\n"
    "EXAMPLES:\n"
    "    oidgrid -r:10.0.0.1 -v:2c -o:.1.3.6.1.2.1.2.2\n"
    "    oidgrid -r:10.0.0.1 -v:2c -m -o:IF-MIB::ifTable\n"
    "    oidgrid -r:10.0.0.1 -v:2c -m -o:IP-MIB::ipNetToPhysicalTable -csv\n"
    "    oidgrid -r:::1 -v:3 -sn:SomeName -ap:SHA256 -aw:DemoHashCode -o:.1.3.6.1.2.1.2.2 -q\n"
    "\n"
    "In PowerShell, quote each colon option so the shell does not split it:\n"
    "    oidgrid '-r:10.0.0.1' '-o:.1.3.6.1.2.1.2.2'";

std::expected<std::filesystem::path, std::string> folder(std::string_view text) {
    return sys::path_from_utf8(text);
}

Cli to_cli(const argparse::Matches& m) {
    Cli c;
    c.quiet = m.flag("quiet");
    c.csv = m.flag("csv");
    c.host = m.get<std::string>("host").value_or("");
    c.port = m.get<std::uint16_t>("port").value_or(161);
    c.timeout = m.get<std::uint64_t>("timeout").value_or(5);
    c.snmp_version = m.get<dedu::SnmpVersion>("snmp_version").value_or(dedu::SnmpVersion::V1);
    c.community = m.get<std::string>("community").value_or("");
    c.engine_id = m.get<snmp::Bytes>("engine_id");
    c.security_name = m.get<std::string>("security_name");
    c.auth_protocol = m.get<dedu::AuthProtocol>("auth_protocol");
    c.auth_password = m.get<std::string>("auth_password");
    c.priv_protocol = m.get<dedu::PrivProtocol>("priv_protocol");
    c.priv_password = m.get<std::string>("priv_password");
    c.context_name = m.get<std::string>("context_name");
    c.context_engine = m.get<snmp::Bytes>("context_engine");
    c.oid = m.get<std::string>("oid").value_or("");
    if (m.contains("mib")) c.mib = m.get<std::filesystem::path>("mib");
    return c;
}

}  // namespace

argparse::Command cli_command() {
    using argparse::flag;
    using argparse::option;
    argparse::Command c{std::string(program), "2.0.0"};
    c.about("Print an SNMP table of a remote agent").after_help(after_help).help_when_empty();
    c.arg(flag("quiet", "quiet").short_name('q').help("Leave out the heading, or with -csv the header row"));
    c.arg(flag("csv", "csv").help("Print comma-separated values instead of a grid"));
    c.arg(option("host", "host", "HOST", argparse::text)
              .short_name('r')
              .help("Remote host name or address (IPv4 or IPv6)")
              .required());
    c.arg(option("port", "port", "PORT", dedu::parse_port)
              .short_name('p')
              .help("SNMP port on the remote host")
              .default_value("161"));
    c.arg(option("timeout", "timeout", "TIMEOUT", dedu::parse_timeout)
              .short_name('t')
              .help("SNMP timeout in seconds (1-600)")
              .default_value("5"));
    c.arg(option("snmp_version", "snmp-version", "VERSION", dedu::parse_snmp_version)
              .short_name('v')
              .help("SNMP version: 1, 2c, or 3")
              .default_value("1"));
    c.arg(option("community", "community", "COMMUNITY", argparse::text)
              .short_name('c')
              .help("Community string for SNMP v1 and v2c")
              .default_value("wexlon"));
    c.arg(option("engine_id", "engine-id", "HEX", dedu::parse_engine_id)
              .help("Authoritative engine ID, as a hexadecimal string (SNMPv3)"));
    c.arg(option("security_name", "security-name", "SECURITY_NAME", argparse::text)
              .help("USM security name (SNMPv3)"));
    c.arg(option("auth_protocol", "auth-protocol", "AUTH_PROTOCOL", dedu::parse_auth_protocol)
              .help("Authentication protocol: MD5, SHA, SHA224, SHA256, SHA384, or SHA512"));
    c.arg(option("auth_password", "auth-password", "AUTH_PASSWORD", argparse::text)
              .help("Authentication password (SNMPv3, at least 8 octets)"));
    c.arg(option("priv_protocol", "priv-protocol", "PRIV_PROTOCOL", dedu::parse_priv_protocol)
              .help("Privacy protocol: DES, 3DES, AES128, AES192, AES256, or a REEDER variant"));
    c.arg(option("priv_password", "priv-password", "PRIV_PASSWORD", argparse::text)
              .help("Privacy password (SNMPv3, at least 8 octets)"));
    c.arg(option("context_name", "context-name", "CONTEXT_NAME", argparse::text).help("SNMPv3 context name"));
    c.arg(option("context_engine", "context-engine", "HEX", dedu::parse_engine_id)
              .help("Context engine ID, as a hexadecimal string (SNMPv3)"));
    c.arg(option("oid", "oid", "OID", argparse::text)
              .short_name('o')
              .help("OID of the table or its entry, or with -m the table's name")
              .required());
    c.arg(option("mib", "mib", "DIR", folder)
              .short_name('m')
              .optional_value()
              .non_empty()
              .allow_invalid_utf8()
              .help("Name the columns, split the index and decode the values from the MIB catalog in DIR "
                    "(default: the folder that holds oidgrid)"));
    c.group(argparse::Group("Cli", {"quiet", "csv", "host", "port", "timeout", "snmp_version", "community",
                                    "engine_id", "security_name", "auth_protocol", "auth_password",
                                    "priv_protocol", "priv_password", "context_name", "context_engine", "oid",
                                    "mib"}));
    return c;
}

std::variant<Cli, argparse::Output> parse_cli_quietly(std::span<const std::string> args,
                                                      const argparse::Console& console) {
    auto m = argparse::parse(cli_command(), args, console);
    if (!m) return std::move(m.error());
    return to_cli(*m);
}

std::variant<Cli, int> parse_cli(std::span<const std::string> args) {
    auto r = parse_cli_quietly(args, argparse::Console::from_system());
    if (auto* out = std::get_if<argparse::Output>(&r)) return argparse::write(*out);
    return std::get<Cli>(std::move(r));
}

}  // namespace oidgrid
