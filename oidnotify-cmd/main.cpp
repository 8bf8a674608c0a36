#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "dedu-zoz/colon.hpp"
#include "dedu-zoz/mibs.hpp"
#include "dedu-zoz/report.hpp"
#include "dedu-zoz/variables.hpp"
#include "dedu-zoz/write_result.hpp"
#include "oidnotify-cmd/cli.hpp"
#include "oidnotify-cmd/plan.hpp"
#include "oidnotify-cmd/trap.hpp"
#include "snmp/runtime.hpp"
#include "sys/sys.hpp"

namespace {

using oidnotify::program;

int run(std::vector<std::string> args) {
    auto rewritten = dedu::rewrite_colon_options(dedu::empty_value_step(std::move(args), "--var-values"),
                                                  oidnotify::colon_table);
    if (!rewritten) {
        dedu::error_line(program, rewritten.error());
        return dedu::exit_code(dedu::ExitStatus::Usage);
    }

    auto parsed = oidnotify::parse_cli(*rewritten);
    if (auto* status = std::get_if<int>(&parsed)) return *status;
    const oidnotify::Cli& cli = std::get<oidnotify::Cli>(parsed);

    std::optional<dedu::MibCatalog> catalog;
    if (cli.mib) {
        auto opened = dedu::open_catalog(*cli.mib);
        if (opened) catalog = std::move(*opened);
        else dedu::warning_line(program, opened.error());
    }
    dedu::MibCatalog* cat = catalog ? &*catalog : nullptr;

    auto plan = oidnotify::build_plan(cli, cat);
    dedu::print_warnings(program, cat);
    if (!plan) {
        dedu::error_line(program, plan.error());
        return dedu::exit_code(dedu::ExitStatus::Usage);
    }
    dedu::print_warnings(program, plan->warnings);

    auto runtime = snmp::Runtime::create();
    if (!runtime) {
        dedu::error_line(program, fmt::format("failed to start runtime: {}", runtime.error()));
        return dedu::exit_code(dedu::ExitStatus::Failure);
    }
    auto result = runtime->run(oidnotify::send_notification(std::move(*plan), cli));
    std::expected<void, std::string> outcome = result ? std::move(*result) : std::unexpected(std::move(result.error()));
    if (!outcome) {
        dedu::error_line(program, outcome.error());
        return dedu::exit_code(dedu::ExitStatus::Failure);
    }
    if (cli.quiet) return dedu::exit_code(dedu::ExitStatus::Success);
    return dedu::write_result(program, "OK\n", dedu::exit_code(dedu::ExitStatus::Success));
}

}  // namespace

int main(int argc, char** argv) { return run(sys::arguments(argc, argv)); }
