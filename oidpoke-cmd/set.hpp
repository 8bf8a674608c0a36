// The SET of oidpoke and the text it prints.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include <asio/awaitable.hpp>

#include "dedu-zoz/catalog/mibs.hpp"
#include "oidpoke-cmd/cli.hpp"
#include "snmp/error.hpp"
#include "snmp/value.hpp"

namespace oidpoke {

// Success: the text to print (lines joined by "\n"), or nothing to print.
using SetResult = std::expected<std::optional<std::string>, std::string>;

// One SET carrying every variable: a SET of one variable for -o (`from_list` false),
// a SET of several for -vb and -vbf.
asio::awaitable<SetResult> run_set(std::vector<snmp::VarBind> variables, bool from_list, const Cli& cli,
                                   dedu::MibCatalog* catalog);

// The result for the agent's answer or the client's error; split out so it can be
// tested without an agent.
SetResult set_result(const std::expected<std::vector<snmp::VarBind>, snmp::Error>& answer,
                     const std::vector<snmp::VarBind>& sent, bool from_list, bool quiet, dedu::MibCatalog* catalog);

}  // namespace oidpoke
