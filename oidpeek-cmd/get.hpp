// The GET of oidpeek and the text it prints.
#pragma once

#include <expected>
#include <optional>
#include <string>

#include <asio/awaitable.hpp>

#include "dedu-zoz/catalog/mibs.hpp"
#include "oidpeek-cmd/cli.hpp"
#include "snmp/value.hpp"

namespace oidpeek {

struct ReadOutcome {
    std::string text;                    // printed with a line feed unless empty
    std::optional<std::string> problem;  // an exception value in the answer
};

asio::awaitable<std::expected<ReadOutcome, std::string>> read_variable(snmp::Oid oid, const Cli& cli,
                                                                       dedu::MibCatalog* catalog);

// The printed text for one answered binding; split out so it can be tested
// without an agent.
ReadOutcome outcome_for(const snmp::VarBind& varbind, const Cli& cli, dedu::MibCatalog* catalog);

}  // namespace oidpeek
