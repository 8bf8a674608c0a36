/*
 * Tests how oidpoke turns given variables into typed SNMP values. gather collects them from -o,
 * -vb and a -vbf file, and source_label and with_source name where each one came from.
 * type_variables types each value from an explicit type or from the MIB catalog, and returns
 * either a list with warnings or a single error string. The poke test catalog is written once per
 * suite into a temporary folder and reopened before each fixture test, so no two tests share a
 * MibCatalog. Results are compared through show(), which prints the value's type followed by its
 * content, and through warning_texts.
 */
#include "oidpoke-cmd/variables.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dedu-zoz/catalog/mibs.hpp"
#include "testdata/poke/poke_catalog.hpp"
#include "value_show.hpp"

namespace {

using dedu::GivenVariable;
using dedu::ValueType;
using dedu::VarbindSource;
using oidpoke::Cli;
using test_values::show;

// Builds a variable as -vb gives it: a default VarbindSource, which source_label calls "-vb" and
// with_source adds no prefix for.
GivenVariable vb(std::string oid, std::string value, std::optional<ValueType> type = std::nullopt) {
    return GivenVariable{std::move(oid), std::move(value), type, VarbindSource{}};
}
// Builds a variable from line number of "vars.txt", so its errors and warnings start with
// "vars.txt line N: ".
GivenVariable line(std::string oid, std::string value, std::size_t number,
                   std::optional<ValueType> type = std::nullopt) {
    return GivenVariable{std::move(oid), std::move(value), type, VarbindSource{"vars.txt", number}};
}
// Builds a variable as -o gives it: no source at all, which source_label calls "-o".
GivenVariable dash_o(std::string oid, std::string value, std::optional<ValueType> type = std::nullopt) {
    return GivenVariable{std::move(oid), std::move(value), type, std::nullopt};
}

// Host "h" only fills the required field. mib=true sets mib to an engaged optional holding no
// folder, so the catalog counts as requested without a path.
Cli base_cli(bool mib = false, bool strict = false, dedu::SnmpVersion version = dedu::SnmpVersion::V2c) {
    Cli c;
    c.host = "h";
    if (mib) c.mib = std::optional<std::filesystem::path>();
    c.strict = strict;
    c.snmp_version = version;
    return c;
}

// Flattens a result to "accepted" or its error text, so one EXPECT_EQ covers both outcomes.
std::string error_of(const std::expected<oidpoke::Variables, std::string>& r) {
    return r ? std::string("accepted") : r.error();
}

class OidpokeVariables : public ::testing::Test {
protected:
    // The catalog files are written once for the whole suite; TearDownTestSuite deletes the folder
    // and resets the pointer.
    static void SetUpTestSuite() {
        folder_ = new testdata::TempFolder("oidpoke-vars");
        testdata::make_poke_catalog(folder_->path());
    }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }
    // Each test opens its own catalog from the shared files; ASSERT_TRUE stops the test before
    // catalog_ is used if opening failed.
    void SetUp() override {
        auto opened = dedu::open_catalog(folder_->path());
        ASSERT_TRUE(opened) << opened.error();
        catalog_ = std::move(*opened);
    }

    // Runs type_variables with -m requested and the fixture's catalog, passing strict and the SNMP
    // version through.
    std::expected<oidpoke::Variables, std::string> typed(std::vector<GivenVariable> given, bool strict = false,
                                                         dedu::SnmpVersion version = dedu::SnmpVersion::V2c) {
        return oidpoke::type_variables(std::move(given), base_cli(true, strict, version), &catalog_);
    }

    static testdata::TempFolder* folder_;
    dedu::MibCatalog catalog_;
};
testdata::TempFolder* OidpokeVariables::folder_ = nullptr;

// Prefix of the test catalog's objects, ending in a dot so that poke + "1.0" names instance 0 of
// pokeState.
const std::string poke = ".1.3.6.1.4.1.32473.77.1.";

