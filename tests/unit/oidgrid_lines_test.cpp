/*
 * Checks the helpers that turn table cells into output lines. grid_line pads and joins cells into
 * aligned columns, and csv_line joins them as comma-separated values. escape_cell and char_count
 * prepare and measure cell text. table_lines combines these into the heading, dash and row lines
 * of a whole table. Cells go in as one flat list, cut into rows by the number of headings.
 */
#include "oidgrid-cmd/lines.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

using oidgrid::csv_line;
using oidgrid::grid_line;

using Views = std::vector<std::string_view>;
using Widths = std::vector<std::size_t>;

// Every cell but the last is padded to its width and followed by two spaces, then trailing white
// space is trimmed; for widths 5 and 3, ab gets three spaces of padding and two of separator
// before c.
TEST(OidgridLines, GridLinePadsJoinsAndTrims) {
    struct Case {
        Widths widths;
        Views cells;
        std::string line;
    };
    // For widths 3, 3, 3 the empty middle cell still takes three spaces between two separators,
    // giving nine spaces between a and c.
    const std::vector<Case> cases = {
        {{5, 3}, {"ab", "c"}, "ab     c"},   // the last cell is not padded
        {{4, 4}, {"x", ""}, "x"},            // padding, separator and empty last cell trimmed
        {{2, 3}, {"long", "b"}, "long  b"},  // a longer cell is kept whole and shifts the rest
        {{4, 1}, {"\xc3\xa4\xc3\xb6\xc3\xbc\xc3\x9f", "z"}, "\xc3\xa4\xc3\xb6\xc3\xbc\xc3\x9f  z"},
        {{3, 3, 3}, {"a", "", "c"}, "a         c"},          // an empty cell in the middle keeps the columns
        {{3, 3}, {"a", "b \t"}, "a    b"},                   // white space ending the last cell goes too
        {{3, 4}, {"a", "b\xc2\xa0\xe3\x80\x80"}, "a    b"},  // U+00A0 and U+3000 are white space
        {{3}, {"  "}, ""},                                   // nothing but white space
        {{2, 2}, {"a"}, "a"},                                // only positions both lists have
        {{1}, {"a", "b"}, "a"},
        {{}, {}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(grid_line(c.widths, c.cells), c.line) << c.line;
}

// A cell is quoted only when it holds a comma, a double quote, a carriage return or a line feed,
// and each inner quote is doubled; the two-quote cell becomes six quotes: one to open, two pairs,
// one to close.
TEST(OidgridLines, CsvLineQuotesOnlyWhatNeedsIt) {
    struct Case {
        Views cells;
        std::string line;
    };
    const std::vector<Case> cases = {
        {{"a", "b,c"}, "a,\"b,c\""},
        {{"say \"\"hi\"\""}, "\"say \"\"\"\"hi\"\"\"\"\""},
        {{"\"\""}, "\"\"\"\"\"\""},
        {{"tab\there", " blank "}, "tab\there, blank "},
        {{"line\nbreak", "cr\r"}, "\"line\nbreak\",\"cr\r\""},
        {{"", "", ""}, ",,"},
        {{}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(csv_line(c.cells), c.line) << c.line;
}

TEST(OidgridLines, IncompleteTableTexts) {
    // A count of exactly one reads once; any larger count reads in N places.
    EXPECT_EQ(oidgrid::incomplete_table_text(1), "the table is incomplete: the agent returned genErr once");
    EXPECT_EQ(oidgrid::incomplete_table_text(2), "the table is incomplete: the agent returned genErr in 2 places");
    EXPECT_EQ(oidgrid::incomplete_table_text(12), "the table is incomplete: the agent returned genErr in 12 places");
}

TEST(OidgridLines, EscapesAndCharacterCounts) {
    // Tab, line feed and carriage return become backslash escapes while other control bytes pass
    // through; char_count counts characters, so the escaped a\t counts three.
    EXPECT_EQ(oidgrid::escape_cell("a\tb\nc\rd\x01"), "a\\tb\\nc\\rd\x01");
    EXPECT_EQ(oidgrid::char_count("a\\t"), 3u);
    EXPECT_EQ(oidgrid::char_count("\xe2\x82\xac\xf0\x9f\x98\x80"), 2u);
    EXPECT_EQ(oidgrid::char_count("\xff\xfe"), 2u);  // invalid bytes count one each
}

// Lets most cases omit the last flag, which decides whether an empty table still prints its
// heading.
std::vector<std::string> lines(const std::vector<std::string>& headings, const Views& cells, bool csv, bool quiet,
                               bool heading_when_empty = false) {
    return oidgrid::table_lines(headings, cells, csv, quiet, heading_when_empty);
}

// A column's width is the widest of its heading and cells in characters, so column 2 is 7 wide
// from eth0\tx; the dash row is not trimmed, as dashes are not white space. With quiet the heading
// goes and column 1 shrinks to 2.
TEST(OidgridLines, GridWithHeadingDashesAndRows) {
    const std::vector<std::string> headings = {"Index", "2", "10"};
    const Views cells = {"1", "lo", "", "10", "eth0\\tx", "1500"};
    EXPECT_EQ(lines(headings, cells, false, false), (std::vector<std::string>{
                                                        "Index  2        10",
                                                        "-----  -------  ----",
                                                        "1      lo",
                                                        "10     eth0\\tx  1500",
                                                    }));
    // -q: widths from the cells alone
    EXPECT_EQ(lines(headings, cells, false, true), (std::vector<std::string>{
                                                       "1   lo",
                                                       "10  eth0\\tx  1500",
                                                   }));
}

TEST(OidgridLines, CsvWithAndWithoutHeader) {
    const std::vector<std::string> headings = {"ifIndex", "ifDescr"};
    const Views cells = {"1", "a,b", "2", ""};
    EXPECT_EQ(lines(headings, cells, true, false), (std::vector<std::string>{"ifIndex,ifDescr", "1,\"a,b\"", "2,"}));
    EXPECT_EQ(lines(headings, cells, true, true), (std::vector<std::string>{"1,\"a,b\"", "2,"}));
}

// An empty table gives no lines unless heading_when_empty is set and quiet is not.
TEST(OidgridLines, EmptyTable) {
    const std::vector<std::string> headings = {"ifIndex", "ifDescr"};
    EXPECT_TRUE(lines({"Index"}, {}, false, false).empty());
    EXPECT_TRUE(lines({"Index"}, {}, true, false).empty());
    EXPECT_EQ(lines(headings, {}, false, false, true),
              (std::vector<std::string>{"ifIndex  ifDescr", "-------  -------"}));
    EXPECT_EQ(lines(headings, {}, true, false, true), (std::vector<std::string>{"ifIndex,ifDescr"}));
    EXPECT_TRUE(lines(headings, {}, false, true, true).empty());
    EXPECT_TRUE(lines(headings, {}, true, true, true).empty());
}

// Widths are 5, 12 and 1 with the heading, but 1, 5 and 1 from the cells alone when quiet.
TEST(OidgridLines, HeadingWiderThanCellsSetsTheWidthUnlessQuiet) {
    const std::vector<std::string> headings = {"Index", "ifOperStatus", "x"};
    const Views cells = {"1", "up(1)", "y"};
    EXPECT_EQ(lines(headings, cells, false, false)[2], "1      up(1)         y");
    EXPECT_EQ(lines(headings, cells, false, true)[0], "1  up(1)  y");
}

}  // namespace
