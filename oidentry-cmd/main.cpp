/*
 * Runs oidentry. It parses the command line, turns the options into a row plan, then either prints
 * that plan as a dry run or sends it to the agent and prints the answer. Each failure returns at
 * once with an exit code from the dedu helpers. Catalog warnings are printed after each step that
 * may read module files.
 */
#include <optional>
#include <string>
#include <vector>

#include "dedu-zoz/catalog/mibs.hpp"
#include "dedu-zoz/frame/frame.hpp"
#include "dedu-zoz/frame/output.hpp"
#include "dedu-zoz/frame/report.hpp"
#include "oidentry-cmd/cli.hpp"
#include "oidentry-cmd/plan.hpp"
#include "oidentry-cmd/row_set.hpp"

int main(int argc, char** argv) {
    using oidentry::program;
    auto start = dedu::start_program(oidentry::description, argc, argv);
    if (!start) return start.error();
    const oidentry::Cli& cli = start->cli;
    dedu::MibCatalog* cat = start->catalog();

    auto plan = oidentry::check_command_line(cli, cat);
    // Catalog warnings are printed before the plan's own result, so they still appear when the
    // plan is refused.
    dedu::print_warnings(program, cat);
    if (!plan) return dedu::usage_error(program, plan.error());
    for (const std::string& text : plan->warnings) dedu::warning_line(program, text);

    if (cli.describe) {
        const std::string text = oidentry::dry_run_text(*plan, cli.host, cat);
        auto written = dedu::write_result_line(text);
        dedu::print_warnings(program, cat);  // module files first needed by the dry run
        if (!written) return dedu::run_error(program, written.error());
        return dedu::exit_code(dedu::ExitStatus::Success);
    }

    auto runtime = dedu::start_runtime();
    if (!runtime) return dedu::run_error(program, runtime.error());
    auto result = dedu::run_operation(*runtime, oidentry::run_row(std::move(*plan), cli, cat));
    dedu::print_warnings(program, cat);  // module files first needed by the answer
    if (!result) return dedu::run_error(program, result.error());
    // An empty result means there is no answer to show, and nothing is written.
    if (*result) {
        if (auto written = dedu::write_result_line(**result); !written)
            return dedu::run_error(program, written.error());
    }
    return dedu::exit_code(dedu::ExitStatus::Success);
}
