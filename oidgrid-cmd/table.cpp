/*
 * Reads a table from an agent and prints it. run_table connects, finds the catalog's table for the
 * OID, walks the subtree under its base and hands each variable to a TableStore through
 * collect_varbind. After the walk the store is finished, and print_table builds the headings and
 * index cells and writes every line of a TableLines in chunks. table_outcome then chooses which of
 * the walk error, write failure, missing columns and genErr gaps is returned.
 */
#include "oidgrid-cmd/table.hpp"

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

#include "dedu-zoz/frame/report.hpp"
#include "dedu-zoz/frame/session.hpp"
#include "dedu-zoz/walk/walker.hpp"
#include "oidgrid-cmd/lines.hpp"

namespace oidgrid {

namespace {

// Lines go out in writes of about this size.
constexpr std::size_t write_size = 64 * 1024;

// Offsets stay valid while the text grows and reallocates, which views would not.
struct TextAt {
    std::size_t at = 0;
    std::size_t size = 0;
};

WriteOutcome write_lines(const TableLines& lines, dedu::StdoutWriter& out) {
    std::string chunk;
    // Lines are made one at a time and sent once the chunk reaches write_size; after the writer
    // has ended no more lines are made.
    for (std::size_t n = 0; n < lines.size() && !out.ended(); ++n) {
        lines.append_line(n, chunk);
        chunk.push_back('\n');
        if (chunk.size() >= write_size) {
            out.write(chunk);
            chunk.clear();
        }
    }
    if (!chunk.empty() && !out.ended()) out.write(chunk);
    // A reader that went away is checked before a write failure and reported apart from it;
    // table_outcome treats it as success.
    if (out.reader_gone()) return WriteOutcome{WriteOutcome::Kind::ReaderGone, {}};
    if (out.failure()) return WriteOutcome{WriteOutcome::Kind::Failed, *out.failure()};
    return WriteOutcome{};
}

}  // namespace

std::expected<void, std::string> collect_varbind(TableStore& store, dedu::MibCatalog* catalog, bool csv,
                                                 const snmp::VarBind& variable) {
    // The value is rendered only when the store keeps the cell; a variable outside the table is
    // dropped and the walk goes on, since this never fails.
    store.add(variable.oid, [&] { return value_cell(catalog, csv, variable); });
    return {};
}

WriteOutcome print_table(const TableStore& store, const dedu::TableRef* table, dedu::MibCatalog* catalog, bool csv,
                         bool quiet, dedu::StdoutWriter& out) {
    TableHeadings shape = table_headings(table, store.seen_columns());
    IndexSplitter splitter(table, catalog);
    const std::size_t index_count = shape.index.size();

    std::vector<std::string> headings = std::move(shape.index);
    for (ShownColumn& column : shape.shown) headings.push_back(std::move(column.heading));

    // Index cells go into one text; views into it are taken once it is whole.
    std::string index_text;
    std::vector<TextAt> index_at;
    // index_count cells per row, row after row: row r's cell k is at r * index_count + k.
    index_at.reserve(store.row_count() * index_count);
    std::vector<std::string> parts;
    for (std::size_t r = 0; r < store.row_count(); ++r) {
        parts.clear();
        splitter.split(store.row_index(r), parts);
        // The splitter's cell_count() can differ from the number of index headings; the resize
        // pads with empty cells or cuts to match.
        parts.resize(index_count);
        for (const std::string& part : parts) {
            const std::size_t at = index_text.size();
            if (csv) index_text += part;
            else append_escaped_cell(index_text, part);
            index_at.push_back(TextAt{at, index_text.size() - at});
        }
    }

    // A row's cells are made when its line is: only the cells received are
    // held, never rows x columns. Both the row's cells and the shown columns
    // ascend by number.
    const std::string_view index_view(index_text);
    const std::vector<ShownColumn>& shown = shape.shown;
    auto row_cells = [&](std::size_t r, std::vector<std::string_view>& cells) {
        cells.assign(index_count + shown.size(), std::string_view());
        for (std::size_t k = 0; k < index_count; ++k) {
            const TextAt& at = index_at[r * index_count + k];
            cells[k] = index_view.substr(at.at, at.size);
        }
        const TableStore::CellRange range = store.cell_range(r);
        auto column = shown.begin();
        // Merges two ascending lists, moving the shown-column iterator forward only. Example:
        // shown [2, 4, 5] and cells of columns [1, 4, 6]: 1 lands on 2 and is skipped, 4 fills the
        // second shown cell, 6 runs past the end.
        for (std::size_t position = range.begin; position < range.end; ++position) {
            const TableStore::Cell cell = store.cell(position);
            column =
                std::partition_point(column, shown.end(), [&](const ShownColumn& c) { return c.number < cell.column; });
            if (column == shown.end()) break;
            if (column->number == cell.column)
                cells[index_count + static_cast<std::size_t>(column - shown.begin())] = cell.text;
        }
    };

    if (splitter.does_not_fit() && table)
        dedu::warning_line(program, index_does_not_fit_text(dedu::table_qualified_name(*table->module, table->table)));
    // Only a table known to the catalog prints its headings when it has no rows; row_cells refers
    // to this call's locals, so the lines are written before it returns.
    const TableLines lines(headings, store.row_count(), row_cells, csv, quiet, table != nullptr);
    if (catalog) dedu::print_warnings(program, catalog);
    return write_lines(lines, out);
}

std::expected<void, std::string> table_outcome(const WriteOutcome& written, const WalkResult& walk, bool no_column,
                                               std::span<const std::uint32_t> walked_oid) {
    // The order sets what is reported: a reader gone is success whatever else happened, then a
    // walk error, a write failure, no columns, and last the genErr skips.
    if (written.kind == WriteOutcome::Kind::ReaderGone) return {};
    if (walk.error) return std::unexpected(*walk.error);
    if (written.kind == WriteOutcome::Kind::Failed) return std::unexpected(written.error);
    if (no_column) return std::unexpected(no_column_text(walked_oid));
    if (walk.gen_err_skips > 0) return std::unexpected(incomplete_table_text(walk.gen_err_skips));
    return {};
}

asio::awaitable<std::expected<void, std::string>> run_table(snmp::Oid oid, const Cli& cli, dedu::StdoutWriter& out,
                                                            dedu::MibCatalog* catalog) {
    auto client = co_await dedu::connect(cli);
    if (!client) co_return std::unexpected(std::move(client.error()));

    std::optional<dedu::TableRef> table;
    if (catalog) {
        table = dedu::table_for_oid(*catalog, oid);
        if (!table) dedu::warning_line(program, no_table_text(oid));
    }
    // With a table the walk starts at the table's OID rather than the OID given; without one the
    // columns are shown by number.
    const snmp::Oid base = table ? table->oid : oid;
    std::optional<snmp::Oid> entry;
    if (table) entry = dedu::entry_oid(table->oid);
    TableStore store(base, std::move(entry));
    // Index-named columns keep no values but still make rows.
    if (table)
        for (std::uint32_t column : hidden_columns(*table)) store.hide_column(column);

    const bool csv = cli.csv;
    dedu::OnVarbind on_varbind = [&store, catalog, csv](const snmp::VarBind& variable) {
        return collect_varbind(store, catalog, csv, variable);
    };
    dedu::OnSkipped on_skipped = [](const dedu::SkippedStretch& stretch) {
        dedu::warning_line(program, dedu::skipped_stretch_text(stretch));
    };
    const dedu::WalkEnd end = dedu::Subtree{base};
    snmp::Oid start = base;
    auto walked = co_await dedu::walk_subtree(std::move(start), *client, end, on_varbind, on_skipped);

    WalkResult walk;
    if (!walked) {
        walk.error = std::move(walked.error());
    } else {
        walk.gen_err_skips = walked->gen_err_skips;
        // An agent that fails every request is no empty table: one place
        // missed. The GET of the base OID tells it from genErr past the end.
        if (walked->nothing_answered) {
            auto read = co_await dedu::get_exact(*client, base);
            if (!read) {
                walk.error = std::move(read.error());
            } else if (dedu::heard_only_gen_err(*walked, *read)) {
                dedu::warning_line(program, dedu::nothing_answered_text(base));
                ++walk.gen_err_skips;
            }
        }
    }
    // Runs after a walk error too, so the rows read before it are printed.
    store.finish();
    // Variables came, but none had a column and an index under the entry.
    const bool no_column = store.received() > 0 && store.row_count() == 0;
    const WriteOutcome written = print_table(store, table ? &*table : nullptr, catalog, cli.csv, cli.quiet, out);
    co_return table_outcome(written, walk, no_column, base);
}

}  // namespace oidgrid
