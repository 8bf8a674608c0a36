#include "oidpeek-cmd/cli.hpp"

namespace oidpeek {

const std::array<dedu::ColonAlias, 17> colon_table{{
    {"ei", "engine-id", true},
    {"sn", "security-name", true},
    {"ap", "auth-protocol", true},
    {"aw", "auth-password", true},
    {"pp", "priv-protocol", true},
    {"pw", "priv-password", true},
    {"cn", "context-name", true},
    {"ce", "context-engine", true},
    {"q", "quiet", false},
    {"r", "host", true},
    {"p", "port", true},
    {"t", "timeout", true},
    {"v", "snmp-version", true},
    {"c", "community", true},
    {"o", "oid", true},
    {"m", "mib", true},
    {"d", "describe", false},
}};

namespace {

constexpr const char* after_help =
    "Colon options match Pellagor, for example -r:10.0.0.1 -o:.1.3.6.1.2.1.1.1.0.\n"
    "GNU options are also accepted: --host 10.0.0.1 --oid .1.3.6.1.2.1.1.1.0.\n"
    "A single-letter option may use a colon, an equals sign, or a separate argument.\n"
    "\n"
    "SHA means SHA-1. AES192 and AES256 use the Blumenthal key extension unless the\n"
    "name ends in REEDER. IDEA is not supported. SNMPv3 passwords must be at least\n"
    "8 octets. --context-engine is accepted only when it is identical to --engine-id,\n"
    "because the SNMP library uses the authoritative engine as contextEngineID.\n"
    "\n"
    "-m uses the MIB catalog: the newest mib-index-YYYYMMDD-HHMM.bin or .bin.gz file\n"
    "and the <MODULE>.json or .json.gz files next to it, in the folder that holds\n"
    "oidpeek or in the folder given as -m:DIR. The OID is shown by name, such as\n"
    "IF-MIB::ifOperStatus.3, and the value is decoded: enum labels such as up(1),\n"
    "display hints such as MAC addresses, and units. An OID without a name keeps the\n"
    "numeric form, with a second line naming its MIB, such as \"MIB: IF-MIB\" or\n"
    "\"MIB: unknown\". With -q, only the decoded value is printed. If the index or a\n"
    "module file is missing or damaged, a warning goes to stderr and the GET runs as\n"
    "usual.\n"
    "\n"
    "-d (with -m) also prints the object's details: syntax, enum values, ranges,\n"
    "units, access, default value, description, and whether the value fits its type.\n"
    "\n"
    "EXAMPLES:\n"
    "    oidpeek -r:10.0.0.1 -o:.1.3.6.1.2.1.1.1.0\n"
    "    oidpeek --host 10.0.0.1 --snmp-version 2c --community wexlon --oid .1.3.6.1.2.1.1.1.0\n"
    "    oidpeek -q -r:switch01.example.net -v:2c -p:10161 -o:.1.3.6.1.2.1.1.5.0\n"
    "    oidpeek -r:10.0.0.1 -o:.1.3.6.1.2.1.2.2.1.2.1 -m:C:\\mibs\n"
    "    oidpeek -r:10.0.0.1 -o:.1.3.6.1.2.1.2.2.1.8.1 -m -d\n"
    "    oidpeek -r:::1 -v:3 -sn:SomeName -ap:SHA -aw:DemoHashCode -pp:AES128 -pw:DemoCryptKey -o:.1.3.6.1.2.1.1.1.0\n"
    "\n"
    "In PowerShell, quote each colon option so the shell does not split it:\n"
    "    oidpeek '-r:10.0.0.1' '-o:.1.3.6.1.2.1.1.1.0'";

std::expected<std::filesystem::path, std::string> folder(std::string_view text) {
    return sys::path_from_utf8(text);
}

Cli to_cli(const argparse::Matches& m) {
    Cli c;
    c.quiet = m.flag("quiet");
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
    c.describe = m.flag("describe");
    return c;
}

}  // namespace

argparse::Command cli_command() {
    using argparse::flag;
    using argparse::option;
    argparse::Command c{std::string(program), "2.0.0"};
    c.about("Read one SNMP variable from a remote agent").after_help(after_help).help_when_empty();
    c.arg(flag("quiet", "quiet").short_name('q').help("Print the value only"));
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
              .help("Object identifier to GET. A leading dot is optional")
              .required());
    c.arg(option("mib", "mib", "DIR", folder)
              .short_name('m')
              .optional_value()
              .non_empty()
              .allow_invalid_utf8()
              .help("Name the OID and decode the value from the MIB catalog in DIR (default: the folder that holds "
                    "oidpeek)"));
    c.arg(flag("describe", "describe")
              .short_name('d')
              .help("Also print the object's details from the MIB catalog (needs -m)")
              .requires_arg("mib")
              .conflicts_with("quiet"));
    c.group(argparse::Group("Cli", {"quiet", "host", "port", "timeout", "snmp_version", "community", "engine_id",
                                    "security_name", "auth_protocol", "auth_password", "priv_protocol",
                                    "priv_password", "context_name", "context_engine", "oid", "mib", "describe"}));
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

}  // namespace oidpeek
