/*
 * Runs oidnotify: parse the command line and load any catalog, build and check the plan, print its
 * warnings, send the notification on an async runtime, then print OK unless -q. Each failure
 * returns its own exit code through the dedu reporting helpers.
 */
#include <optional>
#include <string>
#include <vector>

#include "dedu-zoz/catalog/mibs.hpp"
#include "dedu-zoz/frame/frame.hpp"
#include "dedu-zoz/frame/output.hpp"
#include "dedu-zoz/frame/report.hpp"
#include "oidnotify-cmd/cli.hpp"
#include "oidnotify-cmd/plan.hpp"
#include "oidnotify-cmd/trap.hpp"

int main(int argc, char** argv) {
    using oidnotify::program;
    auto start = dedu::start_program(oidnotify::description, argc, argv);
    if (!start) return start.error();
    const oidnotify::Cli& cli = start->cli;
    dedu::MibCatalog* cat = start->catalog();

    auto plan = oidnotify::build_plan(cli, cat);
    // Catalog warnings are printed even when the plan failed, so load problems appear before the
    // usage error.
    dedu::print_warnings(program, cat);
    if (!plan) return dedu::usage_error(program, plan.error());
    dedu::print_warnings(program, plan->warnings);

    auto runtime = dedu::start_runtime();
    if (!runtime) return dedu::run_error(program, runtime.error());
    // The operation does not get the catalog, and no warning is printed after it.
    auto sent = dedu::run_operation(*runtime, oidnotify::send_notification(std::move(*plan), cli));
    if (!sent) return dedu::run_error(program, sent.error());
    // A quiet success prints nothing but still exits with the success code.
    if (cli.quiet) return dedu::exit_code(dedu::ExitStatus::Success);
    if (auto written = dedu::write_result_line("OK"); !written) return dedu::run_error(program, written.error());
    return dedu::exit_code(dedu::ExitStatus::Success);
}
