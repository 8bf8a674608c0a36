#include "oidpoke-cmd/cli.hpp"

#include "sys/sys.hpp"

namespace oidpoke {

const std::array<dedu::ColonAlias, 22> colon_table{{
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
    {"val", "value", true},
    {"tp", "type", true},
    {"vb", "varbind", true},
    {"vbf", "varbind-file", true},
    {"m", "mib", true},
    {"d", "describe", false},
    {"strict", "strict", false},
}};

namespace {

constexpr const char* after_help =
    "Colon options match Pokavan, for example -r:10.0.0.1 -o:.1.3.6.1.2.1.1.5.0 -val:edge-rtr.\n"
    "GNU options are also accepted: --host 10.0.0.1 --oid .1.3.6.1.2.1.1.5.0 --value edge-rtr.\n"
    "A single-letter option may use a colon, an equals sign, or a separate argument.\n"
    "\n"
    "-tp gives the type of -val, as in Pokavan, and OID:TYPE=VALUE in -vb and -vbf\n"
    "takes the same types:\n"
    "    int    INTEGER, -2147483648 to 2147483647\n"
    "    uint   Gauge32 (the same wire type as Unsigned32), 0 to 4294967295\n"
    "    str    OCTET STRING from the text as given (the default)\n"
    "    hex    OCTET STRING from hex digits, such as 0A1B, 0a:1b or 0x0a1b\n"
    "    oid    OBJECT IDENTIFIER, such as .1.3.6.1.4.1\n"
    "    ip     IpAddress, such as 10.0.0.1\n"
    "    ticks  TimeTicks, hundredths of a second or a time, such as 1d 10:17:36.78\n"
    "    cnt32  Counter32, 0 to 4294967295\n"
    "    cnt64  Counter64, 0 to 18446744073709551615; needs SNMP v2c or v3\n"
    "    bits   BITS, as the numbers of the bits to set, such as 0,3\n"
    "A value that does not fit its type is a usage error, and nothing is sent.\n"
    "-val: with nothing after the colon sets an empty string.\n"
    "The agent's answer is printed like oidpeek's output.\n"
    "\n"
    "-m uses the MIB catalog: the newest mib-index-YYYYMMDD-HHMM.bin or .bin.gz file\n"
    "and the <MODULE>.json or .json.gz files next to it, in the folder that holds\n"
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
    "-o:.1.3.6.1.2.1.11.30.0 -val:1 -tp:int\n"
    "\n"
    "In PowerShell, quote each colon option so the shell does not split it:\n"
    "    oidpoke '-r:10.0.0.1' '-o:.1.3.6.1.2.1.1.5.0' '-val:edge-rtr'";

std::expected<std::filesystem::path, std::string> folder(std::string_view text) {
    return sys::path_from_utf8(text);
}

std::expected<Cli, argparse::Output> to_cli(const argparse::Matches& m) {
    Cli c;
    c.quiet = m.flag("quiet");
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
    c.oid = m.get<std::string>("oid");
    c.value = m.get<std::string>("value");
    c.value_type = m.get<dedu::ValueType>("value_type");
    c.varbind = m.get_all<std::string>("varbind");
    c.varbind_file = m.get<std::string>("varbind_file");
    if (m.contains("mib")) c.mib = m.get<std::filesystem::path>("mib");
    c.describe = m.flag("describe");
    c.strict = m.flag("strict");
    return c;
}

}  // namespace

std::expected<dedu::ValueType, std::string> value_type_parser(std::string_view text) {
    return dedu::parse_value_type(text);
}

argparse::Command cli_command() {
    using argparse::flag;
    using argparse::option;
    argparse::Command c{std::string(program), "2.0.0"};
    c.about("Write SNMP variables on a remote agent").after_help(after_help).help_when_empty();
    c.arg(flag("quiet", "quiet").short_name('q').help("Print the value only. With -vb or -vbf, print nothing"));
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
              .default_value("tamsoke"));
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
    c.arg(option("mib", "mib", "DIR", folder)
              .short_name('m')
              .optional_value()
              .allow_invalid_utf8()
              .help("Type and check each value, and name the answer, from the MIB catalog in DIR (default: the "
                    "folder that holds oidpoke)"));
    c.arg(flag("describe", "describe")
              .short_name('d')
              .help("Print each value that would be sent and its object's details, and send nothing (needs -m)")
              .requires_arg("mib")
              .conflicts_with("quiet"));
    c.arg(flag("strict", "strict")
              .help("Send nothing if a value breaks its object's definition or cannot be checked (needs -m). "
                    "Without it, those are warnings and the request is sent")
              .requires_arg("mib"));
    c.group(argparse::Group("variables", {"oid", "varbind", "varbind_file"}).required());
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

}  // namespace oidpoke
