/*
 * Gathers the variables of a walk into a table and then shapes its printed parts. TableStore
 * splits each OID after the entry into a column and a row index, keeps every index in one arcs
 * vector and every cell text in one string, and finds rows by a galloping search from where the
 * current column's run has got to. finish() then orders the rows and groups the cells by row.
 * table_headings and hidden_columns choose the columns from the catalog's table, IndexSplitter
 * turns an index into one cell per INDEX item, and value_cell renders a value.
 */
#include "oidgrid-cmd/rows.hpp"

#include <algorithm>
#include <map>

#include <fmt/format.h>

#include "dedu-zoz/catalog/render.hpp"
#include "dedu-zoz/text/value_text.hpp"
#include "oidgrid-cmd/lines.hpp"
#include "snmp/oid.hpp"

namespace oidgrid {

namespace {

using Arcs = std::span<const std::uint32_t>;

// Arc by arc as numbers, and a prefix sorts first: 1.2 < 1.2.0 < 1.3.
bool less(Arcs a, Arcs b) { return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end()); }
bool same(Arcs a, Arcs b) { return std::equal(a.begin(), a.end(), b.begin(), b.end()); }
bool starts_with(Arcs oid, Arcs prefix) {
    return oid.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), oid.begin());
}

}  // namespace

// A given entry is kept in every case; without one, base.1 is tried until the first variable that
// does not fit under it.
TableStore::TableStore(snmp::Oid base, std::optional<snmp::Oid> entry) : base_(std::move(base)) {
    if (entry) {
        entry_ = std::move(*entry);
        mode_ = Mode::Fixed;
    } else {
        entry_ = base_;
        entry_.push_back(1);
        mode_ = Mode::Candidate;
    }
}

void TableStore::hide_column(std::uint32_t column) {
    auto at = std::lower_bound(hidden_.begin(), hidden_.end(), column);
    if (at == hidden_.end() || *at != column) hidden_.insert(at, column);
}

std::span<const std::uint32_t> TableStore::arcs_of(std::uint32_t row) const {
    const RowRecord& r = rows_[row];
    return Arcs(arcs_).subspan(r.arcs_at, r.arc_count);
}

// Most calls repeat the largest number seen so far, the last element, and return before the
// search.
void TableStore::see(std::uint32_t column) {
    if (!seen_.empty() && seen_.back() == column) return;
    auto at = std::lower_bound(seen_.begin(), seen_.end(), column);
    if (at == seen_.end() || *at != column) seen_.insert(at, column);
}

std::optional<TableStore::Slot> TableStore::locate(std::span<const std::uint32_t> oid) {
    // Every variable passed in is counted, also those that end up in no row; finish() and the
    // no-column check use it.
    ++received_;
    // Keeping base.1 needs a column arc and at least one index arc below it; the first variable
    // without them moves the whole store to base before that variable is placed.
    if (mode_ == Mode::Candidate && !(starts_with(oid, entry_) && oid.size() >= entry_.size() + 2)) read_under_base();
    // In every mode the variable is read under entry_ now.
    if (!starts_with(oid, entry_) || oid.size() < entry_.size() + 2) return std::nullopt;
    const std::uint32_t column = oid[entry_.size()];
    see(column);
    Slot slot;
    slot.column = column;
    slot.hidden = std::binary_search(hidden_.begin(), hidden_.end(), column);
    slot.row = find_or_make_row(column, oid.subspan(entry_.size() + 1));
    return slot;
}

// The record holds an offset into text_, not a view, since text_ reallocates as it grows.
void TableStore::keep(const Slot& slot, std::string_view text) {
    cells_.push_back(CellRecord{slot.row, slot.column, text_.size(), text.size()});
    text_ += text;
}

