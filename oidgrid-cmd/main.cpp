/*
 * Runs oidgrid from start to exit code: sets up the program and its MIB catalog, checks the
 * command line without network, then starts the runtime and drives run_table over standard output.
 * A failing step returns its usage or run error as the exit code.
 */
#include <optional>
#include <string>
#include <vector>

#include "dedu-zoz/catalog/mibs.hpp"
#include "dedu-zoz/frame/frame.hpp"
#include "dedu-zoz/frame/output.hpp"
#include "dedu-zoz/frame/report.hpp"
#include "oidgrid-cmd/cli.hpp"
#include "oidgrid-cmd/plan.hpp"
#include "oidgrid-cmd/table.hpp"

int main(int argc, char** argv) {
    using oidgrid::program;
    auto start = dedu::start_program(oidgrid::description, argc, argv);
    if (!start) return start.error();
    const oidgrid::Cli& cli = start->cli;
    dedu::MibCatalog* cat = start->catalog();

    auto oid = oidgrid::check_command_line(cli, cat);
    // Catalog warnings come out before the check's result is acted on, so they appear even when
    // the command line is rejected.
    dedu::print_warnings(program, cat);
    if (!oid) return dedu::usage_error(program, oid.error());

    // Lives until the end, so its shutdown follows the output.
    auto runtime = dedu::start_runtime();
    if (!runtime) return dedu::run_error(program, runtime.error());
    // Every line of the table goes through this writer.
    dedu::StdoutWriter out;
    auto result = dedu::run_operation(*runtime, oidgrid::run_table(std::move(*oid), cli, out, cat));
    if (!result) return dedu::run_error(program, result.error());
    return dedu::exit_code(dedu::ExitStatus::Success);
}
