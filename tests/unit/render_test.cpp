/*
 * Tests how the catalog turns OIDs and values into text, using one shared fixture folder of MIB
 * definitions. Whole varbinds go through render_varbind, bare values through render_value and
 * render_value_cell, and names through resolve_name and back through object_name. Most tests are
 * tables of cases: each pairs an OID and value with the exact line, value, raw text and type
 * label, or with the expected module and name. Most tests then check that the catalog recorded no
 * warnings. The last tests call the lower-level helpers directly, some without any catalog.
 */
#include "dedu-zoz/catalog/render.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dedu-zoz/catalog/names.hpp"
#include "dedu-zoz/text/parse.hpp"
#include "snmp/oid.hpp"
#include "tests/unit/names_render_fixture.hpp"

namespace {

using names_render_test::Arcs;
using names_render_test::concat;
using names_render_test::dotted;
using snmp::Bytes;

// These are the sixteen octets that the expectations print as fe80::1. They are kept as arcs so
// they can be spliced into OIDs as an InetAddress index, and turned into Bytes for OctetString
// values.
const Arcs fe80_1 = {254, 128, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};

// Builds the catalog folder once for the suite and opens a fresh MibCatalog from it before each
// test. Warnings left by one test therefore cannot reach another test's empty-warnings check.
class RenderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { folder_ = std::make_unique<names_render_test::CatalogFolder>(); }
    // Resetting here releases the folder when the suite ends.
    static void TearDownTestSuite() { folder_.reset(); }
    // Each test gets a newly opened catalog, so its warnings list starts from whatever open()
    // records. The warning checks at the end of the tests rely on that.
    void SetUp() override { catalog_ = folder_->open(); }

    static std::unique_ptr<names_render_test::CatalogFolder> folder_;
    dedu::MibCatalog catalog_;
};

// This is the out-of-class definition the static member needs. It stays empty until SetUpTestSuite
// runs.
std::unique_ptr<names_render_test::CatalogFolder> RenderTest::folder_;

// ---- values ----

struct ValueCase {
    // Dotted OID text, converted with dotted before each call.
    std::string_view oid;
    snmp::Value value;
    // The full line, with the type word, a colon and the value text.
    std::string_view line;
    // Each case expects value and raw to be equal. Any units are part of both, as in "12.34
    // seconds".
    std::string_view value_text;
    // For Null and NoSuchInstance this is the whole line, with no colon part.
    std::string_view type_label;
};

