/*
 * Tests how dedu turns text names into OIDs: splitting an instance into quoted and unquoted parts,
 * reading numeric parts, resolving MODULE::object.instance text with resolve_name, and encoding
 * INDEX items by their type. NamesTest builds one catalog folder for the whole suite and opens a
 * fresh catalog_ from it before each test, so warnings and module state from one test do not reach
 * the next. The plain TEST cases call the encoders directly and need no catalog. Most tests are
 * tables of cases checked in a loop, and error cases compare the exact message text, so a change
 * to any message wording must be made here too.
 */
#include "dedu-zoz/catalog/names.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dedu-zoz/text/parse.hpp"
#include "tests/unit/names_render_fixture.hpp"

namespace {

using dedu::InstancePart;
using names_render_test::Arcs;
using names_render_test::concat;
using names_render_test::dotted;

// The folder is static: it is created in SetUpTestSuite and reset in TearDownTestSuite, so all
// tests of the suite share one folder. catalog_ is reopened in SetUp before each test, so anything
// a test adds to it, such as pushed warnings, is gone in the next test.
class NamesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { folder_ = std::make_unique<names_render_test::CatalogFolder>(); }
    static void TearDownTestSuite() { folder_.reset(); }
    void SetUp() override { catalog_ = folder_->open(); }

    // Loads the module through catalog_ and looks up the table by name in name_map. It returns the
    // stored index, which the tests use both as a position in info.tables and as the table
    // argument of encode_index.
    std::size_t table_position(std::string_view module, std::string_view table) {
        auto loaded = dedu::load_module(catalog_, module);
        EXPECT_TRUE(loaded);
        auto found = loaded->name_map.find(table);
        EXPECT_NE(found, loaded->name_map.end());
        return found->second.index;
    }

    static std::unique_ptr<names_render_test::CatalogFolder> folder_;
    dedu::MibCatalog catalog_;
};

// The out-of-class definition that the static member needs; it starts empty until SetUpTestSuite
// fills it.
std::unique_ptr<names_render_test::CatalogFolder> NamesTest::folder_;

// ---- split_instance / numeric_parts ----

struct SplitCase {
    std::string_view instance;
    std::vector<InstancePart> parts;
};

TEST(SplitInstance, Parts) {
    const SplitCase cases[] = {
        {"3", {{"3", false}}},
        {"1.2.3", {{"1", false}, {"2", false}, {"3", false}}},
        {R"("eth0")", {{"eth0", true}}},
        {R"("")", {{"", true}}},
        {R"("a.b".2)", {{"a.b", true}, {"2", false}}},
        {R"(2."a.b")", {{"2", false}, {"a.b", true}}},
        {R"("a\"b\\c")", {{"a\"b\\c", true}}},
        {R"(a\b)", {{"a\\b", false}}},
        {R"("é.ü".x)", {{"é.ü", true}, {"x", false}}},
        {R"(ipv4."10.0.0.1")", {{"ipv4", false}, {"10.0.0.1", true}}},
        {R"(""."")", {{"", true}, {"", true}}},
    };
    for (const auto& c : cases) {
        auto parts = dedu::split_instance(c.instance);
        // ASSERT rather than EXPECT, because the next line dereferences parts, which is only valid
        // on success. The first case that cannot be split ends the test.
        ASSERT_TRUE(parts) << c.instance << ": " << parts.error();
        EXPECT_EQ(*parts, c.parts) << c.instance;
    }
}

// Every empty part is refused, including empty text, a leading or trailing dot, and a dot after a
// closing quote. Each message quotes the whole instance text in single quotes, not just the part
// at fault.
TEST(SplitInstance, Errors) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"", "'' has an empty part"},
        {".", "'.' has an empty part"},
        {".1", "'.1' has an empty part"},
        {"1.", "'1.' has an empty part"},
        {"1..2", "'1..2' has an empty part"},
        {R"("a".)", R"('"a".' has an empty part)"},
        {R"("abc)", R"('"abc' has a " that is not closed)"},
        {R"("a\)", R"('"a\' has a \ that is not \" or \\)"},
        {R"("a\x")", R"('"a\x"' has a \ that is not \" or \\)"},
        {R"("a"b)", R"('"a"b' has text after a closing " that is not a dot)"},
        {R"(a"b)", R"('a"b' has a " inside a part)"},
        {R"(1.a")", R"('1.a"' has a " inside a part)"},
    };
    for (const auto& [instance, message] : cases) {
        auto parts = dedu::split_instance(instance);
        ASSERT_FALSE(parts) << instance;
        EXPECT_EQ(parts.error(), message);
    }
}

