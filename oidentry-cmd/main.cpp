#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "dedu-zoz/catalog/mibs.hpp"
#include "dedu-zoz/catalog/tables.hpp"
#include "dedu-zoz/frame/frame.hpp"
#include "dedu-zoz/frame/oid_argument.hpp"
#include "dedu-zoz/frame/output.hpp"
#include "dedu-zoz/frame/report.hpp"
#include "dedu-zoz/frame/session.hpp"
#include "oidentry-cmd/cli.hpp"
#include "oidentry-cmd/plan.hpp"
#include "oidentry-cmd/row_set.hpp"
#include "snmp/oid.hpp"

namespace {

using oidentry::program;

// Everything that needs no network, in its order; the first problem is a usage error.
std::expected<oidentry::RowPlan, std::string> check_command_line(const oidentry::Cli& cli, dedu::MibCatalog* catalog) {
    if (auto host = dedu::require_host(cli.host); !host) return std::unexpected(std::move(host.error()));
    if (auto given = dedu::require_oid(cli.oid); !given) return std::unexpected(std::move(given.error()));
    if (cli.wait && !cli.add) return std::unexpected(std::string("-wait needs -add"));
    if (cli.keep && !cli.wait) return std::unexpected(std::string("-keep needs -wait"));

    auto table_oid = dedu::resolve_oid_argument(cli.oid, cli.mib.has_value(), catalog);
    if (!table_oid) return std::unexpected(std::move(table_oid.error()));

    if (auto problem = dedu::check_session_options(dedu::session_options(cli))) return std::unexpected(*problem);

    oidentry::RowTarget target;
    std::optional<dedu::TableRef> table;
    if (catalog) table = dedu::table_for_oid(*catalog, *table_oid);
    if (table) {
        target.table = &*table;
        target.entry = dedu::entry_oid(table->oid);
        if (cli.row_status) {
            target.row_status_column = *cli.row_status;
        } else if (auto column = dedu::row_status_column(*table)) {
            target.row_status_column = *column;
        } else {
            return std::unexpected(oidentry::no_row_status_message(*table));
        }
    } else {
        target.entry = dedu::entry_oid(*table_oid);
        if (!cli.row_status) {
            if (catalog)
                return std::unexpected(
                    fmt::format("the MIB catalog has no table at .{}; give its RowStatus column with -rs",
                                snmp::dotted(*table_oid)));
            if (cli.mib)
                return std::unexpected(
                    std::string("no MIB catalog was loaded; give the table's RowStatus column with -rs"));
            return std::unexpected(
                std::string("-rs is required without -m: the number of the table's RowStatus column"));
        }
        target.row_status_column = *cli.row_status;
    }

    auto index = oidentry::row_index(cli.index, target.table, catalog);
    if (!index) return std::unexpected(std::move(index.error()));
    target.index = std::move(*index);

    target.row_status_oid = oidentry::column_oid(target.entry, target.index, target.row_status_column);
    if (auto checked = snmp::make_oid(target.row_status_oid); !checked)
        return std::unexpected(oidentry::invalid_row_oid_message(target.row_status_oid, checked.error()));

    return oidentry::plan_row(cli, catalog, target);
}

}  // namespace

int main(int argc, char** argv) {
    auto start = dedu::start_program(oidentry::description, argc, argv);
    if (!start) return start.error();
    const oidentry::Cli& cli = start->cli;
    dedu::MibCatalog* cat = start->catalog();

    auto plan = check_command_line(cli, cat);
    dedu::print_warnings(program, cat);
    if (!plan) return dedu::usage_error(program, plan.error());
    for (const std::string& text : plan->warnings) dedu::warning_line(program, text);

    if (cli.describe) {
        const std::string text = oidentry::dry_run_text(*plan, cli.host, cat);
        auto failed = dedu::write_result_line(text);
        dedu::print_warnings(program, cat);  // module files first needed by the dry run
        if (failed) return dedu::run_error(program, *failed);
        return dedu::exit_code(dedu::ExitStatus::Success);
    }

    auto runtime = dedu::start_runtime();
    if (!runtime) return dedu::run_error(program, runtime.error());
    auto result = dedu::run_operation(*runtime, oidentry::run_row(std::move(*plan), cli, cat));
    dedu::print_warnings(program, cat);  // module files first needed by the answer
    if (!result) return dedu::run_error(program, result.error());
    if (*result) {
        if (auto failed = dedu::write_result_line(**result)) return dedu::run_error(program, *failed);
    }
    return dedu::exit_code(dedu::ExitStatus::Success);
}
