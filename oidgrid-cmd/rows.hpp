// The rows of a table as it is read: each variable placed at once under its
// row's index and column, kept only as its cell's final text; then the
// headings, the shown columns and the index cells of the printed table.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dedu-zoz/catalog/mibs.hpp"
#include "dedu-zoz/catalog/render.hpp"
#include "dedu-zoz/catalog/tables.hpp"
#include "snmp/value.hpp"

namespace oidgrid {

// Rows by index (arcs compared as numbers, a prefix first), each with its
// cells by column. Every row index and every cell text is held once.
class TableStore {
public:
    struct Cell {
        std::uint32_t column = 0;
        std::string_view text;
    };

    // `base` is the walked OID. With the catalog's entry OID, variables are
    // read under it; without one the entry is inferred: base.1 when every
    // variable lies under it with a column and at least one index arc, else
    // base itself.
    TableStore(snmp::Oid base, std::optional<snmp::Oid> entry);
    TableStore(const TableStore&) = delete;
    TableStore& operator=(const TableStore&) = delete;

    // A column whose values are not kept; its variables still make their rows.
    void hide_column(std::uint32_t column);

    // Places one variable. `cell_text()` is asked for the cell's text only
    // when the variable is shown in a cell. Returns whether it made or found a row.
    template <class CellText>
    bool add(std::span<const std::uint32_t> oid, CellText&& cell_text) {
        auto slot = locate(oid);
        if (!slot) return false;
        if (!slot->hidden) keep(*slot, cell_text());
        return true;
    }

    // Ends the reading: rows in index order, cells by column (a later cell
    // for the same place replaces the earlier one).
    void finish();

    std::uint64_t received() const { return received_; }
    // The entry OID the variables were read under; final once finish() ran.
    const snmp::Oid& entry() const { return entry_; }
    // Ascending, without repeats: every column number a row holds (hidden ones too).
    const std::vector<std::uint32_t>& seen_columns() const { return seen_; }

    // After finish():
    std::size_t row_count() const { return order_.size(); }
    std::span<const std::uint32_t> row_index(std::size_t row) const;
    std::vector<Cell> row_cells(std::size_t row) const;
    // The cells of a row as a range into the store, ascending by column.
    struct CellRange {
        std::size_t begin = 0;
        std::size_t end = 0;
    };
    CellRange cell_range(std::size_t row) const { return {row_begin_[row], row_begin_[row + 1]}; }
    Cell cell(std::size_t position) const;

private:
    enum class Mode : std::uint8_t { Fixed, Candidate, Base };
    struct RowRecord {
        std::size_t arcs_at = 0;
        std::uint32_t arc_count = 0;
    };
    struct CellRecord {
        std::uint32_t row = 0;  // into rows_; after finish() the row's place in index order
        std::uint32_t column = 0;
        std::size_t text_at = 0;
        std::size_t text_size = 0;
    };
    struct Slot {
        std::uint32_t row = 0;
        std::uint32_t column = 0;
        bool hidden = false;
    };

    std::optional<Slot> locate(std::span<const std::uint32_t> oid);
    void keep(const Slot& slot, std::string_view text);
    std::uint32_t find_or_make_row(std::uint32_t column, std::span<const std::uint32_t> index);
    std::span<const std::uint32_t> arcs_of(std::uint32_t row) const;
    void merge_pending();
    void see(std::uint32_t column);
    void read_under_base();

    snmp::Oid base_;
    snmp::Oid entry_;
    Mode mode_ = Mode::Fixed;
    std::vector<std::uint32_t> hidden_;
    std::uint64_t received_ = 0;

    std::vector<std::uint32_t> arcs_;     // every row's index, one after the other
    std::vector<RowRecord> rows_;         // in the order they were made
    std::vector<std::uint32_t> order_;    // rows in index order, the pending ones not yet among them
    std::vector<std::uint32_t> pending_;  // rows made in the current run, in index order
    std::size_t cursor_ = 0;              // where the current run has got to in order_
    std::optional<std::uint32_t> run_column_;
    std::optional<std::uint32_t> run_last_row_;

    std::string text_;  // every kept cell's text, one after the other
    std::vector<CellRecord> cells_;
    std::vector<std::size_t> row_begin_;  // after finish(): each row's first cell, and the end
    std::vector<std::uint32_t> seen_;
};

struct ShownColumn {
    std::uint32_t number = 0;
    std::string heading;
};

struct TableHeadings {
    std::vector<std::string> index;  // never empty
    std::vector<ShownColumn> shown;  // ascending by number
};

// Without a table: "Index" and the seen columns by number. With one: the
// INDEX names, and every readable column by name together with the seen
// ones (by name, or by number when the MIB has no such column), leaving out
// the columns named like an INDEX item.
TableHeadings table_headings(const dedu::TableRef* table, std::span<const std::uint32_t> seen);

// The column numbers whose values a table never shows: those whose first
// column of that number is named like one of its index headings.
std::vector<std::uint32_t> hidden_columns(const dedu::TableRef& table);

// A row's index cells: the index as numbers without a table, else one
// decoded part per INDEX item; a row that does not fit gets its numbers in
// the first cell and empty others, and is remembered for the warning.
class IndexSplitter {
public:
    // `table` and `catalog` go together; both null for numbers alone.
    IndexSplitter(const dedu::TableRef* table, dedu::MibCatalog* catalog);

    std::size_t cell_count() const { return with_table_ ? std::max<std::size_t>(items_.size(), 1) : 1; }
    // Appends cell_count() texts.
    void split(std::span<const std::uint32_t> index, std::vector<std::string>& cells);
    bool does_not_fit() const { return does_not_fit_; }

private:
    struct Item {
        dedu::IndexPartDecoder decoder;  // its hint parsed once
        bool implied = false;
        bool inet_address_type = false;
    };
    bool with_table_ = false;
    std::vector<Item> items_;
    dedu::LeadPartMemo lead_;  // of the last row split
    bool does_not_fit_ = false;
};

// "{}: warning: some rows of {} have an index that does not fit its INDEX; ..." text.
std::string index_does_not_fit_text(std::string_view table_name);
// "the MIB catalog has no table at .{}; the columns are shown by number"
std::string no_table_text(std::span<const std::uint32_t> oid);
// "none of the variables under .{} is a column of a table entry; give the table or its entry"
std::string no_column_text(std::span<const std::uint32_t> oid);

// A value's cell: decoded by the catalog when one is loaded; the raw text
// for CSV, the escaped value text for the grid.
std::string value_cell(dedu::MibCatalog* catalog, bool csv, const snmp::VarBind& varbind);

}  // namespace oidgrid
