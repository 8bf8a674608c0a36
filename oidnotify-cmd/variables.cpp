/*
 * Turns the notification's variables given on the command line into resolved, typed entries. The
 * -vid list is split at the delimiter and paired item by item with the -val list and, if given,
 * the -vtp list; otherwise the -vb and -vbf lines are gathered. Each variable keeps its origin,
 * either a list position or a varbind source, so that error messages can say where it came from.
 * NotificationKeying resolves each OID text into the key that dedu::type_variables uses to type
 * and order the variables, and its notes are returned with them as text.
 */
#include "oidnotify-cmd/variables.hpp"

#include <fmt/format.h>

#include "dedu-zoz/frame/oid_argument.hpp"
#include "dedu-zoz/text/parse.hpp"
#include "dedu-zoz/typing/variables.hpp"
#include "snmp/oid.hpp"
#include "sys/unicode.hpp"

namespace oidnotify {

namespace {

// An empty delimiter cuts between characters: one empty item before the
// first, one after the last, and never inside a multi-byte character.
std::vector<std::string> split_characters(std::string_view text) {
    // This leading empty item and the trailing one below mean "ab" splits into "", "a", "b", "",
    // and an empty text into two empty items.
    std::vector<std::string> items;
    items.emplace_back();
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t next = pos;
        // Taking one byte on failure means pos always moves forward, so the loop ends even on text
        // that is not valid UTF-8.
        if (!sys::next_code_point(text, next)) next = pos + 1;  // a stray byte is one item
        items.emplace_back(text.substr(pos, next - pos));
        pos = next;
    }
    items.emplace_back();
    return items;
}

// One gives "1 OID"; zero and every other count take the plural, as in "0 OIDs" or "3 OIDs".
std::string count_text(std::size_t count, std::string_view word) {
    if (count == 1) return fmt::format("1 {}", word);
    return fmt::format("{} {}s", count, word);
}

}  // namespace

std::vector<std::string> split_list(const Cli& cli, std::string_view text) {
    // Without a delimiter the whole text is a single item, so the lists describe exactly one
    // variable.
    if (!cli.delimiter) return {std::string(text)};
    const std::string& del = *cli.delimiter;
    if (del.empty()) return split_characters(text);
    std::vector<std::string> items;
    std::size_t start = 0;
    // Each match ends one item and the text after the last match is always added, so "a,,b" split
    // at "," gives "a", "", "b", and a trailing delimiter gives a trailing empty item.
    for (;;) {
        const std::size_t found = text.find(del, start);
        if (found == std::string_view::npos) break;
        items.emplace_back(text.substr(start, found - start));
        start = found + del.size();
    }
    items.emplace_back(text.substr(start));
    return items;
}

std::expected<std::vector<NotificationVariable>, std::string> list_variables(const Cli& cli,
                                                                             std::string_view var_oids) {
    const auto oids = split_list(cli, var_oids);
    // A missing -val is split as an empty text: one empty value with a non-empty delimiter or with
    // none, which pairs with a single OID.
    const auto values = split_list(cli, cli.var_values.value_or(""));
    std::optional<std::vector<dedu::ValueType>> types;
    if (cli.var_types) {
        types.emplace();
        // The first type that fails to parse ends the whole call with that parse error.
        for (const auto& item : split_list(cli, *cli.var_types)) {
            auto type = dedu::parse_value_type(item);
            if (!type) return std::unexpected(std::move(type.error()));
            types->push_back(*type);
        }
    }
    // All lists must have the same length; for example two OIDs, one type and two values give
    // "-vid has 2 OIDs, -vtp 1 type and -val 2 values; give one of each per variable, split at
    // ','".
    if (values.size() != oids.size() || (types && types->size() != oids.size())) {
        const std::string type_part = types ? fmt::format(", -vtp {}", count_text(types->size(), "type")) : "";
        return std::unexpected(fmt::format("-vid has {}{} and -val {}; give one of each per variable, split at '{}'",
                                           count_text(oids.size(), "OID"), type_part,
                                           count_text(values.size(), "value"), cli.delimiter.value_or("")));
    }
    std::vector<NotificationVariable> out;
    out.reserve(oids.size());
    for (std::size_t i = 0; i < oids.size(); ++i) {
        NotificationVariable v;
        v.oid_text = oids[i];
        v.value_text = values[i];
        if (types) v.value_type = (*types)[i];
        // The position counts from 1 and the total is kept, so prefix_origin can leave the message
        // bare for a list of one.
        v.origin = ListItem{i + 1, oids.size()};
        out.push_back(std::move(v));
    }
    return out;
}

