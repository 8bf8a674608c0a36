#include "oidpoke-cmd/variables.hpp"

#include <utility>

#include <fmt/format.h>

#include "dedu-zoz/catalog/describe.hpp"
#include "dedu-zoz/catalog/render.hpp"
#include "dedu-zoz/frame/oid_argument.hpp"
#include "dedu-zoz/text/parse.hpp"
#include "dedu-zoz/typing/encode.hpp"
#include "dedu-zoz/typing/rows.hpp"
#include "sys/unicode.hpp"

namespace oidpoke {

std::expected<std::vector<dedu::GivenVariable>, std::string> gather(const Cli& cli) {
    if (cli.oid && cli.value) {
        if (sys::trim_white_space(*cli.oid).empty()) return std::unexpected(std::string("OID is required"));
        std::vector<dedu::GivenVariable> one;
        one.push_back(dedu::GivenVariable{*cli.oid, *cli.value, cli.value_type, std::nullopt});
        return one;
    }
    auto lists = dedu::gather_variables(cli.varbind, cli.varbind_file);
    if (!lists) return std::unexpected(std::move(lists.error()));
    if (lists->empty())
        return std::unexpected(std::string("no variables to set: the -vbf file has none and no -vb is given"));
    return lists;
}

std::expected<Variables, std::string> type_variables(std::vector<dedu::GivenVariable> given, const Cli& cli,
                                                     dedu::MibCatalog* catalog) {
    const bool mib_given = cli.mib.has_value();
    const dedu::BuildRules rules{.program = program, .check_access = true, .type_problem_names_snmp_type = true};
    dedu::LastOccurrenceList<snmp::Oid, SetVariable, dedu::ArcsHash> list;
    dedu::TiedTexts warnings;
    dedu::TiedTexts problems;
    for (dedu::GivenVariable& g : given) {
        auto fail = [&](std::string_view message) { return std::unexpected(dedu::with_source(g.source, message)); };

        auto oid = dedu::resolve_oid_argument(g.oid_text, mib_given, catalog);
        if (!oid) return fail(oid.error());

        if (auto earlier = list.remove(*oid)) {
            warnings.add(std::nullopt,
                         fmt::format("{} is given twice ({} and {}); the second value is sent", dedu::oid_text(*oid),
                                     dedu::source_label(earlier->source), dedu::source_label(g.source)));
        }
        const std::size_t slot = list.next_slot();

        snmp::Value value;
        if (!catalog) {
            if (cli.strict)
                return std::unexpected(
                    std::string("no MIB catalog was loaded, so the value cannot be checked; nothing sent (--strict)"));
            auto built = dedu::value_from_keyword(g.value_type.value_or(dedu::ValueType::Str), g.value_text);
            if (!built) return fail(built.error());
            value = std::move(*built);
        } else {
            auto built = dedu::build_row_varbinds(*catalog, *oid, g.value_text, g.value_type, rules);
            if (!built) return fail(built.error());
            if (built->unchecked && cli.strict)
                return fail(
                    fmt::format("no MIB definition for {}, so the value cannot be checked; nothing sent (--strict)",
                                dedu::oid_text(*oid)));
            value = std::move(built->value);
            for (std::string& w : built->warnings) warnings.add(slot, std::move(w));
            for (std::string& p : built->problems) problems.add(slot, std::move(p));
        }

        if (std::holds_alternative<snmp::Counter64>(value) && cli.snmp_version == dedu::SnmpVersion::V1)
            return fail("Counter64 values need SNMP v2c or v3 (-v:2c); nothing sent");

        snmp::Oid key = *oid;
        list.append(std::move(key), SetVariable{std::move(*oid), std::move(value), std::move(g.source)});
    }

    Variables out;
    auto tie = [&](std::vector<dedu::TiedTexts::Text> texts, std::vector<TiedText>& to) {
        to.reserve(texts.size());
        for (auto& t : texts) {
            std::optional<snmp::Oid> oid;
            if (t.slot) oid = list.at(*t.slot).oid;
            to.push_back(TiedText{std::move(oid), std::move(t.text)});
        }
    };
    tie(warnings.take(list), out.value_warnings);
    tie(problems.take(list), out.value_problems);
    out.list = list.take();

    if (cli.strict && !out.value_problems.empty()) {
        std::string joined;
        for (const TiedText& p : out.value_problems) {
            if (!joined.empty()) joined += "; ";
            joined += p.text;
        }
        return std::unexpected(fmt::format("{}; nothing sent (--strict)", joined));
    }
    return out;
}

std::vector<std::string> warning_texts(const Variables& variables) {
    std::vector<std::string> texts;
    for (const TiedText& w : variables.value_warnings) texts.push_back(w.text);
    for (const TiedText& p : variables.value_problems) texts.push_back(p.text);
    return texts;
}

std::string dry_run_text(const std::vector<SetVariable>& list, dedu::MibCatalog* catalog) {
    if (!catalog) return "No MIB catalog was loaded. Nothing was sent (-d).\n";
    std::string lines;
    std::string descriptions;
    for (const SetVariable& v : list) {
        auto rendered = dedu::render_varbind(*catalog, v.oid, v.value);
        const std::string name = rendered.name ? *rendered.name : dedu::oid_text(v.oid);
        if (!lines.empty()) lines += '\n';
        lines += fmt::format("Would set {} = {}", name, rendered.value_text.line);
        auto description = dedu::describe_object(*catalog, v.oid, v.value);
        if (!descriptions.empty()) descriptions += "\n\n";
        descriptions += description ? *description : fmt::format("No MIB details for {}.", name);
    }
    return fmt::format("{}\nNothing was sent (-d).\n\n{}\n", lines, descriptions);
}

}  // namespace oidpoke
