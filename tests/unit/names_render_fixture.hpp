// A catalog for the name and rendering tests: the fixture modules of testdata/catalog
// plus TEST-MIB, which holds the kinds of types the fixture modules lack.
#pragma once

#include <atomic>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>

#include <fmt/format.h>

#include <gtest/gtest.h>

#include "dedu-zoz/catalog/mibs.hpp"
#include "dedu-zoz/text/parse.hpp"
#include "testdata/catalog_fixture.hpp"

namespace names_render_test {

using Arcs = std::vector<std::uint32_t>;

// Parses dotted text with dedu::parse_dotted. On failure it records a non-fatal failure that names
// the text and returns an empty vector, so the calling test goes on and its later comparisons fail
// visibly.
inline Arcs dotted(std::string_view text) {
    auto arcs = dedu::parse_dotted(text);
    EXPECT_TRUE(arcs) << text;
    return arcs.value_or(Arcs{});
}

// Takes the first vector by value and appends to that copy, so the caller's vectors stay
// unchanged. For example, concat({1, 3}, {6, 1}) gives {1, 3, 6, 1}. Nested calls build the long
// expected OIDs used in the tests.
inline Arcs concat(Arcs a, const Arcs& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// TEST-MIB as JSON, written into the catalog folder by CatalogFolder. Its entries aim at edge
// cases the tests reach. testOne has a one-arc OID and testBadOid a leading dot. levelKey's labels
// include -1 and 5000000000, which cannot become 32-bit arcs. macKey's type has the single fixed
// size 6. implTable's and foreignTable's second INDEX item carry the true flag that the tests
// treat as IMPLIED. foreignTable's INDEX also names an object of IF-MIB. bareTable has no INDEX
// list. The leading value 1 is the format the catalog accepts; a file without it is refused as
// format 0.
inline constexpr std::string_view test_mib_json = R"json({
  "fv": 1,
  "dt": "2026-06-01",
  "syntax": {
    "DisplayString": {"t": "OCTET STRING", "h": "255a", "z": ["0..255"]},
    "MacAddress": {"t": "OCTET STRING", "h": "1x:", "z": ["6"]},
    "DateAndTime": {"t": "OCTET STRING", "h": "2d-1d-1d,1d:1d:1d.1d,1a1d:1d", "z": ["8", "11"]},
    "InetAddress": {"t": "OCTET STRING", "z": ["0..255"]},
    "NetworkAddress": {"t": "IpAddress"},
    "TruthValue": {"t": "INTEGER", "e": [{"n": "true", "v": 1}, {"n": "false", "v": 2}]},
    "Flags": {"t": "BITS", "b": [{"n": "first", "v": 0}, {"n": "second", "v": 1}]}
  },
  "scalars": [
    {"n": "testHundredths", "i": "1.3.6.1.4.1.32473.77.1.1", "t": "Gauge32", "h": "d-2", "u": "seconds"},
    {"n": "testFlags", "i": "1.3.6.1.4.1.32473.77.1.2", "s": "Flags", "u": "flags"},
    {"n": "testRawBits", "i": "1.3.6.1.4.1.32473.77.1.3", "t": "BITS"},
    {"n": "testAddr", "i": "1.3.6.1.4.1.32473.77.1.4", "s": "InetAddress"},
    {"n": "testDate", "i": "1.3.6.1.4.1.32473.77.1.5", "s": "DateAndTime"},
    {"n": "testList", "i": "1.3.6.1.4.1.32473.77.1.6", "t": "OCTET STRING", "h": "*1d,;"},
    {"n": "testBig", "i": "1.3.6.1.4.1.32473.77.1.7", "t": "Counter64",
     "e": [{"n": "maxSigned", "v": 9223372036854775807}]},
    {"n": "testLevel", "i": "1.3.6.1.4.1.32473.77.1.8", "t": "Integer32", "h": "x",
     "e": [{"n": "low", "v": -1}, {"n": "high", "v": 1}]},
    {"n": "testPointer", "i": "1.3.6.1.4.1.32473.77.1.9", "t": "OBJECT IDENTIFIER", "u": "ignored"},
    {"n": "testIp", "i": "1.3.6.1.4.1.32473.77.1.10", "t": "IpAddress", "u": "hosts"},
    {"n": "testName", "i": "1.3.6.1.4.1.32473.77.1.11", "s": "DisplayString", "u": "chars"},
    {"n": "testOne", "i": "7", "t": "INTEGER"},
    {"n": "testBadOid", "i": ".1.3.6.1.4.1.32473.77.1.13", "t": "INTEGER"},
    {"n": "testMac", "i": "1.3.6.1.4.1.32473.77.1.14", "s": "MacAddress"},
    {"n": "testTicks", "i": "1.3.6.1.4.1.32473.77.1.15", "t": "TimeTicks", "u": "ticks"},
    {"n": "testOddHint", "i": "1.3.6.1.4.1.32473.77.1.16", "t": "Integer32", "h": "X"}
  ],
  "tables": [
    {"n": "macTable", "i": "1.3.6.1.4.1.32473.77.2.1",
     "x": [{"n": "macKey"}],
     "c": [{"n": "macKey", "i": "1.3.6.1.4.1.32473.77.2.1.1.1", "s": "MacAddress"},
           {"n": "macStatus", "i": "1.3.6.1.4.1.32473.77.2.1.1.2", "s": "TruthValue"}]},
    {"n": "pairTable", "i": "1.3.6.1.4.1.32473.77.2.2",
     "x": [{"n": "pairName"}, {"n": "pairOid"}],
     "c": [{"n": "pairName", "i": "1.3.6.1.4.1.32473.77.2.2.1.1", "s": "DisplayString"},
           {"n": "pairOid", "i": "1.3.6.1.4.1.32473.77.2.2.1.2", "t": "OBJECT IDENTIFIER"},
           {"n": "pairValue", "i": "1.3.6.1.4.1.32473.77.2.2.1.3", "t": "Integer32"}]},
    {"n": "midTable", "i": "1.3.6.1.4.1.32473.77.2.3",
     "x": [{"n": "midOid"}, {"n": "midNum"}],
     "c": [{"n": "midOid", "i": "1.3.6.1.4.1.32473.77.2.3.1.1", "t": "OBJECT IDENTIFIER"},
           {"n": "midNum", "i": "1.3.6.1.4.1.32473.77.2.3.1.2", "t": "Integer32"},
           {"n": "midValue", "i": "1.3.6.1.4.1.32473.77.2.3.1.3", "t": "Integer32"}]},
    {"n": "netTable", "i": "1.3.6.1.4.1.32473.77.2.4",
     "x": [{"n": "netAddr"}],
     "c": [{"n": "netAddr", "i": "1.3.6.1.4.1.32473.77.2.4.1.1", "s": "NetworkAddress"},
           {"n": "netValue", "i": "1.3.6.1.4.1.32473.77.2.4.1.2", "t": "Integer32"}]},
    {"n": "implTable", "i": "1.3.6.1.4.1.32473.77.2.5",
     "x": [{"n": "implOid", "y": true}],
     "c": [{"n": "implOid", "i": "1.3.6.1.4.1.32473.77.2.5.1.1", "t": "OBJECT IDENTIFIER"},
           {"n": "implValue", "i": "1.3.6.1.4.1.32473.77.2.5.1.2", "t": "Integer32"}]},
    {"n": "dateTable", "i": "1.3.6.1.4.1.32473.77.2.6",
     "x": [{"n": "dateKey"}],
     "c": [{"n": "dateKey", "i": "1.3.6.1.4.1.32473.77.2.6.1.1", "s": "DateAndTime"},
           {"n": "dateValue", "i": "1.3.6.1.4.1.32473.77.2.6.1.2", "t": "Integer32"}]},
    {"n": "bareTable", "i": "1.3.6.1.4.1.32473.77.2.7",
     "c": [{"n": "bareValue", "i": "1.3.6.1.4.1.32473.77.2.7.1.1", "t": "Integer32"}]},
    {"n": "anyAddrTable", "i": "1.3.6.1.4.1.32473.77.2.8",
     "x": [{"n": "anyAddr"}],
     "c": [{"n": "anyAddr", "i": "1.3.6.1.4.1.32473.77.2.8.1.1", "s": "InetAddress"},
           {"n": "anyValue", "i": "1.3.6.1.4.1.32473.77.2.8.1.2", "t": "Integer32"}]},
    {"n": "levelTable", "i": "1.3.6.1.4.1.32473.77.2.9",
     "x": [{"n": "levelKey"}],
     "c": [{"n": "levelKey", "i": "1.3.6.1.4.1.32473.77.2.9.1.1", "t": "Integer32",
            "e": [{"n": "low", "v": -1}, {"n": "mid", "v": 7}, {"n": "huge", "v": 5000000000}]},
           {"n": "levelValue", "i": "1.3.6.1.4.1.32473.77.2.9.1.2", "t": "Integer32"}]},
    {"n": "foreignTable", "i": "1.3.6.1.4.1.32473.77.2.10",
     "x": [{"n": "ifIndex", "m": "IF-MIB"}, {"n": "foreignKey", "s": "DisplayString", "y": true}],
     "c": [{"n": "foreignValue", "i": "1.3.6.1.4.1.32473.77.2.10.1.1", "t": "Integer32"}]},
    {"n": "hostNetTable", "i": "1.3.6.1.4.1.32473.77.2.11",
     "x": [{"n": "hostNetName", "s": "DisplayString"}, {"n": "hostNetAddr", "s": "NetworkAddress"}],
     "c": [{"n": "hostNetValue", "i": "1.3.6.1.4.1.32473.77.2.11.1.1", "t": "Integer32"}]}
  ],
  "traps": [
    ["1.3.6.1.4.1.32473.77.0.1", "testEvent", []]
  ]
})json";

