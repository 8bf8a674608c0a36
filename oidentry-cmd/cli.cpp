/*
 * Defines oidentry's command line: cli_command builds the argparse command with its flags,
 * options, help text and the rules that tie them together, and read_cli turns the parser's matches
 * into a Cli. The session options shared with the other dedu programs are registered by
 * dedu::add_session_args and read back by dedu::read_session_args into the Cli's SessionArgs base.
 * The two functions must stay in step, since every name read in read_cli is one registered in
 * cli_command.
 */
#include "oidentry-cmd/cli.hpp"

#include "dedu-zoz/frame/frame.hpp"
#include "dedu-zoz/frame/session_args.hpp"

namespace oidentry {

namespace {

// Text shown after the option list. Each string is one line of help, and the empty ones leave a
// blank line between paragraphs. The shared dedu lines for option forms and PowerShell quoting are
// placed where they belong.
std::string after_help() {
    return dedu::help_lines({
        "Colon options as in oidpoke, for example -r:10.0.0.1 -add -o:.1.3.6.1.2.1.17.7.1.4.3 -i:100.",
        "GNU options are also accepted: --host 10.0.0.1 --add --oid ... --index 100.",
        dedu::help_option_forms,
        "",
        "-add creates a row and -rm deletes one, through the table's RowStatus column",
        "(RFC 2579). -o is the table, -i its row's index, and -vb the values of the new",
        "row's columns: -vb:COLUMN=VALUE or -vb:COLUMN:TYPE=VALUE, with the types of",
        "oidpoke's -tp. -vbf:FILE reads one such column per line (-vbf:- reads standard",
        "input). oidentry sets the RowStatus column itself.",
        "",
        "With -m (the MIB catalog, as in oidpoke), -o may be the table's name, such as",
        "Q-BRIDGE-MIB::dot1qVlanStaticTable, the RowStatus column is found in the MIB,",
        "a column is given by name, each value gets its MIB type and is checked, and",
        "-i is given once per INDEX part, each as text: a number or a label, an address",
        "such as 10.0.0.1, a string. Without -m, -o is the table's OID, -rs the number of",
        "its RowStatus column, -i the index as numbers, and a column its number. -rs",
        "also overrides the RowStatus column of the MIB.",
        "",
        "-add sends one SET with the values and RowStatus createAndGo(4). -wait sends",
        "createAndWait(5) first, then the values with active(1), for agents that refuse",
        "createAndGo. If that second SET fails, the half-made row is removed with",
        "destroy(6), unless -keep is given. -rm sends RowStatus destroy(6).",
        "",
        "-d prints the SETs that would be sent, and with -m the columns left to the",
        "agent or their DEFVAL, and sends nothing. A writable column with no DEFVAL that",
        "is not given is a warning; -strict makes it, and any value that fails a check,",
        "an error. On success the agent's answer is printed like oidpoke's; -q prints",
        "nothing.",
        "",
        "The default community is tamsoke, as in oidpoke. SHA means SHA-1. AES192 and",
        "AES256 use the Blumenthal key extension unless the name ends in REEDER. IDEA is",
        "not supported. SNMPv3 passwords must be at least 8 octets.",
        "",
        "EXAMPLES:",
        "    oidentry -r:10.0.0.1 -v:2c -m -add -o:Q-BRIDGE-MIB::dot1qVlanStaticTable -i:100 "
        "-vb:dot1qVlanStaticName=Lab",
        "    oidentry -r:10.0.0.1 -v:2c -add -o:.1.3.6.1.2.1.17.7.1.4.3 -rs:5 -i:100 -vb:1=Lab -vb:2:hex=F0",
        "    oidentry -r:10.0.0.1 -v:2c -m -rm -o:IP-MIB::ipNetToPhysicalTable -i:2 -i:ipv4 -i:10.0.0.5",
        "    oidentry -r:10.0.0.1 -v:2c -m -add -wait -o:Q-BRIDGE-MIB::dot1qVlanStaticTable -i:100 -vbf:vlan.txt -d",
        "",
        dedu::help_powershell,
        "    oidentry '-r:10.0.0.1' -m -rm '-o:Q-BRIDGE-MIB::dot1qVlanStaticTable' '-i:100'",
    });
}

}  // namespace

// Copies each match into a Cli field. Only the session arguments and the required oid can fail
// here, and either failure returns the parser's Output at once, leaving the rest unread.
std::expected<Cli, argparse::Output> read_cli(const argparse::Matches& m) {
    Cli c;
    c.quiet = m.flag("quiet");
    c.add = m.flag("add");
    c.remove = m.flag("remove");
    if (auto read = dedu::read_session_args(m, c); !read) return std::unexpected(std::move(read.error()));
    auto oid = m.required<std::string>("oid");
    if (!oid) return std::unexpected(std::move(oid.error()));
    c.oid = std::move(*oid);
    // Collects every -i given; with -m each one is a separate INDEX part, without it there is one.
    c.index = m.get_all<std::string>("index");
    c.row_status = m.get<std::uint32_t>("row_status");
    c.varbind = m.get_all<std::string>("varbind");
    c.varbind_file = m.get<std::string>("varbind_file");
    c.wait = m.flag("wait");
    c.keep = m.flag("keep");
    c.mib = dedu::read_mib(m);
    c.describe = m.flag("describe");
    c.strict = m.flag("strict");
    return c;
}

argparse::Command cli_command() {
    using argparse::flag;
    using argparse::option;
    argparse::Command c{std::string(program), "2.0.0"};
    c.about("Add or delete a row of an SNMP table on a remote agent").after_help(after_help()).help_when_empty();
    c.arg(flag("quiet", "quiet").short_name('q').help("Print nothing on success"));
    c.arg(flag("add", "add").help("Create the row"));
    c.arg(flag("remove", "remove").help("Delete the row"));
    // The session options take tamsoke as the default community, the same default the help text
    // gives for oidpoke.
    dedu::add_session_args(c, {.community_default = "tamsoke"});
    c.arg(option("oid", "oid", "OID", argparse::text)
              .short_name('o')
              .help("OID of the table, or with -m its name")
              .required());
    // Both required and repeatable, so at least one -i must be given and any number more are
    // accepted.
    c.arg(option("index", "index", "INDEX", argparse::text)
              .help("The row's index: with -m once per INDEX part, without it once, as numbers")
              .repeatable()
              .required());
    // The range starts at 1, so the parser refuses a RowStatus column numbered 0. The option
    // itself is optional because with -m the MIB can supply the column.
    c.arg(option("row_status", "row-status", "COLUMN", argparse::number_in_range<std::uint32_t>(1, 4294967295U))
              .help("The number of the RowStatus column. Needed without -m; with -m it overrides the MIB's"));
    // -vb and -vbf both conflict with -rm, since deleting a row sends only RowStatus destroy(6)
    // and takes no column values.
    c.arg(option("varbind", "varbind", "COLUMN[:TYPE]=VALUE", argparse::text)
              .help("A column of the new row: COLUMN=VALUE or COLUMN:TYPE=VALUE. May be repeated")
              .repeatable()
              .conflicts_with("remove"));
    c.arg(option("varbind_file", "varbind-file", "FILE", argparse::text)
              .help("A file with one COLUMN=VALUE or COLUMN:TYPE=VALUE per line; - reads standard input")
              .conflicts_with("remove"));
    c.arg(flag("wait", "wait").help("Create the row with createAndWait, then make it active"));
    c.arg(flag("keep", "keep").help("With -wait, leave a row whose second SET failed instead of removing it"));
    // A lone "-" after --mib is taken as the folder named "-".
    c.arg(
        dedu::mib_arg("Type and check the values, and name the answer, from the MIB catalog in DIR (default: the "
                      "folder that holds oidentry)"));
    // -d conflicts with -q because a dry run exists only to print the SETs.
    c.arg(flag("describe", "describe")
              .short_name('d')
              .help("Print the SETs that would be sent, without sending them")
              .conflicts_with("quiet"));
    // -strict is refused without -m, because only the catalog gives the definitions and DEFVALs it
    // checks against.
    c.arg(flag("strict", "strict")
              .help("Send nothing if a value breaks its column's definition or cannot be checked, or a read-create "
                    "column with no DEFVAL is left out (needs -m)")
              .requires_arg("mib"));
    c.group(dedu::cli_group({"quiet", "add", "remove"}, {"oid", "index", "row_status", "varbind", "varbind_file",
                                                         "wait", "keep", "mib", "describe", "strict"}));
    // Exactly one of -add and -rm must be given: the group is required and does not allow both.
    c.group(argparse::Group("action", {"add", "remove"}).required().multiple(false));
    return c;
}

}  // namespace oidentry