// A whitespace-only OID is refused even when a value is given, while an empty value is kept as an
// empty string. A single -o variable carries no source.
TEST(OidpokeGather, TheTwoWays) {
    Cli c = base_cli();
    c.oid = "  ";
    c.value = "x";
    EXPECT_EQ(oidpoke::gather(c).error(), "OID is required");
    c.oid = ".1.3.6.1.2.1.1.5.0";
    c.value = "";
    auto one = oidpoke::gather(c);
    ASSERT_TRUE(one);
    ASSERT_EQ(one->size(), 1u);
    EXPECT_EQ((*one)[0].value_text, "");
    EXPECT_FALSE((*one)[0].source);

    testdata::TempFolder folder("oidpoke-gather");
    const auto path = (folder / "vars.txt").string();
    // A file holding only a comment and blank lines, with no -vb, is an error rather than an empty
    // send.
    testdata::write_file(path, "# only a comment\n\n   \t\n");
    Cli lists = base_cli();
    lists.varbind_file = path;
    EXPECT_EQ(oidpoke::gather(lists).error(), "no variables to set: the -vbf file has none and no -vb is given");
    lists.varbind = {"1.3.6.1.2.1.1.4.0=from vb"};
    testdata::write_file(path, "# first\n1.3.6.1.2.1.1.6.0=from file\n");
    auto both = oidpoke::gather(lists);
    ASSERT_TRUE(both) << both.error();
    ASSERT_EQ(both->size(), 2u);
    EXPECT_EQ((*both)[0].value_text, "from file");
    EXPECT_EQ(dedu::source_label((*both)[0].source), path + " line 2");
    EXPECT_EQ(dedu::source_label((*both)[1].source), "-vb");
}

// Only file sources add a prefix to a message; -o and -vb messages stay as they are. A file name
// with a space is used unchanged.
TEST(OidpokeSources, LabelsAndPrefixes) {
    EXPECT_EQ(dedu::source_label(std::nullopt), "-o");
    EXPECT_EQ(dedu::source_label(VarbindSource{}), "-vb");
    EXPECT_EQ(dedu::source_label(VarbindSource{"standard input", 3}), "standard input line 3");
    EXPECT_EQ(dedu::with_source(std::nullopt, "m"), "m");
    EXPECT_EQ(dedu::with_source(VarbindSource{}, "m"), "m");
    EXPECT_EQ(dedu::with_source(VarbindSource{"a b.txt", 12}, "m"), "a b.txt line 12: m");
}

