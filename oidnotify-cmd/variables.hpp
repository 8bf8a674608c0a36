// The notification's own variables: from the -vid/-vtp/-val lists or from
// -vb and -vbf, resolved, typed and in their final order.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "dedu-zoz/catalog/mibs.hpp"
#include "dedu-zoz/typing/varbinds.hpp"
#include "dedu-zoz/typing/variables.hpp"
#include "oidnotify-cmd/cli.hpp"
#include "snmp/value.hpp"

namespace oidnotify {

struct ListItem {
    std::size_t number = 1;  // from 1
    std::size_t count = 1;   // items in the -vid list
    bool operator==(const ListItem&) const = default;
};

using VariableOrigin = std::variant<ListItem, dedu::VarbindSource>;

struct NotificationVariable {
    std::string oid_text;
    std::string value_text;
    std::optional<dedu::ValueType> value_type;
    VariableOrigin origin;
};

using TypedVariable = dedu::TypedVariable<VariableOrigin>;

struct CollectedVariables {
    std::vector<TypedVariable> variables;
    std::vector<std::string> notes;  // of the variables kept, and the repeats
};

std::vector<std::string> split_list(const Cli& cli, std::string_view text);

std::expected<std::vector<NotificationVariable>, std::string> list_variables(const Cli& cli, std::string_view var_oids);

std::string origin_text(const VariableOrigin& origin);

std::string prefix_origin(const VariableOrigin& origin, std::string_view message);

std::expected<CollectedVariables, std::string> collect_variables(const Cli& cli, dedu::MibCatalog* catalog);

}  // namespace oidnotify
