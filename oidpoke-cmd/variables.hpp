// oidpoke's variables: gathered from -o/-val/-tp or -vbf and -vb, resolved, checked
// for repeats, typed (by keyword, by the MIB catalog or as str) and checked against
// the catalog, with -strict; and the dry-run text of -d.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "dedu-zoz/catalog/mibs.hpp"
#include "dedu-zoz/typing/variables.hpp"
#include "oidpoke-cmd/cli.hpp"
#include "snmp/value.hpp"

namespace oidpoke {

// A variable to set; its origin is none for the -o variable.
using SetVariable = dedu::TypedVariable<std::optional<dedu::VarbindSource>>;

// The variables in request order and their notes.
using Variables = dedu::TypedVariables<std::optional<dedu::VarbindSource>>;

// The -o variable, or the -vbf file's and the -vb texts' variables.
std::expected<std::vector<dedu::GivenVariable>, std::string> gather(const Cli& cli);

// Every variable resolved, typed and checked, then -strict on the problems; the
// first failure is a usage error.
std::expected<Variables, std::string> type_variables(std::vector<dedu::GivenVariable> given, const Cli& cli,
                                                     dedu::MibCatalog* catalog);

// The texts printed as warnings before anything is sent: the warnings, then the problems.
std::vector<std::string> warning_texts(const Variables& variables);

// What -d prints on standard output, final line feed included.
std::string dry_run_text(const std::vector<SetVariable>& list, dedu::MibCatalog* catalog);

}  // namespace oidpoke
