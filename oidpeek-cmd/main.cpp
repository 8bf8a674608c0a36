#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "dedu-zoz/colon.hpp"
#include "dedu-zoz/mibs.hpp"
#include "dedu-zoz/names.hpp"
#include "dedu-zoz/parse.hpp"
#include "dedu-zoz/report.hpp"
#include "dedu-zoz/session.hpp"
#include "oidpeek-cmd/cli.hpp"
#include "oidpeek-cmd/session.hpp"
#include "snmp/runtime.hpp"
#include "sys/sys.hpp"
#include "sys/unicode.hpp"

namespace {

using oidpeek::program;

bool blank(std::string_view text) { return sys::trim_white_space(text).empty(); }

bool starts_with_letter(std::string_view t) {
    return !t.empty() && ((t[0] >= 'A' && t[0] <= 'Z') || (t[0] >= 'a' && t[0] <= 'z'));
}

// The checks that need no network; the first problem is a usage error.
std::expected<snmp::Oid, std::string> check_command_line(const oidpeek::Cli& cli, dedu::MibCatalog* catalog) {
    if (blank(cli.host)) return std::unexpected(std::string("host is required"));
    if (blank(cli.oid)) return std::unexpected(std::string("OID is required"));

    std::string trimmed(sys::trim_white_space(cli.oid));
    snmp::Oid oid;
    if (trimmed.find("::") != std::string::npos) {
        if (!catalog && !cli.mib)
            return std::unexpected(fmt::format("{} is a name; names need the MIB catalog (-m)", trimmed));
        if (!catalog) return std::unexpected(fmt::format("cannot find {}: no MIB catalog was loaded", trimmed));
        auto resolved = dedu::resolve_name(*catalog, trimmed);
        if (!resolved) return std::unexpected(resolved.error());
        oid = std::move(resolved->arcs);
    } else {
        auto parsed = dedu::parse_oid(cli.oid);
        if (!parsed) {
            if (!starts_with_letter(trimmed)) return std::unexpected(parsed.error());
            if (!cli.mib)
                return std::unexpected(fmt::format(
                    "{}: a name needs its module, such as IF-MIB::ifDescr.3, and the MIB catalog (-m)", parsed.error()));
            return std::unexpected(
                fmt::format("{}: a name needs its module, such as IF-MIB::ifDescr.3", parsed.error()));
        }
        oid = std::move(*parsed);
    }

    if (auto problem = dedu::check_session_options(dedu::session_options(cli))) return std::unexpected(*problem);
    return oid;
}

int run(std::vector<std::string> args) {
    auto rewritten = dedu::rewrite_colon_options(std::move(args), oidpeek::colon_table);
    if (!rewritten) {
        dedu::error_line(program, rewritten.error());
        return dedu::exit_code(dedu::ExitStatus::Usage);
    }

    auto parsed = oidpeek::parse_cli(*rewritten);
    if (auto* status = std::get_if<int>(&parsed)) return *status;
    const oidpeek::Cli& cli = std::get<oidpeek::Cli>(parsed);

    std::optional<dedu::MibCatalog> catalog;
    if (cli.mib) {
        auto opened = dedu::open_catalog(*cli.mib);
        if (opened) catalog = std::move(*opened);
        else dedu::warning_line(program, opened.error());
    }
    dedu::MibCatalog* cat = catalog ? &*catalog : nullptr;

    auto oid = check_command_line(cli, cat);
    dedu::print_warnings(program, cat);
    if (!oid) {
        dedu::error_line(program, oid.error());
        return dedu::exit_code(dedu::ExitStatus::Usage);
    }

    auto runtime = snmp::Runtime::create();
    if (!runtime) {
        dedu::error_line(program, fmt::format("failed to start runtime: {}", runtime.error()));
        return dedu::exit_code(dedu::ExitStatus::Failure);
    }
    auto result = runtime->run(oidpeek::read_variable(std::move(*oid), cli, cat));
    dedu::print_warnings(program, cat);

    std::expected<oidpeek::ReadOutcome, std::string> outcome =
        result ? std::move(*result) : std::unexpected(std::move(result.error()));
    if (!outcome) {
        dedu::error_line(program, outcome.error());
        return dedu::exit_code(dedu::ExitStatus::Failure);
    }
    if (!outcome->text.empty()) sys::out(outcome->text + "\n");
    if (!outcome->problem) return dedu::exit_code(dedu::ExitStatus::Success);
    if (cli.quiet) dedu::error_line(program, *outcome->problem);
    return dedu::exit_code(dedu::ExitStatus::Failure);
}

}  // namespace

int main(int argc, char** argv) { return run(sys::arguments(argc, argv)); }