// Checks how one value renders under the definition found at its OID: labels, DISPLAY-HINTs,
// UNITS, BITS names, InetAddress forms and OID values. At the same OID, 255 becomes ff and -255
// becomes -ff, so the sign stays in front of the hex magnitude, while -1 matches the label low.
// For BITS, 0x60 0x80 sets bits 1, 2 and 8, counting from the top bit of the first octet. Only bit
// 1 has a name, so the text is "second(1) 2 8". An unprintable string falls back to Hex-STRING.
TEST_F(RenderTest, ValuesByDefinition) {
    const std::string test = "1.3.6.1.4.1.32473.77.1.";
    const ValueCase cases[] = {
        // enumerations, integer hints, units
        {"1.3.6.1.2.1.2.2.1.7.1", snmp::Integer{1}, "INTEGER: up(1)", "up(1)", "INTEGER"},
        {"1.3.6.1.2.1.2.2.1.7.1", snmp::Integer{7}, "INTEGER: 7", "7", "INTEGER"},
        {"1.3.6.1.2.1.2.2.1.3.1", snmp::Integer{6}, "INTEGER: ethernetCsmacd(6)", "ethernetCsmacd(6)", "INTEGER"},
        {"1.3.6.1.4.1.32473.77.1.8.0", snmp::Integer{-1}, "INTEGER: low(-1)", "low(-1)", "INTEGER"},
        {"1.3.6.1.4.1.32473.77.1.8.0", snmp::Integer{255}, "INTEGER: ff", "ff", "INTEGER"},
        {"1.3.6.1.4.1.32473.77.1.8.0", snmp::Integer{-255}, "INTEGER: -ff", "-ff", "INTEGER"},
        {"1.3.6.1.4.1.32473.77.1.16.0", snmp::Integer{-5}, "INTEGER: -5", "-5", "INTEGER"},
        {"1.3.6.1.4.1.32473.77.1.1.0", snmp::Gauge32{1234}, "Gauge32: 12.34 seconds", "12.34 seconds", "Gauge32"},
        {"1.3.6.1.4.1.32473.77.1.1.0", snmp::Counter32{5}, "Counter32: 0.05 seconds", "0.05 seconds", "Counter32"},
        {"1.3.6.1.4.1.32473.77.1.1.0", snmp::UInteger32{4294967295u}, "UInteger32: 42949672.95 seconds",
         "42949672.95 seconds", "UInteger32"},
        {"1.3.6.1.4.1.32473.77.1.7.0", snmp::Counter64{18446744073709551615ull}, "Counter64: 18446744073709551615",
         "18446744073709551615", "Counter64"},
        {"1.3.6.1.4.1.32473.77.1.7.0", snmp::Counter64{9223372036854775807ull},
         "Counter64: maxSigned(9223372036854775807)", "maxSigned(9223372036854775807)", "Counter64"},
        {"1.3.6.1.2.1.2.2.1.10.2", snmp::Counter32{4294967295u}, "Counter32: 4294967295", "4294967295", "Counter32"},
        // BITS: never units
        {"1.3.6.1.4.1.32473.77.1.2.0", snmp::OctetString{{0xC0}}, "BITS: C0 first(0) second(1)",
         "C0 first(0) second(1)", "BITS"},
        {"1.3.6.1.4.1.32473.77.1.2.0", snmp::OctetString{{0x00}}, "BITS: 00", "00", "BITS"},
        {"1.3.6.1.4.1.32473.77.1.2.0", snmp::OctetString{{}}, "BITS: ", "", "BITS"},
        {"1.3.6.1.4.1.32473.77.1.2.0", snmp::OctetString{{0x60, 0x80}}, "BITS: 60 80 second(1) 2 8",
         "60 80 second(1) 2 8", "BITS"},
        {"1.3.6.1.4.1.32473.77.1.3.0", snmp::OctetString{{0x40, 0x01}}, "BITS: 40 01 1 15", "40 01 1 15", "BITS"},
        // InetAddress, then the hint, then the plain text
        {"1.3.6.1.4.1.32473.77.1.4.0", snmp::OctetString{{10, 0, 0, 1}}, "STRING: 10.0.0.1", "10.0.0.1", "STRING"},
        {"1.3.6.1.4.1.32473.77.1.4.0", snmp::OctetString{Bytes(fe80_1.begin(), fe80_1.end())}, "STRING: fe80::1",
         "fe80::1", "STRING"},
        {"1.3.6.1.4.1.32473.77.1.4.0", snmp::OctetString{{'h', 'e', 'l', 'l', 'o'}}, "STRING: \"hello\"", "hello",
         "STRING"},
        {"1.3.6.1.4.1.32473.77.1.4.0", snmp::OctetString{{1, 2, 3, 4, 5}}, "Hex-STRING: 01 02 03 04 05",
         "01 02 03 04 05", "Hex-STRING"},
        {"1.3.6.1.2.1.2.2.1.6.1", snmp::OctetString{{0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e}}, "STRING: 00:1a:2b:3c:4d:5e",
         "00:1a:2b:3c:4d:5e", "STRING"},
        {"1.3.6.1.2.1.1.1.0", snmp::OctetString{{'a', '"', 'c'}}, "STRING: \"a\\\"c\"", "a\"c", "STRING"},
        {"1.3.6.1.4.1.32473.77.1.11.0", snmp::OctetString{{'a', 'b', 'c'}}, "STRING: \"abc\" chars", "abc chars",
         "STRING"},
        {"1.3.6.1.4.1.32473.77.1.11.0", snmp::OctetString{{1, 2}}, "Hex-STRING: 01 02 chars", "01 02 chars",
         "Hex-STRING"},
        {"1.3.6.1.4.1.32473.77.1.5.0", snmp::OctetString{{0x07, 0xEA, 6, 1, 10, 30, 0, 0}},
         "STRING: 2026-6-1,10:30:0.0", "2026-6-1,10:30:0.0", "STRING"},
        {"1.3.6.1.4.1.32473.77.1.5.0", snmp::OctetString{{0x07, 0xEA, 6, 1, 10, 30, 0, 0, '+', 2, 0}},
         "STRING: 2026-6-1,10:30:0.0,+2:0", "2026-6-1,10:30:0.0,+2:0", "STRING"},
        {"1.3.6.1.4.1.32473.77.1.6.0", snmp::OctetString{{2, 1, 2}}, "STRING: 1,2", "1,2", "STRING"},
        {"1.3.6.1.4.1.32473.77.1.6.0", snmp::OctetString{{1, 7, 1, 9}}, "STRING: 7;9", "7;9", "STRING"},
        // OID values by name, never with units
        {"1.3.6.1.2.1.1.2.0", snmp::ObjectId{dotted("1.3.6.1.2.1.1.3.0")}, "OID: SNMPv2-MIB::sysUpTime.0",
         "SNMPv2-MIB::sysUpTime.0", "OID"},
        {"1.3.6.1.4.1.32473.77.1.9.0", snmp::ObjectId{dotted("1.3.6.1.2.1.4.34.1.3.1.4.10.0.0.1")},
         "OID: IP-MIB::ipAddressIfIndex.ipv4.\"10.0.0.1\"", "IP-MIB::ipAddressIfIndex.ipv4.\"10.0.0.1\"", "OID"},
        {"1.3.6.1.4.1.32473.77.1.9.0", snmp::ObjectId{dotted("1.3.6.1.4.1.99999.1")}, "OID: .1.3.6.1.4.1.99999.1",
         ".1.3.6.1.4.1.99999.1", "OID"},
        {"1.3.6.1.4.1.32473.77.1.9.0", snmp::ObjectId{dotted("1.3.6.1.4.1.32473.77.5")}, "OID: .1.3.6.1.4.1.32473.77.5",
         ".1.3.6.1.4.1.32473.77.5", "OID"},
        // plain texts with units, and without
        {"1.3.6.1.4.1.32473.77.1.10.0", snmp::IpAddress{{10, 0, 0, 1}}, "IpAddress: 10.0.0.1 hosts", "10.0.0.1 hosts",
         "IpAddress"},
        {"1.3.6.1.4.1.32473.77.1.15.0", snmp::TimeTicks{100}, "Timeticks: (100) 00:00:01.00 ticks",
         "(100) 00:00:01.00 ticks", "Timeticks"},
        {"1.3.6.1.4.1.32473.77.1.15.0", snmp::Opaque{{1}}, "Opaque: 01 ticks", "01 ticks", "Opaque"},
        {"1.3.6.1.4.1.32473.77.1.1.0", snmp::Null{}, "NULL", "NULL", "NULL"},
        {"1.3.6.1.4.1.32473.77.1.1.0", snmp::NoSuchInstance{}, "No Such Instance currently exists at this OID",
         "No Such Instance currently exists at this OID", "No Such Instance currently exists at this OID"},
    };
    // The test expects every case to render identically through the three entry points that take a
    // value.
    for (const auto& c : cases) {
        // render_varbind returns the optional module and name together with the value text.
        auto r = dedu::render_varbind(catalog_, dotted(c.oid), c.value);
        EXPECT_EQ(r.value_text.line, c.line) << c.oid;
        EXPECT_EQ(r.value_text.value, c.value_text) << c.oid;
        EXPECT_EQ(r.value_text.raw, c.value_text) << c.oid;
        EXPECT_EQ(r.value_text.type_label, c.type_label) << c.oid;
        // Every OID in this table lies in a loaded module under a named object, so both optionals
        // must be set.
        EXPECT_TRUE(r.module) << c.oid;
        EXPECT_TRUE(r.name) << c.oid;
        // Without the name the value reads the same, and a cell is its value or raw text.
        const dedu::ValueText alone = dedu::render_value(catalog_, dotted(c.oid), c.value);
        EXPECT_EQ(alone.line, r.value_text.line) << c.oid;
        EXPECT_EQ(alone.value, r.value_text.value) << c.oid;
        EXPECT_EQ(alone.raw, r.value_text.raw) << c.oid;
        EXPECT_EQ(alone.type_label, r.value_text.type_label) << c.oid;
        // The flag selects the cell text: false gives the value text and true gives the raw text.
        EXPECT_EQ(dedu::render_value_cell(catalog_, dotted(c.oid), c.value, false), r.value_text.value) << c.oid;
        EXPECT_EQ(dedu::render_value_cell(catalog_, dotted(c.oid), c.value, true), r.value_text.raw) << c.oid;
    }
    // No case here may make the catalog record a problem, such as a module file it cannot find.
    EXPECT_TRUE(catalog_.warnings.empty());
}

