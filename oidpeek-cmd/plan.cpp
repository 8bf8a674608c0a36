#include "oidpeek-cmd/plan.hpp"

#include <utility>

#include "dedu-zoz/frame/oid_argument.hpp"
#include "dedu-zoz/frame/program.hpp"
#include "dedu-zoz/frame/session.hpp"

namespace oidpeek {

std::expected<snmp::Oid, std::string> check_command_line(const Cli& cli, dedu::MibCatalog* catalog) {
    if (auto host = dedu::require_host(cli.host); !host) return std::unexpected(std::move(host.error()));
    if (auto given = dedu::require_oid(cli.oid); !given) return std::unexpected(std::move(given.error()));

    auto oid = dedu::resolve_oid_argument(cli.oid, cli.mib.has_value(), catalog);
    if (!oid) return oid;

    if (auto session = dedu::check_session_options(dedu::session_options(cli)); !session)
        return std::unexpected(std::move(session.error()));
    return oid;
}

}  // namespace oidpeek