std::string origin_text(const VariableOrigin& origin) {
    // A list item reads as "item 2 of -vid"; any other origin is a varbind source labelled by
    // dedu.
    if (const auto* item = std::get_if<ListItem>(&origin)) return fmt::format("item {} of -vid", item->number);
    return dedu::source_label(std::get<dedu::VarbindSource>(origin));
}

std::string prefix_origin(const VariableOrigin& origin, std::string_view message) {
    if (const auto* item = std::get_if<ListItem>(&origin)) {
        // With a single -vid item there is nothing to tell apart, so no prefix; otherwise the
        // message becomes "item 2 of -vid: message".
        if (item->count == 1) return std::string(message);
        return fmt::format("{}: {}", origin_text(origin), message);
    }
    return dedu::with_source(std::get<dedu::VarbindSource>(origin), message);
}

namespace {

// The notification's variables keyed by their OIDs, from the lists or the -vb/-vbf lines.
struct NotificationKeying {
    using Key = snmp::Oid;
    using Hash = dedu::ArcsHash;
    using Origin = VariableOrigin;
    // Set from cli.mib and the catalog in collect_variables, and passed to resolve_oid_argument
    // for every variable.
    bool mib_given = false;
    dedu::MibCatalog* catalog = nullptr;

    // On success the value text and origin are moved out of v, so v is left hollow; on failure the
    // resolve error carries v's origin.
    std::expected<dedu::KeyedVariable<Key, Origin>, std::string> key(NotificationVariable& v) const {
        auto oid = dedu::resolve_oid_argument(v.oid_text, mib_given, catalog);
        if (!oid) return std::unexpected(prefix_origin(v.origin, oid.error()));
        // The resolved OID is copied as the key because the original is moved into the binding's
        // OID field of the same entry.
        snmp::Oid key = *oid;
        return dedu::KeyedVariable<Key, Origin>{std::move(key),          std::move(*oid), {},
                                                std::move(v.value_text), v.value_type,    std::move(v.origin)};
    }
    // Both names are the numeric OID text, so checked and unchecked messages read alike.
    static std::string name(const dedu::KeyedVariable<Key, Origin>& v) { return dedu::oid_text(v.oid); }
    static std::string unchecked_name(const dedu::KeyedVariable<Key, Origin>& v) { return name(v); }
    static std::string origin_text(const Origin& origin) { return oidnotify::origin_text(origin); }
    static std::string with_origin(const Origin& origin, std::string_view message) {
        return prefix_origin(origin, message);
    }
};

std::expected<std::vector<NotificationVariable>, std::string> given_variables(const Cli& cli) {
    // When -vid is given its lists are used and the -vb and -vbf lines are not read here.
    if (cli.var_oids) return list_variables(cli, *cli.var_oids);
    auto lines = dedu::gather_variables(cli.varbind, cli.varbind_file);
    if (!lines) return std::unexpected(std::move(lines.error()));
    // Grown, not reserved: reserving the whole list beside the lines raised
    // the peak memory of a long -vbf file.
    std::vector<NotificationVariable> given;
    // A line without a source gets a default VarbindSource as its origin.
    for (auto& line : *lines)
        given.push_back({std::move(line.oid_text), std::move(line.value_text), line.value_type,
                         line.source.value_or(dedu::VarbindSource{})});
    return given;
}

}  // namespace

std::expected<CollectedVariables, std::string> collect_variables(const Cli& cli, dedu::MibCatalog* catalog) {
    auto given = given_variables(cli);
    if (!given) return std::unexpected(std::move(given.error()));
    // A trap carries read-only objects, so access is not checked.
    const dedu::TypingRules rules{
        .value = {.program = "oidnotify", .check_access = false},
        .snmp_v1 = cli.snmp_version == dedu::SnmpVersion::V1,
        .strict = cli.strict,
    };
    // type_variables takes ownership of the gathered list; any failure is returned unchanged as
    // the error text.
    auto typed =
        dedu::type_variables(std::move(*given), NotificationKeying{cli.mib.has_value(), catalog}, rules, catalog);
    if (!typed) return std::unexpected(std::move(typed.error()));
    CollectedVariables out;
    // The notes become plain texts, while the typed list is moved in its order as returned.
    out.notes = dedu::note_texts(typed->notes);
    out.variables = std::move(typed->list);
    return out;
}

}  // namespace oidnotify