// The walk hands over one column after another, each in index order: a run.
// Rows first made in a run wait in pending_ until the run ends, so order_
// stays sorted without inserting in its middle.
std::uint32_t TableStore::find_or_make_row(std::uint32_t column, std::span<const std::uint32_t> index) {
    // A run goes on only while the column stays the same and the index ascends; a repeated or
    // smaller index starts a new run, which merges pending_ and searches order_ from its start, so
    // an earlier row is found again.
    const bool same_run = run_column_ == column && run_last_row_ && less(arcs_of(*run_last_row_), index);
    if (!same_run) {
        merge_pending();
        cursor_ = 0;
        run_column_ = column;
    }
    // Gallop from the cursor: in a dense table the row is the next one.
    auto below = [&](std::uint32_t row) { return less(arcs_of(row), index); };
    const std::size_t n = order_.size();
    std::size_t lo = cursor_;
    // Finds the first row not below the index, looking only from cursor_ on, since a run's earlier
    // rows are all below. Example with 10 rows, cursor 2 and the index between rows 5 and 6:
    // probes 2, 3, 5 and 9, then a binary search over 6 to 8 gives 6.
    if (lo < n && below(order_[lo])) {
        std::size_t known_below = lo;
        std::size_t step = 1;
        std::size_t hi = lo + 1;
        while (hi < n && below(order_[hi])) {
            known_below = hi;
            step *= 2;
            hi = known_below + step;
        }
        hi = std::min(hi, n);
        auto first = order_.begin() + static_cast<std::ptrdiff_t>(known_below + 1);
        auto last = order_.begin() + static_cast<std::ptrdiff_t>(hi);
        lo = static_cast<std::size_t>(std::partition_point(first, last, below) - order_.begin());
    }
    cursor_ = lo;
    std::uint32_t row = 0;
    // A new row stays out of order_ until the run ends; within a run indexes strictly ascend, so
    // it is never asked for again there.
    if (lo < order_.size() && same(arcs_of(order_[lo]), index)) {
        row = order_[lo];
    } else {
        row = static_cast<std::uint32_t>(rows_.size());
        rows_.push_back(RowRecord{arcs_.size(), static_cast<std::uint32_t>(index.size())});
        arcs_.insert(arcs_.end(), index.begin(), index.end());
        pending_.push_back(row);
    }
    run_last_row_ = row;
    return row;
}

void TableStore::merge_pending() {
    if (pending_.empty()) return;
    const auto middle = static_cast<std::ptrdiff_t>(order_.size());
    order_.insert(order_.end(), pending_.begin(), pending_.end());
    pending_.clear();
    // Both halves are sorted, order_ by its rule and pending_ because a run's indexes ascend, so
    // one merge keeps order_ sorted.
    std::inplace_merge(order_.begin(), order_.begin() + middle, order_.end(),
                       [&](std::uint32_t a, std::uint32_t b) { return less(arcs_of(a), arcs_of(b)); });
}

// Not every variable fits under base.1: the entry is the base itself, and
// the rows read so far (base.1.c.I) become rows c.I of column 1.
void TableStore::read_under_base() {
    // text_ is left as it is, so the replayed cells' text offsets still hold.
    mode_ = Mode::Base;
    entry_ = base_;
    std::vector<CellRecord> old_cells = std::move(cells_);
    std::vector<RowRecord> old_rows = std::move(rows_);
    std::vector<std::uint32_t> old_arcs = std::move(arcs_);
    cells_.clear();
    rows_.clear();
    arcs_.clear();
    order_.clear();
    pending_.clear();
    seen_.clear();
    cursor_ = 0;
    run_column_.reset();
    run_last_row_.reset();
    std::vector<std::uint32_t> index;
    for (const CellRecord& cell : old_cells) {
        const RowRecord& r = old_rows[cell.row];
        index.assign(1, cell.column);
        index.insert(index.end(), old_arcs.begin() + static_cast<std::ptrdiff_t>(r.arcs_at),
                     old_arcs.begin() + static_cast<std::ptrdiff_t>(r.arcs_at + r.arc_count));
        see(1);
        const std::uint32_t row = find_or_make_row(1, index);
        cells_.push_back(CellRecord{row, 1, cell.text_at, cell.text_size});
    }
}

