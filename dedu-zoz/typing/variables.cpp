/*
 * Supports the variables of the writing programs. It rewrites an empty -val argument and turns -vb
 * and -vbf text into GivenVariable records. It also labels where a variable came from, hashes OIDs
 * for keying, filters notes, and holds the fixed refusal texts. type_keyed_value is where the
 * catalog becomes optional: with a catalog it defers to type_one_variable; without one it builds
 * the value from the keyword alone.
 */
#include "dedu-zoz/typing/variables.hpp"

#include <fmt/format.h>

#include "dedu-zoz/typing/encode.hpp"

namespace dedu {

std::vector<std::string> empty_value_step(std::vector<std::string> args, std::string_view value_option) {
    std::vector<std::string> out;
    out.reserve(args.size() + 1);
    bool after_dashes = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // Index 0 is the program path and is never rewritten; after "--" every argument passes
        // unchanged.
        if (i > 0 && !after_dashes) {
            if (args[i] == "--") {
                after_dashes = true;
            } else if (args[i] == "-val:" || args[i] == "-val=") {
                out.emplace_back(value_option);
                // The empty argument becomes the option's value: an argument "-val:" turns into
                // value_option followed by "".
                out.emplace_back();
                continue;
            }
        }
        out.push_back(std::move(args[i]));
    }
    return out;
}

std::expected<std::vector<GivenVariable>, std::string> gather_variables(std::span<const std::string> vb_texts,
                                                                        const std::optional<std::string>& vbf_path) {
    auto lines = read_varbind_file(vb_texts, vbf_path);
    if (!lines) return std::unexpected(std::move(lines.error()));
    std::vector<GivenVariable> out;
    out.reserve(lines->size());
    for (VarbindLine& line : *lines) {
        // Each file or -vb line keeps its VarbindSource, so every variable gathered here has a
        // source; only -o variables lack one.
        out.push_back(GivenVariable{std::move(line.oid_text), std::move(line.value_text), line.value_type,
                                    std::move(line.source)});
    }
    return out;
}

std::string source_label(const std::optional<VarbindSource>& source) {
    if (!source) return "-o";
    return varbind_source_text(*source);
}

std::size_t ArcsHash::operator()(const std::vector<std::uint32_t>& arcs) const noexcept {
    // FNV-1a with a whole arc at a time, its high bits folded in at the end.
    std::uint64_t h = 14695981039346656037ull;
    // Each 32-bit arc is XORed in whole before the FNV prime multiply; the final fold mixes the
    // high half into the low bits that a 32-bit size_t keeps.
    for (std::uint32_t arc : arcs) {
        h ^= arc;
        h *= 1099511628211ull;
    }
    return static_cast<std::size_t>(h ^ (h >> 32));
}

std::string with_source(const std::optional<VarbindSource>& source, std::string_view message) {
    // -vb texts and -o carry no file, so their messages get no prefix.
    if (!source || !source->file) return std::string(message);
    return fmt::format("{}: {}", varbind_source_text(*source), message);
}

std::vector<std::string> note_texts(const std::vector<VariableNote>& notes) {
    std::vector<std::string> texts;
    texts.reserve(notes.size());
    for (const VariableNote& n : notes) texts.push_back(n.text);
    return texts;
}

std::vector<std::string> note_texts(const std::vector<VariableNote>& notes, bool problems) {
    std::vector<std::string> texts;
    for (const VariableNote& n : notes)
        if ((n.kind == NoteKind::Problem) == problems) texts.push_back(n.text);
    return texts;
}

std::expected<void, std::string> strict_check(std::span<const std::string> problems) {
    // No problems means success; otherwise each problem is followed by "; " and the refusal ends
    // the text.
    if (problems.empty()) return {};
    std::string joined;
    for (const std::string& p : problems) {
        joined += p;
        joined += "; ";
    }
    return std::unexpected(fmt::format("{}nothing sent (--strict)", joined));
}

std::string repeat_text(std::string_view name, std::string_view earlier, std::string_view now) {
    return fmt::format("{} is given twice ({} and {}); the second value is sent", name, earlier, now);
}

std::string unchecked_refusal(std::string_view name) {
    return fmt::format("no MIB definition for {}, so the value cannot be checked; nothing sent (--strict)", name);
}

std::string_view no_catalog_refusal() {
    return "no MIB catalog was loaded, so the value cannot be checked; nothing sent (--strict)";
}

std::string_view counter64_refusal() { return "Counter64 values need SNMP v2c or v3 (-v:2c); nothing sent"; }

std::expected<TypedValue, std::string> type_keyed_value(MibCatalog* catalog, std::span<const std::uint32_t> oid,
                                                        std::string_view text, std::optional<ValueType> keyword,
                                                        const ValueRules& rules) {
    if (catalog) return type_one_variable(*catalog, oid, text, keyword, rules);
    // Without a catalog nothing is checked, so unchecked stays false and no problems or warnings
    // are made; a missing keyword means str.
    auto value = value_from_keyword(keyword.value_or(ValueType::Str), text);
    if (!value) return std::unexpected(std::move(value.error()));
    TypedValue out;
    out.value = std::move(*value);
    return out;
}

}  // namespace dedu
