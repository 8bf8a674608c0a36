/*
 * Checks oidtrek's command line before any network use and builds the walk range. The start tries
 * one_arc_start first, so the default .1 never reaches resolve_oid_argument. The stop OID is
 * resolved the same way and must not sort before the start. The host is checked before the OIDs
 * and the session options after them, and the first failure is returned as the usage message.
 */
#include "oidtrek-cmd/plan.hpp"

#include <algorithm>
#include <utility>

#include "dedu-zoz/frame/oid_argument.hpp"
#include "dedu-zoz/frame/session.hpp"
#include "dedu-zoz/text/parse.hpp"
#include "sys/unicode.hpp"

namespace oidtrek {

std::optional<snmp::Oid> one_arc_start(std::string_view text) {
    std::string_view t = sys::trim_white_space(text);
    // At most two leading dots are dropped, so "..1", ".1" and "1" all give arc 1.
    for (int dots = 0; dots < 2 && t.starts_with('.'); ++dots) t.remove_prefix(1);
    auto number = dedu::parse_decimal_u64(t);
    // Only a single number from 0 to 2 qualifies; any other text gives none and goes to
    // resolve_oid_argument.
    if (!number || *number > 2) return std::nullopt;
    return snmp::Oid{static_cast<std::uint32_t>(*number)};
}

bool stop_before_start(const snmp::Oid& start, const snmp::Oid& stop) {
    // Compares arc by arc. Equal OIDs pass, but a stop that is a prefix of the start, such as .1.3
    // for .1.3.6, counts as before it.
    return std::lexicographical_compare(stop.begin(), stop.end(), start.begin(), start.end());
}

std::expected<WalkRange, std::string> check_command_line(const Cli& cli, dedu::MibCatalog* catalog) {
    if (auto host = dedu::require_host(cli.host); !host) return std::unexpected(std::move(host.error()));

    const bool mib_given = cli.mib.has_value();
    WalkRange range;
    if (auto one = one_arc_start(cli.start_oid)) {
        range.start = std::move(*one);
    } else {
        auto start = dedu::resolve_oid_argument(cli.start_oid, mib_given, catalog);
        if (!start) return std::unexpected(std::move(start.error()));
        range.start = std::move(*start);
    }
    if (cli.stop_oid) {
        auto stop = dedu::resolve_oid_argument(*cli.stop_oid, mib_given, catalog);
        if (!stop) return std::unexpected(std::move(stop.error()));
        if (stop_before_start(range.start, *stop))
            return std::unexpected(std::string("stop OID is before the start OID"));
        range.stop = std::move(*stop);
    }
    if (auto session = dedu::check_session_options(dedu::session_options(cli)); !session)
        return std::unexpected(std::move(session.error()));
    return range;
}

}  // namespace oidtrek