void TableStore::finish() {
    // With nothing received the candidate is given up, so entry() reports base.
    if (mode_ == Mode::Candidate && received_ == 0) entry_ = base_;
    merge_pending();
    std::vector<std::uint32_t> place(rows_.size());
    // place maps a row's number in rows_ to its position in index order; cells are renumbered to
    // positions.
    for (std::size_t k = 0; k < order_.size(); ++k) place[order_[k]] = static_cast<std::uint32_t>(k);
    for (CellRecord& cell : cells_) cell.row = place[cell.row];
    // Stable, so cells for one place keep their arrival order and the pass below keeps the last
    // one received.
    std::stable_sort(cells_.begin(), cells_.end(), [](const CellRecord& a, const CellRecord& b) {
        return a.row != b.row ? a.row < b.row : a.column < b.column;
    });
    // Of two cells for one place the later stays.
    std::size_t kept = 0;
    for (std::size_t k = 0; k < cells_.size(); ++k) {
        const bool replaced =
            k + 1 < cells_.size() && cells_[k + 1].row == cells_[k].row && cells_[k + 1].column == cells_[k].column;
        if (!replaced) cells_[kept++] = cells_[k];
    }
    cells_.resize(kept);
    // Every entry starts at cells_.size() and the backward pass sets each row's first cell.
    // Example: three rows with cell rows [0, 0, 2] give [0, 3, 2, 3], then the fill below gives
    // [0, 2, 2, 3], an empty range for row 1.
    row_begin_.assign(order_.size() + 1, cells_.size());
    for (std::size_t k = cells_.size(); k-- > 0;) row_begin_[cells_[k].row] = k;
    // A row without kept cells starts where the next one does.
    for (std::size_t r = order_.size(); r-- > 0;) row_begin_[r] = std::min(row_begin_[r], row_begin_[r + 1]);
    run_column_.reset();
    run_last_row_.reset();
}

std::span<const std::uint32_t> TableStore::row_index(std::size_t row) const { return arcs_of(order_[row]); }

TableStore::Cell TableStore::cell(std::size_t position) const {
    const CellRecord& c = cells_[position];
    return Cell{c.column, std::string_view(text_).substr(c.text_at, c.text_size)};
}

std::vector<TableStore::Cell> TableStore::row_cells(std::size_t row) const {
    std::vector<Cell> out;
    const CellRange range = cell_range(row);
    for (std::size_t k = range.begin; k < range.end; ++k) out.push_back(cell(k));
    return out;
}

namespace {

bool readable(const std::optional<std::string>& access) {
    return access && (*access == "read-only" || *access == "read-write" || *access == "read-create");
}

// A table without INDEX names still gets one index heading, so the index headings are never empty.
std::vector<std::string> index_headings(const dedu::TableRef& table) {
    std::vector<std::string> names = dedu::index_names(table);
    if (names.empty()) names.emplace_back("Index");
    return names;
}

bool is_heading(const std::vector<std::string>& headings, std::string_view name) {
    return std::find(headings.begin(), headings.end(), name) != headings.end();
}

const dedu::ColumnInfo* first_column(const std::vector<dedu::ColumnInfo>& columns, std::uint32_t number) {
    auto it =
        std::find_if(columns.begin(), columns.end(), [&](const dedu::ColumnInfo& c) { return c.number == number; });
    return it == columns.end() ? nullptr : &*it;
}

}  // namespace

TableHeadings table_headings(const dedu::TableRef* table, std::span<const std::uint32_t> seen) {
    TableHeadings out;
    if (!table) {
        out.index.emplace_back("Index");
        for (std::uint32_t n : seen) out.shown.push_back(ShownColumn{n, fmt::format("{}", n)});
        return out;
    }
    out.index = index_headings(*table);
    const std::vector<dedu::ColumnInfo> columns = dedu::table_columns(*table);
    // An ordered map keeps the shown columns ascending by number with one heading each; a later
    // readable column of a number replaces an earlier one.
    std::map<std::uint32_t, std::string> headings;
    for (const dedu::ColumnInfo& column : columns) {
        if (!readable(column.access) || is_heading(out.index, column.name)) continue;
        headings.insert_or_assign(column.number, column.name);
    }
    // Seen columns override: a number unknown to the catalog is shown by number, one whose first
    // column is named like an index heading is removed even if readable, and any other takes its
    // first column's name.
    for (std::uint32_t n : seen) {
        const dedu::ColumnInfo* column = first_column(columns, n);
        if (!column) headings.insert_or_assign(n, fmt::format("{}", n));
        else if (is_heading(out.index, column->name)) headings.erase(n);
        else headings.insert_or_assign(n, column->name);
    }
    for (auto& [number, heading] : headings) out.shown.push_back(ShownColumn{number, std::move(heading)});
    return out;
}

