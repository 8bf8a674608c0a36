/*
 * Checks how walked variables become table rows and how the shown table is headed and split.
 * TableStore takes a base OID and an optional fixed entry, and collects each variable by OID with
 * a callable that yields its text. After finish it exposes the entry it settled on, rows ordered
 * by index, the columns seen and a count of variables received. A fixture builds a small MIB
 * catalog in a temporary folder. It is used to check table_headings, hidden_columns,
 * IndexSplitter, value_cell and the warning texts.
 */
#include "oidgrid-cmd/rows.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dedu-zoz/catalog/mibs.hpp"
#include "dedu-zoz/catalog/tables.hpp"
#include "testdata/catalog_fixture.hpp"

namespace {

using oidgrid::TableStore;
using Arcs = std::vector<std::uint32_t>;

// Takes a by value so each call returns a new vector and leaves the shared constants unchanged.
Arcs join(Arcs a, std::initializer_list<std::uint32_t> more) {
    a.insert(a.end(), more);
    return a;
}

// Every row as its index numbers and "column=text" cells.
std::vector<std::string> dump(const TableStore& store) {
    std::vector<std::string> out;
    for (std::size_t r = 0; r < store.row_count(); ++r) {
        std::string line;
        // Index arcs are joined with dots and no leading dot, then each cell follows as
        // column=text in the order row_cells gives.
        for (auto arc : store.row_index(r)) line += (line.empty() ? "" : ".") + std::to_string(arc);
        for (const auto& cell : store.row_cells(r))
            line += " " + std::to_string(cell.column) + "=" + std::string(cell.text);
        out.push_back(line);
    }
    return out;
}

void add(TableStore& store, const Arcs& oid, const std::string& text) {
    // The text goes in as a callable rather than a string, which lets the store leave it unasked
    // for a hidden column.
    store.add(oid, [&] { return text; });
}

// base is the table OID and entry is base with arc 1 appended; variables are added as
// entry.column.index.
const Arcs base{1, 3, 6, 1, 2, 1, 2, 2};
const Arcs entry = join(base, {1});

// Given the table OID the store settles on base.1. Rows sort by index arcs compared as numbers,
// one at a time, so 1 < 1.0 < 1.5 < 2 < 10, and received counts all seven adds.
TEST(OidgridStore, TableOidInfersTheEntryAndOrdersRowsByNumbers) {
    TableStore store(base, std::nullopt);
    for (auto index : std::vector<Arcs>{{1}, {1, 0}, {1, 5}, {2}, {10}}) {
        Arcs oid = join(entry, {2});
        oid.insert(oid.end(), index.begin(), index.end());
        add(store, oid, "d");
    }
    add(store, join(entry, {3, 10}), "t10");
    add(store, join(entry, {3, 2}), "t2");  // out of walk order still lands in its row
    store.finish();
    EXPECT_EQ(store.entry(), entry);
    EXPECT_EQ(dump(store), (std::vector<std::string>{"1 2=d", "1.0 2=d", "1.5 2=d", "2 2=d 3=t2", "10 2=d 3=t10"}));
    EXPECT_EQ(store.seen_columns(), (Arcs{2, 3}));
    EXPECT_EQ(store.received(), 7u);
}

// Whether the walk starts at the table or at its entry, the same variables give the same rows.
TEST(OidgridStore, EntryOidIsUsedUnchanged) {
    TableStore by_entry(entry, std::nullopt);
    TableStore by_table(base, std::nullopt);
    for (std::uint32_t column : {1u, 2u})
        for (std::uint32_t index : {1u, 2u, 10u}) {
            add(by_entry, join(entry, {column, index}), std::to_string(column * 100 + index));
            add(by_table, join(entry, {column, index}), std::to_string(column * 100 + index));
        }
    by_entry.finish();
    by_table.finish();
    EXPECT_EQ(by_entry.entry(), entry);
    EXPECT_EQ(dump(by_entry), dump(by_table));
    EXPECT_EQ(dump(by_entry), (std::vector<std::string>{"1 1=101 2=201", "2 1=102 2=202", "10 1=110 2=210"}));
}

TEST(OidgridStore, EntryWithMultiArcIndexIsReKeyedWhenAVariableDoesNotFit) {
    // An entry OID whose column 1 has two-arc indexes fits entry.1 at first.
    TableStore store(entry, std::nullopt);
    add(store, join(entry, {1, 7, 1}), "a");
    add(store, join(entry, {1, 7, 2}), "b");
    add(store, join(entry, {1, 8, 1}), "c");
    add(store, join(entry, {2, 7, 1}), "x");
    add(store, join(entry, {2, 7, 2}), "y");
    store.finish();
    // The variables under entry.2 are not under entry.1, so entry itself is kept and 7.1, 7.2 and
    // 8.1 become the indexes.
    EXPECT_EQ(store.entry(), entry);
    EXPECT_EQ(dump(store), (std::vector<std::string>{"7.1 1=a 2=x", "7.2 1=b 2=y", "8.1 1=c"}));
    EXPECT_EQ(store.seen_columns(), (Arcs{1, 2}));
}

// When every variable lies under oid.1, oid.1 is taken as the entry: 7 and 8 become columns and
// the trailing 1 the single row's index.
TEST(OidgridStore, OnlyColumnOneWithMultiArcIndexIsTakenForATable) {
    TableStore store(entry, std::nullopt);
    add(store, join(entry, {1, 7, 1}), "a");
    add(store, join(entry, {1, 8, 1}), "b");
    store.finish();
    EXPECT_EQ(store.entry(), join(entry, {1}));
    EXPECT_EQ(dump(store), (std::vector<std::string>{"1 7=a 8=b"}));
}

TEST(OidgridStore, VariablesWithoutColumnAndIndexAreLeftOut) {
    // With a fixed entry a variable needs both a column and an index arc below it to be placed,
    // but all four count as received.
    TableStore fixed(base, entry);
    add(fixed, join(entry, {2}), "no index");
    add(fixed, join(entry, {2, 1}), "kept");
    add(fixed, join(base, {2, 1}), "outside the entry");
    add(fixed, Arcs{1, 3, 6, 1, 2, 1, 3, 1, 1}, "outside the base");
    fixed.finish();
    EXPECT_EQ(dump(fixed), (std::vector<std::string>{"1 2=kept"}));
    EXPECT_EQ(fixed.received(), 4u);

    // Without a fixed entry a variable off base.1 makes the base the entry.
    TableStore inferred(base, std::nullopt);
    add(inferred, join(entry, {2, 1}), "kept");
    add(inferred, join(base, {2}), "no index");
    inferred.finish();
    EXPECT_EQ(inferred.entry(), base);
    EXPECT_EQ(dump(inferred), (std::vector<std::string>{"2.1 1=kept"}));
}

TEST(OidgridStore, NothingPlaced) {
    TableStore store(join(entry, {2}), std::nullopt);  // a column OID with one-arc indexes
    // Each variable is exactly oid.1 or oid.2, so neither oid.1 nor oid as entry gives it both a
    // column and an index, and no row is made.
    add(store, join(entry, {2, 1}), "a");
    add(store, join(entry, {2, 2}), "b");
    store.finish();
    EXPECT_EQ(store.row_count(), 0u);
    EXPECT_EQ(store.received(), 2u);

    // With nothing added the entry falls back to the given OID.
    TableStore empty(base, std::nullopt);
    empty.finish();
    EXPECT_EQ(empty.entry(), base);
    EXPECT_EQ(empty.row_count(), 0u);
}

// A second add for the same OID overwrites the text, while cells stay in column order.
TEST(OidgridStore, LaterCellReplacesEarlier) {
    TableStore store(base, entry);
    add(store, join(entry, {2, 1}), "first");
    add(store, join(entry, {3, 1}), "other");
    add(store, join(entry, {2, 1}), "second");
    store.finish();
    EXPECT_EQ(dump(store), (std::vector<std::string>{"1 2=second 3=other"}));
}

// Rows are the union of all columns' indexes in numeric order; a row holds cells only for columns
// that have it.
TEST(OidgridStore, SparseColumnsMergeIntoIndexOrder) {
    TableStore store(base, entry);
    for (std::uint32_t i : {2u, 4u, 6u}) add(store, join(entry, {1, i}), "a" + std::to_string(i));
    for (std::uint32_t i : {1u, 2u, 3u, 6u, 7u}) add(store, join(entry, {2, i}), "b" + std::to_string(i));
    for (std::uint32_t i : {5u}) add(store, join(entry, {3, i}), "c" + std::to_string(i));
    store.finish();
    EXPECT_EQ(dump(store), (std::vector<std::string>{"1 2=b1", "2 1=a2 2=b2", "3 2=b3", "4 1=a4", "5 3=c5",
                                                     "6 1=a6 2=b6", "7 2=b7"}));
}

// i counts down, so index rows + 1 - i runs up from 1 to 5000, as a walk would give it. Column 2
// skips i divisible by 3, and for row r that i is rows - r. So r = 2 (index 3, i = 4998) has 2
// cells, while r = 0 (i = 5000) has 3.
TEST(OidgridStore, ManyRowsInWalkOrder) {
    TableStore store(base, entry);
    const std::uint32_t rows = 5000;
    for (std::uint32_t column : {1u, 2u, 3u})
        for (std::uint32_t i = rows; i >= 1; --i) {
            if (column == 2 && i % 3 == 0) continue;
            add(store, join(entry, {column, rows + 1 - i}), std::to_string(column));
        }
    store.finish();
    ASSERT_EQ(store.row_count(), rows);
    for (std::size_t r = 0; r < rows; ++r) {
        ASSERT_EQ(store.row_index(r)[0], r + 1);
        ASSERT_EQ(store.row_cells(r).size(), (rows - r) % 3 == 0 ? 2u : 3u) << r;
    }
}

// A hidden column still creates its row and counts as seen, but its callable is never invoked and
// no cell is kept, so row 4 prints bare.
TEST(OidgridStore, HiddenColumnMakesRowsButKeepsNoText) {
    TableStore store(base, entry);
    store.hide_column(1);
    int asked = 0;
    store.add(join(entry, {1, 4}), [&] {
        ++asked;
        return std::string("4");
    });
    add(store, join(entry, {2, 5}), "x");
    store.finish();
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(dump(store), (std::vector<std::string>{"4", "5 2=x"}));
    EXPECT_EQ(store.seen_columns(), (Arcs{1, 2}));
}

// ---- headings and index cells, with the fixture catalog ----

constexpr std::string_view grid_mib_json = R"json({
  "fv": 1,
  "tables": [
    {"n": "bareTable", "i": "1.3.6.1.4.1.32473.88.2.1",
     "c": [{"n": "bareValue", "i": "1.3.6.1.4.1.32473.88.2.1.1.1", "t": "Integer32", "a": "read-only"}]},
    {"n": "mixTable", "i": "1.3.6.1.4.1.32473.88.2.2",
     "x": [{"n": "mixKey", "t": "Integer32"}, {"n": "mixName", "t": "OCTET STRING", "y": true},
           {"n": "mixOid", "t": "OBJECT IDENTIFIER", "y": true}],
     "c": [{"n": "mixKey", "i": "1.3.6.1.4.1.32473.88.2.2.1.1", "t": "Integer32", "a": "read-only"},
           {"n": "mixTwin", "i": "1.3.6.1.4.1.32473.88.2.2.1.1", "t": "Integer32", "a": "read-only"},
           {"n": "mixSecret", "i": "1.3.6.1.4.1.32473.88.2.2.1.2", "t": "Integer32", "a": "not-accessible"},
           {"n": "mixNotify", "i": "1.3.6.1.4.1.32473.88.2.2.1.3", "t": "Integer32", "a": "accessible-for-notify"},
           {"n": "mixBare", "i": "1.3.6.1.4.1.32473.88.2.2.1.4", "t": "Integer32"},
           {"n": "mixValue", "i": "1.3.6.1.4.1.32473.88.2.2.1.5", "t": "Integer32", "a": "read-write"},
           {"n": "mixValue", "i": "1.3.6.1.4.1.32473.88.2.2.1.6", "t": "Integer32", "a": "read-create"}]},
    {"n": "keyNameTable", "i": "1.3.6.1.4.1.32473.88.2.3",
     "x": [{"n": "keyNum", "t": "Integer32"}, {"n": "keyName", "t": "OCTET STRING", "y": true}],
     "c": [{"n": "keyValue", "i": "1.3.6.1.4.1.32473.88.2.3.1.3", "t": "Integer32", "a": "read-only"}]}
  ]
})json";

