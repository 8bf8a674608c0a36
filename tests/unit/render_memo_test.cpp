// Rendering keeps what it found per column: a row after the first of its column must read
// exactly as a fresh catalog renders it, and module files must load as they did without it.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "dedu-zoz/catalog/mibs.hpp"
#include "dedu-zoz/catalog/render.hpp"
#include "dedu-zoz/text/hint.hpp"
#include "snmp/oid.hpp"
#include "testdata/catalog_fixture.hpp"
#include "tests/unit/names_render_fixture.hpp"

namespace {

using names_render_test::Arcs;
using names_render_test::dotted;
using snmp::Bytes;

// The compared parts of a render result, so results from different catalogs can be compared with
// ==.
struct Rendered {
    std::optional<std::string> module;
    std::optional<std::string> name;
    std::string line, value, type_label, raw;
    bool operator==(const Rendered&) const = default;
};

// gtest finds this by argument-dependent lookup and uses it to print both sides of a failed
// EXPECT_EQ; a missing module or name prints as (none).
void PrintTo(const Rendered& r, std::ostream* os) {
    *os << r.module.value_or("(none)") << " | " << r.name.value_or("(none)") << " | " << r.line << " | " << r.value
        << " | " << r.type_label << " | " << r.raw;
}

// The catalog is non-const because rendering can add warnings and kept state to it.
Rendered render(dedu::MibCatalog& catalog, const Arcs& oid, const snmp::Value& value) {
    auto r = dedu::render_varbind(catalog, oid, value);
    return {r.module, r.name, r.value_text.line, r.value_text.value, r.value_text.type_label, r.value_text.raw};
}

// Names a failing row by its OID and the index of its value in values.
std::string label_of(const Arcs& oid, std::size_t value) {
    return snmp::dotted(oid) + " value #" + std::to_string(value);
}

TEST(RenderMemo, EveryRowReadsAsInAFreshCatalog) {
    names_render_test::CatalogFolder folder;
    const std::vector<Arcs> oids = {
        dotted("1.3.6.1.2.1.1.1.0"),
        dotted("1.3.6.1.2.1.1.1"),
        dotted("1.3.6.1.2.1.1.1.0.7"),
        dotted("1.3.6.1.2.1.1.2.0"),
        dotted("1.3.6.1.2.1.2.2.1.2.3"),
        dotted("1.3.6.1.2.1.2.2.1.3.1"),
        dotted("1.3.6.1.2.1.2.2.1.7.2"),
        dotted("1.3.6.1.2.1.2.2.1.99.1"),
        dotted("1.3.6.1.2.1.2.2"),
        dotted("1.3.6.1.2.1.31.1.4.1.2.3.6.0.17.34.51.68.85"),
        dotted("1.3.6.1.2.1.4.34.1.3.1.4.10.0.0.1"),
        dotted("1.3.6.1.2.1.4.34.1.3.2.16.254.128.0.0.0.0.0.0.0.0.0.0.0.0.0.1"),
        dotted("1.3.6.1.2.1.4.34.1.3.1.4.10.0"),
        dotted("1.3.6.1.2.1.4.34.1.3.1"),
        dotted("1.3.6.1.2.1.4.20.1.2.10.0.0.1"),
        dotted("1.3.6.1.4.1.32473.77.2.4.1.2.1.10.0.0.1"),
        dotted("1.3.6.1.4.1.32473.77.2.4.1.2.1.10.0.0"),
        dotted("1.3.6.1.4.1.32473.77.2.1.1.2.0.17.34.51.68.85"),
        dotted("1.3.6.1.4.1.32473.77.2.2.1.3.4.101.116.104.48.3.1.3.6"),
        dotted("1.3.6.1.4.1.32473.77.2.6.1.2.8.7.234.6.1.10.30.0.0"),
        dotted("1.3.6.1.4.1.32473.77.2.10.1.1.3.97.98"),
        dotted("1.3.6.1.4.1.32473.77.2.9.1.2.7"),
        dotted("1.3.6.1.4.1.32473.77.1.1.0"),
        dotted("1.3.6.1.4.1.32473.77.1.8.0"),
        dotted("1.3.6.1.4.1.32473.77.5"),
        dotted("1.3.6.1.4.1.32473.99.1.0"),
        dotted("1.3.6.1.4.1.99999.1"),
        dotted("1.3.6.1.6.3.1.1.5.3.1"),
        dotted("1.3.6.1.6.3.12.1.2.1.2.97.98.99"),
    };
    const std::vector<snmp::Value> values = {
        snmp::Integer{1},
        snmp::Integer{-255},
        snmp::Gauge32{1234},
        snmp::Counter64{18446744073709551615ull},
        snmp::OctetString{Bytes{0, 17, 34, 51, 68, 85}},
        snmp::OctetString{Bytes{'a', 'b', 'c'}},
        snmp::OctetString{Bytes{10, 0, 0, 1}},
        snmp::ObjectId{dotted("1.3.6.1.2.1.2.2.1.2.3")},
        snmp::ObjectId{dotted("1.3.6.1.6.3.12.1.2.1.2.97.98.99")},
        snmp::IpAddress{{10, 0, 0, 1}},
        snmp::TimeTicks{12345},
        snmp::Null{},
        snmp::NoSuchInstance{},
    };
    // fresh[k] holds OID k / values.size() with value k % values.size(). With 13 values, k = 27 is
    // the third OID with the second value.
    std::vector<Rendered> fresh;
    std::vector<std::string> fresh_warnings;
    for (const auto& oid : oids) {
        for (const auto& value : values) {
            // A catalog opened for each pair ensures no earlier row can influence this result.
            dedu::MibCatalog catalog = folder.open();
            fresh.push_back(render(catalog, oid, value));
            // The warnings are moved out before this catalog is destroyed.
            for (auto& w : catalog.warnings) fresh_warnings.push_back(std::move(w));
        }
    }
    // Each column first with one value and then with the others, then every row again
    // in the other order, when the memo holds every column.
    dedu::MibCatalog catalog = folder.open();
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t n = 0; n < fresh.size(); ++n) {
            // With 29 OIDs and 13 values there are 377 rows; pass 1 visits k from 376 down to 0.
            const std::size_t k = pass == 0 ? n : fresh.size() - 1 - n;
            const Arcs& oid = oids[k / values.size()];
            EXPECT_EQ(render(catalog, oid, values[k % values.size()]), fresh[k]) << label_of(oid, k % values.size());
        }
    }
    // GONE-MIB warns once in each fresh catalog, once in the long-lived one.
    ASSERT_EQ(catalog.warnings.size(), 1u);
    // Only one OID's renders warn in a fresh catalog, one warning per value, and the texts must
    // match as well as the counts.
    EXPECT_EQ(fresh_warnings.size(), values.size());
    EXPECT_EQ(fresh_warnings[0], catalog.warnings[0]);

    // A copy of the catalog makes its own memo and renders the same.
    dedu::MibCatalog copy = catalog;
    // The copy is checked in forward order against the same fresh results.
    for (std::size_t k = 0; k < fresh.size(); ++k)
        EXPECT_EQ(render(copy, oids[k / values.size()], values[k % values.size()]), fresh[k]);
}

