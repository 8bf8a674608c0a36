#include "oidentry-cmd/cli.hpp"

#include "sys/sys.hpp"

namespace oidentry {

const std::array<dedu::ColonAlias, 26> colon_table{{
    {"ei", "engine-id", true},
    {"sn", "security-name", true},
    {"ap", "auth-protocol", true},
    {"aw", "auth-password", true},
    {"pp", "priv-protocol", true},
    {"pw", "priv-password", true},
    {"cn", "context-name", true},
    {"ce", "context-engine", true},
    {"q", "quiet", false},
    {"add", "add", false},
    {"rm", "remove", false},
    {"r", "host", true},
    {"p", "port", true},
    {"t", "timeout", true},
    {"v", "snmp-version", true},
    {"c", "community", true},
    {"o", "oid", true},
    {"i", "index", true},
    {"rs", "row-status", true},
    {"vb", "varbind", true},
    {"vbf", "varbind-file", true},
    {"wait", "wait", false},
    {"keep", "keep", false},
    {"m", "mib", true},
    {"d", "describe", false},
    {"strict", "strict", false},
}};

namespace {

constexpr const char* after_help =
    "Colon options as in oidpoke, for example -r:10.0.0.1 -add -o:.1.3.6.1.2.1.17.7.1.4.3 -i:100.\n"
    "GNU options are also accepted: --host 10.0.0.1 --add --oid ... --index 100.\n"
    "A single-letter option may use a colon, an equals sign, or a separate argument.\n"
    "\n"
    "-add creates a row and -rm deletes one, through the table's RowStatus column\n"
    "(RFC 2579). -o is the table, -i its row's index, and -vb the values of the new\n"
    "row's columns: -vb:COLUMN=VALUE or -vb:COLUMN:TYPE=VALUE, with the types of\n"
    "oidpoke's -tp. -vbf:FILE reads one such column per line (-vbf:- reads standard\n"
    "input). oidentry sets the RowStatus column itself.\n"
    "\n"
    "With -m (the MIB catalog, as in oidpoke), -o may be the table's name, such as\n"
    "Q-BRIDGE-MIB::dot1qVlanStaticTable, the RowStatus column is found in the MIB,\n"
    "a column is given by name, each value gets its MIB type and is checked, and\n"
    "-i is given once per INDEX part, each as text: a number or a label, an address\n"
    "such as 10.0.0.1, a string. Without -m, -o is the table's OID, -rs the number of\n"
    "its RowStatus column, -i the index as numbers, and a column its number. -rs\n"
    "also overrides the RowStatus column of the MIB.\n"
    "\n"
    "-add sends one SET with the values and RowStatus createAndGo(4). -wait sends\n"
    "createAndWait(5) first, then the values with active(1), for agents that refuse\n"
    "createAndGo. If that second SET fails, the half-made row is removed with\n"
    "destroy(6), unless -keep is given. -rm sends RowStatus destroy(6).\n"
    "\n"
    "-d prints the SETs that would be sent, and with -m the columns left to the\n"
    "agent or their DEFVAL, and sends nothing. A writable column with no DEFVAL that\n"
    "is not given is a warning; -strict makes it, and any value that fails a check,\n"
    "an error. On success the agent's answer is printed like oidpoke's; -q prints\n"
    "nothing.\n"
    "\n"
    "The default community is tamsoke, as in oidpoke. SHA means SHA-1. AES192 and\n"
    "AES256 use the Blumenthal key extension unless the name ends in REEDER. IDEA is\n"
    "not supported. SNMPv3 passwords must be at least 8 octets.\n"
    "\n"
    "EXAMPLES:\n"
    "    oidentry -r:10.0.0.1 -v:2c -m -add -o:Q-BRIDGE-MIB::dot1qVlanStaticTable -i:100 "
    "-vb:dot1qVlanStaticName=Lab\n"
    "    oidentry -r:10.0.0.1 -v:2c -add -o:.1.3.6.1.2.1.17.7.1.4.3 -rs:5 -i:100 -vb:1=Lab -vb:2:hex=F0\n"
    "    oidentry -r:10.0.0.1 -v:2c -m -rm -o:IP-MIB::ipNetToPhysicalTable -i:2 -i:ipv4 -i:10.0.0.5\n"
    "    oidentry -r:10.0.0.1 -v:2c -m -add -wait -o:Q-BRIDGE-MIB::dot1qVlanStaticTable -i:100 -vbf:vlan.txt -d\n"
    "\n"
    "In PowerShell, quote each colon option so the shell does not split it:\n"
    "    oidentry '-r:10.0.0.1' -m -rm '-o:Q-BRIDGE-MIB::dot1qVlanStaticTable' '-i:100'";

std::expected<std::filesystem::path, std::string> folder(std::string_view text) {
    return sys::path_from_utf8(text);
}

// A value the parse must have given; its absence is the parser's own error.
template <class T>
std::optional<argparse::Output> take(const argparse::Matches& m, std::string_view id, T& field) {
    auto v = m.required<T>(id);
    if (!v) return std::move(v.error());
    field = std::move(*v);
    return std::nullopt;
}

std::expected<Cli, argparse::Output> to_cli(const argparse::Matches& m) {
    Cli c;
    c.quiet = m.flag("quiet");
    c.add = m.flag("add");
    c.remove = m.flag("remove");
    if (auto e = take(m, "host", c.host)) return std::unexpected(std::move(*e));
    if (auto e = take(m, "port", c.port)) return std::unexpected(std::move(*e));
    if (auto e = take(m, "timeout", c.timeout)) return std::unexpected(std::move(*e));
    if (auto e = take(m, "snmp_version", c.snmp_version)) return std::unexpected(std::move(*e));
    if (auto e = take(m, "community", c.community)) return std::unexpected(std::move(*e));
    c.engine_id = m.get<snmp::Bytes>("engine_id");
    c.security_name = m.get<std::string>("security_name");
    c.auth_protocol = m.get<dedu::AuthProtocol>("auth_protocol");
    c.auth_password = m.get<std::string>("auth_password");
    c.priv_protocol = m.get<dedu::PrivProtocol>("priv_protocol");
    c.priv_password = m.get<std::string>("priv_password");
    c.context_name = m.get<std::string>("context_name");
    c.context_engine = m.get<snmp::Bytes>("context_engine");
    if (auto e = take(m, "oid", c.oid)) return std::unexpected(std::move(*e));
    c.index = m.get_all<std::string>("index");
    c.row_status = m.get<std::uint32_t>("row_status");
    c.varbind = m.get_all<std::string>("varbind");
    c.varbind_file = m.get<std::string>("varbind_file");
    c.wait = m.flag("wait");
    c.keep = m.flag("keep");
    if (m.contains("mib")) c.mib = m.get<std::filesystem::path>("mib");
    c.describe = m.flag("describe");
    c.strict = m.flag("strict");
    return c;
}

}  // namespace

argparse::Command cli_command() {
    using argparse::flag;
    using argparse::option;
    argparse::Command c{std::string(program), "2.0.0"};
    c.about("Add or delete a row of an SNMP table on a remote agent").after_help(after_help).help_when_empty();
    c.arg(flag("quiet", "quiet").short_name('q').help("Print nothing on success"));
    c.arg(flag("add", "add").help("Create the row"));
    c.arg(flag("remove", "remove").help("Delete the row"));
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
              .help("OID of the table, or with -m its name")
              .required());
    c.arg(option("index", "index", "INDEX", argparse::text)
              .help("The row's index: with -m once per INDEX part, without it once, as numbers")
              .repeatable()
              .required());
    c.arg(option("row_status", "row-status", "COLUMN",
                 argparse::number_in_range<std::uint32_t>(1, 4294967295U))
              .help("The number of the RowStatus column. Needed without -m; with -m it overrides the MIB's"));
    c.arg(option("varbind", "varbind", "COLUMN[:TYPE]=VALUE", argparse::text)
              .help("A column of the new row: COLUMN=VALUE or COLUMN:TYPE=VALUE. May be repeated")
              .repeatable()
              .conflicts_with("remove"));
    c.arg(option("varbind_file", "varbind-file", "FILE", argparse::text)
              .help("A file with one COLUMN=VALUE or COLUMN:TYPE=VALUE per line; - reads standard input")
              .conflicts_with("remove"));
    c.arg(flag("wait", "wait").help("Create the row with createAndWait, then make it active"));
    c.arg(flag("keep", "keep").help("With -wait, leave a row whose second SET failed instead of removing it"));
    c.arg(option("mib", "mib", "DIR", folder)
              .short_name('m')
              .optional_value()
              .allow_invalid_utf8()
              .help("Type and check the values, and name the answer, from the MIB catalog in DIR (default: the "
                    "folder that holds oidentry)"));
    c.arg(flag("describe", "describe")
              .short_name('d')
              .help("Print the SETs that would be sent, without sending them")
              .conflicts_with("quiet"));
    c.arg(flag("strict", "strict")
              .help("Send nothing if a value breaks its column's definition or cannot be checked, or a read-create "
                    "column with no DEFVAL is left out (needs -m)")
              .requires_arg("mib"));
    c.group(argparse::Group("Cli", {"quiet",         "add",           "remove",        "host",
                                    "port",          "timeout",       "snmp_version",  "community",
                                    "engine_id",     "security_name", "auth_protocol", "auth_password",
                                    "priv_protocol", "priv_password", "context_name",  "context_engine",
                                    "oid",           "index",         "row_status",    "varbind",
                                    "varbind_file",  "wait",          "keep",          "mib",
                                    "describe",      "strict"}));
    c.group(argparse::Group("action", {"add", "remove"}).required().multiple(false));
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

}  // namespace oidentry