// ---- names ----

struct NameCase {
    // Arcs are built directly, so instance suffixes can hold arcs that dotted text would make
    // awkward.
    Arcs oid;
    // Empty means no module claims the OID. A module paired with an empty name means the module is
    // known but no object in it covers the OID.
    std::optional<std::string_view> module;
    std::optional<std::string_view> name;
};

// A name is the module, the object and an instance suffix decoded through the table's INDEX. Arcs
// that do not fit the index types stay numeric, and no failure is reported. A column missing from
// ifEntry is named through its nearest known ancestor: ifTable.1.99.
TEST_F(RenderTest, NamesWithDecodedInstances) {
    const Arcs ip_if_index = dotted("1.3.6.1.2.1.4.34.1.3");
    // This is the fixture's TEST-MIB table subtree. {4, 101, 116, 104, 48} reads as length 4
    // followed by the octets of "eth0". {4, 101, 116} is too short for its length, and {2, 1, 300}
    // has an arc above 255, so both keep their arcs as numbers. {2, 1, 2} is unprintable and shows
    // as "01 02".
    const Arcs test_table = dotted("1.3.6.1.4.1.32473.77.2");
    // Appends a dotted suffix to test_table.
    auto t = [&](std::string_view rest) { return concat(test_table, dotted(rest)); };
    const NameCase cases[] = {
        {dotted("1.3.6.1.2.1.1.1.0"), "SNMPv2-MIB", "SNMPv2-MIB::sysDescr.0"},
        {dotted("1.3.6.1.2.1.1.1"), "SNMPv2-MIB", "SNMPv2-MIB::sysDescr"},
        {dotted("1.3.6.1.2.1.1.1.0.7"), "SNMPv2-MIB", "SNMPv2-MIB::sysDescr.0.7"},
        {dotted("1.3.6.1.2.1.2.2.1.2.3"), "IF-MIB", "IF-MIB::ifDescr.3"},
        {dotted("1.3.6.1.2.1.2.2.1.2.3.9"), "IF-MIB", "IF-MIB::ifDescr.3.9"},
        {dotted("1.3.6.1.2.1.2.2.1.99"), "IF-MIB", "IF-MIB::ifTable.1.99"},
        {dotted("1.3.6.1.2.1.2.2"), "IF-MIB", "IF-MIB::ifTable"},
        {dotted("1.3.6.1.6.3.1.1.5.3.1"), "IF-MIB", "IF-MIB::linkDown.1"},
        {dotted("1.3.6.1.2.1.31.1.4.1.2.3.6.0.17.34.51.68.85"), "IF-MIB",
         R"(IF-MIB::ifRcvAddressStatus.3."00:11:22:33:44:55")"},
        // InetAddressType and InetAddress
        {concat(ip_if_index, {1, 4, 10, 0, 0, 1}), "IP-MIB", R"(IP-MIB::ipAddressIfIndex.ipv4."10.0.0.1")"},
        {concat(concat(ip_if_index, {2, 16}), fe80_1), "IP-MIB", R"(IP-MIB::ipAddressIfIndex.ipv6."fe80::1")"},
        {concat(ip_if_index, {3, 8, 10, 0, 0, 1, 0, 0, 0, 3}), "IP-MIB",
         R"(IP-MIB::ipAddressIfIndex.ipv4z."10.0.0.1%3")"},
        {concat(concat(concat(ip_if_index, {4, 20}), fe80_1), {0, 0, 1, 0}), "IP-MIB",
         R"(IP-MIB::ipAddressIfIndex.ipv6z."fe80::1%256")"},
        {concat(ip_if_index, {16, 4, 'h', 'o', 's', 't'}), "IP-MIB", R"(IP-MIB::ipAddressIfIndex.dns."host")"},
        {concat(ip_if_index, {16, 2, 1, 65}), "IP-MIB", R"(IP-MIB::ipAddressIfIndex.dns."01 41")"},
        {concat(concat(ip_if_index, {1, 16}), fe80_1), "IP-MIB", R"(IP-MIB::ipAddressIfIndex.ipv4."fe80::1")"},
        {concat(ip_if_index, {9, 4, 10, 0, 0, 1}), "IP-MIB", R"(IP-MIB::ipAddressIfIndex.9."10.0.0.1")"},
        {concat(ip_if_index, {0, 0}), "IP-MIB", R"(IP-MIB::ipAddressIfIndex.unknown."")"},
        {concat(ip_if_index, {1, 4, 10, 0}), "IP-MIB", "IP-MIB::ipAddressIfIndex.ipv4.4.10.0"},
        {concat(ip_if_index, {1}), "IP-MIB", "IP-MIB::ipAddressIfIndex.ipv4"},
        {dotted("1.3.6.1.2.1.4.35.1.4.2.1.4.192.168.1.1"), "IP-MIB",
         R"(IP-MIB::ipNetToPhysicalPhysAddress.2.ipv4."192.168.1.1")"},
        // IpAddress and NetworkAddress
        {dotted("1.3.6.1.2.1.4.20.1.2.10.0.0.1"), "IP-MIB", "IP-MIB::ipAdEntIfIndex.10.0.0.1"},
        {dotted("1.3.6.1.2.1.4.20.1.2.10.0.0.256"), "IP-MIB", "IP-MIB::ipAdEntIfIndex.10.0.0.256"},
        {dotted("1.3.6.1.2.1.4.20.1.2.10.0"), "IP-MIB", "IP-MIB::ipAdEntIfIndex.10.0"},
        {t("4.1.2.1.10.0.0.1"), "TEST-MIB", "TEST-MIB::netValue.1.10.0.0.1"},
        {t("4.1.2.2.10.0.0.1"), "TEST-MIB", "TEST-MIB::netValue.2.10.0.0.1"},
        {t("4.1.2.1.10.0.0"), "TEST-MIB", "TEST-MIB::netValue.1.10.0.0"},
        // strings: fixed size, length arc, IMPLIED, hex pairs, escapes
        {t("1.1.2.0.17.34.51.68.85"), "TEST-MIB", R"(TEST-MIB::macStatus."00:11:22:33:44:55")"},
        {t("1.1.2.0.17.34.51.68"), "TEST-MIB", "TEST-MIB::macStatus.0.17.34.51.68"},
        {t("1.1.2.0.17.34.51.68.85.4"), "TEST-MIB", R"(TEST-MIB::macStatus."00:11:22:33:44:55".4)"},
        {t("2.1.3.4.101.116.104.48.3.1.3.6"), "TEST-MIB", R"(TEST-MIB::pairValue."eth0".1.3.6)"},
        {t("2.1.3.4.101.116.104.48.5.1.3"), "TEST-MIB", R"(TEST-MIB::pairValue."eth0".5.1.3)"},
        {t("2.1.3.4.101.116"), "TEST-MIB", "TEST-MIB::pairValue.4.101.116"},
        {t("2.1.3.3.101.116"), "TEST-MIB", "TEST-MIB::pairValue.3.101.116"},
        {t("2.1.3.2.1.300"), "TEST-MIB", "TEST-MIB::pairValue.2.1.300"},
        {t("2.1.3.2.1.2"), "TEST-MIB", R"(TEST-MIB::pairValue."01 02")"},
        {t("2.1.3.0.0"), "TEST-MIB", R"(TEST-MIB::pairValue."".)"},
        {dotted("1.3.6.1.6.3.12.1.2.1.2.97.98.99"), "SNMP-TARGET-MIB",
         R"(SNMP-TARGET-MIB::snmpTargetAddrTDomain."abc")"},
        {dotted("1.3.6.1.6.3.12.1.2.1.2.97.34.92"), "SNMP-TARGET-MIB",
         R"(SNMP-TARGET-MIB::snmpTargetAddrTDomain."a\"\\")"},
        {t("6.1.2.8.7.234.6.1.10.30.0.0"), "TEST-MIB", R"(TEST-MIB::dateValue."2026-6-1,10:30:0.0")"},
        {t("8.1.2.4.10.0.0.1"), "TEST-MIB", R"(TEST-MIB::anyValue."10.0.0.1")"},
        {t("8.1.2.3.97.98.99"), "TEST-MIB", R"(TEST-MIB::anyValue."abc")"},
        {t("10.1.1.3.97.98"), "TEST-MIB", R"(TEST-MIB::foreignValue.3."ab")"},
        {t("10.1.1.3"), "TEST-MIB", "TEST-MIB::foreignValue.3"},  // an empty IMPLIED string adds no part
        // OIDs, labels, no INDEX
        {t("5.1.2.1.3.6"), "TEST-MIB", "TEST-MIB::implValue.1.3.6"},
        {t("3.1.3.2.1.3.7"), "TEST-MIB", "TEST-MIB::midValue.1.3.7"},
        {t("9.1.2.7"), "TEST-MIB", "TEST-MIB::levelValue.mid"},
        {t("9.1.2.8"), "TEST-MIB", "TEST-MIB::levelValue.8"},
        {t("7.1.1.1.2"), "TEST-MIB", "TEST-MIB::bareValue.1.2"},
        // what the catalog cannot name
        {dotted("1.3.6.1.4.1.32473.77.5"), "TEST-MIB", std::nullopt},
        {dotted("1.3.6.1.4.1.99999.1"), std::nullopt, std::nullopt},
    };
    // Comparing the module as well as the name tells apart an OID in a known module that lacks an
    // object from an OID outside every module.
    for (const auto& c : cases) {
        // Only module and name are compared, so the value is arbitrary.
        auto r = dedu::render_varbind(catalog_, c.oid, snmp::Integer{1});
        const std::string label = snmp::dotted(c.oid);
        EXPECT_EQ(r.module, c.module) << label;
        EXPECT_EQ(r.name, c.name) << label;
    }
    EXPECT_TRUE(catalog_.warnings.empty());
}

