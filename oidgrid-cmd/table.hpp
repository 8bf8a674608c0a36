// The table operation of oidgrid: one walk of the table's subtree, every
// variable placed in its row as it arrives, then the table printed whole.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include <asio/awaitable.hpp>

#include "dedu-zoz/catalog/mibs.hpp"
#include "dedu-zoz/catalog/tables.hpp"
#include "dedu-zoz/frame/output.hpp"
#include "oidgrid-cmd/cli.hpp"
#include "oidgrid-cmd/rows.hpp"
#include "snmp/value.hpp"

namespace oidgrid {

// How writing the table went.
struct WriteOutcome {
    enum class Kind : std::uint8_t { Written, ReaderGone, Failed };
    Kind kind = Kind::Written;
    std::string error;  // "failed to write output: {}" for Failed
};

// The walk's callback: the variable goes straight into its row as its cell's text.
std::expected<void, std::string> collect_varbind(TableStore& store, dedu::MibCatalog* catalog, bool csv,
                                                 const snmp::VarBind& variable);

// After the walk: headings, index and value cells, the warning about rows
// whose index does not fit, the catalog's waiting warnings, then the lines
// written to `out` (in a few large writes, each line with its "\n").
WriteOutcome print_table(const TableStore& store, const dedu::TableRef* table, dedu::MibCatalog* catalog, bool csv,
                         bool quiet, dedu::StdoutWriter& out);

// What the walk gave, as far as the outcome needs it.
struct WalkResult {
    std::optional<std::string> error;  // the walk failed
    std::uint64_t gen_err_skips = 0;   // places the table misses
};

// The run's result, by precedence: the reader gone (success), the walk's
// error, the write failure, no variable shaped like a column (`walked_oid`
// names the subtree), genErr places, success.
std::expected<void, std::string> table_outcome(const WriteOutcome& written, const WalkResult& walk, bool no_column,
                                               std::span<const std::uint32_t> walked_oid);

// The operation main runs: `oid` is the table, its entry, or any OID whose
// subtree is read as a table.
asio::awaitable<std::expected<void, std::string>> run_table(snmp::Oid oid, const Cli& cli, dedu::StdoutWriter& out,
                                                            dedu::MibCatalog* catalog);

}  // namespace oidgrid
