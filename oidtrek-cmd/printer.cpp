#include "oidtrek-cmd/printer.hpp"

#include <charconv>

#include <fmt/format.h>

#include "dedu-zoz/catalog/render.hpp"
#include "dedu-zoz/frame/report.hpp"
#include "dedu-zoz/text/csv.hpp"
#include "dedu-zoz/text/value_text.hpp"
#include "oidtrek-cmd/cli.hpp"

namespace oidtrek {

namespace {

// Big enough for one answer of many rows; a longer run of rows leaves in pieces.
constexpr std::size_t flush_size = 64 * 1024;

// The dotted OID with its leading dot; every row has one, so it is kept cheap.
void append_oid(std::string& line, const snmp::Oid& oid) {
    char digits[12];
    for (std::uint32_t arc : oid) {
        line.push_back('.');
        auto end = std::to_chars(digits, digits + sizeof digits, arc).ptr;
        line.append(digits, end);
    }
    if (oid.empty()) line.push_back('.');
}

// "{oid} = {text}", or "{oid},..." for CSV (an OID never needs quoting).
std::string oid_line(const snmp::Oid& oid, std::string_view separator, std::size_t more) {
    std::string line;
    line.reserve(oid.size() * 4 + separator.size() + more);
    append_oid(line, oid);
    line.append(separator);
    return line;
}

std::string plain_line(const RowPrinter& p, const snmp::VarBind& vb) {
    dedu::ValueText text = dedu::plain_value_text(vb.value);
    if (p.csv) {
        std::string line = oid_line(vb.oid, ",", text.type_label.size() + text.raw.size() + 3);
        dedu::append_csv_field(line, text.type_label);
        line.push_back(',');
        dedu::append_csv_field(line, text.raw);
        return line;
    }
    if (p.quiet) return std::move(text.value);
    std::string line = oid_line(vb.oid, " = ", text.line.size());
    line.append(text.line);
    return line;
}

}  // namespace

std::string row_line(RowPrinter& p, const snmp::VarBind& vb) {
    if (!p.catalog) return plain_line(p, vb);

    dedu::RenderedVarbind rendered = dedu::render_varbind(*p.catalog, vb.oid, vb.value);
    if (!p.catalog->warnings.empty()) {
        // Standard output comes before standard error.
        (void)flush(p);
        dedu::print_warnings(program, p.catalog);
    }
    const std::string mib = rendered.module ? std::move(*rendered.module) : std::string(unknown_mib);
    ++p.mib_rows[mib];

    const dedu::ValueText& text = rendered.value_text;
    if (p.csv) {
        std::string line = oid_line(vb.oid, ",", 0);
        if (rendered.name) dedu::append_csv_field(line, *rendered.name);
        line.push_back(',');
        dedu::append_csv_field(line, text.type_label);
        line.push_back(',');
        dedu::append_csv_field(line, text.raw);
        line.push_back(',');
        dedu::append_csv_field(line, dedu::plain_value_text(vb.value).raw);
        line.push_back(',');
        dedu::append_csv_field(line, mib);
        return line;
    }
    if (p.quiet) return text.value;
    if (p.numeric) return oid_line(vb.oid, " = ", text.line.size()).append(text.line);
    if (rendered.name) return fmt::format("{} = {}", *rendered.name, text.line);
    return oid_line(vb.oid, " = ", text.line.size() + mib.size() + 4)
        .append(text.line)
        .append("  [")
        .append(mib)
        .append("]");
}

std::expected<void, std::string> print_row(RowPrinter& p, const snmp::VarBind& vb) {
    std::string line = row_line(p, vb);
    return write_line(p, line);
}

std::expected<void, std::string> write_line(RowPrinter& p, std::string_view text) {
    if (p.failure) return std::unexpected(*p.failure);
    p.pending.append(text).push_back('\n');
    if (p.pending.size() >= flush_size) return flush(p);
    return {};
}

std::expected<void, std::string> flush(RowPrinter& p) {
    if (p.failure) return std::unexpected(*p.failure);
    if (p.pending.empty()) return {};
    const bool written = p.out.write(p.pending);
    p.pending.clear();
    if (written) return {};
    if (p.out.reader_gone()) {
        p.reader_closed = true;
        p.failure = std::string(reader_closed_text);
    } else {
        p.failure = p.out.failure().value_or("failed to write output");
    }
    return std::unexpected(*p.failure);
}

}  // namespace oidtrek