// Rows of a walk often share their first INDEX part; whatever follows it, and however the
// next row's first part differs (content, length, too few arcs), each reads as when alone.
TEST(RenderMemo, RowsThatShareTheirFirstIndexPart) {
    names_render_test::CatalogFolder folder;
    // One catalog renders these rows in order, so each row meets whatever the rows above left
    // behind. The list covers repeated first index parts, changed string lengths, an arc of 300
    // that cannot be a byte, and rows cut short inside their index.
    const std::vector<std::string_view> rows = {
        // a string, then more parts
        "1.3.6.1.4.1.32473.77.2.2.1.3.4.101.116.104.48.3.1.3.6",
        "1.3.6.1.4.1.32473.77.2.2.1.3.4.101.116.104.48.3.1.3.7",
        "1.3.6.1.4.1.32473.77.2.2.1.3.4.101.116.104.48.2.1.3",
        "1.3.6.1.4.1.32473.77.2.2.1.3.4.101.116.104.49.3.1.3.6",
        "1.3.6.1.4.1.32473.77.2.2.1.3.3.101.116.104.3.1.3.6",
        "1.3.6.1.4.1.32473.77.2.2.1.3.5.101.116.104.48.49.3.1.3.6",
        "1.3.6.1.4.1.32473.77.2.2.1.3.4.101.116.104.48",
        "1.3.6.1.4.1.32473.77.2.2.1.3.4.101.116.104",
        "1.3.6.1.4.1.32473.77.2.2.1.3.4.101.116.104.48.3.1.3.6",
        "1.3.6.1.4.1.32473.77.2.2.1.3.4.101.116.104.300.3.1.3.6",
        // an address type, then the address it decides
        "1.3.6.1.2.1.4.34.1.3.1.4.10.0.0.1",
        "1.3.6.1.2.1.4.34.1.3.1.4.10.0.0.2",
        "1.3.6.1.2.1.4.34.1.3.2.16.254.128.0.0.0.0.0.0.0.0.0.0.0.0.0.1",
        "1.3.6.1.2.1.4.34.1.3.1.4.10.0",
        "1.3.6.1.2.1.4.34.1.3.1.4.10.0.0.1",
        // an IpAddress
        "1.3.6.1.2.1.4.20.1.2.10.0.0.1",
        "1.3.6.1.2.1.4.20.1.2.10.0.0.2",
        "1.3.6.1.2.1.4.20.1.2.10.0.0",
        "1.3.6.1.2.1.4.20.1.2.10.0.0.1.5",
    };
    // Every row gets the same value, so only the OID can make a difference.
    const snmp::Value value = snmp::OctetString{Bytes{'a', 'b'}};
    dedu::MibCatalog walked = folder.open();
    for (auto row : rows) {
        // A catalog opened for one row gives that row's reference result.
        dedu::MibCatalog alone = folder.open();
        EXPECT_EQ(render(walked, dotted(row), value), render(alone, dotted(row), value)) << row;
    }
}

