// The checks of oidgrid's command line that need no network.
#pragma once

#include <expected>
#include <string>

#include "dedu-zoz/catalog/mibs.hpp"
#include "oidgrid-cmd/cli.hpp"
#include "snmp/value.hpp"

namespace oidgrid {

// Host, OID, its resolving and the session options, in this order: the OID
// to ask for, or the usage error's message.
std::expected<snmp::Oid, std::string> check_command_line(const Cli& cli, dedu::MibCatalog* catalog);

}  // namespace oidgrid
