/*
 * Tests type_one_variable, which turns the text for one OID into an SNMP value using a MIB
 * catalog, and type_variables, which does the same for a list through a keying policy. A fixture
 * writes a small JSON module beside the fixture modules into a temporary folder and opens it as
 * the catalog for each test. A success carries the value plus problems, warnings and an unchecked
 * flag. Problems still send the value, while errors send nothing. The last tests cover duplicate
 * OIDs, strict mode, SNMPv1 limits and how strict_check joins problems.
 */
#include "dedu-zoz/typing/one_variable.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <system_error>
#include <type_traits>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "dedu-zoz/text/inet_text.hpp"
#include "dedu-zoz/text/parse.hpp"
#include "dedu-zoz/typing/variables.hpp"
#include "testdata/catalog_fixture.hpp"
#include "value_show.hpp"

namespace {

using dedu::ValueType;

// The tests show "r" as a value range and "z" as a size range in octets. rtNoType lacks "t",
// rtEmptyType has an empty one and rtNoAccess lacks "a", to cover missing type and access text.
// Each scalar's last arc is the number passed to rt().
constexpr std::string_view row_mib_json = R"json({
  "fv": 1,
  "syntax": {
    "ShortText": {"t": "OCTET STRING", "h": "255a", "z": ["0..4"]},
    "InetAddress": {"t": "OCTET STRING", "z": ["0..255"]},
    "Hundredths": {"t": "Integer32", "h": "d-2"},
    "Flags": {"t": "BITS", "b": [{"n": "a", "v": 0}, {"n": "b", "v": 1}]}
  },
  "scalars": [
    {"n": "rtCount", "i": "1.3.6.1.4.1.32473.88.1.1", "t": "Integer32", "r": ["0..100"], "a": "read-write"},
    {"n": "rtState", "i": "1.3.6.1.4.1.32473.88.1.2", "t": "INTEGER", "a": "read-write",
     "e": [{"n": "up", "v": 1}, {"n": "down", "v": 2}]},
    {"n": "rtBig", "i": "1.3.6.1.4.1.32473.88.1.3", "t": "Counter64", "a": "read-write"},
    {"n": "rtGauge", "i": "1.3.6.1.4.1.32473.88.1.4", "t": "Unsigned32", "r": ["0..500"], "a": "read-write"},
    {"n": "rtOpaque", "i": "1.3.6.1.4.1.32473.88.1.5", "t": "Opaque", "a": "read-write"},
    {"n": "rtShort", "i": "1.3.6.1.4.1.32473.88.1.6", "s": "ShortText", "a": "read-write"},
    {"n": "rtAddr", "i": "1.3.6.1.4.1.32473.88.1.7", "s": "InetAddress", "a": "read-write"},
    {"n": "rtLocked", "i": "1.3.6.1.4.1.32473.88.1.8", "t": "INTEGER", "a": "read-only",
     "e": [{"n": "on", "v": 1}, {"n": "off", "v": 2}]},
    {"n": "rtFlags", "i": "1.3.6.1.4.1.32473.88.1.9", "s": "Flags", "a": "read-write"},
    {"n": "rtTicks", "i": "1.3.6.1.4.1.32473.88.1.10", "t": "TimeTicks", "a": "read-write"},
    {"n": "rtIp", "i": "1.3.6.1.4.1.32473.88.1.11", "t": "IpAddress", "a": "read-write"},
    {"n": "rtPointer", "i": "1.3.6.1.4.1.32473.88.1.12", "t": "OBJECT IDENTIFIER", "a": "read-write"},
    {"n": "rtNoType", "i": "1.3.6.1.4.1.32473.88.1.13", "a": "read-write"},
    {"n": "rtMac", "i": "1.3.6.1.4.1.32473.88.1.14", "t": "OCTET STRING", "h": "1x:", "a": "read-write"},
    {"n": "rtHundredths", "i": "1.3.6.1.4.1.32473.88.1.15", "s": "Hundredths", "a": "read-write"},
    {"n": "rtCounter", "i": "1.3.6.1.4.1.32473.88.1.16", "t": "Counter32", "a": "read-write"},
    {"n": "rtNotify", "i": "1.3.6.1.4.1.32473.88.1.17", "t": "Integer32", "a": "accessible-for-notify"},
    {"n": "rtWriteOnly", "i": "1.3.6.1.4.1.32473.88.1.18", "t": "Integer32", "a": "write-only"},
    {"n": "rtOctetBits", "i": "1.3.6.1.4.1.32473.88.1.19", "t": "OCTET STRING",
     "b": [{"n": "x", "v": 0}, {"n": "y", "v": 9}], "a": "read-write"},
    {"n": "rtEmptyType", "i": "1.3.6.1.4.1.32473.88.1.20", "t": ""},
    {"n": "rtHex", "i": "1.3.6.1.4.1.32473.88.1.21", "t": "Integer32", "h": "x"},
    {"n": "rtGauge64", "i": "1.3.6.1.4.1.32473.88.1.22", "t": "Gauge", "a": "read-write"},
    {"n": "rtNoAccess", "i": "1.3.6.1.4.1.32473.88.1.23", "t": "Integer32"},
    {"n": "rtUnsigned", "i": "1.3.6.1.4.1.32473.88.1.24", "t": "Unsigned64", "a": "read-write"}
  ],
  "tables": [
    {"n": "rtTable", "i": "1.3.6.1.4.1.32473.88.2.1",
     "x": [{"n": "rtIndex"}],
     "c": [{"n": "rtIndex", "i": "1.3.6.1.4.1.32473.88.2.1.1.1", "t": "Integer32", "a": "not-accessible"},
           {"n": "rtColumn", "i": "1.3.6.1.4.1.32473.88.2.1.1.2", "t": "Integer32", "r": ["1..9"],
            "a": "read-create"}]}
  ],
  "traps": [["1.3.6.1.4.1.32473.88.0.1", "rtEvent", []]]
})json";

class OneVariableTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Two roots are mapped to modules, but only ROW-TEST-MIB gets text. Opening the catalog
        // therefore leaves one warning about GONE-MIB.
        testdata::make_test_catalog(
            folder_.path(), {{"ROW-TEST-MIB", std::string(row_mib_json)}},
            {{{1, 3, 6, 1, 4, 1, 32473, 88}, "ROW-TEST-MIB"}, {{1, 3, 6, 1, 4, 1, 32473, 89}, "GONE-MIB"}});
        auto opened = dedu::open_catalog(folder_.path());
        // A fatal failure in SetUp skips the test body, so no test runs against an empty catalog.
        ASSERT_TRUE(opened) << opened.error();
        catalog_ = std::move(*opened);
    }

    // Declared before catalog_, so the catalog is destroyed before its folder.
    testdata::TempFolder folder_{"rows-test"};
    dedu::MibCatalog catalog_;
};

using test_values::hex;
using test_values::show;

// The show() text expected for an OCTET STRING holding the bytes of text, in hex.
std::string str_hex(std::string_view text) { return "OCTET STRING " + hex(snmp::Bytes(text.begin(), text.end())); }

// Instance .0 of scalar n in the fixture module, so rt(1) is rtCount.0 and rt(8) is rtLocked.0.
snmp::Oid rt(std::uint32_t scalar) { return {1, 3, 6, 1, 4, 1, 32473, 88, 1, scalar, 0}; }

// Lies under no module of the catalog, so no MIB object is found for it.
const snmp::Oid foreign{1, 3, 6, 1, 4, 1, 99999, 1};
// Index 1 of IF-MIB columns from the fixture modules. The tests treat ifDescr as read-only text,
// ifMtu as a read-only Integer32 and ifAdminStatus as an enumeration.
const snmp::Oid if_descr_1{1, 3, 6, 1, 2, 1, 2, 2, 1, 2, 1};
const snmp::Oid if_mtu_1{1, 3, 6, 1, 2, 1, 2, 2, 1, 4, 1};
const snmp::Oid if_admin_1{1, 3, 6, 1, 2, 1, 2, 2, 1, 7, 1};