// When no definition applies, the value renders by its SNMP type alone. This holds for an unknown
// enterprise OID, an undefined column named through its table, and the linkDown notification OID.
TEST_F(RenderTest, OutsideTheCatalogTheValueIsPlain) {
    auto unknown = dedu::render_varbind(catalog_, dotted("1.3.6.1.4.1.99999.1"), snmp::Integer{1});
    EXPECT_EQ(unknown.value_text.line, "INTEGER: 1");
    auto table = dedu::render_varbind(catalog_, dotted("1.3.6.1.2.1.2.2.1.99.1"), snmp::Gauge32{3});
    EXPECT_EQ(table.name, std::optional<std::string>("IF-MIB::ifTable.1.99.1"));
    EXPECT_EQ(table.value_text.line, "Gauge32: 3");
    auto trap = dedu::render_varbind(catalog_, dotted("1.3.6.1.6.3.1.1.5.3.0"), snmp::Integer{1});
    EXPECT_EQ(trap.name, std::optional<std::string>("IF-MIB::linkDown.0"));
    EXPECT_EQ(trap.value_text.line, "INTEGER: 1");

    // a module named by the index without a file: one warning, asked twice
    const Arcs gone = dotted("1.3.6.1.4.1.32473.99.1.0");
    // The test renders twice to show that the second pass adds no further warning for the same
    // missing file.
    for (int k = 0; k < 2; ++k) {
        auto r = dedu::render_varbind(catalog_, gone, snmp::OctetString{{'x'}});
        // The index still names the module even though its file is missing. The name therefore
        // stays empty and the value renders as a plain string.
        EXPECT_EQ(r.module, std::optional<std::string>("GONE-MIB"));
        EXPECT_FALSE(r.name);
        EXPECT_EQ(r.value_text.line, "STRING: \"x\"");
    }
    ASSERT_EQ(catalog_.warnings.size(), 1u);
    // The message names both file forms that were looked for, and the catalog's folder.
    EXPECT_EQ(catalog_.warnings[0],
              fmt::format("no GONE-MIB.json or GONE-MIB.json.gz in {}", catalog_.folder.string()));
}

