/*
 * Sends a RowPlan's SETs in order over one connection, stopping at the first that fails, and
 * gathers the answer bindings for printing. A failure text gets a note on the row's state. If the
 * answer was malformed, or a timeout came after the request was sent, the agent may have acted. If
 * the second SET of a -wait plan failed outright, the half-made row is either left with -keep or
 * destroyed again.
 */
#include "oidentry-cmd/row_set.hpp"

#include <chrono>
#include <utility>

#include <fmt/format.h>

#include "dedu-zoz/frame/session.hpp"
#include "dedu-zoz/typing/set_answer.hpp"
#include "snmp/client.hpp"
#include "snmp/oid.hpp"

namespace oidentry {

std::string unknown_outcome_note(bool remove, const snmp::Oid& row_status_oid) {
    return fmt::format("; the agent may have {} the row anyway: check with oidpeek -o:{}",
                       remove ? "deleted" : "changed", snmp::with_dot(row_status_oid));
}

std::string kept_row_note(const snmp::Oid& row_status_oid) {
    return fmt::format(
        "; the row is left in the agent but not active (-keep): fix it with oidpoke and set {} to active(1), or "
        "delete it with oidentry -rm",
        snmp::with_dot(row_status_oid));
}

// A client error is rendered against the bindings sent. A reply with a different binding count is
// a failure even though the transport succeeded.
std::optional<std::string> set_failure(const std::expected<std::vector<snmp::VarBind>, snmp::Error>& answer,
                                       const std::vector<snmp::VarBind>& sent, dedu::MibCatalog* catalog) {
    if (!answer) return dedu::list_set_failure(answer.error(), sent, catalog);
    if (answer->size() != sent.size()) return fmt::format("unexpected SNMP response ({} varbind(s))", answer->size());
    return std::nullopt;
}

asio::awaitable<RowResult> run_row(RowPlan plan, const Cli& cli, dedu::MibCatalog* catalog) {
    auto client = co_await dedu::connect(cli);
    if (!client) co_return std::unexpected(std::move(client.error()));

    std::vector<snmp::VarBind> answers;
    for (std::size_t k = 0; k < plan.sets.size(); ++k) {
        // Copied because set_many consumes the request, while plan.sets[k] is still needed for the
        // failure text.
        std::vector<snmp::VarBind> request = plan.sets[k];
        auto answer = co_await client->set_many(std::move(request));
        auto failure = set_failure(answer, plan.sets[k], catalog);
        if (!failure) {
            answers.insert(answers.end(), answer->begin(), answer->end());
            continue;
        }
        // An answer of the wrong shape says as little about the row as no
        // answer; a SET that never left (SNMPv3 discovery timed out) is a
        // failure like any other.
        const bool outcome_unknown =
            answer.has_value() || (answer.error().is(snmp::ErrorKind::Timeout) && answer.error().request_sent());
        if (outcome_unknown) {
            *failure += unknown_outcome_note(cli.remove, plan.row_status_oid);
        } else if (k == 1) {
            if (cli.keep) {
                *failure += kept_row_note(plan.row_status_oid);
            } else {
                snmp::Oid oid = plan.row_status_oid;
                snmp::Value destroy{snmp::Integer{row_destroy}};
                auto removed = co_await client->set(std::move(oid), std::move(destroy));
                if (removed) {
                    *failure += "; the row was removed again";
                } else {
                    *failure += fmt::format(
                        "; removing the row with destroy(6) failed too: {}. It is left in the agent but not active",
                        removed.error().text());
                }
            }
        }
        co_return std::unexpected(std::move(*failure));
    }
    // An empty optional tells the caller to print nothing.
    if (cli.quiet) co_return std::optional<std::string>();
    co_return std::optional<std::string>(dedu::answer_text(catalog, answers));
}

}  // namespace oidentry
