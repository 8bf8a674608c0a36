// The checks of oidpeek's command line that need no network.
#pragma once

#include <expected>
#include <string>

#include "dedu-zoz/catalog/mibs.hpp"
#include "oidpeek-cmd/cli.hpp"
#include "snmp/value.hpp"

namespace oidpeek {

// Host, OID, its resolving and the session options, in this order: the OID
// to ask for, or the usage error's message.
std::expected<snmp::Oid, std::string> check_command_line(const Cli& cli, dedu::MibCatalog* catalog);

}  // namespace oidpeek