// One call of type_one_variable and its expected outcome. keyword forces a value type, and
// check_access asks for access problems.
struct Case {
    snmp::Oid oid;
    std::string text;
    std::optional<ValueType> keyword;
    bool check_access;
    std::string result;  // show() of the value, or "error: " and the message
    // Findings that still send the value, such as a number out of range or a read-only object.
    std::vector<std::string> problems = {};
    // Kept apart from problems; here they appear only for OIDs with no MIB type.
    std::vector<std::string> warnings = {};
    // Set when no MIB object was found for the OID.
    bool unchecked = false;
};

// On an error only the message is compared, because value, problems and flag exist only on
// success. Otherwise all four parts must match.
void run_cases(dedu::MibCatalog& catalog, const std::vector<Case>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("{} '{}'", dedu::oid_text(c.oid), c.text));
        auto got = dedu::type_one_variable(catalog, c.oid, c.text, c.keyword,
                                           dedu::ValueRules{.program = "oidpoke", .check_access = c.check_access});
        if (!got) {
            EXPECT_EQ("error: " + got.error(), c.result);
            continue;
        }
        EXPECT_EQ(show(got->value), c.result);
        EXPECT_EQ(got->problems, c.problems);
        EXPECT_EQ(got->warnings, c.warnings);
        EXPECT_EQ(got->unchecked, c.unchecked);
    }
}

// With no object for the OID, text without a keyword goes out as str with a warning rather than a
// problem. A keyword alone decides the type. unchecked is set either way.
TEST_F(OneVariableTest, WithoutAnObject) {
    const std::string no_type = "no MIB type for .1.3.6.1.4.1.99999.1; sending the value as str";
    run_cases(catalog_,
              {
                  {foreign, "hello", std::nullopt, true, str_hex("hello"), {}, {no_type}, true},
                  {foreign, "5", ValueType::Int, true, "INTEGER 5", {}, {}, true},
                  {foreign, "x", ValueType::Int, true, "error: value 'x' is not an int (-2147483648 to 2147483647)"},
                  // a table's entry, a table and a notification are not objects
                  {{1, 3, 6, 1, 2, 1, 2, 2, 1},
                   "7",
                   std::nullopt,
                   true,
                   str_hex("7"),
                   {},
                   {"no MIB type for .1.3.6.1.2.1.2.2.1; sending the value as str"},
                   true},
                  {{1, 3, 6, 1, 2, 1, 2, 2}, "7", ValueType::Uint, true, "Gauge32 7", {}, {}, true},
                  {{1, 3, 6, 1, 4, 1, 32473, 88, 0, 1}, "7", ValueType::Cnt32, true, "Counter32 7", {}, {}, true},
                  // inside a module's subtree, but under no record
                  {{1, 3, 6, 1, 4, 1, 32473, 88, 5},
                   "",
                   std::nullopt,
                   true,
                   str_hex(""),
                   {},
                   {"no MIB type for .1.3.6.1.4.1.32473.88.5; sending the value as str"},
                   true},
                  {{1, 3, 6, 1, 4, 1, 32473, 89, 1}, "1", ValueType::Int, true, "INTEGER 1", {}, {}, true},
              });
    // The module without a file leaves its warning in the catalog, not in the result.
    ASSERT_EQ(catalog_.warnings.size(), 1u);
    EXPECT_NE(catalog_.warnings[0].find("GONE-MIB"), std::string::npos);
}

