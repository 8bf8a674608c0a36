// The command line of oidentry.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "argparse/argparse.hpp"
#include "dedu-zoz/frame/colon.hpp"
#include "dedu-zoz/frame/option_values.hpp"
#include "dedu-zoz/frame/program.hpp"
#include "dedu-zoz/frame/session_args.hpp"
#include "snmp/value.hpp"

namespace oidentry {

// The program's name, used as the argparse command name and passed to the output helpers in main.
inline constexpr std::string_view program = "oidentry";

// Everything read from the command line. The session options live in the SessionArgs base, and the
// rest mirror cli_command's arguments with one field each.
struct Cli : dedu::SessionArgs {
    bool quiet = false;
    bool add = false;
    bool remove = false;
    std::string oid;
    std::vector<std::string> index;
    std::optional<std::uint32_t> row_status;
    std::vector<std::string> varbind;
    std::optional<std::string> varbind_file;
    bool wait = false;
    bool keep = false;
    // Absent: no catalog; present without a folder: the program's own folder.
    dedu::MibFolder mib;
    bool describe = false;
    bool strict = false;
};

// Maps oidpoke-style colon options, such as -o:VALUE, to the long names registered in cli_command.
// The third value of each row tells whether the option takes a value after the colon: true for
// options, false for flags.
inline constexpr auto colon_table = dedu::join_colon_rows(
    dedu::snmpv3_colon_rows,
    std::array<dedu::ColonAlias, 3>{{{"q", "quiet", false}, {"add", "add", false}, {"rm", "remove", false}}},
    dedu::target_colon_rows,
    std::array<dedu::ColonAlias, 10>{{{"o", "oid", true},
                                      {"i", "index", true},
                                      {"rs", "row-status", true},
                                      {"vb", "varbind", true},
                                      {"vbf", "varbind-file", true},
                                      {"wait", "wait", false},
                                      {"keep", "keep", false},
                                      {"m", "mib", true},
                                      {"d", "describe", false},
                                      {"strict", "strict", false}}});
// The shared SNMPv3 and target rows plus the 13 rows here must add up to 26, so adding or removing
// a row means updating this count.
static_assert(colon_table.size() == 26);

argparse::Command cli_command();

// The matches read into a Cli, or the parser's error.
std::expected<Cli, argparse::Output> read_cli(const argparse::Matches& m);

// Bundles the name, the command builder, the reader and the colon table for dedu::start_program.
inline constexpr dedu::ProgramDescription<Cli> description{program, cli_command, read_cli, colon_table};

}  // namespace oidentry
