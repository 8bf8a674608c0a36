/*
 * Runs oidpoke. start_program parses the command line and opens the catalog, and
 * check_command_line gathers, resolves and types the variables. Then -d prints the dry-run text,
 * or the variables become varbinds that run_set sends in one SET on the runtime. Catalog warnings
 * are printed after each stage that can load module files, so they come before the error or result
 * of that stage.
 */
#include <optional>
#include <string>
#include <vector>

#include "dedu-zoz/catalog/mibs.hpp"
#include "dedu-zoz/frame/frame.hpp"
#include "dedu-zoz/frame/output.hpp"
#include "dedu-zoz/frame/report.hpp"
#include "oidpoke-cmd/cli.hpp"
#include "oidpoke-cmd/plan.hpp"
#include "oidpoke-cmd/set.hpp"
#include "oidpoke-cmd/variables.hpp"

int main(int argc, char** argv) {
    using oidpoke::program;
    auto start = dedu::start_program(oidpoke::description, argc, argv);
    if (!start) return start.error();
    const oidpoke::Cli& cli = start->cli;
    dedu::MibCatalog* cat = start->catalog();

    auto variables = oidpoke::check_command_line(cli, cat);
    // Warnings from resolving names come out even when the check failed, before the usage error.
    dedu::print_warnings(program, cat);
    if (!variables) return dedu::usage_error(program, variables.error());
    for (const std::string& text : oidpoke::warning_texts(*variables)) dedu::warning_line(program, text);

    if (cli.describe) {
        auto written = dedu::write_result_text(oidpoke::dry_run_text(variables->list, cat));
        if (!written) dedu::error_line(program, written.error());
        dedu::print_warnings(program, cat);  // module files first needed by the dry run
        return dedu::exit_code(written ? dedu::ExitStatus::Success : dedu::ExitStatus::Failure);
    }

    std::vector<snmp::VarBind> varbinds;
    varbinds.reserve(variables->list.size());
    // Moves each OID and value out, since variables is not read after this loop.
    for (oidpoke::SetVariable& v : variables->list)
        varbinds.push_back(snmp::VarBind{std::move(v.oid), std::move(v.value)});
    // -o gives a single set. Without it, the -vb/-vbf list goes out with set_many.
    const bool from_list = !cli.oid.has_value();

    // Lives until the end, so its shutdown follows the output.
    auto runtime = dedu::start_runtime();
    if (!runtime) return dedu::run_error(program, runtime.error());
    auto outcome = dedu::run_operation(*runtime, oidpoke::run_set(std::move(varbinds), from_list, cli, cat));
    dedu::print_warnings(program, cat);
    if (!outcome) return dedu::run_error(program, outcome.error());
    // An empty optional means there is nothing to print, as for -q with a list.
    if (!*outcome) return dedu::exit_code(dedu::ExitStatus::Success);
    if (auto written = dedu::write_result_line(**outcome); !written) return dedu::run_error(program, written.error());
    return dedu::exit_code(dedu::ExitStatus::Success);
}