// Accepts a leading + and leading zeros, so 007 gives 7, and accepts up to 4294967295. It refuses
// one more than that, a bare +, a minus sign, quoted parts, spaces and trailing letters. A single
// bad part fails the whole list: in the last refused case the failure comes from "a", although the
// message prints the first part, "1".
TEST(NumericParts, OnlyUnquotedUnsigned32) {
    auto arcs = dedu::numeric_parts({{"1", false}, {"+2", false}, {"007", false}, {"4294967295", false}});
    ASSERT_TRUE(arcs);
    EXPECT_EQ(*arcs, (Arcs{1, 2, 7, 4294967295u}));
    const std::vector<std::vector<InstancePart>> refused = {
        {{"4294967296", false}},      {{"+", false}}, {{"-1", false}}, {{"1", true}}, {{" 1", false}}, {{"1x", false}},
        {{"1", false}, {"a", false}},
    };
    for (const auto& parts : refused) EXPECT_FALSE(dedu::numeric_parts(parts)) << parts[0].text;
}

// An empty vector leaves arcs unchanged. Both prefix helpers join the name and the reason with ":
// ".
TEST(NameHelpers, AppendAndPrefix) {
    Arcs arcs{1, 3};
    dedu::append_arcs(arcs, Arcs{6, 1});
    dedu::append_arcs(arcs, Arcs{});
    EXPECT_EQ(arcs, (Arcs{1, 3, 6, 1}));
    EXPECT_EQ(dedu::prefix_error("IF-MIB::ifDescr.x", "bad"), "IF-MIB::ifDescr.x: bad");
    EXPECT_EQ(dedu::prefix_oid_error("A::b", "invalid OID: too short"), "A::b: invalid OID: too short");
}

// ---- resolve_name ----

struct ResolveCase {
    std::string_view text;
    Arcs arcs;
};

