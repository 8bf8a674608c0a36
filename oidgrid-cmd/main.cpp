#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "dedu-zoz/catalog/mibs.hpp"
#include "dedu-zoz/frame/frame.hpp"
#include "dedu-zoz/frame/oid_argument.hpp"
#include "dedu-zoz/frame/output.hpp"
#include "dedu-zoz/frame/report.hpp"
#include "dedu-zoz/frame/session.hpp"
#include "oidgrid-cmd/cli.hpp"
#include "oidgrid-cmd/table.hpp"
#include "sys/unicode.hpp"

namespace {

using oidgrid::program;

bool blank(std::string_view text) { return sys::trim_white_space(text).empty(); }

// The checks that need no network; the first problem is a usage error.
std::expected<snmp::Oid, std::string> check_command_line(const oidgrid::Cli& cli, dedu::MibCatalog* catalog) {
    if (blank(cli.host)) return std::unexpected(std::string("host is required"));
    if (blank(cli.oid)) return std::unexpected(std::string("OID is required"));
    auto oid = dedu::resolve_oid_argument(cli.oid, cli.mib.has_value(), catalog);
    if (!oid) return std::unexpected(std::move(oid.error()));
    if (auto problem = dedu::check_session_options(dedu::session_options(cli))) return std::unexpected(*problem);
    return oid;
}

int run(std::vector<std::string> args) {
    auto rewritten = dedu::rewrite_arguments(program, std::move(args), oidgrid::colon_table);
    if (!rewritten) return rewritten.error();

    auto parsed = oidgrid::parse_cli(*rewritten);
    if (auto* status = std::get_if<int>(&parsed)) return *status;
    const oidgrid::Cli& cli = std::get<oidgrid::Cli>(parsed);

    auto catalog = dedu::open_catalog_or_warn(program, cli.mib);
    dedu::MibCatalog* cat = catalog ? &*catalog : nullptr;

    auto oid = check_command_line(cli, cat);
    dedu::print_warnings(program, cat);
    if (!oid) return dedu::usage_error(program, oid.error());

    // Lives until the end, so its shutdown follows the output.
    auto runtime = dedu::start_runtime();
    if (!runtime) return dedu::run_error(program, runtime.error());
    std::expected<void, std::string> result;
    {
        dedu::StdoutLock out;
        auto ran = runtime->run(oidgrid::run_table(std::move(*oid), cli, out, cat));
        result = ran ? std::move(*ran) : std::unexpected(std::move(ran.error()));
    }
    if (!result) return dedu::run_error(program, result.error());
    return dedu::exit_code(dedu::ExitStatus::Success);
}

}  // namespace

int main(int argc, char** argv) { return run(dedu::program_arguments(argc, argv)); }
