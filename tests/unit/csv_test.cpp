/*
 * Checks csv_field, which returns text unchanged unless it holds a comma, quote, CR or LF, and
 * then wraps it in quotes with each inner quote doubled, and append_csv_field, which adds that
 * same field text to an existing line.
 */
#include "dedu-zoz/text/csv.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(CsvField, QuotesOnlyWhatNeedsIt) {
    struct Case {
        std::string text;
        std::string field;
    };
    const std::vector<Case> cases = {
        {"", ""},
        {"plain", "plain"},
        {"  blanks and\ttabs  ", "  blanks and\ttabs  "},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"\"", "\"\"\"\""},
        {"line\nfeed", "\"line\nfeed\""},
        {"carriage\rreturn", "\"carriage\rreturn\""},
        {"\r\n", "\"\r\n\""},
        {"semi;colon", "semi;colon"},
        {"caf\xc3\xa9", "caf\xc3\xa9"},
        {std::string("nul\0byte", 8), std::string("nul\0byte", 8)},
        {"a,\"b\"\nc", "\"a,\"\"b\"\"\nc\""},
    };
    for (const auto& c : cases) EXPECT_EQ(dedu::csv_field(c.text), c.field) << c.text;
}

// "a,b" gains two enclosing quotes: 3 + 2 = 5; three quotes need wrapping and each is doubled: 3 +
// 2 + 3 = 8.
TEST(CsvField, FieldGrowsByTwoPlusOnePerQuote) {
    EXPECT_EQ(dedu::csv_field("a,b").size(), 5u);
    EXPECT_EQ(dedu::csv_field("\"\"\"").size(), 3u + 2u + 3u);
}

TEST(CsvField, AppendAddsToTheLine) {
    std::string line = "x,";
    dedu::append_csv_field(line, "a\"b");
    line.push_back(',');
    dedu::append_csv_field(line, "");
    EXPECT_EQ(line, "x,\"a\"\"b\",");
}

}  // namespace
