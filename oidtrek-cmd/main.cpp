#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "dedu-zoz/colon.hpp"
#include "dedu-zoz/mibs.hpp"
#include "dedu-zoz/output.hpp"
#include "dedu-zoz/report.hpp"
#include "oidtrek-cmd/checks.hpp"
#include "oidtrek-cmd/cli.hpp"
#include "oidtrek-cmd/walk.hpp"
#include "snmp/runtime.hpp"
#include "sys/sys.hpp"

namespace {

using oidtrek::program;

int run(std::vector<std::string> args) {
    auto rewritten = dedu::rewrite_colon_options(std::move(args), oidtrek::colon_table);
    if (!rewritten) {
        dedu::error_line(program, rewritten.error());
        return dedu::exit_code(dedu::ExitStatus::Usage);
    }
    auto parsed = oidtrek::parse_cli(*rewritten);
    if (auto* status = std::get_if<int>(&parsed)) return *status;
    const oidtrek::Cli& cli = std::get<oidtrek::Cli>(parsed);

    std::optional<dedu::MibCatalog> catalog;
    if (cli.mib) {
        auto opened = dedu::open_catalog(*cli.mib);
        if (opened) catalog = std::move(*opened);
        else dedu::warning_line(program, opened.error());
    }
    dedu::MibCatalog* cat = catalog ? &*catalog : nullptr;

    auto range = oidtrek::check_command_line(cli, cat);
    dedu::print_warnings(program, cat);
    if (!range) {
        dedu::error_line(program, range.error());
        return dedu::exit_code(dedu::ExitStatus::Usage);
    }

    auto runtime = snmp::Runtime::create();
    if (!runtime) {
        dedu::error_line(program, fmt::format("failed to start runtime: {}", runtime.error()));
        return dedu::exit_code(dedu::ExitStatus::Failure);
    }
    dedu::StdoutLock out;
    auto result = runtime->run(oidtrek::run_walk(std::move(range->start), std::move(range->stop), cli, out, cat));
    std::expected<void, std::string> walked = result ? std::move(*result) : std::unexpected(std::move(result.error()));
    if (!walked) {
        dedu::error_line(program, walked.error());
        return dedu::exit_code(dedu::ExitStatus::Failure);
    }
    return dedu::exit_code(dedu::ExitStatus::Success);
}

}  // namespace

int main(int argc, char** argv) { return run(sys::arguments(argc, argv)); }
