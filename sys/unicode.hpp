// Unicode helpers over UTF-8 bytes and UTF-16 code units.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sys {

bool valid_utf8(std::string_view bytes);

// UTF-16 to UTF-8. Unpaired surrogates are written as their three-byte
// sequences, which makes the result invalid UTF-8 and so detectable later.
std::string utf16_to_utf8(std::u16string_view units);

// Decodes one code point at `pos`, advancing it; none on an invalid sequence.
std::optional<char32_t> next_code_point(std::string_view bytes, std::size_t& pos);
void append_utf8(std::string& out, char32_t cp);

// The Unicode White_Space property.
bool is_white_space(char32_t cp);

// Removes leading and trailing White_Space characters from valid UTF-8.
std::string_view trim_white_space(std::string_view text);

// The full Unicode upper-case mapping, special casings included, so one
// character may become several (U+00DF becomes "SS"). Bytes that are not
// valid UTF-8 are copied unchanged.
std::string to_upper_full(std::string_view utf8);

// Appends the full upper-case mapping of one code point as UTF-8.
void append_upper_full(std::string& out, char32_t cp);

// Tables written by scripts/gen-unicode-case (unicode_case.cpp).
namespace unicode_data {
// Code points first, first + stride, ... up to last map to themselves + delta.
struct UpperRange {
    char32_t first;
    char32_t last;
    std::uint8_t stride;
    std::int32_t delta;
};
// A code point whose upper case is two or three code points (unused cells 0).
struct UpperSpecial {
    char32_t cp;
    char32_t upper[3];
};
extern const UpperRange upper_ranges[];
extern const std::size_t upper_range_count;
extern const UpperSpecial upper_specials[];
extern const std::size_t upper_special_count;
}  // namespace unicode_data

}  // namespace sys
