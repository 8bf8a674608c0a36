// An OID argument of the command line: a numeric OID, or with the MIB
// catalog a MODULE::name[.instance].
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "dedu-zoz/catalog/mibs.hpp"
#include "snmp/value.hpp"

namespace dedu {

// `text` exactly as given; `mib_given` when -m was on the command line, even
// when the catalog then failed to open; `catalog` only when it opened. The
// error is a finished usage message.
std::expected<snmp::Oid, std::string> resolve_oid_argument(std::string_view text, bool mib_given, MibCatalog* catalog);

}  // namespace dedu
