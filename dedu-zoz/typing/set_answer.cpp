/*
 * Formats the bindings an agent returns to a SET, and the failure messages of a SET. answer_text
 * joins answer_entry lines, each named through the catalog when one is given. list_set_failure
 * goes to the innermost error to name the status and, where it can, the failing variable.
 */
#include "dedu-zoz/typing/set_answer.hpp"

#include <optional>

#include <fmt/format.h>

#include "dedu-zoz/catalog/render.hpp"
#include "dedu-zoz/text/parse.hpp"
#include "dedu-zoz/text/value_text.hpp"

namespace dedu {

std::string answer_entry(MibCatalog* catalog, const snmp::VarBind& varbind) {
    // Without a catalog nothing is looked up; varbind_line prints the raw OID and value.
    if (!catalog) return varbind_line(varbind.oid, varbind.value);
    auto rendered = render_varbind(*catalog, varbind.oid, varbind.value);
    if (rendered.name) return fmt::format("{} = {}", *rendered.name, rendered.value_text.line);
    // The catalog rendered the value but found no object name, so the module is shown instead, or
    // unknown.
    return fmt::format("{} = {}\nMIB: {}", oid_text(varbind.oid), rendered.value_text.line,
                       rendered.module.value_or("unknown"));
}

std::string answer_text(MibCatalog* catalog, std::span<const snmp::VarBind> answer) {
    std::string text;
    for (const snmp::VarBind& varbind : answer) {
        // The separator goes before every entry but the first, so no line feed trails.
        if (!text.empty()) text += '\n';
        text += answer_entry(catalog, varbind);
    }
    return text;
}

std::string single_set_failure(const snmp::Error& error) { return fmt::format("SNMP SET failed: {}", error.text()); }

std::string list_set_failure(const snmp::Error& error, std::span<const snmp::VarBind> sent, MibCatalog* catalog) {
    const snmp::Error& inner = error.innermost();
    // Only agent error statuses get the detailed texts; any other error keeps the client's own
    // text.
    if (inner.kind() != snmp::ErrorKind::ErrorStatus) return fmt::format("SNMP SET failed: {}", error.text());
    if (inner.status() == snmp::status_too_big) {
        if (sent.size() == 1)
            return "SNMP SET failed: the agent answered tooBig: the value is too big for one request to it";
        return fmt::format(
            "SNMP SET failed: the agent answered tooBig: {} variables are too many for one request to it. Split them "
            "into several runs, which are then not all-or-nothing",
            sent.size());
    }
    const std::string status = snmp::status_name(inner.status());
    std::optional<snmp::Oid> failing = inner.failing_oid();
    // The error index is 1-based into the request; 0 or an index past the sent list names no
    // variable. For example, index 2 of three sent names sent[1].
    if (!failing && inner.error_index() >= 1 && inner.error_index() <= sent.size())
        failing = sent[inner.error_index() - 1].oid;
    if (!failing) return fmt::format("SNMP SET failed: {}", status);

    std::optional<std::string> name;
    // Only the rendered name is read, so a Null value is enough here.
    if (catalog) name = render_varbind(*catalog, *failing, snmp::Value{snmp::Null{}}).name;
    return fmt::format("SNMP SET failed: {} for {}", status, name ? *name : oid_text(*failing));
}

}  // namespace dedu
