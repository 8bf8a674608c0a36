// The checks of oidtrek's command line that need no network.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "dedu-zoz/catalog/mibs.hpp"
#include "oidtrek-cmd/cli.hpp"
#include "snmp/value.hpp"

namespace oidtrek {

struct WalkRange {
    snmp::Oid start;
    std::optional<snmp::Oid> stop;
};

// ".1", "1", ".0", "2" and the like: the one-arc OID that no request can
// carry but a walk can start from; none for every other text.
std::optional<snmp::Oid> one_arc_start(std::string_view text);

// True when the stop OID comes before the start OID in OID order.
bool stop_before_start(const snmp::Oid& start, const snmp::Oid& stop);

// Host, start OID, stop OID, their order and the session options, in this
// order; the first problem is the usage error's message.
std::expected<WalkRange, std::string> check_command_line(const Cli& cli, dedu::MibCatalog* catalog);

}  // namespace oidtrek
