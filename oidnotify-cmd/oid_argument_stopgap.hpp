// Stands in for the shared OID argument reader until it lands in dedu-zoz.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "dedu-zoz/mibs.hpp"
#include "dedu-zoz/names.hpp"
#include "dedu-zoz/parse.hpp"
#include "sys/unicode.hpp"

namespace oidnotify::stopgap {

// Text containing "::" is treated as a MIB name and needs a loaded catalog. The error differs
// between no -m at all and an -m whose catalog did not load. Anything else is parsed as dotted
// numbers. When that parse fails and the text starts with an ASCII letter, for example ifDescr.3,
// the parser's error gains a hint that a name needs its module, plus the -m hint only when -m was
// not given.
inline std::expected<snmp::Oid, std::string> resolve_oid_argument(std::string_view text, bool mib_given,
                                                                  dedu::MibCatalog* catalog) {
    std::string trimmed(sys::trim_white_space(text));
    if (trimmed.find("::") != std::string::npos) {
        if (!catalog && !mib_given)
            return std::unexpected(fmt::format("{} is a name; names need the MIB catalog (-m)", trimmed));
        if (!catalog) return std::unexpected(fmt::format("cannot find {}: no MIB catalog was loaded", trimmed));
        auto resolved = dedu::resolve_name(*catalog, trimmed);
        if (!resolved) return std::unexpected(resolved.error());
        return std::move(resolved->arcs);
    }
    auto parsed = dedu::parse_oid(text);
    if (parsed) return std::move(*parsed);
    const bool letter = !trimmed.empty() && ((trimmed[0] >= 'A' && trimmed[0] <= 'Z') ||
                                             (trimmed[0] >= 'a' && trimmed[0] <= 'z'));
    if (!letter) return std::unexpected(parsed.error());
    return std::unexpected(fmt::format("{}: a name needs its module, such as IF-MIB::ifDescr.3{}", parsed.error(),
                                       mib_given ? "" : ", and the MIB catalog (-m)"));
}

}  // namespace oidnotify::stopgap
