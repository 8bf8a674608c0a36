/*
 * Turns oidpoke's option values into typed variables and produces the text of -d. gather picks
 * either the -o/-val pair or the -vb/-vbf lists. type_variables resolves each OID through
 * OidKeying and lets dedu::type_variables type and check them under oidpoke's rules. warning_texts
 * and dry_run_text format the result for stderr and stdout.
 */
#include "oidpoke-cmd/variables.hpp"

#include <utility>

#include <fmt/format.h>

#include "dedu-zoz/catalog/describe.hpp"
#include "dedu-zoz/catalog/render.hpp"
#include "dedu-zoz/frame/oid_argument.hpp"
#include "dedu-zoz/text/parse.hpp"

namespace oidpoke {

std::expected<std::vector<dedu::GivenVariable>, std::string> gather(const Cli& cli) {
    // Both -o and -val are needed. -o without -val falls through to the lists.
    if (cli.oid && cli.value) {
        // This only checks the text. The raw text is stored and is resolved later in
        // OidKeying::key.
        if (auto given = dedu::require_oid(*cli.oid); !given) return std::unexpected(std::move(given.error()));
        std::vector<dedu::GivenVariable> one;
        // There is no source, since -o has no file or -vb position to point at.
        one.push_back(dedu::GivenVariable{*cli.oid, *cli.value, cli.value_type, std::nullopt});
        return one;
    }
    auto lists = dedu::gather_variables(cli.varbind, cli.varbind_file);
    if (!lists) return std::unexpected(std::move(lists.error()));
    // An empty result is an error, for example a -vbf file with no variables and no -vb.
    if (lists->empty())
        return std::unexpected(std::string("no variables to set: the -vbf file has none and no -vb is given"));
    return lists;
}

namespace {

// Variables keyed by their OIDs.
struct OidKeying : dedu::SourceOrigin {
    using Key = snmp::Oid;
    using Hash = dedu::ArcsHash;
    // Passed with catalog to resolve_oid_argument for every variable.
    bool mib_given = false;
    dedu::MibCatalog* catalog = nullptr;

    std::expected<dedu::KeyedVariable<Key, Origin>, std::string> key(dedu::GivenVariable& g) const {
        // The error carries the variable's source, so a failing -vb or -vbf entry can be found.
        auto oid = dedu::resolve_oid_argument(g.oid_text, mib_given, catalog);
        if (!oid) return std::unexpected(dedu::with_source(g.source, oid.error()));
        // The key is a copy, because the resolved OID itself is also moved into the variable.
        snmp::Oid key = *oid;
        return dedu::KeyedVariable<Key, Origin>{std::move(key),          std::move(*oid), {},
                                                std::move(g.value_text), g.value_type,    std::move(g.source)};
    }
    static std::string name(const dedu::KeyedVariable<Key, Origin>& v) { return dedu::oid_text(v.oid); }
    static std::string unchecked_name(const dedu::KeyedVariable<Key, Origin>& v) { return dedu::oid_text(v.oid); }
};

}  // namespace

std::expected<Variables, std::string> type_variables(std::vector<dedu::GivenVariable> given, const Cli& cli,
                                                     dedu::MibCatalog* catalog) {
    // Access is checked and type problems name the SNMP type. snmp_v1 follows -v, and -strict
    // requires a catalog.
    const dedu::TypingRules rules{
        .value = {.program = program, .check_access = true, .type_problem_names_snmp_type = true},
        .snmp_v1 = cli.snmp_version == dedu::SnmpVersion::V1,
        .strict = cli.strict,
        .strict_needs_catalog = true,
    };
    auto typed = dedu::type_variables(std::move(given), OidKeying{{}, cli.mib.has_value(), catalog}, rules, catalog);
    if (!typed) return typed;
    // note_texts with true gives the problems. -strict turns them into a failure; without it they
    // only become warnings.
    if (cli.strict) {
        if (auto checked = dedu::strict_check(dedu::note_texts(typed->notes, true)); !checked)
            return std::unexpected(std::move(checked.error()));
    }
    return typed;
}

std::vector<std::string> warning_texts(const Variables& variables) {
    // false gives the warnings and true the problems, so the warnings print first.
    std::vector<std::string> texts = dedu::note_texts(variables.notes, false);
    for (std::string& p : dedu::note_texts(variables.notes, true)) texts.push_back(std::move(p));
    return texts;
}

std::string dry_run_text(const std::vector<SetVariable>& list, dedu::MibCatalog* catalog) {
    // Without a catalog nothing is described, but the text still ends in a line feed.
    if (!catalog) return "No MIB catalog was loaded. Nothing was sent (-d).\n";
    std::string lines;
    std::string descriptions;
    for (const SetVariable& v : list) {
        auto rendered = dedu::render_varbind(*catalog, v.oid, v.value);
        // Falls back to the numeric OID when the catalog has no name for it.
        const std::string name = rendered.name ? *rendered.name : dedu::oid_text(v.oid);
        if (!lines.empty()) lines += '\n';
        lines += fmt::format("Would set {} = {}", name, rendered.value_text.line);
        auto description = dedu::describe_object(*catalog, v.oid, v.value);
        if (!descriptions.empty()) descriptions += "\n\n";
        descriptions += description ? *description : fmt::format("No MIB details for {}.", name);
    }
    // All "Would set" lines come first, then the descriptions, separated by blank lines. For two
    // variables: "Would set A = 1\nWould set B = 2\nNothing was sent (-d).\n\nDescA\n\nDescB\n".
    return fmt::format("{}\nNothing was sent (-d).\n\n{}\n", lines, descriptions);
}

}  // namespace oidpoke
