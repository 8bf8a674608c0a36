// MODULE::name[.instance] texts to OIDs, and table INDEX values written as text to arcs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dedu-zoz/catalog/mibs.hpp"
#include "snmp/value.hpp"

namespace dedu {

// One part of an instance suffix; quotes and escapes already removed.
struct InstancePart {
    std::string text;
    bool quoted = false;
    bool operator==(const InstancePart&) const = default;
};

// Takes a trimmed text that contains "::". May load the named module; when that module
// cannot be used, its warning leaves the catalog's list and becomes the error's reason.
std::expected<snmp::ObjectId, std::string> resolve_name(MibCatalog& catalog, std::string_view text);

// Never an empty list; messages quote the whole instance text.
std::expected<std::vector<InstancePart>, std::string> split_instance(std::string_view instance);

// None when any part is quoted or is not an unsigned 32-bit decimal number.
std::optional<std::vector<std::uint32_t>> numeric_parts(const std::vector<InstancePart>& parts);

void append_arcs(std::vector<std::uint32_t>& arcs, std::span<const std::uint32_t> more);

std::string prefix_error(std::string_view text, std::string_view message);
// `oid_error` is the SNMP library's "invalid OID: ..." refusal.
std::string prefix_oid_error(std::string_view text, std::string_view oid_error);

// What encoding one INDEX item needs to know.
struct IndexPartType {
    // The encoded value of the item just before, when that item is an InetAddressType.
    std::optional<std::uint32_t> inet_address_type;
    std::string item_name;
    TypeDetails details;
    std::optional<std::string> type_name;
    bool implied = false;  // only for the table's last item
};

// The IndexPartType of item `position` (below the size of the table's `index`) of `table`, as
// encode_index builds it, for callers that encode an INDEX one item at a time; `carried` is
// the InetAddressType value encoded for the item before it.
IndexPartType index_part_type(MibCatalog& catalog, const LoadedModule& module, const Table& table, std::size_t position,
                              std::optional<std::uint32_t> carried);

// `table` is a position in the module's tables, as a Column entry gives it. An instance
// that names only the leading INDEX items is accepted; numbers past the INDEX are appended
// as they stand.
std::expected<std::vector<std::uint32_t>, std::string> encode_index(MibCatalog& catalog, const LoadedModule& module,
                                                                    std::size_t table,
                                                                    const std::vector<InstancePart>& parts);

std::expected<std::vector<std::uint32_t>, std::string> encode_index_part(std::string_view text,
                                                                         const IndexPartType& type);

}  // namespace dedu