// Range misses and unlisted enumeration numbers are problems, and the number is still sent. Text
// that does not fit the base type, is no number, or has a label with the wrong number is an error.
// "1d 10:17:36.78" is 86400 + 37056.78 = 123456.78 seconds, sent as 12345678 hundredths. The d-2
// hint turns "12.5" into 1250, and "30000000.00" into 3000000000, which passes 2147483647.
TEST_F(OneVariableTest, Integers) {
    // rtState's labels with their numbers, appended to each rtState message.
    const std::string state_labels = ": up(1), down(2)";
    run_cases(
        catalog_,
        {
            {rt(1), "150", std::nullopt, true, "INTEGER 150", {"150 is outside 0..100 for ROW-TEST-MIB::rtCount"}},
            {rt(1), "100", std::nullopt, true, "INTEGER 100"},
            {rt(1), " +0 ", std::nullopt, true, "INTEGER 0"},
            {rt(1), "-1", std::nullopt, true, "INTEGER -1", {"-1 is outside 0..100 for ROW-TEST-MIB::rtCount"}},
            {rt(1), "2147483648", std::nullopt, true,
             "error: value '2147483648' does not fit INTEGER for ROW-TEST-MIB::rtCount: 2147483648"},
            {rt(1), "-2147483649", std::nullopt, true,
             "error: value '-2147483649' does not fit INTEGER for ROW-TEST-MIB::rtCount: -2147483649"},
            {rt(1), "ten", std::nullopt, true, "error: value 'ten' is not a number for ROW-TEST-MIB::rtCount"},
            {rt(2), "down", std::nullopt, true, "INTEGER 2"},
            {rt(2), "down(2)", std::nullopt, true, "INTEGER 2"},
            {rt(2),
             "3",
             std::nullopt,
             true,
             "INTEGER 3",
             {"3 is not a listed value for ROW-TEST-MIB::rtState" + state_labels}},
            {rt(2), "up(2)", std::nullopt, true,
             "error: value 'up(2)' does not match a label of ROW-TEST-MIB::rtState" + state_labels},
            {rt(2), "sideways", std::nullopt, true,
             "error: value 'sideways' is not a number or a label of ROW-TEST-MIB::rtState" + state_labels},
            {rt(3), "-1", std::nullopt, true, "error: value '-1' does not fit Counter64 for ROW-TEST-MIB::rtBig: -1"},
            {rt(3), "18446744073709551615", std::nullopt, true, "Counter64 18446744073709551615"},
            {rt(3), "18446744073709551616", std::nullopt, true,
             "error: value '18446744073709551616' does not fit Counter64 for ROW-TEST-MIB::rtBig: "
             "18446744073709551616"},
            {rt(4), "500", std::nullopt, true, "Gauge32 500"},
            {rt(4), "501", std::nullopt, true, "Gauge32 501", {"501 is outside 0..500 for ROW-TEST-MIB::rtGauge"}},
            {rt(4), "4294967296", std::nullopt, true,
             "error: value '4294967296' does not fit Gauge32 for ROW-TEST-MIB::rtGauge: 4294967296"},
            {rt(22), "4294967295", std::nullopt, true, "Gauge32 4294967295"},
            {rt(16), "5", std::nullopt, true, "Counter32 5"},
            {rt(16), "-5", std::nullopt, true,
             "error: value '-5' does not fit Counter32 for ROW-TEST-MIB::rtCounter: -5"},
            // a d-2 hint scales the text, and the misfit shows the scaled number
            {rt(15), "12.5", std::nullopt, true, "INTEGER 1250"},
            {rt(15), "30000000.00", std::nullopt, true,
             "error: value '30000000.00' does not fit INTEGER for ROW-TEST-MIB::rtHundredths: 3000000000"},
            {rt(21), "ff", std::nullopt, true, "INTEGER 255"},
            {rt(10), "1d 10:17:36.78", std::nullopt, true, "TimeTicks 12345678"},
            {rt(10), "100", std::nullopt, true, "TimeTicks 100"},
            {rt(10), "4294967296", std::nullopt, true,
             "error: value '4294967296' does not fit TimeTicks for ROW-TEST-MIB::rtTicks: 4294967296"},
            {rt(10), "soon", std::nullopt, true, "error: value 'soon' is not a number for ROW-TEST-MIB::rtTicks"},
            // a column with an instance, from the fixture modules
            {if_admin_1,
             "7",
             std::nullopt,
             true,
             "INTEGER 7",
             {"7 is not a listed value for IF-MIB::ifAdminStatus: up(1), down(2), testing(3)"}},
            {{1, 3, 6, 1, 4, 1, 32473, 88, 2, 1, 1, 2, 4},
             "10",
             std::nullopt,
             true,
             "INTEGER 10",
             {"10 is outside 1..9 for ROW-TEST-MIB::rtColumn"}},
        });
}

