// Plain text of SNMP values, without the MIB catalog.
#pragma once

#include <cstdint>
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

// What every plain form of a value is made of: its line is the label alone
// (uniform), "label: text", or "label: \"text\"" (quoted). `text` views the
// value itself, a constant or `scratch`, which plain_parts overwrites.
struct PlainParts {
    enum class Form : std::uint8_t { uniform, typed, quoted };
    std::string_view type_label;
    std::string_view text;
    Form form;
};
PlainParts plain_parts(const snmp::Value& value, std::string& scratch);
// plain_value_text(value).line, appended.
void append_plain_line(std::string& out, const PlainParts& parts);
ValueText value_text_with_type(std::string_view type_label, std::string_view value_text);
ValueText uniform_value_text(std::string_view text);
// UTF-8 without control characters other than tab, LF and CR: text that can be shown as it is.
bool displayable_text(std::string_view text);
std::string quote_text(std::string_view text);
void append_quoted(std::string& out, std::string_view text);
std::string hex_text(const snmp::Bytes& bytes);
std::string hex_text(std::string_view bytes);

}  // namespace dedu
