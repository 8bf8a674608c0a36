#include "oidtrek-cmd/printer.hpp"

#include "dedu-zoz/catalog/render.hpp"
#include "dedu-zoz/frame/report.hpp"
#include "dedu-zoz/text/csv.hpp"
#include "dedu-zoz/text/value_text.hpp"
#include "oidtrek-cmd/cli.hpp"
#include "snmp/oid.hpp"

namespace oidtrek {

namespace {

// Big enough for one answer of many rows; a longer run of rows leaves in pieces.
constexpr std::size_t flush_size = 64 * 1024;

void plain_row(RowPrinter& p, const snmp::VarBind& vb, std::string& out) {
    const dedu::PlainParts parts = dedu::plain_parts(vb.value, p.scratch);
    if (p.quiet && !p.csv) {
        out.append(parts.text);
        return;
    }
    snmp::append_with_dot(out, vb.oid);
    if (p.csv) {
        // An OID never needs quoting.
        out.push_back(',');
        dedu::append_csv_field(out, parts.type_label);
        out.push_back(',');
        dedu::append_csv_field(out, parts.text);
        return;
    }
    out.append(" = ");
    dedu::append_plain_line(out, parts);
}

// The row counted under its MIB; rows of one MIB mostly come in a run.
void count_row(RowPrinter& p, std::string_view mib) {
    if (!p.last_mib || p.last_mib->first != mib) p.last_mib = &*p.mib_rows.try_emplace(std::string(mib)).first;
    ++p.last_mib->second;
}

// The row's line appended to `out`, which may be the pending text: the
// catalog's warnings leave before anything of the row is added.
void append_row(RowPrinter& p, const snmp::VarBind& vb, std::string& out) {
    if (!p.catalog) return plain_row(p, vb, out);

    dedu::RenderedVarbind& rendered = p.rendered;
    dedu::render_varbind_into(*p.catalog, vb.oid, vb.value, rendered);
    if (!p.catalog->warnings.empty()) {
        // Standard output comes before standard error.
        (void)flush(p);
        dedu::print_warnings(program, p.catalog);
    }
    const std::string_view mib = rendered.module ? std::string_view(*rendered.module) : unknown_mib;
    count_row(p, mib);

    const dedu::ValueText& text = rendered.value_text;
    if (p.csv) {
        snmp::append_with_dot(out, vb.oid);
        out.push_back(',');
        if (rendered.name) dedu::append_csv_field(out, *rendered.name);
        out.push_back(',');
        dedu::append_csv_field(out, text.type_label);
        out.push_back(',');
        dedu::append_csv_field(out, text.raw);
        out.push_back(',');
        dedu::append_csv_field(out, dedu::plain_parts(vb.value, p.scratch).text);
        out.push_back(',');
        dedu::append_csv_field(out, mib);
        return;
    }
    if (p.quiet) {
        out.append(text.value);
        return;
    }
    if (rendered.name && !p.numeric) {
        out.append(*rendered.name).append(" = ").append(text.line);
        return;
    }
    snmp::append_with_dot(out, vb.oid);
    out.append(" = ").append(text.line);
    if (!rendered.name && !p.numeric) out.append("  [").append(mib).append("]");
}

}  // namespace

std::string row_line(RowPrinter& p, const snmp::VarBind& vb) {
    std::string line;
    append_row(p, vb, line);
    return line;
}

std::expected<void, std::string> print_row(RowPrinter& p, const snmp::VarBind& vb) {
    append_row(p, vb, p.pending);
    // A failed write leaves nothing pending; the row is not written.
    if (p.failure) {
        p.pending.clear();
        return std::unexpected(*p.failure);
    }
    p.pending.push_back('\n');
    if (p.pending.size() >= flush_size) return flush(p);
    return {};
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
