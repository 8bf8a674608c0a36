/*
 * Entry point of oidpeek: it starts the program, checks the command line without the network, runs
 * the GET on the asio runtime, then prints the result and chooses the exit status.
 */
#include <optional>
#include <string>
#include <vector>

#include "dedu-zoz/catalog/mibs.hpp"
#include "dedu-zoz/frame/frame.hpp"
#include "dedu-zoz/frame/output.hpp"
#include "dedu-zoz/frame/report.hpp"
#include "oidpeek-cmd/cli.hpp"
#include "oidpeek-cmd/get.hpp"
#include "oidpeek-cmd/plan.hpp"

int main(int argc, char** argv) {
    using oidpeek::program;
    auto start = dedu::start_program(oidpeek::description, argc, argv);
    if (!start) return start.error();
    const oidpeek::Cli& cli = start->cli;
    dedu::MibCatalog* cat = start->catalog();

    auto oid = oidpeek::check_command_line(cli, cat);
    // Catalog warnings are printed before a usage error can end the program, so they are not lost.
    dedu::print_warnings(program, cat);
    if (!oid) return dedu::usage_error(program, oid.error());

    // Lives until the end, so its shutdown follows the output.
    auto runtime = dedu::start_runtime();
    if (!runtime) return dedu::run_error(program, runtime.error());
    auto outcome = dedu::run_operation(*runtime, oidpeek::read_variable(std::move(*oid), cli, cat));
    // Warnings are printed again after the GET, before the result or the run error.
    dedu::print_warnings(program, cat);

    if (!outcome) return dedu::run_error(program, outcome.error());
    if (!outcome->text.empty()) {
        if (auto written = dedu::write_result_line(outcome->text); !written)
            return dedu::run_error(program, written.error());
    }
    // Success only when the answer holds no exception value; otherwise failure. Without -q the
    // printed line already shows the exception value, so only -q needs the extra error line.
    if (!outcome->problem) return dedu::exit_code(dedu::ExitStatus::Success);
    if (cli.quiet) dedu::error_line(program, *outcome->problem);
    return dedu::exit_code(dedu::ExitStatus::Failure);
}
