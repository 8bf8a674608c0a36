// The command line of oidpoke.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "argparse/argparse.hpp"
#include "dedu-zoz/frame/colon.hpp"
#include "dedu-zoz/frame/option_values.hpp"
#include "dedu-zoz/frame/program.hpp"
#include "dedu-zoz/frame/session_args.hpp"
#include "dedu-zoz/typing/varbinds.hpp"
#include "snmp/value.hpp"

namespace oidpoke {

// The prefix of every warning, usage error and run error that main prints.
inline constexpr std::string_view program = "oidpoke";

// read_cli fills these fields. When oid and value are both set, one variable is sent; otherwise
// the variables come from varbind and varbind_file.
struct Cli : dedu::SessionArgs {
    bool quiet = false;
    std::optional<std::string> oid;
    std::optional<std::string> value;
    // This is empty without -tp. gather copies it into the -o variable as its type.
    std::optional<dedu::ValueType> value_type;
    std::vector<std::string> varbind;
    std::optional<std::string> varbind_file;
    // Whether it has a value is passed as mib_given to resolve_oid_argument, together with the
    // catalog.
    dedu::MibFolder mib;
    bool describe = false;
    // With this set, type_variables makes the problem notes a usage error instead of warnings.
    bool strict = false;
};

// Maps each colon alias to its long option. The bool is true for aliases that take a value, such
// as -o:OID, and false for the flags -q, -d and -strict.
inline constexpr auto colon_table = dedu::join_colon_rows(
    dedu::snmpv3_colon_rows, std::array<dedu::ColonAlias, 1>{{{"q", "quiet", false}}}, dedu::target_colon_rows,
    std::array<dedu::ColonAlias, 8>{{
        {"o", "oid", true},
        {"val", "value", true},
        {"tp", "type", true},
        {"vb", "varbind", true},
        {"vbf", "varbind-file", true},
        {"m", "mib", true},
        {"d", "describe", false},
        {"strict", "strict", false},
    }});

// The value parser of --type.
std::expected<dedu::ValueType, std::string> value_type_parser(std::string_view text);

argparse::Command cli_command();

// Before the colon rewrite: "-val:" and "-val=" give an empty --value.
std::vector<std::string> empty_value_arguments(std::vector<std::string> args);

// The matches read into a Cli, or the parser's error.
std::expected<Cli, argparse::Output> read_cli(const argparse::Matches& m);

// The pieces start_program needs. empty_value_arguments goes last and works on the raw arguments.
inline constexpr dedu::ProgramDescription<Cli> description{program, cli_command, read_cli, colon_table,
                                                           empty_value_arguments};

}  // namespace oidpoke
