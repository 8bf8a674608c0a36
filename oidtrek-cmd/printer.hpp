// The rows of oidtrek on standard output: text lines by number or name, the
// value alone, or comma-separated rows; the count of rows per MIB.
#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "dedu-zoz/catalog/mibs.hpp"
#include "dedu-zoz/catalog/render.hpp"
#include "dedu-zoz/frame/output.hpp"
#include "snmp/value.hpp"

namespace oidtrek {

inline constexpr std::string_view unknown_mib = "unknown";
inline constexpr std::string_view reader_closed_text = "the reader closed the output";

struct RowPrinter {
    RowPrinter(dedu::MibCatalog* catalog, dedu::StdoutWriter& out, bool quiet, bool csv, bool numeric)
        : catalog(catalog), out(out), quiet(quiet), csv(csv), numeric(numeric) {}
    RowPrinter(const RowPrinter&) = delete;
    RowPrinter& operator=(const RowPrinter&) = delete;

    dedu::MibCatalog* catalog;  // with -m, when the catalog opened
    // Byte order of the names; filled only with a catalog.
    std::map<std::string, std::uint64_t> mib_rows;
    dedu::StdoutWriter& out;
    bool quiet;
    bool csv;
    bool numeric;
    bool reader_closed = false;

    // The lines of one answer are gathered and leave in one write, before
    // the walk sends its next request, before anything goes to standard
    // error, and at the end (see flush).
    std::string pending;
    // The first failed write; every later line gives it again.
    std::optional<std::string> failure;

    // Kept from row to row so that a row reuses their room.
    std::string scratch;
    dedu::RenderedVarbind rendered;
    std::pair<const std::string, std::uint64_t>* last_mib = nullptr;  // in mib_rows
};

// The line of one variable (the catalog's waiting warnings are written
// first, and the row is counted under its MIB); no line end.
std::string row_line(RowPrinter& printer, const snmp::VarBind& varbind);

// Prints one variable; the error is that of write_line.
std::expected<void, std::string> print_row(RowPrinter& printer, const snmp::VarBind& varbind);

// The text and "\n". The error is "the reader closed the output" (with
// reader_closed set) or "failed to write output: {}".
std::expected<void, std::string> write_line(RowPrinter& printer, std::string_view text);

// Writes what is gathered; the error as for write_line.
std::expected<void, std::string> flush(RowPrinter& printer);

}  // namespace oidtrek
