// Conceptual tables in the MIB catalog: which table an OID names, its entry, INDEX names,
// columns with their numbers, access, syntax and DEFVAL, and its RowStatus column.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "dedu-zoz/catalog/mib_info.hpp"
#include "dedu-zoz/catalog/mibs.hpp"
#include "snmp/value.hpp"

namespace dedu {

struct TableRef {
    snmp::Oid oid;                               // the table's own OID, without the entry arc
    std::shared_ptr<const LoadedModule> module;  // keeps the module loaded
    std::size_t table = 0;                       // position in module->info.tables
};

struct ColumnInfo {
    std::string name;
    std::optional<std::string> access;
    std::optional<std::string> type_name;  // the syntax name, such as RowStatus
    std::optional<std::string> defval;     // display text of the DEFVAL
    std::uint32_t number = 0;              // the arc after the entry OID
};

// The table whose OID is exactly `oid`, or whose entry (table OID plus 1) is exactly `oid`.
// May load a module file; an unusable one leaves its warning in the catalog.
std::optional<TableRef> table_for_oid(MibCatalog& catalog, std::span<const std::uint32_t> oid);

snmp::Oid entry_oid(std::span<const std::uint32_t> table_oid);

// The names of the table's INDEX items, in INDEX order; empty for a position out of range.
std::vector<std::string> index_names(const LoadedModule& module, std::size_t table);
std::vector<std::string> index_names(const TableRef& table);

// "MODULE::table", such as IF-MIB::ifTable; the table name is empty for a position out of range.
std::string table_qualified_name(const LoadedModule& module, std::size_t table);

// The columns that sit right under the entry, by column number (stable).
std::vector<ColumnInfo> table_columns(const TableRef& table);

// One step of table_columns: the next qualifying column from `position` on (which it
// advances past), or none when the columns are used up.
std::optional<ColumnInfo> next_column_info(const LoadedModule& module, const Table& table,
                                           std::span<const std::uint32_t> entry, std::size_t& position);

// By number, ascending; equal numbers keep their order.
void sort_columns(std::vector<ColumnInfo>& columns);

// The first column, by number, whose syntax name is exactly RowStatus.
std::optional<std::uint32_t> row_status_column(const TableRef& table);

// A DEFVAL as display text; `type` is the resolved type of its object (for its DISPLAY-HINT).
std::string defval_text(const DefVal& defval, const TypeDetails& type);

}  // namespace dedu