// A fresh catalog folder per fixture; removed again when the fixture ends.
class CatalogFolder {
public:
    // Builds the catalog in this object's own temporary folder. The index maps the TEST-MIB prefix
    // to its file and maps a second prefix to GONE-MIB, for which no file is written.
    // WarningsOfOtherModulesStay relies on that missing file.
    CatalogFolder() {
        // a module root, as real index files have, and a module without a file
        testdata::make_test_catalog(
            folder_.path(), {{"TEST-MIB", std::string(test_mib_json)}},
            {{{1, 3, 6, 1, 4, 1, 32473, 77}, "TEST-MIB"}, {{1, 3, 6, 1, 4, 1, 32473, 99}, "GONE-MIB"}});
    }
    // Copying is deleted because each object owns its folder, which is removed when the object
    // ends. A copy would point at a folder that vanishes with the original.
    CatalogFolder(const CatalogFolder&) = delete;
    CatalogFolder& operator=(const CatalogFolder&) = delete;

    const std::filesystem::path& path() const { return folder_.path(); }
    // Opens a new MibCatalog from the folder on each call, so every caller gets its own warnings
    // list and module state.
    dedu::MibCatalog open() const {
        auto catalog = dedu::open_catalog(folder_.path());
        // Turns an open failure into an exception that carries the catalog's message. A SetUp that
        // calls this then fails the test with that text instead of running on with no catalog.
        if (!catalog) throw std::runtime_error(catalog.error());
        return std::move(*catalog);
    }

private:
    // The temporary folder, created with the label names-render. Both path() and open() read from
    // it, and it is destroyed together with this object.
    testdata::TempFolder folder_{"names-render"};
};

}  // namespace names_render_test