// Sizes count octets after the text is read, so "abcde" is 5 against 0..4. BITS numbers bit 0 as
// the top bit of the first octet. Bits a and b give 0x80 | 0x40 = C0, and bits 0 and 9 of
// rtOctetBits give 80 then 40. Text that fails a display hint or an address form is sent as its
// plain bytes, with a problem only for the hint.
TEST_F(OneVariableTest, StringsBitsAddressesAndOids) {
    run_cases(
        catalog_,
        {
            {rt(6),
             "abcde",
             std::nullopt,
             true,
             str_hex("abcde"),
             {"5 octets is outside size 0..4 for ROW-TEST-MIB::rtShort"}},
            {rt(6), "abcd", std::nullopt, true, str_hex("abcd")},
            {rt(7), "::1", std::nullopt, true, "OCTET STRING 00000000000000000000000000000001"},
            {rt(7), " 10.0.0.1 ", std::nullopt, true, "OCTET STRING 0A000001"},
            {rt(7), "host", std::nullopt, true, str_hex("host")},
            {rt(14), "00:11:22", std::nullopt, true, "OCTET STRING 001122"},
            {rt(14),
             "00-11",
             std::nullopt,
             true,
             str_hex("00-11"),
             {"'00-11' does not match the display hint 1x: of ROW-TEST-MIB::rtMac; sending it as text"}},
            {rt(9), "a,b", std::nullopt, true, "OCTET STRING C0"},
            {rt(9),
             "b(5)",
             std::nullopt,
             true,
             "OCTET STRING 40",
             {"'b(5)' does not match b(1) of ROW-TEST-MIB::rtFlags; setting bit 1"}},
            {rt(9), "c", std::nullopt, true, "error: value 'c' is not a bit of ROW-TEST-MIB::rtFlags: a(0), b(1)"},
            {rt(9), "70000", std::nullopt, true,
             "error: bit 70000 is above 65535, the highest bit number for ROW-TEST-MIB::rtFlags"},
            {rt(19), "x y", std::nullopt, true, "OCTET STRING 8040"},  // OCTET STRING with named bits reads as BITS
            {rt(11), "10.0.0.1", std::nullopt, true, "IpAddress 10.0.0.1"},
            {rt(11), "010.0.0.1", std::nullopt, true,
             "error: value '010.0.0.1' is not an IPv4 address, such as 10.0.0.1"},
            {rt(12), "SNMPv2-MIB::sysUpTime.0", std::nullopt, true, "OID .1.3.6.1.2.1.1.3.0"},
            {rt(12), ".1.3.6.1", std::nullopt, true, "OID .1.3.6.1"},
            {rt(12), "nonsense", std::nullopt, true,
             "error: value 'nonsense' is not an OID or MODULE::name, such as .1.3.6.1 or SNMPv2-MIB::sysUpTime"},
            {rt(13),
             "x",
             std::nullopt,
             true,
             str_hex("x"),
             {"ROW-TEST-MIB::rtNoType has no type in the MIB catalog; sending the value as str"}},
            {rt(20),
             "x",
             std::nullopt,
             true,
             str_hex("x"),
             {"ROW-TEST-MIB::rtEmptyType has no type in the MIB catalog; sending the value as str"}},
            {rt(5),
             "abc",
             std::nullopt,
             true,
             str_hex("abc"),
             {"ROW-TEST-MIB::rtOpaque is Opaque, which oidpoke cannot build from text; sending the value as str"}},
            {rt(24),
             "5",
             std::nullopt,
             true,
             str_hex("5"),
             {"ROW-TEST-MIB::rtUnsigned is Unsigned64, which oidpoke cannot build from text; sending the value as "
              "str"}},
        });
    // A module the catalog lacks makes the value an error, with the OID reader's reason after the
    // fixed prefix.
    auto bad_name = dedu::type_one_variable(catalog_, rt(12), "NO-SUCH-MIB::thing", std::nullopt,
                                            dedu::ValueRules{.program = "oidpoke"});
    ASSERT_FALSE(bad_name);
    EXPECT_TRUE(bad_name.error().starts_with("the value is not an OID: ")) << bad_name.error();
}

