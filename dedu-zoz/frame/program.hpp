// What the frame knows of a program, and what it gives from that: the
// parsers of its command line and the start of its main.
#pragma once

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "argparse/argparse.hpp"
#include "dedu-zoz/catalog/mibs.hpp"
#include "dedu-zoz/frame/colon.hpp"
#include "dedu-zoz/frame/session.hpp"
#include "snmp/value.hpp"

namespace dedu {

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

// A program as the frame sees it.
template <class Cli>
struct ProgramDescription {
    std::string_view name;
    argparse::Command (*command)();
    std::expected<Cli, argparse::Output> (*read)(const argparse::Matches&);
    std::span<const ColonAlias> colon_table;
    // A step over the arguments before the colon rewrite; none: they pass as they are.
    std::vector<std::string> (*before_parsing)(std::vector<std::string>) = nullptr;
};

// parse_cli_quietly(args, console): a Cli, or the parser's output unwritten,
// for tests.
template <class Cli>
struct QuietCliParser {
    const ProgramDescription<Cli>* program;
    std::variant<Cli, argparse::Output> operator()(std::span<const std::string> args,
                                                   const argparse::Console& console) const {
        return parse_command_quietly<Cli>(program->command(), args, console, program->read);
    }
};

// "host is required" for a host that is empty or white space.
std::expected<void, std::string> require_host(std::string_view host);
// "OID is required" for an OID argument that is empty or white space.
std::expected<void, std::string> require_oid(std::string_view oid);

// The checks of a program that asks one host about one OID: host, OID, its
// resolving and the session options, in this order. The OID to ask for, or
// the usage error's message.
std::expected<snmp::Oid, std::string> check_host_and_oid(const SessionArgs& args, std::string_view oid, bool mib_given,
                                                         MibCatalog* catalog);

}  // namespace dedu