// Names that resolve_name encodes come back from object_name as they were written.
TEST_F(RenderTest, RoundTripsThroughEveryTable) {
    const std::string_view texts[] = {
        "IF-MIB::ifDescr.3",
        "IF-MIB::ifName.7",
        R"(IF-MIB::ifRcvAddressStatus.2."00:1a:2b:3c:4d:5e")",
        "IP-MIB::ipAdEntIfIndex.10.0.0.1",
        R"(IP-MIB::ipAddressIfIndex.ipv4."10.0.0.1")",
        R"(IP-MIB::ipAddressIfIndex.ipv6."2001:db8::5")",
        R"(IP-MIB::ipAddressIfIndex.ipv6."::ffff:10.1.2.3")",
        R"(IP-MIB::ipAddressIfIndex.ipv4z."169.254.0.1%3")",
        R"(IP-MIB::ipAddressIfIndex.ipv6z."fe80::1%4")",
        R"(IP-MIB::ipAddressIfIndex.dns."host.example")",
        R"(IP-MIB::ipAddressIfIndex.unknown."")",
        R"(IP-MIB::ipNetToPhysicalPhysAddress.2.ipv6."2001:db8::5")",
        R"(SNMP-TARGET-MIB::snmpTargetAddrTDomain."router-1")",
        R"(SNMP-TARGET-MIB::snmpTargetParamsMPModel."a \"quoted\" \\ name")",
        R"(SNMP-TARGET-MIB::snmpTargetParamsMPModel."café")",
        "SNMPv2-MIB::sysORDescr.4",
        R"(TEST-MIB::macStatus."00:11:22:33:44:55")",
        R"(TEST-MIB::pairValue."eth0".1.3.6.1)",
        "TEST-MIB::implValue.1.3.6.1.4",
        R"(TEST-MIB::dateValue."2026-12-15,4:5:6.7")",
        "TEST-MIB::bareValue.1.2",
        R"(TEST-MIB::anyAddr."192.168.1.1")",
        R"(TEST-MIB::anyValue."fe80::1")",
        "TEST-MIB::levelValue.mid",
        R"(TEST-MIB::foreignValue.3."ab")",
        "TEST-MIB::foreignValue.3",
    };
    for (auto text : texts) {
        auto oid = dedu::resolve_name(catalog_, text);
        // A failed resolve ends the test with the parse error shown, so the dereferences below
        // never see an empty result.
        ASSERT_TRUE(oid) << text << ": " << oid.error();
        // The arcs are mapped back step by step: module_of_oid finds the module, object_for_oid
        // finds the object and instance, and object_name builds the text.
        auto module = dedu::module_of_oid(catalog_.index, oid->arcs);
        ASSERT_TRUE(module) << text;
        auto ref = dedu::object_for_oid(catalog_, *module, oid->arcs);
        ASSERT_TRUE(ref) << text;
        EXPECT_EQ(dedu::object_name(catalog_, *ref), text);
        EXPECT_EQ(dedu::render_varbind(catalog_, oid->arcs, snmp::Null{}).name, std::optional<std::string>(text));
    }
    EXPECT_TRUE(catalog_.warnings.empty());
}