// The program name appears in the Opaque problem. type_problem_names_snmp_type makes a keyword
// mismatch name the SNMP type INTEGER, where the default names the MIB base type Integer32.
TEST_F(OneVariableTest, TheRunningProgramAndTheSnmpTypeAreNamed) {
    auto opaque =
        dedu::type_one_variable(catalog_, rt(5), "abc", std::nullopt, dedu::ValueRules{.program = "oidentry"});
    ASSERT_TRUE(opaque) << opaque.error();
    EXPECT_EQ(opaque->problems, (std::vector<std::string>{
                                    "ROW-TEST-MIB::rtOpaque is Opaque, which oidentry cannot build from text; sending "
                                    "the value as str"}));
    auto mtu = dedu::type_one_variable(
        catalog_, if_mtu_1, "1500", ValueType::Str,
        dedu::ValueRules{.program = "oidpoke", .check_access = false, .type_problem_names_snmp_type = true});
    ASSERT_TRUE(mtu) << mtu.error();
    EXPECT_EQ(mtu->problems, (std::vector<std::string>{"type str sends OCTET STRING, but IF-MIB::ifMtu is INTEGER"}));
}

// Only read-only and accessible-for-notify raise access problems here; write-only, read-create and
// missing access text pass. A keyword that differs from the base type is a problem, yet the
// keyword's type is what gets sent. The oid keyword takes dotted numbers only, not MODULE::name.
TEST_F(OneVariableTest, KeywordsAndAccess) {
    run_cases(
        catalog_,
        {
            {if_mtu_1,
             "1500",
             ValueType::Str,
             true,
             str_hex("1500"),
             {"type str sends OCTET STRING, but IF-MIB::ifMtu is Integer32", "IF-MIB::ifMtu is read-only"}},
            {if_mtu_1,
             "1500",
             ValueType::Str,
             false,
             str_hex("1500"),
             {"type str sends OCTET STRING, but IF-MIB::ifMtu is Integer32"}},
            {if_mtu_1, "1500", ValueType::Int, false, "INTEGER 1500"},
            {if_mtu_1, "many", ValueType::Int, false, "error: value 'many' is not an int (-2147483648 to 2147483647)"},
            {if_descr_1, "eth0", std::nullopt, true, str_hex("eth0"), {"IF-MIB::ifDescr is read-only"}},
            {if_descr_1, "eth0", std::nullopt, false, str_hex("eth0")},
            {rt(4), "7", ValueType::Uint, true, "Gauge32 7"},  // Unsigned32 and uint are both Gauge32
            {rt(4), "700", ValueType::Uint, true, "Gauge32 700", {"700 is outside 0..500 for ROW-TEST-MIB::rtGauge"}},
            {rt(13), "5", ValueType::Int, true, "INTEGER 5"},  // no base type: nothing to compare
            {rt(12), "SNMPv2-MIB::sysUpTime.0", ValueType::Oid, true,
             "error: value 'SNMPv2-MIB::sysUpTime.0' is not an OID, such as .1.3.6.1.4.1"},
            {rt(17), "5", std::nullopt, true, "INTEGER 5", {"ROW-TEST-MIB::rtNotify is accessible-for-notify"}},
            {rt(17), "5", std::nullopt, false, "INTEGER 5"},
            {rt(18), "5", std::nullopt, true, "INTEGER 5"},
            {rt(23), "5", std::nullopt, true, "INTEGER 5"},  // no access text, nothing to refuse
            {{1, 3, 6, 1, 4, 1, 32473, 88, 2, 1, 1, 2, 4}, "5", std::nullopt, true, "INTEGER 5"},  // read-create
            // keyword finding, then access, then the value finding
            {rt(8),
             "7",
             ValueType::Uint,
             true,
             "Gauge32 7",
             {"type uint sends Gauge32, but ROW-TEST-MIB::rtLocked is INTEGER", "ROW-TEST-MIB::rtLocked is read-only",
              "7 is not a listed value for ROW-TEST-MIB::rtLocked: on(1), off(2)"}},
            {rt(8), "off", std::nullopt, false, "INTEGER 2"},
            {rt(6),
             "abcdef",
             ValueType::Str,
             true,
             str_hex("abcdef"),
             {"6 octets is outside size 0..4 for ROW-TEST-MIB::rtShort"}},
            {rt(6),
             "0a 0b 0c 0d 0e",
             ValueType::Hex,
             true,
             "OCTET STRING 0A0B0C0D0E",
             {"5 octets is outside size 0..4 for ROW-TEST-MIB::rtShort"}},
        });
}

