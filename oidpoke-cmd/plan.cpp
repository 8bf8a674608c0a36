/*
 * Runs oidpoke's offline checks in a fixed order and returns the first failure as the usage
 * message. The order is host, gathered variables, session options, then typing, the only step that
 * consults the catalog.
 */
#include "oidpoke-cmd/plan.hpp"

#include <utility>

#include "dedu-zoz/frame/program.hpp"
#include "dedu-zoz/frame/session.hpp"

namespace oidpoke {

std::expected<Variables, std::string> check_command_line(const Cli& cli, dedu::MibCatalog* catalog) {
    if (auto host = dedu::require_host(cli.host); !host) return std::unexpected(std::move(host.error()));
    auto given = gather(cli);
    if (!given) return std::unexpected(std::move(given.error()));
    if (auto session = dedu::check_session_options(dedu::session_options(cli)); !session)
        return std::unexpected(std::move(session.error()));
    return type_variables(std::move(*given), cli, catalog);
}

}  // namespace oidpoke