// Writes the JSON module above into a temporary folder under its prefix and opens it as the
// catalog; the ASSERT stops the test if opening fails.
class OidgridShape : public ::testing::Test {
protected:
    void SetUp() override {
        testdata::make_test_catalog(folder_.path(), {{"GRID-TEST-MIB", std::string(grid_mib_json)}},
                                    {{{1, 3, 6, 1, 4, 1, 32473, 88}, "GRID-TEST-MIB"}});
        auto opened = dedu::open_catalog(folder_.path());
        ASSERT_TRUE(opened) << opened.error();
        catalog_ = std::move(*opened);
    }

    // Records a failed lookup but returns an empty reference so the test can still report its own
    // mismatches.
    dedu::TableRef table(const Arcs& oid) {
        auto ref = dedu::table_for_oid(catalog_, oid);
        EXPECT_TRUE(ref);
        return ref ? std::move(*ref) : dedu::TableRef{};
    }

    // Also checks split fills exactly cell_count cells; fits, when asked for, tells whether the
    // index matched the INDEX.
    std::vector<std::string> cells(const dedu::TableRef& ref, const Arcs& index, bool* fits = nullptr) {
        oidgrid::IndexSplitter splitter(&ref, &catalog_);
        std::vector<std::string> out;
        splitter.split(index, out);
        EXPECT_EQ(out.size(), splitter.cell_count());
        if (fits) *fits = !splitter.does_not_fit();
        return out;
    }