// The shared typing step over variables keyed by OID, numbered from 1 as
// their origin.
struct Given {
    // Dotted text, read as arcs by NumberedKeying::key.
    std::string oid;
    std::string value;
    std::optional<ValueType> keyword = std::nullopt;
};

// Keying policy for type_variables. Keys are OIDs hashed with ArcsHash, and each item's origin is
// its 1-based position, which every note and error names.
struct NumberedKeying {
    using Key = snmp::Oid;
    using Hash = dedu::ArcsHash;
    using Origin = std::size_t;
    // Mutable so the const key() can count calls; a fresh NumberedKeying starts again at 1.
    mutable std::size_t next = 1;

    std::expected<dedu::KeyedVariable<Key, Origin>, std::string> key(Given& g) const {
        // The number is taken before parsing, so an item that fails still uses up its number.
        const std::size_t number = next++;
        auto arcs = dedu::parse_dotted(g.oid);
        // A parse failure returns at once, as in "item 1: not an OID".
        if (!arcs) return std::unexpected(with_origin(number, "not an OID"));
        snmp::Oid oid(arcs->begin(), arcs->end());
        // The parsed OID fills both the key and the OID, and the given text is kept as key text
        // for name().
        return dedu::KeyedVariable<Key, Origin>{oid, oid, g.oid, g.value, g.keyword, number};
    }
    // Names a duplicated key by its text as given, without adding a leading dot.
    static std::string name(const dedu::KeyedVariable<Key, Origin>& v) { return "OID " + v.key_text; }
    // Gives the OID with a leading dot, as in the strict refusal for an OID with no definition.
    static std::string unchecked_name(const dedu::KeyedVariable<Key, Origin>& v) { return dedu::oid_text(v.oid); }
    // Used in pairs in the duplicate note, such as "(item 1 and item 3)".
    static std::string origin_text(Origin origin) { return fmt::format("item {}", origin); }
    // Prefix for errors, such as "item 2: value 'ten' is not a number ...".
    static std::string with_origin(Origin origin, std::string_view message) {
        return fmt::format("item {}: {}", origin, message);
    }
};