TEST_F(NamesTest, ResolvesNamesToOids) {
    const Arcs if_descr = dotted("1.3.6.1.2.1.2.2.1.2");
    const Arcs ip_address_if_index = dotted("1.3.6.1.2.1.4.34.1.3");
    const Arcs fe80_1 = {254, 128, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    const Arcs loopback6 = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    const ResolveCase cases[] = {
        {"IF-MIB::ifDescr", if_descr},
        {"IF-MIB::ifDescr.3", concat(if_descr, {3})},
        {"IF-MIB::ifDescr.+3", concat(if_descr, {3})},
        {"IF-MIB::ifDescr.007.4294967295", concat(if_descr, {7, 4294967295u})},
        {"SNMPv2-MIB::sysDescr.0", dotted("1.3.6.1.2.1.1.1.0")},
        {"IF-MIB::ifTable", dotted("1.3.6.1.2.1.2.2")},
        {"IF-MIB::ifTable.1.99", dotted("1.3.6.1.2.1.2.2.1.99")},
        {"IF-MIB::linkDown", dotted("1.3.6.1.6.3.1.1.5.3")},
        {"IF-MIB::linkDown.1", dotted("1.3.6.1.6.3.1.1.5.3.1")},
        // all numbers are raw arcs, whatever the INDEX
        {"IP-MIB::ipAddressIfIndex.1.4.10.0.0.1", concat(ip_address_if_index, {1, 4, 10, 0, 0, 1})},
        {"IP-MIB::ipAdEntIfIndex.10.0.0.1", dotted("1.3.6.1.2.1.4.20.1.2.10.0.0.1")},
        {R"(IP-MIB::ipAddressIfIndex.ipv4."10.0.0.1")", concat(ip_address_if_index, {1, 4, 10, 0, 0, 1})},
        {R"(IP-MIB::ipAddressIfIndex.ipv6."fe80::1")", concat(concat(ip_address_if_index, {2, 16}), fe80_1)},
        {R"(IP-MIB::ipAddressIfIndex.ipv4z."10.0.0.1%3")",
         concat(ip_address_if_index, {3, 8, 10, 0, 0, 1, 0, 0, 0, 3})},
        {R"(IP-MIB::ipAddressIfIndex.ipv6z."fe80::1%3")",
         concat(concat(concat(ip_address_if_index, {4, 20}), fe80_1), {0, 0, 0, 3})},
        {R"(IP-MIB::ipAddressIfIndex.dns." Host ")", concat(ip_address_if_index, {16, 6, 32, 72, 111, 115, 116, 32})},
        {R"(IP-MIB::ipAddressIfIndex.unknown."")", concat(ip_address_if_index, {0, 0})},
        {R"(IP-MIB::ipAddressIfIndex.2."::1")", concat(concat(ip_address_if_index, {2, 16}), loopback6)},
        // only the leading INDEX items, or numbers past the INDEX
        {"IP-MIB::ipAddressIfIndex.ipv4", concat(ip_address_if_index, {1})},
        {R"(IP-MIB::ipAddressIfIndex.ipv4."10.0.0.1".9)", concat(ip_address_if_index, {1, 4, 10, 0, 0, 1, 9})},
        {R"(IP-MIB::ipNetToPhysicalPhysAddress.2.ipv4."192.168.1.1")",
         dotted("1.3.6.1.2.1.4.35.1.4.2.1.4.192.168.1.1")},
        {R"(SNMP-TARGET-MIB::snmpTargetAddrTDomain."abc")", dotted("1.3.6.1.6.3.12.1.2.1.2.97.98.99")},
        {"SNMP-TARGET-MIB::snmpTargetAddrTDomain.abc", dotted("1.3.6.1.6.3.12.1.2.1.2.97.98.99")},
        {R"(IF-MIB::ifRcvAddressStatus.3."00:11:22:33:44:55")", dotted("1.3.6.1.2.1.31.1.4.1.2.3.6.0.17.34.51.68.85")},
        {R"(TEST-MIB::macStatus."00:11:22:33:44:55")", dotted("1.3.6.1.4.1.32473.77.2.1.1.2.0.17.34.51.68.85")},
        {R"(TEST-MIB::pairValue."eth0".1.3.6)", dotted("1.3.6.1.4.1.32473.77.2.2.1.3.4.101.116.104.48.3.1.3.6")},
        {R"(TEST-MIB::dateValue."2026-6-1,10:30:0.0")", dotted("1.3.6.1.4.1.32473.77.2.6.1.2.8.7.234.6.1.10.30.0.0")},
        {"TEST-MIB::levelValue.mid", dotted("1.3.6.1.4.1.32473.77.2.9.1.2.7")},
        {R"(TEST-MIB::anyValue."192.168.1.1")", dotted("1.3.6.1.4.1.32473.77.2.8.1.2.4.192.168.1.1")},
        {R"(TEST-MIB::anyValue."::1")", concat(dotted("1.3.6.1.4.1.32473.77.2.8.1.2.16"), loopback6)},
        {R"(TEST-MIB::foreignValue.3."ab")", dotted("1.3.6.1.4.1.32473.77.2.10.1.1.3.97.98")},
    };
    for (const auto& c : cases) {
        auto oid = dedu::resolve_name(catalog_, c.text);
        ASSERT_TRUE(oid) << c.text << ": " << oid.error();
        EXPECT_EQ(oid->arcs, c.arcs) << c.text;
    }
    // Successful resolves add no warnings to the catalog.
    EXPECT_TRUE(catalog_.warnings.empty());
}

// Errors about the shape of the name (no module, no object, nothing after ::) come without a
// prefix. Errors found after the object is looked up are prefixed with the whole text.
// levelValue.low and levelValue.huge are refused although both labels exist, because -1 and
// 5000000000 fall outside 0..4294967295. testOne's one arc fails two different OID checks
// depending on whether an instance follows. An IPv4 address with the octet 01 is refused.
TEST_F(NamesTest, ResolveErrors) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"ifDescr", "'ifDescr' is not a name such as IF-MIB::ifDescr.3"},
        {"IF-MIB::", "'IF-MIB::' is not a name such as IF-MIB::ifDescr.3"},
        {"::ifDescr", "'::ifDescr' is not a name such as IF-MIB::ifDescr.3"},
        {"IF-MIB::.3", "'IF-MIB::.3' is not a name such as IF-MIB::ifDescr.3"},
        {"IF-MIB::ifEntry", "IF-MIB::ifEntry is a table entry, which the catalog has no name for; use IF-MIB::ifTable"},
        {"IF-MIB::ifEntry.1.3",
         "IF-MIB::ifEntry is a table entry, which the catalog has no name for; use IF-MIB::ifTable"},
        {"IF-MIB::ifFooEntry", "IF-MIB has no object named ifFooEntry"},
        {"IF-MIB::Entry", "IF-MIB has no object named Entry"},
        {"IF-MIB::ifdescr", "IF-MIB has no object named ifdescr"},
        {"IF-MIB::ifDescr::x", "IF-MIB has no object named ifDescr::x"},
        {"IF-MIB::ifDescr.x", "IF-MIB::ifDescr.x: 'x' is not a number from 0 to 4294967295 for ifIndex"},
        {"IF-MIB::ifDescr.4294967296",
         "IF-MIB::ifDescr.4294967296: '4294967296' is not a number from 0 to 4294967295 for ifIndex"},
        {R"(IF-MIB::ifDescr."3")", R"(IF-MIB::ifDescr."3": ifIndex is not a string, so it is not written in quotes)"},
        {R"(SNMPv2-MIB::sysUpTime."0")",
         R"(SNMPv2-MIB::sysUpTime."0": only numbers can follow sysUpTime, such as SNMPv2-MIB::sysUpTime.0)"},
        {"IF-MIB::ifTable.x", "IF-MIB::ifTable.x: only numbers can follow ifTable, such as IF-MIB::ifTable.0"},
        {"IF-MIB::ifDescr.1..2", "IF-MIB::ifDescr.1..2: '1..2' has an empty part"},
        {"IF-MIB::ifDescr.", "IF-MIB::ifDescr.: '' has an empty part"},
        {R"(IF-MIB::ifDescr."abc)", R"(IF-MIB::ifDescr."abc: '"abc' has a " that is not closed)"},
        {R"(IF-MIB::ifDescr.3."x")",
         R"(IF-MIB::ifDescr.3."x": 'x' is past the end of the INDEX, where only numbers can follow)"},
        {"IF-MIB::ifDescr.3.x", "IF-MIB::ifDescr.3.x: 'x' is past the end of the INDEX, where only numbers can follow"},
        {"TEST-MIB::bareValue.x",
         "TEST-MIB::bareValue.x: 'x' is past the end of the INDEX, where only numbers can follow"},
        {"TEST-MIB::testOne", "TEST-MIB::testOne: invalid OID: OID must have at least two arcs to be BER-encodable"},
        {"TEST-MIB::testOne.0", "TEST-MIB::testOne.0: invalid OID: first arc must be 0, 1, or 2, got 7"},
        {"TEST-MIB::testBadOid.0", "TEST-MIB::testBadOid.0: the catalog has no usable OID for it"},
        {"IP-MIB::ipAddressIfIndex.ipv4.10.0.0.1",
         "IP-MIB::ipAddressIfIndex.ipv4.10.0.0.1: '10' is not an IPv4 address for ipAddressAddr"},
        {R"(IP-MIB::ipAddressIfIndex.ipv4z."fe80::1%3")",
         R"(IP-MIB::ipAddressIfIndex.ipv4z."fe80::1%3": 'fe80::1%3' is not an IPv4 address%zone for ipAddressAddr)"},
        {R"(IP-MIB::ipAddressIfIndex.ipv4z."10.0.0.1")",
         R"(IP-MIB::ipAddressIfIndex.ipv4z."10.0.0.1": '10.0.0.1' is not an address%zone for ipAddressAddr)"},
        {R"(IP-MIB::ipAddressIfIndex.ipv6."10.0.0.1")",
         R"(IP-MIB::ipAddressIfIndex.ipv6."10.0.0.1": '10.0.0.1' is not an IPv6 address for ipAddressAddr)"},
        {R"(IP-MIB::ipAddressIfIndex.Ipv4."10.0.0.1")",
         R"(IP-MIB::ipAddressIfIndex.Ipv4."10.0.0.1": 'Ipv4' is not a number or a label of ipAddressAddrType: unknown(0), ipv4(1), ipv6(2), ipv4z(3), ipv6z(4), dns(16))"},
        {R"(IP-MIB::ipAddressIfIndex.5."10.0.0.1")",
         R"(IP-MIB::ipAddressIfIndex.5."10.0.0.1": '10.0.0.1' cannot be read as an address of type 5 for ipAddressAddr)"},
        {R"(IP-MIB::ipAddressIfIndex.unknown."x")",
         R"(IP-MIB::ipAddressIfIndex.unknown."x": 'x' cannot be read as an address of type 0 for ipAddressAddr)"},
        {"IP-MIB::ipAdEntIfIndex.10.0.x",
         "IP-MIB::ipAdEntIfIndex.10.0.x: ipAdEntAddr is an IP address, which takes 4 numbers"},
        {R"(IP-MIB::ipAdEntIfIndex.10.0.0."1")",
         R"(IP-MIB::ipAdEntIfIndex.10.0.0."1": ipAdEntAddr is not a string, so it is not written in quotes)"},
        {"IP-MIB::ipAdEntIfIndex.10.0.0.01.x",
         "IP-MIB::ipAdEntIfIndex.10.0.0.01.x: '10.0.0.01' is not an IPv4 address for ipAdEntAddr"},
        {"TEST-MIB::midValue.x.1",
         "TEST-MIB::midValue.x.1: midOid is an OID in the middle of the INDEX; give the instance as numbers"},
        {R"(TEST-MIB::macStatus."00:11:22:33:44")",
         R"(TEST-MIB::macStatus."00:11:22:33:44": '00:11:22:33:44' is 5 octets, but macKey is always 6)"},
        {R"(TEST-MIB::macStatus."zz")", R"(TEST-MIB::macStatus."zz": 'zz' is 2 octets, but macKey is always 6)"},
        {"TEST-MIB::levelValue.low",
         "TEST-MIB::levelValue.low: 'low' is not a number or a label of levelKey: low(-1), mid(7), huge(5000000000)"},
        {"TEST-MIB::levelValue.huge",
         "TEST-MIB::levelValue.huge: 'huge' is not a number or a label of levelKey: low(-1), mid(7), huge(5000000000)"},
        {R"(TEST-MIB::pairValue."eth0"."1.3")",
         R"(TEST-MIB::pairValue."eth0"."1.3": pairOid is not a string, so it is not written in quotes)"},
        {R"(TEST-MIB::pairValue."eth0".1.x)",
         R"(TEST-MIB::pairValue."eth0".1.x: '1.x' is not an OID for pairOid, such as 1.3.6.1)"},
    };
    for (const auto& [text, message] : cases) {
        auto oid = dedu::resolve_name(catalog_, text);
        ASSERT_FALSE(oid) << text;
        EXPECT_EQ(oid.error(), message);
    }
    EXPECT_TRUE(catalog_.warnings.empty());
}

