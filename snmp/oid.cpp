#include "snmp/oid.hpp"

#include <iterator>

#include <fmt/format.h>

namespace snmp {

std::expected<void, std::string> check_oid(const Oid& arcs) {
    if (arcs.empty()) return std::unexpected(std::string("cannot BER-encode an empty OID (no subidentifiers)"));
    if (arcs.size() < 2) return std::unexpected(std::string("OID must have at least two arcs to be BER-encodable"));
    if (arcs[0] > 2) return std::unexpected(fmt::format("first arc must be 0, 1, or 2, got {}", arcs[0]));
    if (arcs[0] < 2 && arcs[1] > 39)
        return std::unexpected(fmt::format("second arc must be <= 39 when first arc is {}, got {}", arcs[0], arcs[1]));
    if (arcs.size() > max_oid_arcs)
        return std::unexpected(fmt::format("OID has {} arcs, exceeds maximum {}", arcs.size(), max_oid_arcs));
    return {};
}

std::expected<ObjectId, std::string> make_oid(Oid arcs) {
    if (auto ok = check_oid(arcs); !ok) return std::unexpected("invalid OID: " + ok.error());
    return ObjectId{std::move(arcs)};
}

void append_dotted(std::string& out, std::span<const std::uint32_t> arcs) {
    for (std::size_t i = 0; i < arcs.size(); ++i) {
        if (i) out.push_back('.');
        fmt::format_to(std::back_inserter(out), "{}", arcs[i]);
    }
}

std::string dotted(std::span<const std::uint32_t> arcs) {
    std::string out;
    out.reserve(arcs.size() * 4);
    append_dotted(out, arcs);
    return out;
}

}  // namespace snmp
