/*
 * Sends oidpoke's SET and turns the agent's answer into the text to print. run_set connects and
 * sends one request: set for the -o variable, or set_many for a list. It hands the answer and the
 * sent varbinds to set_result, which chooses between the error message, nothing, or the lines to
 * print.
 */
#include "oidpoke-cmd/set.hpp"

#include <chrono>

#include <fmt/format.h>

#include "dedu-zoz/catalog/render.hpp"
#include "dedu-zoz/frame/session.hpp"
#include "dedu-zoz/text/value_text.hpp"
#include "dedu-zoz/typing/set_answer.hpp"
#include "snmp/client.hpp"

namespace oidpoke {

SetResult set_result(const std::expected<std::vector<snmp::VarBind>, snmp::Error>& answer,
                     const std::vector<snmp::VarBind>& sent, bool from_list, bool quiet, dedu::MibCatalog* catalog) {
    if (!answer) {
        // A failed list SET is reported with the sent varbinds and the catalog, so the message can
        // refer to the variables. A single SET needs only the error.
        if (!from_list) return std::unexpected(dedu::single_set_failure(answer.error()));
        return std::unexpected(dedu::list_set_failure(answer.error(), sent, catalog));
    }
    // An answer of a different length cannot be matched to the request.
    if (answer->size() != sent.size())
        return std::unexpected(fmt::format("unexpected SNMP response ({} varbind(s))", answer->size()));
    // -q with a list prints nothing. -q with -o falls through and prints the value alone.
    if (quiet && from_list) return std::optional<std::string>();
    if (!quiet) return std::optional<std::string>(dedu::answer_text(catalog, *answer));

    std::string text;
    for (const snmp::VarBind& vb : *answer) {
        if (!text.empty()) text += '\n';
        // With a catalog the value is rendered through it; without one, the plain value text is
        // used.
        text += catalog ? dedu::render_varbind(*catalog, vb.oid, vb.value).value_text.value
                        : dedu::plain_value_text(vb.value).value;
    }
    return std::optional<std::string>(std::move(text));
}

asio::awaitable<SetResult> run_set(std::vector<snmp::VarBind> variables, bool from_list, const Cli& cli,
                                   dedu::MibCatalog* catalog) {
    auto client = co_await dedu::connect(cli);
    if (!client) co_return std::unexpected(std::move(client.error()));

    // This is a copy, because set_result still needs variables after the request has been moved
    // into the client.
    std::vector<snmp::VarBind> request = variables;
    std::expected<std::vector<snmp::VarBind>, snmp::Error> answer;
    if (from_list) {
        answer = co_await client->set_many(std::move(request));
    } else {
        snmp::Oid oid = request.front().oid;
        snmp::Value value = request.front().value;
        answer = co_await client->set(std::move(oid), std::move(value));
    }
    co_return set_result(answer, variables, from_list, cli.quiet, catalog);
}

}  // namespace oidpoke
