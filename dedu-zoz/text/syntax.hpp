// Pieces of a MIB syntax that need no catalog: its range texts and the SNMP
// type its base type is sent as.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dedu-zoz/text/hint.hpp"

namespace dedu {

// Optional "+" or "-", then ASCII digits, within the signed 128-bit range.
std::optional<Int128> parse_int128(std::string_view text);

// The SNMP type a MIB base type is sent as; none for a base type with no such type.
std::optional<std::string_view> wire_type_name(std::string_view base_type);

// True when a range holds the value or a range text cannot be read; false for an empty list.
bool in_ranges(Int128 value, const std::vector<std::string>& ranges);

}  // namespace dedu
