// The command line of oidtrek.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "argparse/argparse.hpp"
#include "dedu-zoz/frame/colon.hpp"
#include "dedu-zoz/frame/option_values.hpp"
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

// A Cli, or the exit status after the parser's own output was written.
std::variant<Cli, int> parse_cli(std::span<const std::string> args);
// The same without writing, for tests.
std::variant<Cli, argparse::Output> parse_cli_quietly(std::span<const std::string> args,
                                                      const argparse::Console& console);

}  // namespace oidtrek
