#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "dedu-zoz/catalog/mibs.hpp"
#include "dedu-zoz/frame/frame.hpp"
#include "dedu-zoz/frame/oid_argument.hpp"
#include "dedu-zoz/frame/output.hpp"
#include "dedu-zoz/frame/report.hpp"
#include "dedu-zoz/frame/session.hpp"
#include "oidpeek-cmd/cli.hpp"
#include "oidpeek-cmd/get.hpp"

namespace {

using oidpeek::program;

// The checks that need no network; the first problem is a usage error.
std::expected<snmp::Oid, std::string> check_command_line(const oidpeek::Cli& cli, dedu::MibCatalog* catalog) {
    if (auto host = dedu::require_host(cli.host); !host) return std::unexpected(std::move(host.error()));
    if (auto given = dedu::require_oid(cli.oid); !given) return std::unexpected(std::move(given.error()));

    auto oid = dedu::resolve_oid_argument(cli.oid, cli.mib.has_value(), catalog);
    if (!oid) return oid;

    if (auto problem = dedu::check_session_options(dedu::session_options(cli))) return std::unexpected(*problem);
    return oid;
}

}  // namespace

int main(int argc, char** argv) {
    auto start = dedu::start_program(oidpeek::description, argc, argv);
    if (!start) return start.error();
    const oidpeek::Cli& cli = start->cli;
    dedu::MibCatalog* cat = start->catalog();

    auto oid = check_command_line(cli, cat);
    dedu::print_warnings(program, cat);
    if (!oid) return dedu::usage_error(program, oid.error());

    // Lives until the end, so its shutdown follows the output.
    auto runtime = dedu::start_runtime();
    if (!runtime) return dedu::run_error(program, runtime.error());
    auto outcome = dedu::run_operation(*runtime, oidpeek::read_variable(std::move(*oid), cli, cat));
    dedu::print_warnings(program, cat);

    if (!outcome) return dedu::run_error(program, outcome.error());
    if (!outcome->text.empty()) {
        if (auto failed = dedu::write_result_line(outcome->text)) return dedu::run_error(program, *failed);
    }
    if (!outcome->problem) return dedu::exit_code(dedu::ExitStatus::Success);
    if (cli.quiet) dedu::error_line(program, *outcome->problem);
    return dedu::exit_code(dedu::ExitStatus::Failure);
}
