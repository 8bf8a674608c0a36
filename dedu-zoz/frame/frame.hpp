// The steps of main that every program shares. A program's main reads:
//
//     int main(int argc, char** argv) {
//         auto args = dedu::rewrite_arguments(program, dedu::program_arguments(argc, argv), colon_table);
//         if (!args) return args.error();                       // error line written, status 2
//         auto parsed = parse_cli(*args);                       // dedu::parse_command inside
//         if (auto* status = std::get_if<int>(&parsed)) return *status;
//         const Cli& cli = std::get<Cli>(parsed);
//         auto catalog = dedu::open_catalog_or_warn(program, cli.mib);
//         dedu::MibCatalog* cat = catalog ? &*catalog : nullptr;
//         ... checks that need no network; the first problem is a usage error ...
//         dedu::print_warnings(program, cat);
//         if (problem) return dedu::usage_error(program, *problem);   // status 2
//         auto runtime = dedu::start_runtime();
//         if (!runtime) return dedu::run_error(program, runtime.error());   // status 1
//         auto result = dedu::run_operation(*runtime, operation(cli, cat));
//         dedu::print_warnings(program, cat);
//         if (!result) return dedu::run_error(program, result.error());
//         if (auto failed = dedu::write_result_line(result->text)) return dedu::run_error(program, *failed);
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

// Parses the arguments against the command and reads the matches into a
// Cli with `read` (a callable taking const argparse::Matches& and giving
// std::expected<Cli, argparse::Output>). The parser's help, version or
// error comes back as the Output, unwritten (for tests).
template <class Cli, class Read>
std::variant<Cli, argparse::Output> parse_command_quietly(const argparse::Command& command,
                                                          std::span<const std::string> args,
                                                          const argparse::Console& console, Read read) {
    auto m = argparse::parse(command, args, console);
    if (!m) return std::move(m.error());
    std::expected<Cli, argparse::Output> cli = read(*m);
    if (!cli) return std::move(cli.error());
    return std::move(*cli);
}

// The same with the system's console; the parser's output is written and
// its status (0 after help or version, 2 otherwise) comes back instead.
template <class Cli, class Read>
std::variant<Cli, int> parse_command(const argparse::Command& command, std::span<const std::string> args, Read read) {
    auto r = parse_command_quietly<Cli>(command, args, argparse::Console::from_system(), std::move(read));
    if (auto* out = std::get_if<argparse::Output>(&r)) return argparse::write(*out);
    return std::get<Cli>(std::move(r));
}

// The catalog when -m was given: none without -m; on failure the immediate
// warning line is written and there is no catalog.
std::optional<MibCatalog> open_catalog_or_warn(std::string_view program, const MibFolder& mib);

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