    testdata::TempFolder folder_{"oidgrid-shape"};
    dedu::MibCatalog catalog_;
};

// Shown columns as number:heading, in the order table_headings gives.
std::vector<std::string> shown(const oidgrid::TableHeadings& h) {
    std::vector<std::string> out;
    for (const auto& c : h.shown) out.push_back(std::to_string(c.number) + ":" + c.heading);
    return out;
}

const Arcs mix_table{1, 3, 6, 1, 4, 1, 32473, 88, 2, 2};

// Without a table the index gets the one heading Index and every seen column is headed by its
// number.
TEST_F(OidgridShape, HeadingsWithoutATable) {
    const Arcs seen{1, 2, 9, 10};
    auto h = oidgrid::table_headings(nullptr, seen);
    EXPECT_EQ(h.index, (std::vector<std::string>{"Index"}));
    EXPECT_EQ(shown(h), (std::vector<std::string>{"1:1", "2:2", "9:9", "10:10"}));
}

// ifIndex is both the INDEX item and column 1, so it heads the index and is the only hidden
// column; 99 is unknown to the MIB and comes last by number.
TEST_F(OidgridShape, IfTableHeadings) {
    auto ref = table({1, 3, 6, 1, 2, 1, 2, 2});
    auto h = oidgrid::table_headings(&ref, Arcs{1, 2, 99});
    EXPECT_EQ(h.index, (std::vector<std::string>{"ifIndex"}));
    auto s = shown(h);
    ASSERT_EQ(s.size(), 18u);  // every readable column but ifIndex, and 99
    EXPECT_EQ(s.front(), "2:ifDescr");
    EXPECT_EQ(s[s.size() - 2], "20:ifOutErrors");
    EXPECT_EQ(s.back(), "99:99");
    EXPECT_EQ(oidgrid::hidden_columns(ref), (Arcs{1}));
}