// A NetworkAddress part keeps its arc 1 where the instance is all numbers (read back as raw
// arcs) and leaves it out where a quoted part makes the name read back through the INDEX.
TEST_F(RenderTest, NetworkAddressNamesReadBackToTheirArcs) {
    // atPhysAddress is indexed by an integer and then a NetworkAddress, whose OID form puts the
    // arc 1 before the four address arcs. In the all-numeric name that arc stays visible:
    // 60.1.10.204.88.1.
    const Arcs at_phys_address = dotted("1.3.6.1.2.1.3.1.1.2");
    // hostNetValue has a quoted string part, so its name goes through the INDEX and drops the 1:
    // {2, 'h', 'a', 1, 10, 0, 0, 1} reads "ha".10.0.0.1.
    const Arcs host_net_value = dotted("1.3.6.1.4.1.32473.77.2.11.1.1");
    const NameCase cases[] = {
        {concat(at_phys_address, {60, 1, 10, 204, 88, 1}), "RFC1213-MIB",
         "RFC1213-MIB::atPhysAddress.60.1.10.204.88.1"},
        {concat(at_phys_address, {60, 1, 10, 204, 88, 1, 7}), "RFC1213-MIB",
         "RFC1213-MIB::atPhysAddress.60.1.10.204.88.1.7"},
        {concat(at_phys_address, {60, 2, 10, 204, 88, 1}), "RFC1213-MIB",
         "RFC1213-MIB::atPhysAddress.60.2.10.204.88.1"},
        {concat(at_phys_address, {60, 1, 10, 204}), "RFC1213-MIB", "RFC1213-MIB::atPhysAddress.60.1.10.204"},
        {concat(host_net_value, {2, 'h', 'a', 1, 10, 0, 0, 1}), "TEST-MIB", R"(TEST-MIB::hostNetValue."ha".10.0.0.1)"},
        {concat(host_net_value, {2, 'h', 'a', 1, 10, 0, 0, 1, 9}), "TEST-MIB",
         R"(TEST-MIB::hostNetValue."ha".10.0.0.1.9)"},
    };
    for (const auto& c : cases) {
        const std::string label = snmp::dotted(c.oid);
        // The value only needs to render. The checks concern the name and its reading back.
        auto r = dedu::render_varbind(catalog_, c.oid, snmp::OctetString{{0, 1}});
        EXPECT_EQ(r.module, c.module) << label;
        ASSERT_EQ(r.name, c.name) << label;
        // Resolving the name must rebuild the exact arcs, including any arc 1 that the quoted form
        // left out.
        auto back = dedu::resolve_name(catalog_, *r.name);
        ASSERT_TRUE(back) << *r.name << ": " << back.error();
        EXPECT_EQ(back->arcs, c.oid) << *r.name;
    }

    // The parts themselves, which the table cells and descriptions show, stay the address.
    auto ref = dedu::object_for_oid(catalog_, "RFC1213-MIB", concat(at_phys_address, {60, 1, 10, 204, 88, 1}));
    ASSERT_TRUE(ref);
    // table_of gives the table behind this entry, and its index list drives decode_index_parts
    // over the instance arcs.
    const dedu::Table* table = dedu::table_of(*ref->module, ref->entry);
    ASSERT_TRUE(table);
    // The NetworkAddress part consumes the arc 1 but does not show it, which leaves the integer
    // and the dotted address.
    EXPECT_EQ(dedu::decode_index_parts(catalog_, *ref->module, table->index, ref->instance),
              (std::vector<std::string>{"60", "10.204.88.1"}));
    EXPECT_TRUE(catalog_.warnings.empty());
}

