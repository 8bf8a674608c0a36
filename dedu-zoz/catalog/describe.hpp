// The object description behind -d: name, OID, table and index, syntax with its labels,
// bits, ranges, sizes and hint, units, access, default, value check, module, and the
// description and reference texts of the module file.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dedu-zoz/catalog/mib_info.hpp"
#include "dedu-zoz/catalog/mibs.hpp"
#include "snmp/value.hpp"

namespace dedu {

// What the read program prints when the catalog has no object to describe.
inline constexpr std::string_view no_mib_details = "No MIB details for this OID.";

// Lines joined by line feeds, no line feed at the end; none when the catalog has no scalar
// or column for the OID. May load module files and add their warnings to the catalog.
std::optional<std::string> describe_object(MibCatalog& catalog, std::span<const std::uint32_t> oid,
                                           const snmp::Value& value);

// The read program's -d step: "{text}\n\n{description}", or the no_mib_details sentence
// in place of the description.
void append_description(std::string& text, MibCatalog& catalog, std::span<const std::uint32_t> oid,
                        const snmp::Value& value);

// The value against its type's labels, ranges and sizes; none when it fits or its kind is
// not checked.
std::optional<std::string> check_value_fit(const snmp::Value& value, const TypeDetails& type);

// Paragraph lines filled to at most 78 bytes with a two-blank indent; lines that are empty
// or hold two blanks in a row are kept as they stand.
std::vector<std::string> wrap_text(std::string_view text);

}  // namespace dedu