// sysDescr has 8 arcs. With 200 more it has 208 and is refused. With 120 more it has 128 and is
// accepted, so 128 is the largest allowed count.
TEST_F(NamesTest, TooManyArcsAreRefusedByTheLibrary) {
    std::string text = "SNMPv2-MIB::sysDescr";
    for (int k = 0; k < 200; ++k) text += ".1";
    auto oid = dedu::resolve_name(catalog_, text);
    ASSERT_FALSE(oid);
    EXPECT_EQ(oid.error(), text + ": invalid OID: OID has 208 arcs, exceeds maximum 128");
    text = "SNMPv2-MIB::sysDescr";
    for (int k = 0; k < 120; ++k) text += ".1";  // 128 arcs in all
    EXPECT_TRUE(dedu::resolve_name(catalog_, text));
}

// The missing-file warning becomes the error text rather than being added to catalog_.warnings,
// and the earlier warning stays as it was. The second lookup of NO-MIB gets a shorter reason, so
// the catalog keeps the failed load of that module between calls.
TEST_F(NamesTest, MissingModuleWarningBecomesTheReasonOnce) {
    catalog_.warnings.push_back("an earlier warning");
    auto first = dedu::resolve_name(catalog_, "NO-MIB::thing.1");
    ASSERT_FALSE(first);
    EXPECT_EQ(first.error(), fmt::format("cannot find NO-MIB::thing.1: no NO-MIB.json or NO-MIB.json.gz in {}",
                                         catalog_.folder.string()));
    EXPECT_EQ(catalog_.warnings, std::vector<std::string>{"an earlier warning"});
    auto second = dedu::resolve_name(catalog_, "NO-MIB::other");
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error(), "cannot find NO-MIB::other: the module file for NO-MIB cannot be used");
    EXPECT_EQ(catalog_.warnings, std::vector<std::string>{"an earlier warning"});
}

