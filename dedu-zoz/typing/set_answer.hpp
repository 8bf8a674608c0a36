// The answer to a SET of oidpoke and oidentry as printed lines, and the failure
// texts of a SET. Texts carry no program-name prefix.
#pragma once

#include <span>
#include <string>

#include "dedu-zoz/catalog/mibs.hpp"
#include "snmp/error.hpp"
#include "snmp/value.hpp"

namespace dedu {

// One answered binding: "{name} = {line}" by the catalog, ".{oid} = {line}\nMIB: {module}"
// (module "unknown") when the catalog names no object, ".{oid} = {line}" without a
// catalog. May load module files into the catalog.
std::string answer_entry(MibCatalog* catalog, const snmp::VarBind& varbind);

// The entries joined by "\n", no line feed at the end.
std::string answer_text(MibCatalog* catalog, std::span<const snmp::VarBind> answer);

// A SET of one variable (oidpoke's -o): "SNMP SET failed: {}" with the client's text.
std::string single_set_failure(const snmp::Error& error);

// A SET sent as a list of bindings (`sent`, in request order): the tooBig texts, or
// the status name with the failing variable named by the catalog when it can, else
// by its dotted OID; any other error is "SNMP SET failed: {}" with the client's text.
std::string list_set_failure(const snmp::Error& error, std::span<const snmp::VarBind> sent, MibCatalog* catalog);

}  // namespace dedu
