// oidentry's SETs: the plan sent one SET after the other, the clean-up of a half-made
// row, and the answer or failure text.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include <asio/awaitable.hpp>

#include "dedu-zoz/catalog/mibs.hpp"
#include "oidentry-cmd/cli.hpp"
#include "oidentry-cmd/plan.hpp"
#include "snmp/error.hpp"
#include "snmp/value.hpp"

namespace oidentry {

// Success: the text to print (lines joined by "\n"), or nothing to print.
using RowResult = std::expected<std::optional<std::string>, std::string>;

asio::awaitable<RowResult> run_row(RowPlan plan, const Cli& cli, dedu::MibCatalog* catalog);

// "; the agent may have {changed|deleted} the row anyway: check with oidpeek -o:.{}"
std::string unknown_outcome_note(bool remove, const snmp::Oid& row_status_oid);

// "; the row is left in the agent but not active (-keep): ..."
std::string kept_row_note(const snmp::Oid& row_status_oid);

// The failure of SET `sent` before its row note: the client's error, or an answer
// whose number of bindings differs from the request's. None: a proper answer.
std::optional<std::string> set_failure(const std::expected<std::vector<snmp::VarBind>, snmp::Error>& answer,
                                       const std::vector<snmp::VarBind>& sent, dedu::MibCatalog* catalog);

}  // namespace oidentry
