// Plain text of SNMP values, without the MIB catalog.
#pragma once

#include <string>
#include <string_view>

#include "snmp/value.hpp"

namespace dedu {

struct ValueText {
    std::string line;
    std::string value;
    std::string type_label;
    std::string raw;
};

ValueText plain_value_text(const snmp::Value& value);
ValueText value_text_with_type(std::string_view type_label, std::string_view value_text);
ValueText uniform_value_text(std::string_view text);
std::string quote_text(std::string_view text);
std::string hex_text(const snmp::Bytes& bytes);
std::string hex_text(std::string_view bytes);

}  // namespace dedu
