#include "sys/unicode.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct UpperCase {
    std::string input;
    std::string expected;
};

TEST(UnicodeUpper, FullMapping) {
    const std::vector<UpperCase> cases = {
        {"", ""},
        {"sha-256 x", "SHA-256 X"},
        {"ABC123", "ABC123"},
        {"stra\xC3\x9F"
         "e",
         "STRASSE"},              // sharp s becomes two letters
        {"\xEF\xAC\x81", "FI"},   // ligature fi
        {"\xEF\xAC\x83", "FFI"},  // ligature ffi
        {"\xC5\x89",
         "\xCA\xBC"
         "N"},                                                     // n preceded by apostrophe
        {"\xCE\x90", "\xCE\x99\xCC\x88\xCC\x81"},                  // iota with dialytika and tonos: three code points
        {"\xC4\xB1", "I"},                                         // dotless i
        {"\xC5\xBF", "S"},                                         // long s
        {"\xC3\xA9\xC3\xBF", "\xC3\x89\xC5\xB8"},                  // e acute, y diaeresis (delta 121)
        {"\xC4\x81\xC4\x82\xC4\x83", "\xC4\x80\xC4\x82\xC4\x82"},  // alternating Latin Extended-A
        {"\xC2\xB5", "\xCE\x9C"},                                  // micro sign to capital mu
        {"\xCF\x82\xCF\x83", "\xCE\xA3\xCE\xA3"},                  // final and medial sigma
        {"\xD1\x8F", "\xD0\xAF"},                                  // Cyrillic ya
        {"\xF0\x90\x90\xA8", "\xF0\x90\x90\x80"},                  // Deseret, outside the BMP
        {"\xE4\xB8\xAD", "\xE4\xB8\xAD"},                          // no case
        {"a\xFF"
         "b",
         "A\xFF"
         "B"},  // invalid bytes copied
    };
    for (const auto& c : cases) EXPECT_EQ(sys::to_upper_full(c.input), c.expected) << c.input;
}

TEST(UnicodeUpper, TablesAreSorted) {
    using namespace sys::unicode_data;
    for (std::size_t i = 1; i < upper_range_count; ++i) {
        EXPECT_LT(upper_ranges[i - 1].last, upper_ranges[i].first);
    }
    for (std::size_t i = 1; i < upper_special_count; ++i) {
        EXPECT_LT(upper_specials[i - 1].cp, upper_specials[i].cp);
    }
}

TEST(UnicodeTrim, WhiteSpace) {
    EXPECT_EQ(sys::trim_white_space(" \t a b \r\n"), "a b");
    EXPECT_EQ(sys::trim_white_space("\xC2\xA0x\xE3\x80\x80"), "x");      // no-break space, ideographic space
    EXPECT_EQ(sys::trim_white_space("\xE2\x80\x8Bx"), "\xE2\x80\x8Bx");  // zero width space is not White_Space
    EXPECT_EQ(sys::trim_white_space("   "), "");
}

}  // namespace
