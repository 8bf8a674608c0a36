/*
 * Turns an OID argument into its arcs. Text containing "::" is a name and needs the catalog;
 * anything else goes to the numeric parser. When that parser fails on text that starts with a
 * letter, the message adds what a name lacks. Messages tell apart "no -m" from "-m given but the
 * catalog failed to open".
 */
#include "dedu-zoz/frame/oid_argument.hpp"

#include <fmt/format.h>

#include "dedu-zoz/catalog/names.hpp"
#include "dedu-zoz/text/parse.hpp"
#include "sys/unicode.hpp"

namespace dedu {

namespace {

bool starts_with_ascii_letter(std::string_view text) {
    return !text.empty() && ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'));
}

}  // namespace

std::expected<snmp::Oid, std::string> resolve_oid_argument(std::string_view text, bool mib_given, MibCatalog* catalog) {
    const std::string_view trimmed = sys::trim_white_space(text);
    // "::" is checked on the trimmed text and alone decides that the argument is a name.
    if (trimmed.find("::") != std::string_view::npos) {
        if (catalog) {
            auto resolved = resolve_name(*catalog, trimmed);
            if (!resolved) return std::unexpected(std::move(resolved.error()));
            return std::move(resolved->arcs);
        }
        if (mib_given) return std::unexpected(fmt::format("cannot find {}: no MIB catalog was loaded", trimmed));
        return std::unexpected(fmt::format("{} is a name; names need the MIB catalog (-m)", trimmed));
    }
    // The numeric parser gets the text as given, not the trimmed copy.
    auto parsed = parse_oid(text);
    if (parsed) return parsed;
    // A bare object name: say what it lacks.
    if (!starts_with_ascii_letter(trimmed)) return parsed;
    // Example: "ifDescr.3" with -m gets only the module hint, and without -m the hint also asks
    // for -m.
    if (mib_given)
        return std::unexpected(fmt::format("{}: a name needs its module, such as IF-MIB::ifDescr.3", parsed.error()));
    return std::unexpected(fmt::format(
        "{}: a name needs its module, such as IF-MIB::ifDescr.3, and the MIB catalog (-m)", parsed.error()));
}

}  // namespace dedu
