#include "oidnotify-cmd/cli.hpp"

namespace oidnotify {

const std::array<dedu::ColonAlias, 25> colon_table{{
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
    {"to", "trap-oid", true},
    {"eo", "enterprise-oid", true},
    {"vid", "var-oids", true},
    {"vtp", "var-types", true},
    {"val", "var-values", true},
    {"del", "delimiter", true},
    {"vb", "varbind", true},
    {"vbf", "varbind-file", true},
    {"inform", "inform", false},
    {"m", "mib", true},
    {"strict", "strict", false},
}};

const char* const after_help =
    "Colon options match Vortelquist, for example -r:10.0.0.1 -to:.1.3.6.1.4.1.32473.0.7.\n"
    "GNU options are also accepted: --host 10.0.0.1 --trap-oid .1.3.6.1.4.1.32473.0.7.\n"
    "A single-letter option may use a colon, an equals sign, or a separate argument.\n"
    "\n"
    "The trap's variables are given as in Vortelquist, with -vid for the OIDs, -vtp\n"
    "for the types and -val for the values, each a list split at the text given with\n"
    "-del; without -del each list is one item. Or they are given with -vb and -vbf,\n"
    "as in oidpoke. The two ways cannot be combined. The types are:\n"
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
    "\n"
    "SNMP v2c and v3 send sysUpTime.0 (this computer's uptime), snmpTrapOID.0 (-to)\n"
    "and the variables. SNMP v1 builds its trap from -to as RFC 3584 says: one of\n"
    "the six standard traps, such as coldStart (.1.3.6.1.6.3.1.1.5.1), or else\n"
    "enterprise-specific, with -to's last number as the specific-trap and the rest,\n"
    "without a 0 before that number, as the enterprise. -eo is the enterprise of a\n"
    "standard trap (default: snmpTraps), and is also sent as snmpTrapEnterprise.0\n"
    "in v2c and v3. The v1 agent address is this computer's IPv4 address toward the\n"
    "receiver.\n"
    "\n"
    "With SNMPv3, a trap comes from this computer's own engine, whose ID is\n"
    "80 00 D8 F8 04 and the host name unless -ei gives another; the receiver must\n"
    "know the user under that engine ID. A receiver set up for Vortelquist 1.x knows\n"
    "it under -ei:566F7274656C7175697374. -inform sends an acknowledged inform\n"
    "instead (v2c or v3), finds the receiver's engine, and waits up to -t for the\n"
    "answer.\n"
    "\n"
    "-m uses the MIB catalog: the newest mib-index-YYYYMMDD-HHMM.bin or .bin.gz file\n"
    "and the <MODULE>.json or .json.gz files next to it, in the folder that holds\n"
    "oidnotify or in the folder given as -m:DIR. -to, -eo and the variables'\n"
    "OIDs may then be names such as IF-MIB::linkDown and IF-MIB::ifIndex.3, each\n"
    "value is typed and checked as in oidpoke, and a variable that is not one of\n"
    "the trap's OBJECTS is a warning. -strict makes every warning an error.\n"
    "\n"
    "oidnotify prints OK once the trap is sent, or the inform acknowledged; -q\n"
    "prints nothing. A trap has no answer, so OK means only that it was sent.\n"
    "\n"
    "The default community is wexlon, as in Vortelquist. SHA means SHA-1. AES192\n"
    "and AES256 use the Blumenthal key extension unless the name ends in REEDER.\n"
    "IDEA is not supported. SNMPv3 passwords must be at least 8 octets.\n"
    "--context-engine is accepted only when it is identical to the engine ID.\n"
    "\n"
    "EXAMPLES:\n"
    "    oidnotify -r:10.0.0.1 -to:.1.3.6.1.4.1.32473.0.7\n"
    "    oidnotify -r:traps.example.net -q -v:2c -p:10162 -to:.1.3.6.1.6.3.1.1.5.1 -eo:.1.3.6.1.4.1.32473\n"
    "    oidnotify -r:10.0.0.1 -v:2c -to:.1.3.6.1.4.1.32473.0.7 -del:; -vid:.1.3.6.1.2.1.1.5.0;.1.3.6.1.2.1.2.2.1.1.1 "
    "-vtp:str;int -val:router;1\n"
    "    oidnotify -r:10.0.0.1 -v:2c -m -to:IF-MIB::linkDown -vb:IF-MIB::ifIndex.3=3 -vb:IF-MIB::ifAdminStatus.3=up "
    "-vb:IF-MIB::ifOperStatus.3=down\n"
    "    oidnotify -r:10.0.0.1 -v:3 -sn:SomeName -ap:SHA256 -aw:DemoHashCode -pp:AES128 -pw:DemoCryptKey -inform "
    "-to:.1.3.6.1.4.1.32473.0.7\n"
    "\n"
    "In PowerShell, quote each colon option so the shell does not split it, and the\n"
    "-del, -vid, -vtp and -val lists, so that ; does not end the command:\n"
    "    oidnotify '-r:10.0.0.1' '-to:.1.3.6.1.4.1.32473.0.7' '-del:;' '-vid:.1.3.6.1.2.1.1.5.0;.1.3.6.1.2.1.1.6.0' "
    "'-vtp:str;str' '-val:router;lab'";

namespace {

std::expected<std::filesystem::path, std::string> folder(std::string_view text) { return sys::path_from_utf8(text); }

template <class T>
std::expected<T, argparse::Output> need(const argparse::Matches& m, std::string_view id) {
    return m.required<T>(id);
}

std::expected<Cli, argparse::Output> to_cli(const argparse::Matches& m) {
    Cli c;
    c.quiet = m.flag("quiet");
    auto host = need<std::string>(m, "host");
    if (!host) return std::unexpected(std::move(host.error()));
    c.host = std::move(*host);
    auto port = need<std::uint16_t>(m, "port");
    if (!port) return std::unexpected(std::move(port.error()));
    c.port = *port;
    auto timeout = need<std::uint64_t>(m, "timeout");
    if (!timeout) return std::unexpected(std::move(timeout.error()));
    c.timeout = *timeout;
    auto version = need<dedu::SnmpVersion>(m, "snmp_version");
    if (!version) return std::unexpected(std::move(version.error()));
    c.snmp_version = *version;
    auto community = need<std::string>(m, "community");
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
    auto trap = need<std::string>(m, "trap_oid");
    if (!trap) return std::unexpected(std::move(trap.error()));
    c.trap_oid = std::move(*trap);
    c.enterprise_oid = m.get<std::string>("enterprise_oid");
    c.var_oids = m.get<std::string>("var_oids");
    c.var_types = m.get<std::string>("var_types");
    c.var_values = m.get<std::string>("var_values");
    c.delimiter = m.get<std::string>("delimiter");
    c.varbind = m.get_all<std::string>("varbind");
    c.varbind_file = m.get<std::string>("varbind_file");
    c.inform = m.flag("inform");
    if (m.contains("mib")) c.mib = m.get<std::filesystem::path>("mib");
    c.strict = m.flag("strict");
    return c;
}

}  // namespace

argparse::Command cli_command() {
    using argparse::flag;
    using argparse::option;
    using argparse::text;
    argparse::Command c{std::string(program), "2.0.0"};
    c.about("Send an SNMP trap or inform to a receiver").after_help(after_help).help_when_empty();
    c.arg(flag("quiet", "quiet").short_name('q').help("Print nothing on success"));
    c.arg(option("host", "host", "HOST", text)
              .short_name('r')
              .help("Receiver host name or address (IPv4 or IPv6)")
              .required());
    c.arg(option("port", "port", "PORT", dedu::parse_port)
              .short_name('p')
              .help("UDP port of the receiver")
              .default_value("162"));
    c.arg(option("timeout", "timeout", "TIMEOUT", dedu::parse_timeout)
              .short_name('t')
              .help("How long to wait for an inform's answer, and for the host's name, in seconds (1-600)")
              .default_value("5"));
    c.arg(option("snmp_version", "snmp-version", "VERSION", dedu::parse_snmp_version)
              .short_name('v')
              .help("SNMP version: 1, 2c, or 3")
              .default_value("1"));
    c.arg(option("community", "community", "COMMUNITY", text)
              .short_name('c')
              .help("Community string for SNMP v1 and v2c")
              .default_value("wexlon"));
    c.arg(option("engine_id", "engine-id", "HEX", dedu::parse_engine_id)
              .help("Engine ID, as a hexadecimal string (SNMPv3): this computer's for a trap, the receiver's for an "
                    "inform. Default: found for an inform, and 80 00 D8 F8 04 with the host name for a trap"));
    c.arg(option("security_name", "security-name", "SECURITY_NAME", text).help("USM security name (SNMPv3)"));
    c.arg(option("auth_protocol", "auth-protocol", "AUTH_PROTOCOL", dedu::parse_auth_protocol)
              .help("Authentication protocol: MD5, SHA, SHA224, SHA256, SHA384, or SHA512"));
    c.arg(option("auth_password", "auth-password", "AUTH_PASSWORD", text)
              .help("Authentication password (SNMPv3, at least 8 octets)"));
    c.arg(option("priv_protocol", "priv-protocol", "PRIV_PROTOCOL", dedu::parse_priv_protocol)
              .help("Privacy protocol: DES, 3DES, AES128, AES192, AES256, or a REEDER variant"));
    c.arg(option("priv_password", "priv-password", "PRIV_PASSWORD", text)
              .help("Privacy password (SNMPv3, at least 8 octets)"));
    c.arg(option("context_name", "context-name", "CONTEXT_NAME", text).help("SNMPv3 context name"));
    c.arg(option("context_engine", "context-engine", "HEX", dedu::parse_engine_id)
              .help("Context engine ID, as a hexadecimal string (SNMPv3); must equal the engine ID"));
    c.arg(option("trap_oid", "trap-oid", "OID", text)
              .help("The trap's OID (snmpTrapOID.0), or with -m a name such as IF-MIB::linkDown. A leading dot is "
                    "optional")
              .required());
    c.arg(option("enterprise_oid", "enterprise-oid", "OID", text)
              .help("Enterprise OID of a standard trap such as coldStart, or with -m a name. Default: snmpTraps"));
    c.arg(option("var_oids", "var-oids", "OIDS", text)
              .help("The variables' OIDs, split at -del")
              .requires_arg("var_values")
              .conflicts_with("varbind")
              .conflicts_with("varbind_file"));
    c.arg(option("var_types", "var-types", "TYPES", text)
              .help("The variables' types, split at -del: int, uint, str, hex, oid, ip, ticks, cnt32, cnt64, or "
                    "bits. Default: str, or the object's type with -m")
              .requires_arg("var_oids"));
    c.arg(option("var_values", "var-values", "VALUES", text)
              .help("The variables' values, split at -del")
              .requires_arg("var_oids")
              .allow_negative_numbers());
    c.arg(option("delimiter", "delimiter", "TEXT", text)
              .help("The text that separates the items of -vid, -vtp and -val. Default: none, so each list is one "
                    "item")
              .requires_arg("var_oids"));
    c.arg(option("varbind", "varbind", "OID[:TYPE]=VALUE", text)
              .help("One variable: OID=VALUE or OID:TYPE=VALUE. May be repeated")
              .repeatable());
    c.arg(option("varbind_file", "varbind-file", "FILE", text)
              .help("A file with one OID=VALUE or OID:TYPE=VALUE per line, sent with any -vb; - reads standard "
                    "input"));
    c.arg(flag("inform", "inform")
              .help("Send an acknowledged inform instead of a trap (v2c or v3), and wait up to -t for the answer"));
    c.arg(option("mib", "mib", "DIR", folder)
              .short_name('m')
              .optional_value()
              .non_empty()
              .allow_invalid_utf8()
              .help("Name the OIDs, and type and check the values, from the MIB catalog in DIR (default: the folder "
                    "that holds oidnotify)"));
    c.arg(flag("strict", "strict")
              .help("Send nothing if a check fails: a value that breaks its object's definition or cannot be "
                    "checked, a variable not in the trap's OBJECTS, or an unused -eo (needs -m)")
              .requires_arg("mib"));
    c.group(argparse::Group(
        "Cli", {"quiet", "host", "port", "timeout", "snmp_version", "community", "engine_id", "security_name",
                "auth_protocol", "auth_password", "priv_protocol", "priv_password", "context_name", "context_engine",
                "trap_oid", "enterprise_oid", "var_oids", "var_types", "var_values", "delimiter", "varbind",
                "varbind_file", "inform", "mib", "strict"}));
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

}  // namespace oidnotify
