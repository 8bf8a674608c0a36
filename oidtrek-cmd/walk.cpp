/*
 * Runs oidtrek's walk and builds its closing report. run_walk connects and hooks a RowPrinter
 * flush before every request. It then writes the CSV header and walks either the subtree or
 * through the stop OID, reading the start OID with one GET when the subtree gave nothing or a stop
 * is given. The genErr places of the GET and the walk are summed into the incomplete-walk error.
 * The MIB list is written even after a failed walk, and a closed reader ends in success.
 */
#include "oidtrek-cmd/walk.hpp"

#include <algorithm>
#include <chrono>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "dedu-zoz/frame/report.hpp"
#include "dedu-zoz/frame/session.hpp"
#include "dedu-zoz/walk/walker.hpp"
#include "oidtrek-cmd/printer.hpp"

namespace oidtrek {

namespace {

// Lowers ASCII only, independent of the locale; used for the MIB list order.
char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The single GET of the start OID: a row when present, a counted warning on
// genErr. The outcome also settles a walk that heard nothing but genErr.
asio::awaitable<std::expected<dedu::ExactOutcome, std::string>> read_start(snmp::Client& client, const snmp::Oid& start,
                                                                           RowPrinter& printer) {
    auto outcome = co_await dedu::get_exact(client, start);
    if (!outcome) co_return std::unexpected(std::move(outcome.error()));
    // Present prints the row. GenErr first flushes, so the warning on stderr follows the rows
    // already gathered. Other outcomes print nothing.
    if (auto* present = std::get_if<dedu::exact::Present>(&*outcome)) {
        auto printed = print_row(printer, present->varbind);
        if (!printed) co_return std::unexpected(std::move(printed.error()));
    } else if (std::holds_alternative<dedu::exact::GenErr>(*outcome)) {
        (void)flush(printer);
        dedu::warning_line(program, dedu::skipped_variable_text(start));
    }
    co_return outcome;
}

// The genErr places of the GET and the walk together; the GET's own genErr
// already stands for an agent that answered nothing else.
std::uint64_t gen_err_places(const dedu::WalkSummary& walk, const dedu::ExactOutcome& start, const snmp::Oid& oid,
                             RowPrinter& printer) {
    // The GET's genErr counts as one more place, and read_start has already warned about it. For
    // example, 2 walk skips plus the GET give 3.
    if (std::holds_alternative<dedu::exact::GenErr>(start)) return walk.gen_err_skips + 1;
    // Otherwise one place and one warning are added only when the agent answered nothing but
    // genErr.
    if (!dedu::heard_only_gen_err(walk, start)) return walk.gen_err_skips;
    (void)flush(printer);
    dedu::warning_line(program, dedu::nothing_answered_text(oid));
    return walk.gen_err_skips + 1;
}

}  // namespace

bool mib_list_order(std::string_view a, std::string_view b) {
    const bool a_unknown = a == "unknown", b_unknown = b == "unknown";
    // "unknown" sorts after every other name.
    if (a_unknown != b_unknown) return b_unknown;
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(ascii_lower(x)) < static_cast<unsigned char>(ascii_lower(y));
    });
}

std::string closing_list(const std::map<std::string, std::uint64_t>& mib_rows) {
    if (mib_rows.empty()) return {};
    std::vector<std::pair<std::string_view, std::uint64_t>> entries(mib_rows.begin(), mib_rows.end());
    // stable_sort keeps the map's byte order for names that differ only in case, so IF-MIB stays
    // before if-mib.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& x, const auto& y) { return mib_list_order(x.first, y.first); });
    // The leading line feed leaves a blank line after the rows. {IF-MIB:3, unknown:1} gives
    // "\nMIBs:\n  IF-MIB (3)\n  unknown (1)".
    std::string text = "\nMIBs:";
    for (const auto& [name, count] : entries) fmt::format_to(std::back_inserter(text), "\n  {} ({})", name, count);
    return text;
}

std::optional<std::string> incomplete_walk_text(std::uint64_t total) {
    // Zero places means the walk is complete and no error is returned.
    if (total == 0) return std::nullopt;
    if (total == 1) return std::string("the walk is incomplete: the agent returned genErr once");
    return fmt::format("the walk is incomplete: the agent returned genErr in {} places", total);
}

