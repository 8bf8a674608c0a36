/*
 * Lays out a table as an aligned grid or as CSV lines. TableLines measures column widths once in
 * its constructor, as code points counted by non-continuation bytes. It then builds any line on
 * demand from a row callback, reusing one mutable row buffer. Grid mode has a heading and a dash
 * line, CSV one header row, and -q none. Grid cells are padded and joined by two spaces, with
 * trailing white space cut from each line.
 */
#include "oidgrid-cmd/lines.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "dedu-zoz/text/csv.hpp"
#include "sys/unicode.hpp"

namespace oidgrid {

namespace {

// UTF-8 continuation bytes have the form 10xxxxxx.
bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The end of the text once trailing White_Space characters are gone.
std::size_t end_without_white_space(std::string_view text, std::size_t from) {
    // Fast path first: drop ASCII spaces, and stop if the byte before is visible ASCII.
    std::size_t end = text.size();
    // Most lines end in padding after a visible ASCII character.
    while (end > from && text[end - 1] == ' ') --end;
    if (end > from && text[end - 1] > ' ' && text[end - 1] < 0x7F) return end;
    // Otherwise step back one code point at a time, stopping when one fails to decode, fails to
    // end exactly at `end`, or is not White_Space. A trailing U+00A0 (bytes C2 A0) is removed this
    // way.
    while (end > from) {
        std::size_t start = end - 1;
        while (start > from && continuation(text[start])) --start;
        std::size_t p = start;
        auto cp = sys::next_code_point(text, p);
        if (!cp || p != end || !sys::is_white_space(*cp)) break;
        end = start;
    }
    return end;
}

}  // namespace

// Counts code points, not display columns, so a wide character counts as one.
std::size_t char_count(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) { return !continuation(c); }));
}

// Tab, LF and CR become \t, \n and \r, so a cell can never break a line.
void append_escaped_cell(std::string& out, std::string_view text) {
    // Runs without a tab, LF or CR go in whole.
    std::size_t from = 0;
    for (std::size_t k = 0; k < text.size(); ++k) {
        const char c = text[k];
        if (c != '\t' && c != '\n' && c != '\r') continue;
        out.append(text.substr(from, k - from)).push_back('\\');
        out.push_back(c == '\t' ? 't' : c == '\n' ? 'n' : 'r');
        from = k + 1;
    }
    out.append(text.substr(from));
}

std::string escape_cell(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    append_escaped_cell(out, text);
    return out;
}

// Extra cells or widths beyond the shorter span are ignored. Widths {3, 5} and cells {"a", "bc"}
// build "a    bc   ", which trimming makes "a    bc".
void append_grid_line(std::string& out, std::span<const std::size_t> widths, std::span<const std::string_view> cells) {
    const std::size_t start = out.size();
    const std::size_t n = std::min(widths.size(), cells.size());
    for (std::size_t k = 0; k < n; ++k) {
        if (k > 0) out += "  ";
        out += cells[k];
        const std::size_t chars = char_count(cells[k]);
        if (chars < widths[k]) out.append(widths[k] - chars, ' ');
    }
    // Trimming starts at this line's start, so text already in `out` is untouched.
    out.resize(end_without_white_space(out, start));
}

std::string grid_line(std::span<const std::size_t> widths, std::span<const std::string_view> cells) {
    std::string out;
    append_grid_line(out, widths, cells);
    return out;
}

// Fields are joined by commas through append_csv_field, with no line ending.
void append_csv_line(std::string& out, std::span<const std::string_view> cells) {
    for (std::size_t k = 0; k < cells.size(); ++k) {
        if (k > 0) out.push_back(',');
        dedu::append_csv_field(out, cells[k]);
    }
}

std::string csv_line(std::span<const std::string_view> cells) {
    std::string out;
    append_csv_line(out, cells);
    return out;
}

// One skip reads "once"; any other count is given as a number.
std::string incomplete_table_text(std::uint64_t skips) {
    if (skips == 1) return "the table is incomplete: the agent returned genErr once";
    return fmt::format("the table is incomplete: the agent returned genErr in {} places", skips);
}

TableLines::TableLines(std::span<const std::string> headings, std::size_t rows, RowCells row_cells, bool csv,
                       bool quiet, bool heading_when_empty)
    : headings_(headings), row_cells_(std::move(row_cells)), csv_(csv) {
    const std::size_t columns = headings.size();
    // A table without headings has no rows at all.
    rows_ = columns == 0 ? 0 : rows;
    // An empty table without heading_when_empty keeps no lines, not even a heading.
    if (rows_ == 0 && !heading_when_empty) return;
    if (!quiet) heading_lines_ = csv ? 1 : 2;
    if (csv) return;
    widths_.assign(columns, 0);
    if (!quiet)
        for (std::size_t k = 0; k < columns; ++k) widths_[k] = char_count(headings[k]);
    // Measuring calls row_cells_ for every row here, and append_line calls it again per line, so
    // the callback must give the same cells each time.
    for (std::size_t r = 0; r < rows_; ++r) {
        row_cells_(r, row_);
        for (std::size_t k = 0; k < columns; ++k) widths_[k] = std::max(widths_[k], char_count(row_[k]));
    }
}

// Cells are row-major, and a partial last row is dropped: 7 cells under 3 headings give 2 rows.
// The lambda keeps only the span, so the cells must outlive the TableLines.
TableLines::TableLines(std::span<const std::string> headings, std::span<const std::string_view> cells, bool csv,
                       bool quiet, bool heading_when_empty)
    : TableLines(
          headings, headings.empty() ? 0 : cells.size() / headings.size(),
          [cells, columns = headings.size()](std::size_t row, std::vector<std::string_view>& out) {
              const auto from = cells.subspan(row * columns, columns);
              out.assign(from.begin(), from.end());
          },
          csv, quiet, heading_when_empty) {}

void TableLines::line(std::size_t n, std::string& out) const {
    out.clear();
    append_line(n, out);
}

void TableLines::append_line(std::size_t n, std::string& out) const {
    const std::size_t columns = headings_.size();
    if (n < heading_lines_) {
        if (n == 0) {
            std::vector<std::string_view> texts(headings_.begin(), headings_.end());
            if (csv_) append_csv_line(out, texts);
            else append_grid_line(out, widths_, texts);
            return;
        }
        std::vector<std::string> dashes;
        dashes.reserve(columns);
        for (std::size_t w : widths_) dashes.emplace_back(w, '-');
        std::vector<std::string_view> texts(dashes.begin(), dashes.end());
        append_grid_line(out, widths_, texts);
        return;
    }
    row_cells_(n - heading_lines_, row_);
    if (csv_) append_csv_line(out, row_);
    else append_grid_line(out, widths_, row_);
}

// Builds every line at once, reusing the line-by-line path so the output matches TableLines
// exactly.
std::vector<std::string> table_lines(std::span<const std::string> headings, std::span<const std::string_view> cells,
                                     bool csv, bool quiet, bool heading_when_empty) {
    const TableLines lines(headings, cells, csv, quiet, heading_when_empty);
    std::vector<std::string> out(lines.size());
    for (std::size_t n = 0; n < lines.size(); ++n) lines.line(n, out[n]);
    return out;
}

}  // namespace oidgrid
