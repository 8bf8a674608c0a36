// The one operation of oidtrek: the walk, printed as it arrives.
#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <asio/awaitable.hpp>

#include "dedu-zoz/catalog/mibs.hpp"
#include "dedu-zoz/frame/output.hpp"
#include "oidtrek-cmd/cli.hpp"
#include "snmp/value.hpp"

namespace oidtrek {

// Builds the session, writes the CSV header when due, walks the start OID's
// subtree or through the stop OID with every variable printed at once, reads
// the start OID itself where the walk does not show it, and ends with the
// list of MIBs. The error is the run's message (status 1).
asio::awaitable<std::expected<void, std::string>> run_walk(snmp::Oid start, std::optional<snmp::Oid> stop,
                                                           const Cli& cli, dedu::StdoutWriter& out,
                                                           dedu::MibCatalog* catalog);

// True when a sorts before b in the closing list: "unknown" last, the rest
// by their names with ASCII letters in lower case.
bool mib_list_order(std::string_view a, std::string_view b);

// "\nMIBs:\n  NAME (COUNT)..." without the final line end; empty without rows.
std::string closing_list(const std::map<std::string, std::uint64_t>& mib_rows);

// The error for genErr places skipped, or none for 0.
std::optional<std::string> incomplete_walk_text(std::uint64_t gen_err_total);

}  // namespace oidtrek