asio::awaitable<std::expected<void, std::string>> run_walk(snmp::Oid start, std::optional<snmp::Oid> stop,
                                                           const Cli& cli, dedu::StdoutWriter& out,
                                                           dedu::MibCatalog* catalog) {
    // 1. The session.
    auto client = co_await dedu::connect(cli);
    if (!client) co_return std::unexpected(std::move(client.error()));

    // 2. The printer. The rows of one answer leave in one write just before
    // the next request does; once output has failed, nothing more is sent.
    RowPrinter printer(catalog, out, cli.quiet, cli.csv, cli.numeric);
    // This runs before each request, and an error refuses the send. Once output has failed, no
    // further request goes out.
    client->before_send([&printer]() -> std::optional<std::string> {
        auto written = flush(printer);
        if (!written) return std::move(written.error());
        return std::nullopt;
    });
    // Clears the hook on every exit from the coroutine, since the hook refers to printer, a local
    // here.
    struct Unhook {
        snmp::Client& client;
        ~Unhook() { client.before_send({}); }
    } unhook{*client};

    std::optional<std::string> walk_error;
    std::uint64_t gen_err_total = 0;

    // 3. The CSV header.
    if (cli.csv && !cli.quiet) {
        // With a catalog the header has the catalog columns. -q drops the header entirely.
        auto written = write_line(printer, catalog ? "OID,Name,Type,Value,Raw,MIB" : "OID,Type,Value");
        if (written) written = flush(printer);
        if (!written) walk_error = std::move(written.error());
    }

    // 4. The variables. A failed write of rows comes before the failure of
    // any later request, whose sending it refused.
    auto walked =
        [&printer](
            std::expected<dedu::WalkSummary, std::string> summary) -> std::expected<dedu::WalkSummary, std::string> {
        (void)flush(printer);
        // A failed row write wins over the walk's result, since that failure is why the next
        // request was refused.
        if (printer.failure) return std::unexpected(*printer.failure);
        return summary;
    };
    if (!walk_error) {
        dedu::OnVarbind on_varbind = [&printer](const snmp::VarBind& varbind) { return print_row(printer, varbind); };
        // At once, after the rows before the stretch.
        dedu::OnSkipped on_skipped = [&printer](const dedu::SkippedStretch& stretch) {
            (void)flush(printer);
            dedu::warning_line(program, dedu::skipped_stretch_text(stretch));
        };
        // from is moved into the walk, so start stays available for the GET and the genErr texts.
        snmp::Oid from = start;
        if (!stop) {
            const dedu::WalkEnd end = dedu::Subtree{start};
            auto summary = walked(co_await dedu::walk_subtree(std::move(from), *client, end, on_varbind, on_skipped));
            if (!summary) {
                walk_error = std::move(summary.error());
            } else if (summary->delivered) {
                gen_err_total = summary->gen_err_skips;
            } else {
                // Nothing came back under start, so one GET decides whether start itself is an
                // instance to print.
                auto read = co_await read_start(*client, start, printer);
                if (read) gen_err_total = gen_err_places(*summary, *read, start, printer);
                else walk_error = std::move(read.error());
            }
        } else {
            // With --stop-oid the start is read first, so its row comes ahead of the walk's rows.
            auto read = co_await read_start(*client, start, printer);
            if (!read) {
                walk_error = std::move(read.error());
            } else {
                const dedu::WalkEnd end = dedu::Through{*stop};
                auto summary =
                    walked(co_await dedu::walk_subtree(std::move(from), *client, end, on_varbind, on_skipped));
                if (summary) gen_err_total = gen_err_places(*summary, *read, start, printer);
                else walk_error = std::move(summary.error());
            }
        }
    }
    (void)flush(printer);
    // A failure from this last flush also becomes the walk error.
    if (printer.failure) walk_error = *printer.failure;

    // 5. The closing list of MIBs, also after a failed walk.
    std::optional<std::string> list_error;
    // The list is skipped for -q and -csv and once the reader is gone. mib_rows fills only with a
    // catalog, so without -m there is no list.
    if (!cli.quiet && !cli.csv && !printer.reader_closed && !printer.mib_rows.empty()) {
        auto written = write_line(printer, closing_list(printer.mib_rows));
        if (written) written = flush(printer);
        if (!written) list_error = std::move(written.error());
    }

    // 6. The result.
    if (printer.reader_closed) co_return std::expected<void, std::string>{};
    // The walk's error outranks the list's, and both outrank the genErr report.
    if (walk_error) co_return std::unexpected(std::move(*walk_error));
    if (list_error) co_return std::unexpected(std::move(*list_error));
    if (auto incomplete = incomplete_walk_text(gen_err_total)) co_return std::unexpected(std::move(*incomplete));
    co_return std::expected<void, std::string>{};
}

}  // namespace oidtrek
