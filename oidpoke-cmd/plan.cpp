#include "oidpoke-cmd/plan.hpp"

#include <utility>

#include "dedu-zoz/frame/program.hpp"
#include "dedu-zoz/frame/session.hpp"

namespace oidpoke {

namespace {

// The SNMPv3 rules, then the security settings built once and wiped at once.
std::expected<void, std::string> check_session(const Cli& cli) {
    const dedu::SessionOptions options = dedu::session_options(cli);
    if (auto checked = dedu::check_session_options(options); !checked) return checked;
    auto settings = dedu::security_settings(options);
    if (!settings) return std::unexpected(std::move(settings.error()));
    dedu::wipe_security_settings(std::move(*settings));
    return {};
}

}  // namespace

std::expected<Variables, std::string> check_command_line(const Cli& cli, dedu::MibCatalog* catalog) {
    if (auto host = dedu::require_host(cli.host); !host) return std::unexpected(std::move(host.error()));
    auto given = gather(cli);
    if (!given) return std::unexpected(std::move(given.error()));
    if (auto session = check_session(cli); !session) return std::unexpected(std::move(session.error()));
    return type_variables(std::move(*given), cli, catalog);
}

}  // namespace oidpoke