std::vector<std::uint32_t> hidden_columns(const dedu::TableRef& table) {
    const std::vector<std::string> headings = index_headings(table);
    const std::vector<dedu::ColumnInfo> columns = dedu::table_columns(table);
    std::vector<std::uint32_t> hidden;
    for (const dedu::ColumnInfo& column : columns) {
        // Only the first column of each number is checked, so each number is listed at most once.
        if (first_column(columns, column.number) == &column && is_heading(headings, column.name))
            hidden.push_back(column.number);
    }
    return hidden;
}

IndexSplitter::IndexSplitter(const dedu::TableRef* table, dedu::MibCatalog* catalog) {
    // Any missing piece leaves with_table_ false, and split() gives the whole index as numbers in
    // one cell.
    if (!table || !catalog || !table->module || table->table >= table->module->info.tables.size()) return;
    with_table_ = true;
    const std::vector<dedu::IndexItem>& items = table->module->info.tables[table->table].index;
    for (std::size_t k = 0; k < items.size(); ++k) {
        dedu::ResolvedType type = dedu::index_item_type(*catalog, *table->module, items[k]);
        const bool inet_address_type = type.type_name && *type.type_name == "InetAddressType";
        items_.push_back(Item{dedu::IndexPartDecoder(std::move(type)), k + 1 == items.size() && items[k].implied,
                              inet_address_type});
    }
}

void IndexSplitter::split(std::span<const std::uint32_t> index, std::vector<std::string>& cells) {
    if (!with_table_) {
        cells.push_back(snmp::dotted(index));
        return;
    }
    const std::size_t start = cells.size();
    std::span<const std::uint32_t> remaining = index;
    std::optional<std::uint32_t> carry;
    // A table with no INDEX items never fits, so its rows fall back to numbers.
    bool fits = !items_.empty();
    for (std::size_t k = 0; k < items_.size(); ++k) {
        const Item& item = items_[k];
        // Rows in index order mostly share their first part.
        const bool first = k == 0 && !item.implied;
        std::optional<dedu::DecodedIndexPart> part;
        // Only the first part is looked up in lead_, which holds the last row's first part; later
        // parts depend on carry and are always decoded.
        if (const dedu::DecodedIndexPart* kept = first ? lead_.find(remaining) : nullptr) {
            part = *kept;
        } else {
            part = item.decoder.decode(item.implied, carry, remaining);
            if (first && part) lead_.keep(remaining, *part);
        }
        // A failed decode, or one using more arcs than are left, ends the split as not fitting; so
        // do arcs left over after the last item.
        if (!part || part->used > remaining.size()) {
            fits = false;
            break;
        }
        // The first arc of an InetAddressType part goes to the next item's decoder; any other part
        // clears it.
        if (item.inet_address_type) carry = remaining.front();
        else carry.reset();
        cells.push_back(std::move(part->text));
        remaining = remaining.subspan(part->used);
    }
    if (fits && remaining.empty()) return;
    // The partial cells are replaced by the dotted index and empty cells up to cell_count(): with
    // three items, the numbers and two empty cells.
    cells.resize(start);
    cells.push_back(snmp::dotted(index));
    cells.resize(start + cell_count());
    does_not_fit_ = true;
}

std::string index_does_not_fit_text(std::string_view table_name) {
    return fmt::format(
        "some rows of {} have an index that does not fit its INDEX; it is shown as numbers in the first index column",
        table_name);
}

std::string no_table_text(std::span<const std::uint32_t> oid) {
    return fmt::format("the MIB catalog has no table at {}; the columns are shown by number", snmp::with_dot(oid));
}

std::string no_column_text(std::span<const std::uint32_t> oid) {
    return fmt::format("none of the variables under {} is a column of a table entry; give the table or its entry",
                       snmp::with_dot(oid));
}

std::string value_cell(dedu::MibCatalog* catalog, bool csv, const snmp::VarBind& varbind) {
    std::string text;
    if (catalog) {
        text = dedu::render_value_cell(*catalog, varbind.oid, varbind.value, csv);
    } else {
        dedu::ValueText plain = dedu::plain_value_text(varbind.value);
        text = csv ? std::move(plain.raw) : std::move(plain.value);
    }
    // The grid escapes TAB, LF and CR so a value stays on one line; CSV, and text without them, is
    // returned unchanged.
    if (csv || text.find_first_of("\t\n\r") == std::string::npos) return text;
    return escape_cell(text);
}

}  // namespace oidgrid
