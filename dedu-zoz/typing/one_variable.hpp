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

#include "dedu-zoz/catalog/mibs.hpp"
#include "dedu-zoz/typing/varbinds.hpp"
#include "snmp/value.hpp"

namespace dedu {

// One variable's value and what typing it found.
struct TypedValue {
    std::vector<std::string> problems;  // MIB check findings, in the order found
    std::vector<std::string> warnings;  // at most the no-MIB-type text
    snmp::Value value;
    bool unchecked = false;  // no scalar or column for the OID, so nothing was checked
};

// What differs between the programs that type values.
struct ValueRules {
    std::string_view program;  // the running program, named in the "cannot build from text" problem
    bool check_access = true;  // false for the notification program
    // The "type {} sends {}, but {} is {}" problem ends with the object's SNMP type
    // (oidpoke) rather than its MIB base type.
    bool type_problem_names_snmp_type = false;
};

// The value of the variable at `oid`: by the keyword, else by its object's
// definition, else as str. The error is a finished message, to be reported
// with the variable's source in front.
std::expected<TypedValue, std::string> type_one_variable(MibCatalog& catalog, std::span<const std::uint32_t> oid,
                                                         std::string_view text, std::optional<ValueType> keyword,
                                                         const ValueRules& rules);

}  // namespace dedu
