/*
 * Builds oidnotify's command line: the argparse command with its options, their dependencies and
 * groups, the after-help text, and the reading of parsed matches into a Cli. cli_command declares
 * what the parser accepts, and read_cli copies each match into its Cli field.
 * empty_value_arguments runs before the colon rewrite, so an empty -val still gives an empty
 * value. The session options (host, port, version, SNMPv3 keys) come from shared dedu helpers,
 * with help text written for a receiver.
 */
#include "oidnotify-cmd/cli.hpp"

#include "dedu-zoz/frame/frame.hpp"
#include "dedu-zoz/typing/variables.hpp"

namespace oidnotify {

// help_lines receives the text line by line, and the dedu::help_* entries splice shared blocks in
// place. Adjacent string literals with no comma between them join into one line, as in the long
// examples. Adding or dropping a comma therefore changes how many lines the text has.
std::string after_help() {
    return dedu::help_lines({
        "Colon options match Vortelquist, for example -r:10.0.0.1 -to:.1.3.6.1.4.1.32473.0.7.",
        "GNU options are also accepted: --host 10.0.0.1 --trap-oid .1.3.6.1.4.1.32473.0.7.",
        dedu::help_option_forms,
        "",
        "The trap's variables are given as in Vortelquist, with -vid for the OIDs, -vtp",
        "for the types and -val for the values, each a list split at the text given with",
        "-del; without -del each list is one item. Or they are given with -vb and -vbf,",
        "as in oidpoke. The two ways cannot be combined. The types are:",
        dedu::help_value_types,
        "",
        "SNMP v2c and v3 send sysUpTime.0 (this computer's uptime), snmpTrapOID.0 (-to)",
        "and the variables. SNMP v1 builds its trap from -to as RFC 3584 says: one of",
        "the six standard traps, such as coldStart (.1.3.6.1.6.3.1.1.5.1), or else",
        "enterprise-specific, with -to's last number as the specific-trap and the rest,",
        "without a 0 before that number, as the enterprise. -eo is the enterprise of a",
        "standard trap (default: snmpTraps), and is also sent as snmpTrapEnterprise.0",
        "in v2c and v3. The v1 agent address is this computer's IPv4 address toward the",
        "receiver.",
        "",
        "With SNMPv3, a trap comes from this computer's own engine, whose ID is",
        "80 00 D8 F8 04 and the host name unless -ei gives another; the receiver must",
        "know the user under that engine ID. A receiver set up for Vortelquist 1.x knows",
        "it under -ei:566F7274656C7175697374. -inform sends an acknowledged inform",
        "instead (v2c or v3), finds the receiver's engine, and waits up to -t for the",
        "answer.",
        "",
        dedu::help_catalog_files,
        "oidnotify or in the folder given as -m:DIR. -to, -eo and the variables'",
        "OIDs may then be names such as IF-MIB::linkDown and IF-MIB::ifIndex.3, each",
        "value is typed and checked as in oidpoke, and a variable that is not one of",
        "the trap's OBJECTS is a warning. -strict makes every warning an error.",
        "",
        "oidnotify prints OK once the trap is sent, or the inform acknowledged; -q",
        "prints nothing. A trap has no answer, so OK means only that it was sent.",
        "",
        "The default community is wexlon, as in Vortelquist. SHA means SHA-1. AES192",
        "and AES256 use the Blumenthal key extension unless the name ends in REEDER.",
        "IDEA is not supported. SNMPv3 passwords must be at least 8 octets.",
        "--context-engine is accepted only when it is identical to the engine ID.",
        "",
        "EXAMPLES:",
        "    oidnotify -r:10.0.0.1 -to:.1.3.6.1.4.1.32473.0.7",
        "    oidnotify -r:traps.example.net -q -v:2c -p:10162 -to:.1.3.6.1.6.3.1.1.5.1 -eo:.1.3.6.1.4.1.32473",
        "    oidnotify -r:10.0.0.1 -v:2c -to:.1.3.6.1.4.1.32473.0.7 -del:; "
        "-vid:.1.3.6.1.2.1.1.5.0;.1.3.6.1.2.1.2.2.1.1.1 -vtp:str;int -val:router;1",
        "    oidnotify -r:10.0.0.1 -v:2c -m -to:IF-MIB::linkDown -vb:IF-MIB::ifIndex.3=3 "
        "-vb:IF-MIB::ifAdminStatus.3=up -vb:IF-MIB::ifOperStatus.3=down",
        "    oidnotify -r:10.0.0.1 -v:3 -sn:SomeName -ap:SHA256 -aw:DemoHashCode -pp:AES128 -pw:DemoCryptKey -inform "
        "-to:.1.3.6.1.4.1.32473.0.7",
        "",
        "In PowerShell, quote each colon option so the shell does not split it, and the",
        "-del, -vid, -vtp and -val lists, so that ; does not end the command:",
        "    oidnotify '-r:10.0.0.1' '-to:.1.3.6.1.4.1.32473.0.7' '-del:;' "
        "'-vid:.1.3.6.1.2.1.1.5.0;.1.3.6.1.2.1.1.6.0' '-vtp:str;str' '-val:router;lab'",
    });
}

// Session arguments are read first, and any error from them returns at once. trap_oid is the only
// option required here, so its absence is the other error path. The remaining fields take their
// optional or default values without any check of content; build_plan does that checking later.
std::expected<Cli, argparse::Output> read_cli(const argparse::Matches& m) {
    Cli c;
    c.quiet = m.flag("quiet");
    if (auto ok = dedu::read_session_args(m, c); !ok) return std::unexpected(std::move(ok.error()));
    auto trap = m.required<std::string>("trap_oid");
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
    c.mib = dedu::read_mib(m);
    c.strict = m.flag("strict");
    return c;
}

// --var-values is the only option named, so only -val gets an empty value this way.
std::vector<std::string> empty_value_arguments(std::vector<std::string> args) {
    return dedu::empty_value_step(std::move(args), "--var-values");
}

argparse::Command cli_command() {
    using argparse::flag;
    using argparse::option;
    using argparse::text;
    argparse::Command c{std::string(program), "2.0.0"};
    c.about("Send an SNMP trap or inform to a receiver").after_help(after_help()).help_when_empty();
    c.arg(flag("quiet", "quiet").short_name('q').help("Print nothing on success"));
    // port_default here and port = 162 in the Cli constructor give the same default and should be
    // kept in step.
    dedu::add_session_args(
        c, {.port_default = "162",
            .host_help = "Receiver host name or address (IPv4 or IPv6)",
            .port_help = "UDP port of the receiver",
            .timeout_help = "How long to wait for an inform's answer, and for the host's name, in seconds (1-600)",
            .engine_id_help = "Engine ID, as a hexadecimal string (SNMPv3): this computer's for a trap, the "
                              "receiver's for an inform. Default: found for an inform, and 80 00 D8 F8 04 with the "
                              "host name for a trap",
            .context_engine_help = "Context engine ID, as a hexadecimal string (SNMPv3); must equal the engine ID"});
    // required() makes the parser reject a run without -to. build_plan still rejects a -to that is
    // only white space.
    c.arg(option("trap_oid", "trap-oid", "OID", text)
              .help("The trap's OID (snmpTrapOID.0), or with -m a name such as IF-MIB::linkDown. A leading dot is "
                    "optional")
              .required());
    c.arg(option("enterprise_oid", "enterprise-oid", "OID", text)
              .help("Enterprise OID of a standard trap such as coldStart, or with -m a name. Default: snmpTraps"));
    // -vid needs -val and conflicts with both -vb and -vbf, which is how the parser keeps the two
    // ways of giving variables apart. The options that follow, -vtp, -val and -del, each require
    // -vid.
    c.arg(option("var_oids", "var-oids", "OIDS", text)
              .help("The variables' OIDs, split at -del")
              .requires_arg("var_values")
              .conflicts_with("varbind")
              .conflicts_with("varbind_file"));
    c.arg(option("var_types", "var-types", "TYPES", text)
              .help("The variables' types, split at -del: int, uint, str, hex, oid, ip, ticks, cnt32, cnt64, or "
                    "bits. Default: str, or the object's type with -m")
              .requires_arg("var_oids"));
    // allow_negative_numbers lets a value such as -5 be taken as the option's value rather than
    // read as another option.
    c.arg(option("var_values", "var-values", "VALUES", text)
              .help("The variables' values, split at -del")
              .requires_arg("var_oids")
              .allow_negative_numbers());
    c.arg(option("delimiter", "delimiter", "TEXT", text)
              .help("The text that separates the items of -vid, -vtp and -val. Default: none, so each list is one "
                    "item")
              .requires_arg("var_oids"));
    // repeatable keeps every -vb in the order given, and read_cli gathers them with get_all into
    // Cli::varbind.
    c.arg(option("varbind", "varbind", "OID[:TYPE]=VALUE", text)
              .help("One variable: OID=VALUE or OID:TYPE=VALUE. May be repeated")
              .repeatable());
    c.arg(option("varbind_file", "varbind-file", "FILE", text)
              .help("A file with one OID=VALUE or OID:TYPE=VALUE per line, sent with any -vb; - reads standard "
                    "input"));
    c.arg(flag("inform", "inform")
              .help("Send an acknowledged inform instead of a trap (v2c or v3), and wait up to -t for the answer"));
    c.arg(
        dedu::mib_arg("Name the OIDs, and type and check the values, from the MIB catalog in DIR (default: the "
                      "folder that holds oidnotify)"));
    // requires_arg("mib") makes -strict without -m a parse error. build_plan also refuses -strict
    // when no catalog was loaded, which covers an -m whose catalog failed to load.
    c.arg(flag("strict", "strict")
              .help("Send nothing if a check fails: a value that breaks its object's definition or cannot be "
                    "checked, a variable not in the trap's OBJECTS, or an unused -eo (needs -m)")
              .requires_arg("mib"));
    // The options are grouped by id, with quiet in the first list and the notification's own
    // options in the second.
    c.group(dedu::cli_group({"quiet"}, {"trap_oid", "enterprise_oid", "var_oids", "var_types", "var_values",
                                        "delimiter", "varbind", "varbind_file", "inform", "mib", "strict"}));
    return c;
}

}  // namespace oidnotify