// The file is removed right after resolving and before any assertion. Since the folder is shared
// by the whole suite, a failing assertion cannot leave the file behind for later tests. "{}" has
// no format value, so it is read as format 0.
TEST_F(NamesTest, UnusableModuleFileWarningBecomesTheReason) {
    const auto path = catalog_.folder / "OLD-MIB.json";
    testdata::write_file(path, "{}");
    auto oid = dedu::resolve_name(catalog_, "OLD-MIB::x");
    std::filesystem::remove(path);
    ASSERT_FALSE(oid);
    EXPECT_EQ(oid.error(),
              fmt::format("cannot find OLD-MIB::x: {}: unsupported MIB info format 0 (expected 1)", path.string()));
    EXPECT_TRUE(catalog_.warnings.empty());
}

// The GONE-MIB warning concerns a module other than the one named, so it stays in
// catalog_.warnings. Resolution still succeeds, using the type written in the INDEX entry: "ab"
// becomes length 2, then 97 and 98.
TEST_F(NamesTest, WarningsOfOtherModulesStay) {
    // the table's INDEX names an object of a module that cannot be loaded
    const auto path = catalog_.folder / "LINK-MIB.json";
    testdata::write_file(path, R"({"fv": 1, "tables": [{"n": "linkTable", "i": "1.3.6.1.4.1.32473.78.1",
        "x": [{"n": "peerIndex", "m": "GONE-MIB", "t": "OCTET STRING"}],
        "c": [{"n": "linkValue", "i": "1.3.6.1.4.1.32473.78.1.1.1", "t": "Integer32"}]}]})");
    auto oid = dedu::resolve_name(catalog_, R"(LINK-MIB::linkValue."ab")");
    std::filesystem::remove(path);
    ASSERT_TRUE(oid) << oid.error();
    EXPECT_EQ(oid->arcs, dotted("1.3.6.1.4.1.32473.78.1.1.1.2.97.98"));
    ASSERT_EQ(catalog_.warnings.size(), 1u);
    EXPECT_NE(catalog_.warnings[0].find("no GONE-MIB.json or GONE-MIB.json.gz"), std::string::npos);
}

