// One program's command line run as its main runs it, from the program's
// description (the step before parsing, the colon rewrite, the parser
// without writing), for the command-line tests of the six programs.
#pragma once

#include <gtest/gtest.h>

#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "argparse/argparse.hpp"
#include "dedu-zoz/frame/colon.hpp"
#include "dedu-zoz/frame/program.hpp"

namespace cli_test {

// The parser's finished output; a failure when it accepted the command line.
template <class Cli>
argparse::Output output(std::variant<Cli, argparse::Output> r) {
    if (!std::holds_alternative<argparse::Output>(r)) {
        ADD_FAILURE() << "the parser accepted the command line";
        return argparse::Output{argparse::Output::Kind::Error, "", sys::Stream::Out, -1};
    }
    return std::get<argparse::Output>(std::move(r));
}

template <class Cli>
struct Program {
    using Parsed = std::variant<Cli, argparse::Output>;

    std::string_view path;  // what the tests start the program as
    const dedu::ProgramDescription<Cli>& description;

    std::string_view name() const { return path.substr(path.rfind('/') + 1); }

    std::expected<std::vector<std::string>, std::string> rewrite(std::vector<std::string> args,
                                                                 std::string_view first) const {
        args.insert(args.begin(), std::string(first));
        if (description.before_parsing) args = description.before_parsing(std::move(args));
        return dedu::rewrite_colon_options(std::move(args), description.colon_table);
    }

    Parsed parse(std::vector<std::string> args) const {
        auto rewritten = rewrite(std::move(args), path);
        EXPECT_TRUE(rewritten.has_value()) << (rewritten ? "" : rewritten.error());
        if (!rewritten) return argparse::Output{argparse::Output::Kind::Error, rewritten.error(), sys::Stream::Err, -1};
        return dedu::parse_command_quietly<Cli>(description.command(), *rewritten, argparse::Console{},
                                                description.read);
    }

    // The record of a command line the parser must accept.
    Cli accepted(std::vector<std::string> args) const {
        auto r = parse(std::move(args));
        if (auto* out = std::get_if<argparse::Output>(&r)) {
            ADD_FAILURE() << "refused: " << out->text;
            return Cli{};
        }
        return std::get<Cli>(std::move(r));
    }

    // The output of a command line the parser must end with help, version or an error.
    argparse::Output refused(std::vector<std::string> args) const { return output(parse(std::move(args))); }

    // The colon rewrite's error, or "accepted".
    std::string colon_error(std::vector<std::string> args) const {
        auto rewritten = rewrite(std::move(args), name());
        return rewritten ? std::string("accepted") : rewritten.error();
    }
};

}  // namespace cli_test