// ---- the pieces ----

TEST(DecodeIndexPart, EdgeCases) {
    // An empty base leaves base_type unset, which the "no base type" case needs.
    auto type = [](std::string_view base, std::optional<std::string> name = std::nullopt) {
        dedu::ResolvedType t;
        if (!base.empty()) t.details.base_type = std::string(base);
        t.type_name = std::move(name);
        return t;
    };
    struct Case {
        std::string_view label;
        dedu::ResolvedType type;
        bool implied;
        // This is the InetAddressType value from an earlier index part. It chooses how an
        // InetAddress part decodes; for example, 16 gives a DNS name.
        std::optional<std::uint32_t> carried;
        Arcs arcs;
        std::optional<std::string_view> text;
        // This stays 0 in the failing cases, where it is not checked.
        std::size_t used = 0;
    };
    auto labelled = type("INTEGER");
    // Two labels share the value 1, and the expected text is the earlier one, "one".
    labelled.details.labels = {{"neg", -1}, {"one", 1}, {"uno", 1}};
    auto fixed = type("OCTET STRING");
    // A fixed size of 2 reads exactly two arcs with no length arc in front, whatever the implied
    // flag says.
    fixed.details.sizes = {"2"};
    auto hinted = type("OCTET STRING");
    // This hint prints each octet in decimal, joined by a dot, so {2, 10, 20} reads as "10.20".
    hinted.details.hint = "1d.1d";
    const Case cases[] = {
        {"integer", type("Integer32"), false, std::nullopt, {4294967295u, 1}, "4294967295", 1},
        {"no base type", type(""), false, std::nullopt, {5}, "5", 1},
        {"first label wins", labelled, false, std::nullopt, {1}, "one", 1},
        {"ip", type("IpAddress"), false, std::nullopt, {1, 2, 3, 4, 5}, "1.2.3.4", 4},
        {"ip short", type("IpAddress"), false, std::nullopt, {1, 2, 3}, std::nullopt},
        {"ip arc above 255", type("IpAddress"), false, std::nullopt, {1, 2, 3, 256}, std::nullopt},
        {"network address", type("IpAddress", "NetworkAddress"), false, std::nullopt, {1, 1, 2, 3, 4}, "1.2.3.4", 5},
        {"network address not 1",
         type("IpAddress", "NetworkAddress"),
         false,
         std::nullopt,
         {2, 1, 2, 3, 4},
         std::nullopt},
        {"network address short", type("IpAddress", "NetworkAddress"), false, std::nullopt, {1, 1, 2, 3}, std::nullopt},
        {"oid", type("OBJECT IDENTIFIER"), false, std::nullopt, {2, 1, 3, 9}, "1.3", 3},
        {"oid length equal to the rest", type("OBJECT IDENTIFIER"), false, std::nullopt, {3, 1, 3}, std::nullopt},
        {"implied oid", type("OBJECT IDENTIFIER"), true, std::nullopt, {1, 3, 6}, "1.3.6", 3},
        {"string", type("OCTET STRING"), false, std::nullopt, {2, 104, 105, 7}, "\"hi\"", 3},
        {"string as long as the rest", type("OCTET STRING"), false, std::nullopt, {2, 104}, std::nullopt},
        {"implied string", type("Opaque"), true, std::nullopt, {104, 105}, "\"hi\"", 2},
        {"fixed string", fixed, true, std::nullopt, {104, 105, 7}, "\"hi\"", 2},
        {"fixed string short", fixed, false, std::nullopt, {104}, std::nullopt},
        {"hinted string", hinted, false, std::nullopt, {2, 10, 20}, "\"10.20\"", 3},
        {"readable string with nul", type("OCTET STRING"), false, std::nullopt, {2, 104, 0}, "\"h\"", 3},
        {"ipv4z wrong length", type("OCTET STRING", "InetAddress"), false, 3u, {4, 10, 0, 0, 1}, "\"10.0.0.1\"", 5},
        // a tab is no dns name, but plain text shows it
        {"dns with a tab", type("OCTET STRING", "InetAddress"), false, 16u, {2, 9, 65}, "\"\tA\"", 3},
        {"dns with a control", type("OCTET STRING", "InetAddress"), false, 16u, {2, 1, 65}, "\"01 41\"", 3},
    };
    for (const auto& c : cases) {
        auto part = dedu::decode_index_part(c.type, c.implied, c.carried, c.arcs);
        // The prepared form decodes alike.
        auto prepared = dedu::IndexPartDecoder(c.type).decode(c.implied, c.carried, c.arcs);
        EXPECT_EQ(prepared.has_value(), part.has_value()) << c.label;
        if (prepared && part) {
            EXPECT_EQ(prepared->text, part->text) << c.label;
            EXPECT_EQ(prepared->used, part->used) << c.label;
        }
        // A case with no text expects failure, and its used value is not checked.
        if (!c.text) {
            EXPECT_FALSE(part) << c.label;
            continue;
        }
        ASSERT_TRUE(part) << c.label;
        EXPECT_EQ(part->text, *c.text) << c.label;
        EXPECT_EQ(part->used, c.used) << c.label;
    }
}