// Each case runs type_variables once. A success lists the kept values in their final places, then
// the notes.
TEST_F(OneVariableTest, TheTypingStep) {
    const std::string locked = "1.3.6.1.4.1.32473.88.1.8.0";
    const std::string count = "1.3.6.1.4.1.32473.88.1.1.0";
    const std::string big = "1.3.6.1.4.1.32473.88.1.3.0";
    const std::string other = "1.3.6.1.4.1.99999.1";
    // check_access keeps its default, which reports read-only objects; unchecked_access turns that
    // off for oidnotify.
    const dedu::ValueRules checked{.program = "oidpoke"};
    const dedu::ValueRules unchecked_access{.program = "oidnotify", .check_access = false};
    struct Case {
        std::string what;
        std::vector<Given> given;
        dedu::TypingRules rules;
        bool with_catalog;
        // "error: " and the message, or show() of each value kept, then "R: ", "W: " or "P: " and each note
        std::vector<std::string> result;
    };
    // A repeated OID keeps the later value at the place of its last occurrence and drops the
    // replaced value's problems. Without a catalog, str needs no warning. Strict refuses OIDs the
    // catalog cannot check, and needs a catalog only with strict_needs_catalog. A key error comes
    // before that refusal. Counter64 under SNMPv1 is refused whether it comes from a keyword or
    // from the catalog.
    const std::vector<Case> cases{
        {"without a catalog, by keyword or as str",
         {{other, "5", ValueType::Int}, {count, "x"}},
         {.value = checked},
         false,
         {"INTEGER 5", "OCTET STRING 78"}},
        {"the second value is sent, in the place of the last occurrence",
         {{other, "1"}, {count, "2", ValueType::Int}, {other, "3"}},
         {.value = checked},
         false,
         {"INTEGER 2", "OCTET STRING 33",
          "R: OID " + other + " is given twice (item 1 and item 3); the second value is sent"}},
        {"the problems of a replaced value go with it",
         {{locked, "on"}, {count, "150"}, {locked, "off"}},
         {.value = checked},
         true,
         {"INTEGER 150", "INTEGER 2", "P: 150 is outside 0..100 for ROW-TEST-MIB::rtCount",
          "R: OID " + locked + " is given twice (item 1 and item 3); the second value is sent",
          "P: ROW-TEST-MIB::rtLocked is read-only"}},
        {"access unchecked", {{locked, "on"}}, {.value = unchecked_access}, true, {"INTEGER 1"}},
        {"warnings",
         {{other, "x"}},
         {.value = checked},
         true,
         {"OCTET STRING 78", "W: no MIB type for .1.3.6.1.4.1.99999.1; sending the value as str"}},
        {"strict keeps the problems as notes",
         {{locked, "on"}},
         {.value = checked, .strict = true},
         true,
         {"INTEGER 1", "P: ROW-TEST-MIB::rtLocked is read-only"}},
        {"strict refuses what the catalog cannot check",
         {{count, "1"}, {other, "x"}},
         {.value = checked, .strict = true},
         true,
         {"error: item 2: no MIB definition for .1.3.6.1.4.1.99999.1, so the value cannot be checked; nothing sent "
          "(--strict)"}},
        {"strict without a catalog, where it needs one",
         {{other, "x"}},
         {.value = checked, .strict = true, .strict_needs_catalog = true},
         false,
         {"error: no MIB catalog was loaded, so the value cannot be checked; nothing sent (--strict)"}},
        {"strict without a catalog, refused before",
         {{other, "x"}},
         {.value = checked, .strict = true},
         false,
         {"OCTET STRING 78"}},
        {"a key error comes first",
         {{"1.3.x", "1"}},
         {.value = checked, .strict = true, .strict_needs_catalog = true},
         false,
         {"error: item 1: not an OID"}},
        {"Counter64 by keyword under SNMPv1",
         {{count, "1"}, {other, "5", ValueType::Cnt64}},
         {.value = checked, .snmp_v1 = true},
         false,
         {"error: item 2: Counter64 values need SNMP v2c or v3 (-v:2c); nothing sent"}},
        {"Counter64 by the catalog under SNMPv1",
         {{big, "5"}},
         {.value = checked, .snmp_v1 = true},
         true,
         {"error: item 1: Counter64 values need SNMP v2c or v3 (-v:2c); nothing sent"}},
        {"Counter64 under SNMPv2c", {{big, "5"}}, {.value = checked}, true, {"Counter64 5"}},
        {"a typing error, with the origin in front",
         {{locked, "on"}, {count, "ten"}},
         {.value = checked},
         true,
         {"error: item 2: value 'ten' is not a number for ROW-TEST-MIB::rtCount"}},
    };
    // Indexed by each note kind's numeric value, so this order must follow the kinds' order. R
    // marks replacement notes, W warnings and P problems.
    const char* kinds[] = {"R: ", "W: ", "P: "};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh NumberedKeying per case starts the item numbers at 1.
        auto typed = dedu::type_variables(c.given, NumberedKeying{}, c.rules, c.with_catalog ? &catalog_ : nullptr);
        std::vector<std::string> got;
        if (!typed) {
            got.push_back("error: " + typed.error());
        } else {
            for (const auto& v : typed->list) got.push_back(show(v.value));
            for (const auto& n : typed->notes) got.push_back(kinds[static_cast<int>(n.kind)] + n.text);
        }
        EXPECT_EQ(got, c.result);
    }
}

// No problems pass. Otherwise they are joined with "; " and end with the same "nothing sent
// (--strict)" as the strict refusals above.
TEST(StrictCheck, JoinsTheProblems) {
    EXPECT_TRUE(dedu::strict_check({}));
    const std::vector<std::string> two{"a is read-only", "b is outside 1..2"};
    EXPECT_EQ(dedu::strict_check(two).error(), "a is read-only; b is outside 1..2; nothing sent (--strict)");
}

}  // namespace