// Without a catalog, an explicit type still builds the value, and an untyped value becomes an
// OCTET STRING. Show of an empty string leaves a trailing space. A name OID is refused, with a
// different message when -m was given but no catalog was loaded.
TEST(OidpokeTyping, WithoutCatalog) {
    struct Case {
        GivenVariable given;
        bool mib;
        std::string result;  // show() of the value, or the error
    };
    // The leading space in " IF-MIB::ifAdminStatus.3" is trimmed before the name appears in the
    // message.
    const std::vector<Case> cases = {
        {dash_o("1.3.6.1.2.1.1.5.0", ""), false, "OCTET STRING "},
        {vb(".1.3.6.1.2.1.1.5.0", "5", ValueType::Int), false, "INTEGER 5"},
        {vb("1.3.6.1.2.1.1.5.0", "x", ValueType::Int), false, "value 'x' is not an int (-2147483648 to 2147483647)"},
        {line("1.3.6.1.2.1.1.5.0", "x", 4, ValueType::Int), false,
         "vars.txt line 4: value 'x' is not an int (-2147483648 to 2147483647)"},
        {vb("IF-MIB::ifAdminStatus.3", "1"), false,
         "IF-MIB::ifAdminStatus.3 is a name; names need the MIB catalog (-m)"},
        {line(" IF-MIB::ifAdminStatus.3", "1", 2), false,
         "vars.txt line 2: IF-MIB::ifAdminStatus.3 is a name; names need the MIB catalog (-m)"},
        {vb("IF-MIB::ifAdminStatus.3", "1"), true, "cannot find IF-MIB::ifAdminStatus.3: no MIB catalog was loaded"},
    };
    for (const auto& c : cases) {
        Cli cli = base_cli(c.mib);
        auto r = oidpoke::type_variables({c.given}, cli, nullptr);
        SCOPED_TRACE(c.given.oid_text);
        if (r) {
            ASSERT_EQ(r->list.size(), 1u);
            EXPECT_EQ(show(r->list[0].value), c.result);
            // A value typed without a catalog raises no warnings.
            EXPECT_TRUE(oidpoke::warning_texts(*r).empty());
        } else {
            EXPECT_EQ(r.error(), c.result);
        }
    }
    // A bare name without its module is an invalid OID. Without -m, the hint also asks for the
    // catalog; only the start and end of the text are fixed.
    auto letter = oidpoke::type_variables({dash_o("ifDescr.3", "x")}, base_cli(), nullptr);
    ASSERT_FALSE(letter);
    EXPECT_TRUE(letter.error().starts_with("invalid OID 'ifDescr.3': ")) << letter.error();
    EXPECT_TRUE(
        letter.error().ends_with(": a name needs its module, such as IF-MIB::ifDescr.3, and the MIB catalog (-m)"))
        << letter.error();
    // With -m, the hint stops at the module example. Either form of the suffix is accepted.
    auto with_m = oidpoke::type_variables({dash_o("ifDescr.3", "x")}, base_cli(true), nullptr);
    EXPECT_TRUE(with_m.error().ends_with("ifDescr.3': a name needs its module, such as IF-MIB::ifDescr.3") ||
                with_m.error().ends_with(": a name needs its module, such as IF-MIB::ifDescr.3"))
        << with_m.error();
    // An OID that starts with digits is not treated as a name, so the module hint is absent.
    auto digit = oidpoke::type_variables({dash_o("1.3.x", "x")}, base_cli(), nullptr);
    EXPECT_TRUE(digit.error().starts_with("invalid OID '1.3.x'")) << digit.error();
    EXPECT_EQ(digit.error().find("needs its module"), std::string::npos);

    // Under --strict, a value that no catalog can check refuses the whole send.
    EXPECT_EQ(error_of(oidpoke::type_variables({vb("1.3.6.1.2.1.1.5.0", "x")}, base_cli(true, true), nullptr)),
              "no MIB catalog was loaded, so the value cannot be checked; nothing sent (--strict)");
}

// Under SNMP v1, an explicit Counter64 is refused. An untyped value without a catalog becomes a
// string, so it is accepted.
TEST(OidpokeTyping, Counter64NeedsV2cOrV3) {
    const std::string refused = "Counter64 values need SNMP v2c or v3 (-v:2c); nothing sent";
    Cli v1 = base_cli(false, false, dedu::SnmpVersion::V1);
    EXPECT_EQ(error_of(oidpoke::type_variables({vb("1.3.6.1.4.1.1.0", "5", ValueType::Cnt64)}, v1, nullptr)), refused);
    EXPECT_EQ(error_of(oidpoke::type_variables({line("1.3.6.1.4.1.1.0", "5", 1)}, v1, nullptr)), "accepted");
    auto v2 = oidpoke::type_variables({vb("1.3.6.1.4.1.1.0", "5", ValueType::Cnt64)}, base_cli(), nullptr);
    ASSERT_TRUE(v2);
    EXPECT_EQ(show(v2->list[0].value), "Counter64 5");
}

// A Counter64 type taken from the catalog is refused under v1 too, with the file-line prefix.
TEST_F(OidpokeVariables, Counter64ByTheCatalogUnderV1) {
    EXPECT_EQ(error_of(typed({line(poke + "8.0", "5", 3)}, false, dedu::SnmpVersion::V1)),
              "vars.txt line 3: Counter64 values need SNMP v2c or v3 (-v:2c); nothing sent");
}