TEST_F(OidgridShape, HeadingsFollowAccessAndSeenColumns) {
    auto ref = table(mix_table);
    // Unseen: the readable columns that are no INDEX item, even one numbered like an INDEX column.
    EXPECT_EQ(shown(oidgrid::table_headings(&ref, Arcs{})),
              (std::vector<std::string>{"1:mixTwin", "5:mixValue", "6:mixValue"}));
    // Seen: a column the MIB marks unreadable is shown by name, a column it lacks by number,
    // and the column numbered like an INDEX item not at all.
    EXPECT_EQ(shown(oidgrid::table_headings(&ref, Arcs{1, 2, 3, 4, 7})),
              (std::vector<std::string>{"2:mixSecret", "3:mixNotify", "4:mixBare", "5:mixValue", "6:mixValue", "7:7"}));
    EXPECT_EQ(oidgrid::hidden_columns(ref), (Arcs{1}));
}

// With no INDEX items the heading falls back to Index, and the split gives the index as numbers,
// which counts as not fitting.
TEST_F(OidgridShape, TableWithoutIndexItems) {
    auto ref = table({1, 3, 6, 1, 4, 1, 32473, 88, 2, 1});
    auto h = oidgrid::table_headings(&ref, Arcs{1});
    EXPECT_EQ(h.index, (std::vector<std::string>{"Index"}));
    EXPECT_EQ(shown(h), (std::vector<std::string>{"1:bareValue"}));
    bool fits = true;
    EXPECT_EQ(cells(ref, {3}, &fits), (std::vector<std::string>{"3"}));
    EXPECT_FALSE(fits);
}

