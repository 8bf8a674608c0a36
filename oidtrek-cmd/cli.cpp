#include "oidtrek-cmd/cli.hpp"

#include <utility>

#include "sys/sys.hpp"

namespace oidtrek {

const std::array<dedu::ColonAlias, 19> colon_table{{
    {"ei", "engine-id", true},
    {"sn", "security-name", true},
    {"ap", "auth-protocol", true},
    {"aw", "auth-password", true},
    {"pp", "priv-protocol", true},
    {"pw", "priv-password", true},
    {"cn", "context-name", true},
    {"ce", "context-engine", true},
    {"os", "start-oid", true},
    {"op", "stop-oid", true},
    {"csv", "csv", false},
    {"q", "quiet", false},
    {"r", "host", true},
    {"p", "port", true},
    {"t", "timeout", true},
    {"v", "snmp-version", true},
    {"c", "community", true},
    {"m", "mib", true},
    {"n", "numeric", false},
}};

const char* const after_help =
    "Colon options match Treskell, for example -r:10.0.0.1 -os:.1.3.6.1.2.1.1.\n"
    "GNU options are also accepted: --host 10.0.0.1 --start-oid .1.3.6.1.2.1.1.\n"
    "A single-letter option may use a colon, an equals sign, or a separate argument.\n"
    "\n"
    "Without --stop-oid, the walk covers the subtree under --start-oid.\n"
    "With --stop-oid, the walk continues in lexicographic order through that OID,\n"
    "which can extend past the start subtree. If the start OID is a single\n"
    "instance with nothing under it, its value is printed instead.\n"
    "\n"
    "-q prints values only. With -csv, it keeps the OID,Type,Value rows and drops\n"
    "the header row instead.\n"
    "\n"
    "-m uses the MIB catalog: the newest mib-index-YYYYMMDD-HHMM.bin or .bin.gz file\n"
    "and the <MODULE>.json or .json.gz files next to it, in the folder that holds\n"
    "oidtrek or in the folder given as -m:DIR. Rows are shown by name, such as\n"
    "IF-MIB::ifOperStatus.1, with decoded values: enum labels such as up(1), display\n"
    "hints such as MAC addresses, and units. A row without a name keeps its numeric\n"
    "OID and ends with its MIB, as in \"[IF-MIB]\" or \"[unknown]\". The walk ends\n"
    "with a list of the MIBs found. With -csv the columns are OID,Name,Type,Value,\n"
    "Raw,MIB: the numeric OID and the raw value stay, and the name and the decoded\n"
    "value are added. -q without -csv prints decoded values only. If the index or a\n"
    "module file is missing or damaged, a warning goes to stderr and the walk runs\n"
    "as usual.\n"
    "\n"
    "-n (with -m) prints every row with its numeric OID instead of its name, as in\n"
    "\".1.3.6.1.2.1.2.2.1.8.1 = INTEGER: up(1)\". The values stay decoded, and the\n"
    "walk still ends with the list of MIBs. -n changes nothing with -csv or -q.\n"
    "\n"
    "SHA means SHA-1. AES192 and AES256 use the Blumenthal key extension unless the\n"
    "name ends in REEDER. IDEA is not supported. SNMPv3 passwords must be at least\n"
    "8 octets. --context-engine is accepted only when it is identical to --engine-id,\n"
    "because the SNMP library uses the authoritative engine as contextEngineID.\n"
    "\n"
    "EXAMPLES:\n"
    "    oidtrek -r:10.0.0.1 -t:10 -c:kepla_zu -os:.1.3.6.1.2.1.1\n"
    "    oidtrek -r:switch01.example.net -csv\n"
    "    oidtrek -r:10.0.0.1 -os:.1.3.6.1.2.1.2 -m:C:\\mibs\n"
    "    oidtrek -r:::1 -v:3 -sn:SomeName -ap:MD5 -aw:DemoHashCode -pp:DES -pw:DemoCryptKey -os:.1.3.6.1.2.1.2 "
    "-op:.1.3.6.1.2.1.5 -q\n"
    "\n"
    "In PowerShell, quote each colon option so the shell does not split it:\n"
    "    oidtrek '-r:10.0.0.1' '-os:.1.3.6.1.2.1.1'";

namespace {

std::expected<std::filesystem::path, std::string> folder(std::string_view text) { return sys::path_from_utf8(text); }

std::expected<Cli, argparse::Output> to_cli(const argparse::Matches& m) {
    Cli c;
    c.quiet = m.flag("quiet");
    c.csv = m.flag("csv");
    auto host = m.required<std::string>("host");
    if (!host) return std::unexpected(std::move(host.error()));
    c.host = std::move(*host);
    auto port = m.required<std::uint16_t>("port");
    if (!port) return std::unexpected(std::move(port.error()));
    c.port = *port;
    auto timeout = m.required<std::uint64_t>("timeout");
    if (!timeout) return std::unexpected(std::move(timeout.error()));
    c.timeout = *timeout;
    auto version = m.required<dedu::SnmpVersion>("snmp_version");
    if (!version) return std::unexpected(std::move(version.error()));
    c.snmp_version = *version;
    auto community = m.required<std::string>("community");
    if (!community) return std::unexpected(std::move(community.error()));
    c.community = std::move(*community);
    c.engine_id = m.get<snmp::Bytes>("engine_id");
    c.security_name = m.get<std::string>("security_name");
    c.auth_protocol = m.get<dedu::AuthProtocol>("auth_protocol");
    c.auth_password = m.get<std::string>("auth_password");
    c.priv_protocol = m.get<dedu::PrivProtocol>("priv_protocol");
    c.priv_password = m.get<std::string>("priv_password");
    c.context_name = m.get<std::string>("context_name");
    c.context_engine = m.get<snmp::Bytes>("context_engine");
    auto start = m.required<std::string>("start_oid");
    if (!start) return std::unexpected(std::move(start.error()));
    c.start_oid = std::move(*start);
    c.stop_oid = m.get<std::string>("stop_oid");
    if (m.contains("mib")) c.mib = m.get<std::filesystem::path>("mib");
    c.numeric = m.flag("numeric");
    return c;
}

}  // namespace

argparse::Command cli_command() {
    using argparse::flag;
    using argparse::option;
    argparse::Command c{std::string(program), "2.0.0"};
    c.about("Walk SNMP variables on a remote agent").after_help(after_help).help_when_empty();
    c.arg(flag("quiet", "quiet").short_name('q').help("Print variable values only"));
    c.arg(flag("csv", "csv").help("Write OID, type, and value as comma-separated values"));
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
    c.arg(option("start_oid", "start-oid", "OID", argparse::text)
              .help("First OID to walk, or with -m a name. The default .1 is the whole tree an agent serves")
              .default_value(".1"));
    c.arg(option("stop_oid", "stop-oid", "OID", argparse::text)
              .help("Last OID to walk, inclusive. Default: the end of the start subtree"));
    c.arg(option("mib", "mib", "DIR", folder)
              .short_name('m')
              .optional_value()
              .non_empty()
              .allow_invalid_utf8()
              .help("Name the rows and decode the values from the MIB catalog in DIR (default: the folder that "
                    "holds oidtrek)"));
    c.arg(flag("numeric", "numeric")
              .short_name('n')
              .help("Print each row's numeric OID instead of its name (needs -m)")
              .requires_arg("mib"));
    c.group(argparse::Group("Cli", {"quiet", "csv", "host", "port", "timeout", "snmp_version", "community",
                                    "engine_id", "security_name", "auth_protocol", "auth_password",
                                    "priv_protocol", "priv_password", "context_name", "context_engine",
                                    "start_oid", "stop_oid", "mib", "numeric"}));
    return c;
}

std::variant<Cli, argparse::Output> parse_cli_quietly(std::span<const std::string> args,
                                                      const argparse::Console& console) {
    auto m = argparse::parse(cli_command(), args, console);
    if (!m) return std::move(m.error());
    auto cli = to_cli(*m);
    if (!cli) return std::move(cli.error());
    return std::move(*cli);
}

std::variant<Cli, int> parse_cli(std::span<const std::string> args) {
    auto r = parse_cli_quietly(args, argparse::Console::from_system());
    if (auto* out = std::get_if<argparse::Output>(&r)) return argparse::write(*out);
    return std::get<Cli>(std::move(r));
}

}  // namespace oidtrek