TEST_F(OidpokeVariables, TypedByTheCatalog) {
    struct Case {
        std::string oid;
        std::string text;
        std::optional<ValueType> type;
        std::string result;
        // Defaults to empty, so cases that list no warnings expect none.
        std::vector<std::string> warnings = {};
    };
    const std::vector<Case> cases = {
        {"POKE-TEST-MIB::pokeState.0", "down", std::nullopt, "INTEGER 2"},
        {poke + "1.0", "testing(3)", std::nullopt, "INTEGER 3"},
        {poke + "1.0",
         "7",
         std::nullopt,
         "INTEGER 7",
         {"7 is not a listed value for POKE-TEST-MIB::pokeState: up(1), down(2), testing(3)"}},
        {poke + "2.0", "00:1a:2b:3c:4d:5e", std::nullopt, "OCTET STRING 001A2B3C4D5E"},
        {poke + "2.0", "001a2b3c4d5e", ValueType::Hex, "OCTET STRING 001A2B3C4D5E"},
        {poke + "2.0",
         "5",
         ValueType::Int,
         "INTEGER 5",
         {"type int sends INTEGER, but POKE-TEST-MIB::pokeMac is OCTET STRING"}},
        {poke + "3.0", "alpha,gamma,delta", std::nullopt, "OCTET STRING A040"},
        {poke + "4.0", "192.0.2.1", std::nullopt, "OCTET STRING C0000201"},
        {poke + "5.0", "4", std::nullopt, "INTEGER 4"},
        {poke + "5.0", "11", std::nullopt, "INTEGER 11", {"11 is outside 1..10 for POKE-TEST-MIB::pokeLevel"}},
        {poke + "6.0",
         "abc",
         std::nullopt,
         "OCTET STRING 616263",
         {"POKE-TEST-MIB::pokeBlob is Opaque, which oidpoke cannot build from text; sending the value as str"}},
        {poke + "7.0", "1d 10:17:36.78", std::nullopt, "TimeTicks 12345678"},
        {poke + "7.0", "250", std::nullopt, "TimeTicks 250"},
        {poke + "9.0", "x", std::nullopt, "OCTET STRING 78", {"POKE-TEST-MIB::pokeLabel is read-only"}},
        {poke + "10.0", "SNMPv2-MIB::sysUpTime", std::nullopt, "OID .1.3.6.1.2.1.1.3"},
        {".1.3.6.1.4.1.99999.1.0",
         "x",
         std::nullopt,
         "OCTET STRING 78",
         {"no MIB type for .1.3.6.1.4.1.99999.1.0; sending the value as str"}},
        {".1.3.6.1.4.1.99999.1.0", "5", ValueType::Uint, "Gauge32 5"},
        {poke + "5.0", "2147483648", std::nullopt,
         "error: value '2147483648' does not fit INTEGER for POKE-TEST-MIB::pokeLevel: 2147483648"},
        {poke + "11.0", "-1", std::nullopt, "error: value '-1' does not fit Gauge32 for POKE-TEST-MIB::pokeGauge: -1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.oid + " " + c.text);
        auto r = typed({vb(c.oid, c.text, c.type)});
        if (!r) {
            // Errors get an "error: " prefix, so they share the result column with shown values.
            EXPECT_EQ("error: " + r.error(), c.result);
            continue;
        }
        ASSERT_EQ(r->list.size(), 1u);
        EXPECT_EQ(show(r->list[0].value), c.result);
        EXPECT_EQ(oidpoke::warning_texts(*r), c.warnings);
    }
}

// A later value for the same OID replaces the earlier one. The survivor keeps its own position:
// pokeLevel comes first, then pokeState set to up(1).
TEST_F(OidpokeVariables, GivenTwice) {
    auto r = typed({vb(poke + "1.0", "7"), vb(poke + "5.0", "2"), vb("POKE-TEST-MIB::pokeState.0", "up")});
    ASSERT_TRUE(r) << r.error();
    ASSERT_EQ(r->list.size(), 2u);
    EXPECT_EQ(show(r->list[0].value), "INTEGER 2");
    EXPECT_EQ(show(r->list[1].value), "INTEGER 1");
    // The problem of the first value left with it.
    EXPECT_EQ(oidpoke::warning_texts(*r),
              (std::vector<std::string>{poke + "1.0 is given twice (-vb and -vb); the second value is sent"}));

    // Three copies give one warning for each consecutive pair, then the warnings of the value that
    // is kept.
    auto three = typed({line(poke + "9.0", "a", 2), vb(poke + "9.0", "b"), dash_o(poke + "9.0", "c")});
    ASSERT_TRUE(three) << three.error();
    EXPECT_EQ(three->list.size(), 1u);
    EXPECT_EQ(oidpoke::warning_texts(*three),
              (std::vector<std::string>{poke + "9.0 is given twice (vars.txt line 2 and -vb); the second value is sent",
                                        poke + "9.0 is given twice (-vb and -o); the second value is sent",
                                        "POKE-TEST-MIB::pokeLabel is read-only"}));
}

// Under --strict, warnings are joined with "; " and turned into one refusal. A value with no MIB
// definition cannot be checked, so it refuses too.
TEST_F(OidpokeVariables, Strict) {
    EXPECT_EQ(error_of(typed({vb(poke + "9.0", "a"), vb(poke + "1.0", "9")}, true)),
              "POKE-TEST-MIB::pokeLabel is read-only; 9 is not a listed value for POKE-TEST-MIB::pokeState: up(1), "
              "down(2), testing(3); nothing sent (--strict)");
    EXPECT_EQ(error_of(typed({vb(poke + "1.0", "up"), line(".1.3.6.1.4.1.99999.1.0", "x", 5)}, true)),
              "vars.txt line 5: no MIB definition for .1.3.6.1.4.1.99999.1.0, so the value cannot be checked; "
              "nothing sent (--strict)");
    // A problem of a value given again is gone.
    EXPECT_EQ(error_of(typed({vb(poke + "1.0", "9"), vb(poke + "1.0", "2")}, true)), "accepted");
    // An error in a later variable wins over what the earlier ones found.
    EXPECT_EQ(error_of(typed({vb(poke + "9.0", "a"), vb(poke + "5.0", "x")})),
              "value 'x' is not a number for POKE-TEST-MIB::pokeLevel");
}

// The dry run writes one "Would set" line per variable, using the catalog's names and enum labels,
// then MIB details, ending with a note for the OID the catalog lacks. With no catalog, it writes
// one line.
TEST_F(OidpokeVariables, DryRun) {
    auto r = typed({vb(poke + "1.0", "down"), vb(".1.3.6.1.4.1.99999.1.0", "x")});
    ASSERT_TRUE(r) << r.error();
    const std::string text = oidpoke::dry_run_text(r->list, &catalog_);
    const std::string head =
        "Would set POKE-TEST-MIB::pokeState.0 = INTEGER: down(2)\n"
        "Would set .1.3.6.1.4.1.99999.1.0 = STRING: \"x\"\n"
        "Nothing was sent (-d).\n\n";
    EXPECT_TRUE(text.starts_with(head)) << text;
    EXPECT_TRUE(text.ends_with("\n\nNo MIB details for .1.3.6.1.4.1.99999.1.0.\n")) << text;
    EXPECT_NE(text.find("pokeState"), std::string::npos);
    EXPECT_EQ(oidpoke::dry_run_text(r->list, nullptr), "No MIB catalog was loaded. Nothing was sent (-d).\n");
}

}  // namespace
