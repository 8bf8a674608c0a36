// The command line of oidtrek.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "argparse/argparse.hpp"
#include "dedu-zoz/frame/colon.hpp"
#include "dedu-zoz/frame/option_values.hpp"
#include "dedu-zoz/frame/program.hpp"
#include "dedu-zoz/frame/session_args.hpp"
#include "snmp/value.hpp"

namespace oidtrek {

inline constexpr std::string_view program = "oidtrek";

struct Cli : dedu::SessionArgs {
    bool quiet = false;
    bool csv = false;
    std::string start_oid;
    std::optional<std::string> stop_oid;
    dedu::MibFolder mib;
    bool numeric = false;
};

inline constexpr auto colon_table = dedu::join_colon_rows(
    dedu::snmpv3_colon_rows,
    std::array<dedu::ColonAlias, 3>{{{"os", "start-oid", true}, {"op", "stop-oid", true}, {"csv", "csv", false}}},
    std::array<dedu::ColonAlias, 1>{{{"q", "quiet", false}}}, dedu::target_colon_rows,
    std::array<dedu::ColonAlias, 2>{{{"m", "mib", true}, {"n", "numeric", false}}});

// The text the help prints after the option list.
std::string after_help();

argparse::Command cli_command();

// The matches read into a Cli, or the parser's error.
std::expected<Cli, argparse::Output> read_cli(const argparse::Matches& m);

inline constexpr dedu::ProgramDescription<Cli> description{program, cli_command, read_cli, colon_table};

}  // namespace oidtrek
