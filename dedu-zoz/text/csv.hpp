// Comma-separated fields as the walk and table programs write them.
#pragma once

#include <string>
#include <string_view>

namespace dedu {

// The text unchanged unless it holds a comma, a double quote, CR or LF; then
// enclosed in double quotes with every double quote inside doubled.
std::string csv_field(std::string_view text);

// Appends csv_field(text) to the line, without a separate copy.
void append_csv_field(std::string& line, std::string_view text);

}  // namespace dedu
