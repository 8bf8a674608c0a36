// The command line of oidnotify.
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
#include "snmp/value.hpp"

namespace oidnotify {

inline constexpr std::string_view program = "oidnotify";

struct Cli : dedu::SessionArgs {
    // The receiver's port by default.
    Cli() { port = 162; }

    bool quiet = false;
    std::string trap_oid;
    std::optional<std::string> enterprise_oid;
    std::optional<std::string> var_oids;
    std::optional<std::string> var_types;
    std::optional<std::string> var_values;
    std::optional<std::string> delimiter;
    std::vector<std::string> varbind;
    std::optional<std::string> varbind_file;
    bool inform = false;
    dedu::MibFolder mib;
    bool strict = false;
};

inline constexpr auto colon_table = dedu::join_colon_rows(
    dedu::snmpv3_colon_rows, std::array<dedu::ColonAlias, 1>{{{"q", "quiet", false}}}, dedu::target_colon_rows,
    std::array<dedu::ColonAlias, 11>{{{"to", "trap-oid", true},
                                      {"eo", "enterprise-oid", true},
                                      {"vid", "var-oids", true},
                                      {"vtp", "var-types", true},
                                      {"val", "var-values", true},
                                      {"del", "delimiter", true},
                                      {"vb", "varbind", true},
                                      {"vbf", "varbind-file", true},
                                      {"inform", "inform", false},
                                      {"m", "mib", true},
                                      {"strict", "strict", false}}});
static_assert(colon_table.size() == 25);

// The after-help text, 61 lines without a final line feed.
std::string after_help();

argparse::Command cli_command();

// Before the colon rewrite: "-val:" and "-val=" give an empty --var-values.
std::vector<std::string> empty_value_arguments(std::vector<std::string> args);

// The matches read into a Cli, or the parser's error.
std::expected<Cli, argparse::Output> read_cli(const argparse::Matches& m);

inline constexpr dedu::ProgramDescription<Cli> description{program, cli_command, read_cli, colon_table,
                                                           empty_value_arguments};
// A Cli, or the parser's output unwritten, for tests.
inline constexpr dedu::QuietCliParser<Cli> parse_cli_quietly{&description};

}  // namespace oidnotify
