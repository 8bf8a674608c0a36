// The texts of a printed table: grid and CSV lines, index numbers, the
// incomplete-table error, and every line of a table made from its cells.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace oidgrid {

// Characters (Unicode scalar values) of UTF-8 text; a byte of an invalid
// sequence counts as one.
std::size_t char_count(std::string_view text);

// TAB, LF and CR as the two-character escapes \t, \n and \r.
std::string escape_cell(std::string_view text);
// The same, appended to `out`.
void append_escaped_cell(std::string& out, std::string_view text);

// Cells padded to their widths, joined by two blanks, trailing white space removed.
std::string grid_line(std::span<const std::size_t> widths, std::span<const std::string_view> cells);
void append_grid_line(std::string& out, std::span<const std::size_t> widths, std::span<const std::string_view> cells);

// Cells as CSV fields joined by ",".
std::string csv_line(std::span<const std::string_view> cells);
void append_csv_line(std::string& out, std::span<const std::string_view> cells);

// The error of a table printed with `skips` (at least 1) genErr places left out.
std::string incomplete_table_text(std::uint64_t skips);

// Writes the cells of row `row` in place of the buffer's: one per heading, in
// their final form (escaped for the grid).
using RowCells = std::function<void(std::size_t row, std::vector<std::string_view>& cells)>;

// Every line of a table, made one at a time so that no line is held longer
// than its writing. The cells are asked for row by row, so a sparse table
// is never held as rows x columns.
class TableLines {
public:
    // An empty table (no rows) has no lines at all unless `heading_when_empty`.
    TableLines(std::span<const std::string> headings, std::size_t rows, RowCells row_cells, bool csv, bool quiet,
               bool heading_when_empty);
    // `cells` holds headings.size() cells per row, row after row.
    TableLines(std::span<const std::string> headings, std::span<const std::string_view> cells, bool csv, bool quiet,
               bool heading_when_empty);

    std::size_t size() const { return heading_lines_ + rows_; }
    // Line `n` (below size()), without its line end, in place of the buffer's text.
    void line(std::size_t n, std::string& out) const;
    // The same line after the buffer's text.
    void append_line(std::size_t n, std::string& out) const;
    const std::vector<std::size_t>& widths() const { return widths_; }

private:
    std::span<const std::string> headings_;
    RowCells row_cells_;
    bool csv_ = false;
    std::size_t rows_ = 0;
    std::size_t heading_lines_ = 0;
    std::vector<std::size_t> widths_;            // grid only
    mutable std::vector<std::string_view> row_;  // the row being made
};

// All lines at once, for callers that need them together.
std::vector<std::string> table_lines(std::span<const std::string> headings, std::span<const std::string_view> cells,
                                     bool csv, bool quiet, bool heading_when_empty);

}  // namespace oidgrid