// One cell per INDEX item. When arcs run short or are left over, the whole index goes dotted into
// the first cell, the rest stay empty and fits is false, as with 1.4.127.0.
TEST_F(OidgridShape, IndexCellsSplitByTheIndex) {
    struct Case {
        Arcs table;
        Arcs index;
        std::vector<std::string> cells;
        bool fits;
    };
    const Arcs if_table{1, 3, 6, 1, 2, 1, 2, 2};
    const Arcs ip_address_table{1, 3, 6, 1, 2, 1, 4, 34};
    const Arcs net_to_physical{1, 3, 6, 1, 2, 1, 4, 35};
    const Arcs target_addr{1, 3, 6, 1, 6, 3, 12, 1, 2};
    const Arcs at_table{1, 3, 6, 1, 2, 1, 3, 1};
    const Arcs key_name_table{1, 3, 6, 1, 4, 1, 32473, 88, 2, 3};
    const std::vector<Case> cases = {
        {if_table, {3}, {"3"}, true},
        {if_table, {3, 1}, {"3.1"}, false},  // arcs left over
        {ip_address_table, {1, 4, 127, 0, 0, 1}, {"ipv4", "\"127.0.0.1\""}, true},
        {ip_address_table, {2, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, {"ipv6", "\"::1\""}, true},
        {ip_address_table, {1, 4, 127, 0}, {"1.4.127.0", ""}, false},  // the address is cut short
        {ip_address_table, {1, 4, 127, 0, 0, 1, 9}, {"1.4.127.0.0.1.9", ""}, false},
        {net_to_physical, {2, 1, 4, 10, 0, 0, 9}, {"2", "ipv4", "\"10.0.0.9\""}, true},
        {target_addr, {'a', 'b'}, {"\"ab\""}, true},  // IMPLIED: the remaining arcs
        // NetworkAddress: the cell is the address, without the arc 1 before it
        {at_table, {60, 1, 10, 204, 88, 1}, {"60", "10.204.88.1"}, true},
        {at_table, {60, 2, 10, 204, 88, 1}, {"60.2.10.204.88.1", ""}, false},
        // IMPLIED only counts on the last item: mixName reads a length first.
        {mix_table, {7, 2, 'h', 'i', 1, 3, 6}, {"7", "\"hi\"", "1.3.6"}, true},
        {mix_table, {7, 300}, {"7.300", "", ""}, false},
        // An empty IMPLIED string is a cell of its own, though the row's name ends at keyValue.4.
        {key_name_table, {4}, {"4", "\"\""}, true},
        {key_name_table, {4, 'a'}, {"4", "\"a\""}, true},
    };
    for (const auto& c : cases) {
        auto ref = table(c.table);
        bool fits = false;
        EXPECT_EQ(cells(ref, c.index, &fits), c.cells) << c.cells[0];
        EXPECT_EQ(fits, c.fits) << c.cells[0];
    }
}

// Without a table or catalog the index stays one dotted cell and never counts as not fitting.
TEST_F(OidgridShape, NumbersWithoutATable) {
    oidgrid::IndexSplitter splitter(nullptr, nullptr);
    std::vector<std::string> out;
    splitter.split(Arcs{10, 0, 0, 1}, out);
    EXPECT_EQ(out, (std::vector<std::string>{"10.0.0.1"}));
    EXPECT_FALSE(splitter.does_not_fit());
}

// value_cell escapes tab and line feed unless its flag is set, and with a catalog an enumerated
// integer gets its label whatever the flag.
TEST_F(OidgridShape, ValueCells) {
    const snmp::VarBind descr{{1, 3, 6, 1, 2, 1, 2, 2, 1, 2, 1}, snmp::OctetString{{'a', '\t', 'b', '\n'}}};
    EXPECT_EQ(oidgrid::value_cell(nullptr, false, descr), "a\\tb\\n");
    EXPECT_EQ(oidgrid::value_cell(nullptr, true, descr), "a\tb\n");
    const snmp::VarBind status{{1, 3, 6, 1, 2, 1, 2, 2, 1, 8, 1}, snmp::Integer{1}};
    EXPECT_EQ(oidgrid::value_cell(nullptr, false, status), "1");
    EXPECT_EQ(oidgrid::value_cell(&catalog_, false, status), "up(1)");
    EXPECT_EQ(oidgrid::value_cell(&catalog_, true, status), "up(1)");
}

// OIDs in these texts are written with a leading dot.
TEST(OidgridTexts, Warnings) {
    EXPECT_EQ(oidgrid::index_does_not_fit_text("IF-MIB::ifTable"),
              "some rows of IF-MIB::ifTable have an index that does not fit its INDEX; it is shown as numbers in the "
              "first index column");
    EXPECT_EQ(oidgrid::no_table_text(Arcs{1, 3, 6, 1, 2, 1, 2, 2, 1, 2}),
              "the MIB catalog has no table at .1.3.6.1.2.1.2.2.1.2; the columns are shown by number");
    EXPECT_EQ(oidgrid::no_column_text(Arcs{1, 3, 6, 1, 2, 1, 2, 2, 1, 2}),
              "none of the variables under .1.3.6.1.2.1.2.2.1.2 is a column of a table entry; give the table or its "
              "entry");
}

}  // namespace
