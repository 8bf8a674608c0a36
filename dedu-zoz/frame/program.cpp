/*
 * Holds the checks shared by programs that ask one host about one OID. Each check returns the
 * first problem's message, which the caller reports as a usage error.
 */
#include "dedu-zoz/frame/program.hpp"

#include <utility>

#include "dedu-zoz/frame/oid_argument.hpp"
#include "sys/unicode.hpp"

namespace dedu {

std::expected<void, std::string> require_host(std::string_view host) {
    if (sys::trim_white_space(host).empty()) return std::unexpected(std::string("host is required"));
    return {};
}

std::expected<void, std::string> require_oid(std::string_view oid) {
    if (sys::trim_white_space(oid).empty()) return std::unexpected(std::string("OID is required"));
    return {};
}

std::expected<snmp::Oid, std::string> check_host_and_oid(const SessionArgs& args, std::string_view oid, bool mib_given,
                                                         MibCatalog* catalog) {
    // The checks run in a fixed order and the first failure wins. A missing host therefore hides a
    // bad OID or bad session options.
    if (auto host = require_host(args.host); !host) return std::unexpected(std::move(host.error()));
    if (auto given = require_oid(oid); !given) return std::unexpected(std::move(given.error()));
    auto resolved = resolve_oid_argument(oid, mib_given, catalog);
    // The resolving error is already a finished usage message and is passed through.
    if (!resolved) return resolved;
    // The session options are checked only after the OID has resolved, so an unknown name is
    // reported before a wrong SNMPv3 combination.
    if (auto session = check_session_options(session_options(args)); !session)
        return std::unexpected(std::move(session.error()));
    return resolved;
}

}  // namespace dedu
