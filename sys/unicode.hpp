// Unicode helpers over UTF-8 bytes and UTF-16 code units.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sys {

bool valid_utf8(std::string_view bytes);

// UTF-16 to UTF-8. Unpaired surrogates are written as their three-byte
// sequences, which makes the result invalid UTF-8 and so detectable later.
std::string utf16_to_utf8(std::u16string_view units);

// Strict UTF-8 to UTF-16; none for invalid UTF-8.
std::optional<std::u16string> utf8_to_utf16(std::string_view bytes);

// Decodes one code point at `pos`, advancing it; none on an invalid sequence.
std::optional<char32_t> next_code_point(std::string_view bytes, std::size_t& pos);
void append_utf8(std::string& out, char32_t cp);

// The Unicode White_Space property.
bool is_white_space(char32_t cp);

// Removes leading and trailing White_Space characters from valid UTF-8.
std::string_view trim_white_space(std::string_view text);

}  // namespace sys
