/*
 * Performs oidpeek's single GET and turns the one answered binding into printable text.
 * read_variable connects with the session options from the Cli, sends the GET, requires exactly
 * one binding and hands it to outcome_for. outcome_for gives plain text without a catalog, or a
 * name and decoded value with one, adding details under -d; an exception value also sets problem.
 */
#include "oidpeek-cmd/get.hpp"

#include <chrono>

#include <fmt/format.h>

#include "dedu-zoz/catalog/describe.hpp"
#include "dedu-zoz/catalog/render.hpp"
#include "dedu-zoz/frame/session.hpp"
#include "dedu-zoz/text/parse.hpp"
#include "dedu-zoz/text/value_text.hpp"
#include "snmp/client.hpp"
#include "snmp/oid.hpp"

namespace oidpeek {

ReadOutcome outcome_for(const snmp::VarBind& vb, const Cli& cli, dedu::MibCatalog* catalog) {
    ReadOutcome out;
    if (snmp::is_exception(vb.value)) {
        out.problem = fmt::format("{}: {}", dedu::plain_value_text(vb.value).value, snmp::with_dot(vb.oid));
        // With -q an exception leaves text empty, so main prints nothing on stdout and writes the
        // problem as an error line instead.
        if (cli.quiet) return out;
    }
    if (!catalog) {
        auto text = dedu::plain_value_text(vb.value);
        out.text = cli.quiet ? text.value : fmt::format("{} = {}", snmp::with_dot(vb.oid), text.line);
        return out;
    }
    auto rendered = dedu::render_varbind(*catalog, vb.oid, vb.value);
    if (cli.quiet) {
        out.text = rendered.value_text.value;
        return out;
    }
    // A known name gives "NAME = value"; otherwise the numeric OID is shown with a second line
    // naming its module or "unknown".
    if (rendered.name) out.text = fmt::format("{} = {}", *rendered.name, rendered.value_text.line);
    else
        out.text = fmt::format("{} = {}\nMIB: {}", snmp::with_dot(vb.oid), rendered.value_text.line,
                               rendered.module.value_or("unknown"));
    if (cli.describe) dedu::append_description(out.text, *catalog, vb.oid, vb.value);
    return out;
}

asio::awaitable<std::expected<ReadOutcome, std::string>> read_variable(snmp::Oid oid, const Cli& cli,
                                                                       dedu::MibCatalog* catalog) {
    auto client = co_await dedu::connect(cli);
    if (!client) co_return std::unexpected(std::move(client.error()));

    auto answer = co_await client->get(std::move(oid));
    if (!answer) co_return std::unexpected(fmt::format("SNMP GET failed: {}", answer.error().text()));
    // Zero or several bindings are rejected, since outcome_for reads only the first.
    if (answer->varbinds.size() != 1)
        co_return std::unexpected(fmt::format("unexpected SNMP response ({} varbind(s))", answer->varbinds.size()));
    co_return outcome_for(answer->varbinds.front(), cli, catalog);
}

}  // namespace oidpeek
