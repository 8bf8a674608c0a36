// oidentry's row: column numbers and the index from the command line, the OIDs of the
// row's columns, the plan of SETs with its value checks, and the dry-run text of -d.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dedu-zoz/catalog/mibs.hpp"
#include "dedu-zoz/catalog/tables.hpp"
#include "oidentry-cmd/cli.hpp"
#include "snmp/value.hpp"

namespace oidentry {

// RowStatus values (RFC 2579).
inline constexpr std::int32_t row_active = 1;
inline constexpr std::int32_t row_create_and_go = 4;
inline constexpr std::int32_t row_create_and_wait = 5;
inline constexpr std::int32_t row_destroy = 6;

struct RowPlan {
    std::vector<std::vector<snmp::VarBind>> sets;  // in sending order
    std::vector<std::string> not_given;            // read-create columns no value names
    std::vector<std::string> warnings;             // printed by main before the dry run or the SETs
    snmp::Oid row_status_oid;
};

// The row the plan is for, settled from the table OID and the catalog: the table (none
// without it in the catalog), the RowStatus column, the entry OID and the row's index.
struct RowTarget {
    const dedu::TableRef* table = nullptr;
    std::uint32_t row_status_column = 0;
    snmp::Oid entry;
    std::vector<std::uint32_t> index;
    snmp::Oid row_status_oid;
};

// A column given as a number, or by name with the table.
std::expected<std::uint32_t, std::string> column_number(std::string_view text, const dedu::TableRef* table);

// The row's index arcs: one text per INDEX part with the table and the catalog, else one
// text of numbers.
std::expected<std::vector<std::uint32_t>, std::string> row_index(std::span<const std::string> texts,
                                                                 const dedu::TableRef* table,
                                                                 dedu::MibCatalog* catalog);

// The entry OID, the column, the index.
snmp::Oid column_oid(std::span<const std::uint32_t> entry, std::span<const std::uint32_t> index, std::uint32_t column);

// `oid_error` is the SNMP library's "invalid OID: {}" refusal of the OID.
std::string invalid_row_oid_message(const snmp::Oid& oid, std::string_view oid_error);

std::string no_row_status_message(const dedu::TableRef& table);

// The SETs to send, or a usage error.
std::expected<RowPlan, std::string> plan_row(const Cli& cli, dedu::MibCatalog* catalog, const RowTarget& target);

// Host, OID, -wait and -keep, the table OID, the session options, the
// table and its RowStatus column, the index and the RowStatus OID, then the
// plan, in this order: the SETs to send, or the usage error's message.
std::expected<RowPlan, std::string> check_command_line(const Cli& cli, dedu::MibCatalog* catalog);

// What -d prints, without the final line feed; `host` as the user wrote it.
std::string dry_run_text(const RowPlan& plan, std::string_view host, dedu::MibCatalog* catalog);

}  // namespace oidentry