// next_bit_name finds the first set bit at or after the given position, counting from the top bit
// of the first octet. It returns that bit's name or number and the position to resume from.
TEST(NextBitName, VisitsSetBitsInOrder) {
    // Bit 9 has two names; only the first, nine, is expected.
    const std::vector<dedu::Label> names = {{"zero", 0}, {"nine", 9}, {"again", 9}};
    // 0x81 sets bits 0 and 7, and 0x40 sets bit 9, the second-highest bit of the second octet.
    const Bytes octets = {0x81, 0x40};
    std::vector<std::string> seen;
    std::size_t position = 0;
    while (auto bit = dedu::next_bit_name(octets, names, position)) {
        seen.push_back(bit->text);
        // The returned position lies past the bit just reported, so the loop moves forward and
        // stops once no set bit remains.
        position = bit->position;
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"zero(0)", "7", "nine(9)"}));
    // Position 16 is past the last of the 16 bits, so nothing is found.
    EXPECT_FALSE(dedu::next_bit_name(octets, names, 16));
    EXPECT_FALSE(dedu::next_bit_name({}, names, 0));
    auto from_middle = dedu::next_bit_name(octets, names, 1);
    ASSERT_TRUE(from_middle);
    EXPECT_EQ(from_middle->text, "7");
    // With no bit set, only the hex octets remain.
    EXPECT_EQ(dedu::bits_text(Bytes{0x00, 0x00}, names), "00 00");
}

TEST(RenderInteger, LabelThenHintThenDecimal) {
    dedu::TypeDetails details;
    details.hint = "d-2";
    details.labels = {{"none", 0}};
    // The label matches 0, so it is used instead of the hint, and the unit follows.
    auto labelled = dedu::render_integer("INTEGER", 0, details, "s");
    EXPECT_EQ(labelled.line, "INTEGER: none(0) s");
    auto hinted = dedu::render_integer("Gauge32", 1234, details, "seconds");
    EXPECT_EQ(hinted.line, "Gauge32: 12.34 seconds");
    EXPECT_EQ(hinted.value, "12.34 seconds");
    EXPECT_EQ(hinted.raw, "12.34 seconds");
    EXPECT_EQ(hinted.type_label, "Gauge32");
    // A hint asking for 39 places is not applied, and -7 prints as plain decimal.
    details.hint = "d-39";
    EXPECT_EQ(dedu::render_integer("INTEGER", -7, details, std::nullopt).line, "INTEGER: -7");
    details.hint.reset();
    // This value is above the signed 64-bit range; the Int128 parameter lets it print in full.
    const dedu::Int128 big = static_cast<dedu::Int128>(18446744073709551615ull);
    EXPECT_EQ(dedu::render_integer("Counter64", big, details, std::nullopt).value, "18446744073709551615");
}

TEST(TextHelpers, LabelsUnitsLinesOctets) {
    // Labels are joined as name(value) with a comma and a space; an empty list gives empty text.
    EXPECT_EQ(dedu::format_labels({}), "");
    EXPECT_EQ(dedu::format_labels({{"up", 1}, {"down", -2}, {"big", 9223372036854775807}}),
              "up(1), down(-2), big(9223372036854775807)");

    auto plain = dedu::value_text_with_type("INTEGER", "5");
    auto same = dedu::append_units(plain, std::nullopt);
    EXPECT_EQ(same.line, "INTEGER: 5");
    // The units are added to the line, the value and the raw text, while the type label is left
    // alone.
    auto with = dedu::append_units(plain, "octets");
    EXPECT_EQ(with.line, "INTEGER: 5 octets");
    EXPECT_EQ(with.value, "5 octets");
    EXPECT_EQ(with.raw, "5 octets");
    EXPECT_EQ(with.type_label, "INTEGER");

    EXPECT_EQ(dedu::varbind_line(dotted("1.3.6.1.2.1.1.1.0"), snmp::OctetString{{'a', 'b'}}),
              ".1.3.6.1.2.1.1.1.0 = STRING: \"ab\"");
    // 8640000 ticks of 1/100 second are 86400 seconds, which prints as 1d.
    EXPECT_EQ(dedu::varbind_line(dotted("1.3.6.1.2.1.1.3.0"), snmp::TimeTicks{8640000}),
              ".1.3.6.1.2.1.1.3.0 = Timeticks: (8640000) 1d 00:00:00.00");

    EXPECT_EQ(dedu::arcs_to_octets(Arcs{0, 255}), (std::optional<Bytes>(Bytes{0, 255})));
    EXPECT_EQ(dedu::arcs_to_octets(Arcs{}), (std::optional<Bytes>(Bytes{})));
    // Any arc above 255 makes the conversion fail, while an empty list converts to empty bytes.
    EXPECT_FALSE(dedu::arcs_to_octets(Arcs{1, 256}));
}

}  // namespace