// ---- encode_index / encode_index_part ----

dedu::IndexPartType part_type(std::string_view base, std::optional<std::string> type_name = std::nullopt) {
    dedu::IndexPartType type;
    type.item_name = "item";
    if (!base.empty()) type.details.base_type = std::string(base);
    type.type_name = std::move(type_name);
    return type;
}

struct PartCase {
    std::string_view label;
    std::string_view text;
    dedu::IndexPartType type;
    // nullopt means the case expects an error, and message holds its exact text.
    std::optional<Arcs> arcs;  // none: an error is expected
    std::string_view message = {};
};

TEST(EncodeIndexPart, ByBaseType) {
    // Takes the base type by value, applies the change, and returns the changed copy, so each
    // variant starts from a fresh part_type.
    auto with = [](dedu::IndexPartType type, auto&& change) {
        change(type);
        return type;
    };
    const auto integer = part_type("Integer32");
    const auto status = with(part_type("INTEGER"), [](auto& t) {
        t.details.labels = {{"up", 1}, {"down", 2}, {"gone", -3}};
    });
    const auto string = part_type("OCTET STRING");
    const auto implied = with(part_type("OCTET STRING"), [](auto& t) { t.implied = true; });
    const auto mac = with(part_type("OCTET STRING"), [](auto& t) {
        t.details.hint = "1x:";
        t.details.sizes = {"6"};
    });
    const auto hinted = with(part_type("OCTET STRING"), [](auto& t) { t.details.hint = "1x:"; });
    const auto dotted4 = with(part_type("OCTET STRING"), [](auto& t) { t.details.hint = "1d.1d.1d.1d"; });
    const auto text_hint = with(part_type("OCTET STRING"), [](auto& t) { t.details.hint = "255a"; });
    const auto repeat_hint = with(part_type("OCTET STRING"), [](auto& t) { t.details.hint = "*1d,;"; });
    const auto plus_size = with(part_type("Opaque"), [](auto& t) { t.details.sizes = {"+2"}; });
    const auto range_size = with(part_type("OCTET STRING"), [](auto& t) { t.details.sizes = {"2..2"}; });
    const auto two_sizes = with(part_type("OCTET STRING"), [](auto& t) { t.details.sizes = {"2", "4"}; });
    const auto oid = part_type("OBJECT IDENTIFIER");
    const auto implied_oid = with(part_type("OBJECT IDENTIFIER"), [](auto& t) { t.implied = true; });
    // An InetAddress item whose address type comes from the item before it in the INDEX, as
    // index_part_type fills inet_address_type. nullopt stands for no known type, which lets the
    // value be read as either an IPv4 or an IPv6 address.
    const auto inet = [&](std::optional<std::uint32_t> carried) {
        return with(part_type("OCTET STRING", "InetAddress"), [&](auto& t) { t.inet_address_type = carried; });
    };
    const Arcs fe80_1 = {254, 128, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    // Integers and labels are trimmed. Labels are case-sensitive, and numbers are accepted beside
    // them. NetworkAddress gets the arc 1 before its four octets. A non-implied OID gets its arc
    // count first, and a leading dot is allowed, so ".1.3.6" gives {3, 1, 3, 6}. Strings get
    // length then bytes and are never trimmed. With hint 1x:, "0a:1B" gives the two octets 10 and
    // 27. "0a1b" does not fit that hint, so it falls back to its text bytes, as does any text
    // under the repeat hint. Only a single size, with or without +, counts as fixed.
    const PartCase cases[] = {
        {"integer", " 3 ", integer, Arcs{3}},
        {"integer plus", "+4294967295", integer, Arcs{4294967295u}},
        {"no base type is an integer", "5", part_type(""), Arcs{5}},
        {"BITS is an integer", "5", part_type("BITS"), Arcs{5}},
        {"integer negative", "-1", integer, std::nullopt, "'-1' is not a number from 0 to 4294967295 for item"},
        {"integer empty", "", integer, std::nullopt, "'' is not a number from 0 to 4294967295 for item"},
        {"integer too big", "4294967296", integer, std::nullopt,
         "'4294967296' is not a number from 0 to 4294967295 for item"},
        {"label", "up", status, Arcs{1}},
        {"label trimmed", " down\t", status, Arcs{2}},
        {"number beside labels", "9", status, Arcs{9}},
        {"label case", "Up", status, std::nullopt, "'Up' is not a number or a label of item: up(1), down(2), gone(-3)"},
        {"negative label", "gone", status, std::nullopt,
         "'gone' is not a number or a label of item: up(1), down(2), gone(-3)"},
        {"ip", " 10.0.0.1 ", part_type("IpAddress"), Arcs{10, 0, 0, 1}},
        {"network address", "10.0.0.1", part_type("IpAddress", "NetworkAddress"), Arcs{1, 10, 0, 0, 1}},
        {"ip leading zero", "10.0.0.01", part_type("IpAddress"), std::nullopt,
         "'10.0.0.01' is not an IPv4 address for item"},
        {"ip range", "10.0.0.256", part_type("IpAddress"), std::nullopt,
         "'10.0.0.256' is not an IPv4 address for item"},
        {"oid", ".1.3.6", oid, Arcs{3, 1, 3, 6}},
        {"oid trimmed", " 1.3 ", oid, Arcs{2, 1, 3}},
        {"implied oid", "1.3.6", implied_oid, Arcs{1, 3, 6}},
        {"oid empty arc", "1..3", oid, std::nullopt, "'1..3' is not an OID for item, such as 1.3.6.1"},
        {"oid two dots", "..1", oid, std::nullopt, "'..1' is not an OID for item, such as 1.3.6.1"},
        {"oid empty", "", oid, std::nullopt, "'' is not an OID for item, such as 1.3.6.1"},
        {"string", "abc", string, Arcs{3, 97, 98, 99}},
        {"string untrimmed", " a ", text_hint, Arcs{3, 32, 97, 32}},
        {"empty string", "", string, Arcs{0}},
        {"implied string", "abc", implied, Arcs{97, 98, 99}},
        {"utf-8 string", "é", string, Arcs{2, 0xC3, 0xA9}},
        {"hex hint", "0a:1B", hinted, Arcs{2, 10, 27}},
        {"hex hint fallback", "0a1b", hinted, Arcs{4, 48, 97, 49, 98}},
        {"dotted hint", "10.0.0.1", dotted4, Arcs{4, 10, 0, 0, 1}},
        {"repeat hint falls back to text", "1,2", repeat_hint, Arcs{3, 49, 44, 50}},
        {"fixed size", "00:11:22:33:44:55", mac, Arcs{0, 17, 34, 51, 68, 85}},
        {"fixed size short", "00:11:22:33:44", mac, std::nullopt, "'00:11:22:33:44' is 5 octets, but item is always 6"},
        {"fixed size with plus", "ab", plus_size, Arcs{97, 98}},
        {"size range is not fixed", "ab", range_size, Arcs{2, 97, 98}},
        {"two sizes are not fixed", "ab", two_sizes, Arcs{2, 97, 98}},
        {"ipv4", "10.0.0.1", inet(1), Arcs{4, 10, 0, 0, 1}},
        {"ipv6", "FE80::1", inet(2),
         [&] {
             // Length 16, followed by the 16 address octets.
             Arcs a{16};
             a.insert(a.end(), fe80_1.begin(), fe80_1.end());
             return a;
         }()},
        {"ipv4z", "10.0.0.1%+3", inet(3), Arcs{8, 10, 0, 0, 1, 0, 0, 0, 3}},
        {"ipv6z", "fe80::1%4294967295", inet(4),
         [&] {
             // Length 20, which is 16 address octets plus 4 zone octets. The zone 4294967295 is
             // written as four 255 octets, high byte first.
             Arcs a{20};
             a.insert(a.end(), fe80_1.begin(), fe80_1.end());
             a.insert(a.end(), {255, 255, 255, 255});
             return a;
         }()},
        {"ipv6z by the last %", "fe80::1%2%3", inet(4), std::nullopt,
         "'fe80::1%2%3' is not an IPv6 address%zone for item"},
        {"zone not a number", "fe80::1%eth0", inet(4), std::nullopt, "'fe80::1%eth0' is not an address%zone for item"},
        {"dns untrimmed", " a.b ", inet(16), Arcs{5, 32, 97, 46, 98, 32}},
        {"unknown empty", " ", inet(0), Arcs{0}},
        {"unknown text", "x", inet(0), std::nullopt, "'x' cannot be read as an address of type 0 for item"},
        {"other type", "x", inet(7), std::nullopt, "'x' cannot be read as an address of type 7 for item"},
        {"no type v4", "192.168.1.1", inet(std::nullopt), Arcs{4, 192, 168, 1, 1}},
        {"no type v6", "::1", inet(std::nullopt), Arcs{16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
        {"no type name", "host", inet(std::nullopt), std::nullopt, "'host' is not an IP address for item"},
        {"implied inet", "10.0.0.1", with(inet(1), [](auto& t) { t.implied = true; }), Arcs{10, 0, 0, 1}},
    };
    // Each case takes the success branch or the error branch depending on whether arcs is set.
    for (const auto& c : cases) {
        auto arcs = dedu::encode_index_part(c.text, c.type);
        if (c.arcs) {
            ASSERT_TRUE(arcs) << c.label << ": " << arcs.error();
            EXPECT_EQ(*arcs, *c.arcs) << c.label;
        } else {
            ASSERT_FALSE(arcs) << c.label;
            EXPECT_EQ(arcs.error(), c.message) << c.label;
        }
    }
}

// encode_index takes the already split parts of a whole instance. netTable's four numeric parts
// form one NetworkAddress, {1, 10, 0, 0, 1}, and three parts are refused. An implied OID takes all
// remaining parts as arcs. In pairTable an unquoted eth0 is still read as the string item, and the
// OID parts that follow get their count 2 first. bareTable has no INDEX, so numbers pass through
// (+2 becomes 2) but a quoted part is refused. An empty parts list encodes to no arcs.
TEST_F(NamesTest, EncodeIndexWithParts) {
    auto net = dedu::load_module(catalog_, "TEST-MIB");
    ASSERT_TRUE(net);
    struct Case {
        std::string_view table;
        std::vector<InstancePart> parts;
        std::optional<Arcs> arcs;
        std::string_view message = {};
    };
    const Case cases[] = {
        {"netTable", {{"10", false}, {"0", false}, {"0", false}, {"1", false}}, Arcs{1, 10, 0, 0, 1}},
        {"netTable",
         {{"10", false}, {"0", false}, {"0", false}},
         std::nullopt,
         "netAddr is an IP address, which takes 4 numbers"},
        {"implTable", {{"1", false}, {"3", false}, {"6", false}}, Arcs{1, 3, 6}},
        {"implTable",
         {{"1", false}, {"3", false}, {"x", false}},
         std::nullopt,
         "'1.3.x' is not an OID for implOid, such as 1.3.6.1"},
        {"pairTable", {{"eth0", true}}, Arcs{4, 101, 116, 104, 48}},
        {"pairTable", {{"eth0", false}, {"1", false}, {"3", false}}, Arcs{4, 101, 116, 104, 48, 2, 1, 3}},
        {"bareTable", {{"1", false}, {"+2", false}}, Arcs{1, 2}},
        {"bareTable", {{"1", true}}, std::nullopt, "'1' is past the end of the INDEX, where only numbers can follow"},
        {"macTable", {}, Arcs{}},
    };
    for (const auto& c : cases) {
        // net was loaded once before the loop. table_position loads the module again on each call
        // and supplies only the table's index.
        auto arcs = dedu::encode_index(catalog_, *net, table_position("TEST-MIB", c.table), c.parts);
        if (c.arcs) {
            ASSERT_TRUE(arcs) << c.table << ": " << arcs.error();
            EXPECT_EQ(*arcs, *c.arcs) << c.table;
        } else {
            ASSERT_FALSE(arcs) << c.table;
            EXPECT_EQ(arcs.error(), c.message) << c.table;
        }
    }
}

// Position 0 of ipAddressTable is the address type item. Position 1, given the carried value 2,
// keeps it in inet_address_type and has the base type OCTET STRING from its InetAddress type. The
// first item of snmpTargetAddrTable is IMPLIED and takes the hint 255t from its type.
TEST_F(NamesTest, IndexPartTypeCarriesAddressTypeAndImplied) {
    auto ip = dedu::load_module(catalog_, "IP-MIB");
    ASSERT_TRUE(ip);
    const auto& table = ip->info.tables.at(table_position("IP-MIB", "ipAddressTable"));
    auto first = dedu::index_part_type(catalog_, *ip, table, 0, std::nullopt);
    EXPECT_EQ(first.item_name, "ipAddressAddrType");
    EXPECT_EQ(first.type_name, std::optional<std::string>("InetAddressType"));
    EXPECT_FALSE(first.implied);
    auto second = dedu::index_part_type(catalog_, *ip, table, 1, 2u);
    EXPECT_EQ(second.type_name, std::optional<std::string>("InetAddress"));
    EXPECT_EQ(second.inet_address_type, std::optional<std::uint32_t>(2));
    EXPECT_EQ(second.details.base_type, std::optional<std::string>("OCTET STRING"));

    auto target = dedu::load_module(catalog_, "SNMP-TARGET-MIB");
    ASSERT_TRUE(target);
    const auto& addr = target->info.tables.at(table_position("SNMP-TARGET-MIB", "snmpTargetAddrTable"));
    auto name = dedu::index_part_type(catalog_, *target, addr, 0, std::nullopt);
    EXPECT_TRUE(name.implied);
    EXPECT_EQ(name.details.hint, std::optional<std::string>("255t"));
}

}  // namespace