// A column is kept for the rows under it only while nothing in the catalog names an OID
// below the column itself: here a scalar of the same module and a record of another module.
TEST(RenderMemo, RecordsBelowAColumnStillWin) {
    testdata::TempFolder dir{"render-memo"};
    // LOWER-MIB's scalar lies under deepValue's column, and DEEP-MIB's own scalar inside lies
    // under deepIndex's column.
    testdata::make_test_catalog(dir.path(),
                                {{"DEEP-MIB", R"({"fv":1,
            "syntax":{"Code":{"t":"INTEGER","e":[{"n":"on","v":1}]}},
            "scalars":[{"n":"inside","i":"1.3.6.1.4.1.32473.50.2.1.1.5","s":"Code"}],
            "tables":[{"n":"deepTable","i":"1.3.6.1.4.1.32473.50.2","x":[{"n":"deepIndex","t":"INTEGER"}],
                       "c":[{"n":"deepIndex","i":"1.3.6.1.4.1.32473.50.2.1.1","t":"INTEGER"},
                            {"n":"deepValue","i":"1.3.6.1.4.1.32473.50.2.1.2","s":"Code"}]}]})"},
                                 {"LOWER-MIB", R"({"fv":1,
            "scalars":[{"n":"lower","i":"1.3.6.1.4.1.32473.50.2.1.2.9","s":"Text","u":"volts"}]})"}},
                                {});
    // The error text is printed if loading fails.
    auto opened = dedu::open_catalog(dir.path());
    ASSERT_TRUE(opened) << opened.error();
    dedu::MibCatalog& catalog = *opened;
    struct Case {
        std::string_view oid;
        std::string_view name;
        std::string_view line;
    };
    // Index 4 and 6 sit beside inside at 5, and 8 beside lower at 9; they must stay column rows.
    // The deeper OIDs take the record's name and syntax: inside shows the Code label on(1), and
    // lower shows its volts unit.
    const Case cases[] = {
        {"1.3.6.1.4.1.32473.50.2.1.1.4", "DEEP-MIB::deepIndex.4", "INTEGER: 1"},
        {"1.3.6.1.4.1.32473.50.2.1.1.5.0", "DEEP-MIB::inside.0", "INTEGER: on(1)"},
        {"1.3.6.1.4.1.32473.50.2.1.1.6", "DEEP-MIB::deepIndex.6", "INTEGER: 1"},
        {"1.3.6.1.4.1.32473.50.2.1.2.4", "DEEP-MIB::deepValue.4", "INTEGER: on(1)"},
        {"1.3.6.1.4.1.32473.50.2.1.2.9.0", "LOWER-MIB::lower.0", "INTEGER: 1 volts"},
        {"1.3.6.1.4.1.32473.50.2.1.2.8", "DEEP-MIB::deepValue.8", "INTEGER: on(1)"},
        {"1.3.6.1.4.1.32473.50.2.1.2.9.0", "LOWER-MIB::lower.0", "INTEGER: 1 volts"},
    };
    // The second pass repeats the rows after every column has been kept, so a kept column must not
    // hide the deeper records.
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto& c : cases) {
            auto r = dedu::render_varbind(catalog, dotted(c.oid), snmp::Integer{1});
            EXPECT_EQ(r.name, std::optional<std::string>(c.name)) << c.oid;
            EXPECT_EQ(r.value_text.line, c.line) << c.oid;
        }
    }
    // Both modules load cleanly, so neither pass may add a warning.
    EXPECT_TRUE(catalog.warnings.empty());
}

