/*
 * Runs oidtrek. It checks the command line without the network, then walks from range->start to
 * the optional stop on the runtime, writing every row through one StdoutWriter. Each failure
 * becomes a usage error or a run error exit code.
 */
#include <utility>

#include "dedu-zoz/frame/frame.hpp"
#include "dedu-zoz/frame/output.hpp"
#include "oidtrek-cmd/cli.hpp"
#include "oidtrek-cmd/plan.hpp"
#include "oidtrek-cmd/walk.hpp"

int main(int argc, char** argv) {
    using oidtrek::program;
    auto start = dedu::start_program(oidtrek::description, argc, argv);
    if (!start) return start.error();
    const oidtrek::Cli& cli = start->cli;
    dedu::MibCatalog* cat = start->catalog();
    auto range = oidtrek::check_command_line(cli, cat);
    // Warnings from resolving names with the catalog come out even when the check failed.
    dedu::print_warnings(program, cat);
    if (!range) return dedu::usage_error(program, range.error());

    auto runtime = dedu::start_runtime();
    if (!runtime) return dedu::run_error(program, runtime.error());
    // Every line of the walk goes through this writer.
    dedu::StdoutWriter out;
    auto walked = dedu::run_operation(
        *runtime, oidtrek::run_walk(std::move(range->start), std::move(range->stop), cli, out, cat));
    if (!walked) return dedu::run_error(program, walked.error());
    return dedu::exit_code(dedu::ExitStatus::Success);
}
