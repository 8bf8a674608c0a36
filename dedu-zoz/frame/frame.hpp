// The steps of main that every program shares. A program's main reads:
//
//     int main(int argc, char** argv) {
//         auto start = dedu::start_program(description, argc, argv);
//         if (!start) return start.error();          // help, version or a usage error: written
//         const Cli& cli = start->cli;
//         dedu::MibCatalog* cat = start->catalog();
//         ... checks that need no network; the first problem is a usage error ...
//         dedu::print_warnings(program, cat);
//         if (problem) return dedu::usage_error(program, *problem);   // status 2
//         auto runtime = dedu::start_runtime();
//         if (!runtime) return dedu::run_error(program, runtime.error());   // status 1
//         auto result = dedu::run_operation(*runtime, operation(cli, cat));
//         dedu::print_warnings(program, cat);
//         if (!result) return dedu::run_error(program, result.error());
//         if (auto written = dedu::write_result_line(result->text); !written)
//             return dedu::run_error(program, written.error());
//         return dedu::exit_code(dedu::ExitStatus::Success);
//     }
//
// The runtime lives until main returns, so its shutdown (which waits for an
// abandoned host-name lookup) comes after the result is written.
#pragma once

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <asio/awaitable.hpp>

#include "argparse/argparse.hpp"
#include "dedu-zoz/catalog/mibs.hpp"
#include "dedu-zoz/frame/colon.hpp"
#include "dedu-zoz/frame/program.hpp"
#include "dedu-zoz/frame/report.hpp"
#include "dedu-zoz/frame/session_args.hpp"
#include "snmp/runtime.hpp"

namespace dedu {

// The process's arguments, program path first (Windows: the wide command
// line split by its rules). Also keeps a standard stream that the program
// was started without from being taken by a later open, so writing to it
// fails, and makes a write to a closed pipe an error value instead of a
// signal that ends the process; call it first, before anything opens a
// descriptor.
std::vector<std::string> program_arguments(int argc, char** argv);

// The colon rewrite with the program's table. On a problem the error line
// is written and the error is the status (2).
std::expected<std::vector<std::string>, int> rewrite_arguments(std::string_view program, std::vector<std::string> args,
                                                               std::span<const ColonAlias> table);

// Writes the parser's output and gives the status that ends the run: the
// output's own (0 after help or version, 2 otherwise), or 1 after the
// "failed to write output: {}" line when help or version text could not be
// written. A reader that has gone is no failure.
int write_parser_output(std::string_view program, const argparse::Output& output);

// The catalog when -m was given: none without -m; on failure the immediate
// warning line is written and there is no catalog.
std::optional<MibCatalog> open_catalog_or_warn(std::string_view program, const MibFolder& mib);

// The command line read and the catalog opened.
template <class Cli>
struct ProgramStart {
    Cli cli;
    std::optional<MibCatalog> opened;
    // None without a catalog.
    MibCatalog* catalog() { return opened ? &*opened : nullptr; }
};

// The start of main: the process's arguments, the program's step before
// parsing, the colon rewrite, the parse, and the catalog of -m with its
// warning. The error is the status after the help, the version or the
// error line was written.
template <class Cli>
std::expected<ProgramStart<Cli>, int> start_program(const ProgramDescription<Cli>& program, int argc, char** argv) {
    std::vector<std::string> args = program_arguments(argc, argv);
    if (program.before_parsing) args = program.before_parsing(std::move(args));
    auto rewritten = rewrite_arguments(program.name, std::move(args), program.colon_table);
    if (!rewritten) return std::unexpected(rewritten.error());
    auto parsed =
        parse_command_quietly<Cli>(program.command(), *rewritten, argparse::Console::from_system(), program.read);
    if (auto* out = std::get_if<argparse::Output>(&parsed))
        return std::unexpected(write_parser_output(program.name, *out));
    std::expected<ProgramStart<Cli>, int> start{std::in_place, std::get<Cli>(std::move(parsed)), std::nullopt};
    start->opened = open_catalog_or_warn(program.name, start->cli.mib);
    return start;
}

// Write the error line and give the status: 2 for a usage error found
// before anything was sent, 1 for a failure at run time.
int usage_error(std::string_view program, std::string_view message);
int run_error(std::string_view program, std::string_view message);

// The single-threaded runtime, or "failed to start runtime: {}".
std::expected<snmp::Runtime, std::string> start_runtime();

// Runs the operation on the runtime to its end. A failure of the runtime
// itself comes back as an error text like the operation's own.
template <class T>
std::expected<T, std::string> run_operation(snmp::Runtime& runtime,
                                            asio::awaitable<std::expected<T, std::string>> operation) {
    auto result = runtime.run(std::move(operation));
    if (!result) return std::unexpected(std::move(result.error()));
    return std::move(*result);
}

}  // namespace dedu
