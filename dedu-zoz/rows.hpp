// One user-given variable typed by the MIB catalog and checked against its object's
// definition, for the set, row and notification programs.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dedu-zoz/mibs.hpp"
#include "dedu-zoz/varbinds.hpp"
#include "snmp/value.hpp"

namespace dedu {

struct RowValues {
    std::vector<std::string> problems;  // MIB check findings, in the order found
    std::vector<std::string> warnings;  // at most the no-MIB-type text
    snmp::Value value;
    bool unchecked = false;  // no scalar or column for the OID, so nothing was checked
};

// `check_access`: true for the set and row programs, false for the notification program.
// The error is a finished message, to be reported with the variable's source in front.
std::expected<RowValues, std::string> build_row_varbinds(MibCatalog& catalog, std::span<const std::uint32_t> oid,
                                                         std::string_view text, std::optional<ValueType> keyword,
                                                         bool check_access);

}  // namespace dedu