// longest_prefix returns the value of the longest inserted key that begins the OID, with that
// key's length. extended is true when another inserted key is longer and begins with the matched
// key, whether or not the OID follows it: {1,3,6,2} still reports true.
TEST(PrefixTree, LongestKeyThatBeginsTheOid) {
    dedu::PrefixTree tree;
    EXPECT_FALSE(tree.longest_prefix(Arcs{1, 3}));
    EXPECT_TRUE(tree.try_insert(Arcs{1, 3, 6}, 0));
    EXPECT_TRUE(tree.try_insert(Arcs{1, 3, 6, 1, 2}, 1));
    EXPECT_TRUE(tree.try_insert(Arcs{1, 4}, 2));
    EXPECT_TRUE(tree.try_insert(Arcs{}, 3));  // the empty key is kept but never matches
    // A duplicate key is refused and keeps its first value, as the {1,3,6} rows still return 0.
    EXPECT_FALSE(tree.try_insert(Arcs{1, 3, 6}, 9));
    struct Case {
        Arcs oid;
        std::optional<std::uint32_t> value;
        std::size_t length;
        bool extended;
    };
    // {1,3} and {1} begin a key but are shorter than every key, so nothing matches; a key must
    // begin the OID, not the other way round.
    const Case cases[] = {
        {{1, 3, 6}, 0, 3, true},          {{1, 3, 6, 1}, 0, 3, true},
        {{1, 3, 6, 1, 2}, 1, 5, false},   {{1, 3, 6, 1, 2, 0, 7}, 1, 5, false},
        {{1, 3, 6, 2}, 0, 3, true},       {{1, 4, 4294967295u}, 2, 2, false},
        {{1, 3}, std::nullopt, 0, false}, {{1}, std::nullopt, 0, false},
        {{}, std::nullopt, 0, false},     {{2, 3, 6}, std::nullopt, 0, false},
    };
    for (const auto& c : cases) {
        auto match = tree.longest_prefix(c.oid);
        ASSERT_EQ(match.has_value(), c.value.has_value()) << snmp::dotted(c.oid);
        // value, length and extended are checked only when a key matched.
        if (!match) continue;
        EXPECT_EQ(match->value, *c.value) << snmp::dotted(c.oid);
        EXPECT_EQ(match->length, c.length) << snmp::dotted(c.oid);
        EXPECT_EQ(match->extended, c.extended) << snmp::dotted(c.oid);
    }
}

// A hint parsed once formats as the hint text does.
TEST(ParsedHints, FormatAsTheirText) {
    // The raw text path and the parsed path must agree for every value, including the 128-bit
    // extremes.
    const std::string_view integer_hints[] = {"d-2", "d-0", "d-+3", "d-38", "x", "b", "o", "d", "X", "d-39", "dd", ""};
    const dedu::Int128 values[] = {0, 5, -5, 1234, 255, -255, dedu::int128_max, dedu::int128_min};
    for (auto hint : integer_hints) {
        auto parsed = dedu::parse_integer_hint(hint);
        for (auto value : values) {
            auto text = dedu::format_integer_by_hint(hint, value);
            // Because this is asserted for every value, each hint here must either parse and
            // format all values or fail for all.
            ASSERT_EQ(parsed.has_value(), text.has_value()) << hint;
            if (parsed) {
                EXPECT_EQ(dedu::format_integer_by_hint(*parsed, value), *text) << hint;
            }
        }
    }
    // All of these hints parse, yet formatting can still fail for some byte strings; the parsed
    // form must fail on exactly the same ones.
    const std::string_view octet_hints[] = {"1x:", "255a", "1d.1d.1d.1d", "*1d,;", "2d-1d-1d,1d:1d:1d.1d,1a1d:1d"};
    const Bytes octets[] = {{}, {0x0A, 0x1B}, {'a', 'b', 'c'}, {0x02, 0x01, 0x02, 0x01, 0x07}, {'a', 0x00}};
    for (auto hint : octet_hints) {
        auto fields = dedu::parse_octet_hint(hint);
        ASSERT_TRUE(fields) << hint;
        for (const auto& bytes : octets) {
            auto text = dedu::format_octets_by_hint(hint, bytes);
            auto again = dedu::format_octets_by_hint(*fields, bytes);
            ASSERT_EQ(again.has_value(), text.has_value()) << hint;
            if (!text) continue;
            // Both text and text_only must match between the two paths.
            EXPECT_EQ(again->text, text->text) << hint;
            EXPECT_EQ(again->text_only, text->text_only) << hint;
        }
    }
}

}  // namespace
