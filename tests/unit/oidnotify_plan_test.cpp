// What oidnotify decides before the network: the checks of main, the trap's
// form, the variables and the checks against the MIB catalog.
#include "oidnotify-cmd/plan.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dedu-zoz/frame/colon.hpp"
#include "dedu-zoz/typing/variables.hpp"
#include "oidnotify-cmd/checks.hpp"
#include "oidnotify-cmd/cli.hpp"
#include "oidnotify-cmd/variables.hpp"
#include "testdata/catalog_fixture.hpp"
#include "value_show.hpp"

namespace {

using oidnotify::Cli;
using oidnotify::NotificationPlan;
using test_values::show;

// Builds a Cli from options alone: prepends a program name, splits empty -val values, expands
// colon options with colon_table, then parses quietly. A rewrite or parser refusal is recorded as
// a test failure, and a default Cli is returned so the test goes on to a plain mismatch.
Cli cli_of(std::vector<std::string> args) {
    args.insert(args.begin(), "oidnotify");
    auto rewritten =
        dedu::rewrite_colon_options(dedu::empty_value_step(std::move(args), "--var-values"), oidnotify::colon_table);
    if (!rewritten) {
        ADD_FAILURE() << rewritten.error();
        return Cli{};
    }
    // The result is either a Cli or an Output holding the text the parser would print; an Output
    // means refusal or help.
    auto r = oidnotify::parse_cli_quietly(*rewritten, argparse::Console{});
    if (auto* out = std::get_if<argparse::Output>(&r)) {
        ADD_FAILURE() << out->text;
        return Cli{};
    }
    return std::get<Cli>(std::move(r));
}

// base is taken by value, so the caller's vector is left unchanged.
std::vector<std::string> with(std::vector<std::string> base, const std::vector<std::string>& more) {
    base.insert(base.end(), more.begin(), more.end());
    return base;
}

// With no catalog, build_plan gets nullptr and names in OIDs are refused, as MainStepsInTheirOrder
// shows.
std::expected<NotificationPlan, std::string> plan_for(const std::vector<std::string>& args,
                                                      dedu::MibCatalog* catalog = nullptr) {
    return oidnotify::build_plan(cli_of(args), catalog);
}

// Returns the error of a plan that must fail; a successful plan fails the test and yields an empty
// string, which then matches no expected message.
std::string error_of(const std::vector<std::string>& args, dedu::MibCatalog* catalog = nullptr) {
    auto plan = plan_for(args, catalog);
    if (plan) {
        ADD_FAILURE() << "no error";
        return "";
    }
    return plan.error();
}

// "OID = value" for each variable of the plan.
std::vector<std::string> shown(const NotificationPlan& plan) {
    std::vector<std::string> out;
    // show prints the type name and then the value, with octet strings in hex, as the expectations
    // below show.
    for (const auto& vb : plan.varbinds) out.push_back(dedu::oid_text(vb.oid) + " = " + show(vb.value));
    return out;
}

// The smallest valid command line: a host and a numeric trap OID, with SNMP v1 by default.
const std::vector<std::string> base{"-r:127.0.0.1", "-to:.1.3.6.1.4.1.32473.0.7"};

TEST(OidnotifyVariables, SplitListCutsAtEveryDelimiter) {
    struct Case {
        std::optional<std::string> del;
        std::string text;
        std::vector<std::string> items;
    };
    // With no delimiter the whole text is one item; with one, every occurrence cuts and empty or
    // space-padded items are kept; "::" is matched from the left, so a:::b gives a and :b; an
    // empty delimiter cuts between characters and adds an empty item at each end.
    const std::vector<Case> cases = {
        {std::nullopt, "a;b,c", {"a;b,c"}},
        {std::nullopt, "", {""}},
        {";", "a;;b", {"a", "", "b"}},
        {";", "a;", {"a", ""}},
        {";", "", {""}},
        {";", " a ; b ", {" a ", " b "}},
        {"::", "a:::b", {"a", ":b"}},
        {"", "ab", {"", "a", "b", ""}},
        {"", "\xC3\xA9\xE2\x82\xAC", {"", "\xC3\xA9", "\xE2\x82\xAC", ""}},  // never inside a character
        {"", "", {"", ""}},
    };
    for (const auto& c : cases) {
        // split_list reads only the delimiter of the Cli here.
        Cli cli;
        cli.delimiter = c.del;
        EXPECT_EQ(oidnotify::split_list(cli, c.text), c.items) << c.text;
    }
}

TEST(OidnotifyVariables, ListCountsMustAgree) {
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    // The message gives each count with a singular or plural noun, names -vtp only when it was
    // given, and quotes the delimiter.
    const std::vector<Case> cases = {
        {{"-del:;", "-vid:1.3.1;1.3.2", "-val:x"},
         "-vid has 2 OIDs and -val 1 value; give one of each per variable, split at ';'"},
        {{"-del:;", "-vid:1.3.1;1.3.2", "-vtp:str;int;int", "-val:x;1"},
         "-vid has 2 OIDs, -vtp 3 types and -val 2 values; give one of each per variable, split at ';'"},
        {{"-del:,", "-vid:1.3.1,1.3.2,1.3.3", "-val:x"},
         "-vid has 3 OIDs and -val 1 value; give one of each per variable, split at ','"},
        {{"-del:;", "-vid:1.3.1", "-vtp:str;int", "-val:x"},
         "-vid has 1 OID, -vtp 2 types and -val 1 value; give one of each per variable, split at ';'"},
        // The keywords are read before the counts are compared.
        {{"-del:;", "-vid:1.3.1;1.3.2", "-vtp:str;integer;int", "-val:x;1"},
         "unsupported value type 'integer'. Supported: int, uint, str, hex, oid, ip, ticks, cnt32, cnt64, bits"},
        {{"-del:;", "-vid:1.3.1", "--var-types=", "-val:x"},
         "unsupported value type ''. Supported: int, uint, str, hex, oid, ip, ticks, cnt32, cnt64, bits"},
    };
    for (const auto& c : cases) EXPECT_EQ(error_of(with(base, c.args)), c.error);
}

TEST(OidnotifyVariables, ListItemsAreTypedByKeywordWithoutACatalog) {
    // Spaces around items are dropped when the OID or the type keyword is read, though split_list
    // keeps them, and keywords match in any case, so " INT " is int; cnt64 is allowed because
    // -v:2c is given.
    auto plan = plan_for(with(base, {"-v:2c", "-del:;", "-vid:.1.3.6.1.2.1.1.5.0; 1.3.6.1.2.1.2.2.1.1.1;1.3.6.1.9",
                                     "-vtp:str; INT ;cnt64", "-val:router;1;18446744073709551615"}));
    ASSERT_TRUE(plan) << plan.error();
    EXPECT_EQ(shown(*plan), (std::vector<std::string>{".1.3.6.1.2.1.1.5.0 = OCTET STRING 726F75746572",
                                                      ".1.3.6.1.2.1.2.2.1.1.1 = INTEGER 1",
                                                      ".1.3.6.1.9 = Counter64 18446744073709551615"}));
    EXPECT_TRUE(plan->warnings.empty());

    // An untyped empty value becomes an empty OCTET STRING.
    auto empty = plan_for(with(base, {"-vid:.1.3.6.1.2.1.1.5.0", "-val:"}));
    ASSERT_TRUE(empty) << empty.error();
    EXPECT_EQ(shown(*empty), (std::vector<std::string>{".1.3.6.1.2.1.1.5.0 = OCTET STRING "}));

    // With no variable options the plan has no varbinds.
    auto none = plan_for(base);
    ASSERT_TRUE(none) << none.error();
    EXPECT_TRUE(none->varbinds.empty());
}

TEST(OidnotifyVariables, MessagesNameTheItemOfALongerList) {
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    // Without -del a list is one item, so two OIDs joined by ';' are one invalid OID; the "item N
    // of -vid" prefix appears only when the list has more than one item, and the Counter64 check
    // also applies to -vb.
    const std::vector<Case> cases = {
        {{"-vid:.1.3.6.1.2.1.1.5.0;.1.3.6.1.2.1.1.6.0", "-val:x"},
         "invalid OID '.1.3.6.1.2.1.1.5.0;.1.3.6.1.2.1.1.6.0': "},
        {{"-vid:1.3.1", "-vtp:int", "-val:x"}, "value 'x' is not an int (-2147483648 to 2147483647)"},
        {{"-del:;", "-vid:1.3.1;1.3.2", "-vtp:int;int", "-val:1;x"},
         "item 2 of -vid: value 'x' is not an int (-2147483648 to 2147483647)"},
        {{"-vid:1.3.1", "-vtp:cnt64", "-val:5"}, "Counter64 values need SNMP v2c or v3 (-v:2c); nothing sent"},
        {{"-del:;", "-vid:1.3.1;1.3.2", "-vtp:int;cnt64", "-val:1;5"},
         "item 2 of -vid: Counter64 values need SNMP v2c or v3 (-v:2c); nothing sent"},
        {{"-vb:1.3.1:cnt64=5"}, "Counter64 values need SNMP v2c or v3 (-v:2c); nothing sent"},
        {{"-vb:IF-MIB::ifIndex.1=3"}, "IF-MIB::ifIndex.1 is a name; names need the MIB catalog (-m)"},
        {{"-vb:1.3.1:int=x"}, "value 'x' is not an int (-2147483648 to 2147483647)"},
    };
    for (const auto& c : cases) {
        const std::string got = error_of(with(base, c.args));
        // Only the start is compared, since the reader's own reason follows the quoted OID.
        EXPECT_TRUE(got.starts_with(c.error)) << got;
    }
}

TEST(OidnotifyVariables, FileLinesNameTheFileAndLine) {
    testdata::TempFolder folder("oidnotify-vars");
    const auto path = (folder / "vars.txt").string();
    testdata::write_file(path, "# variables\n\n.1.3.6.1.2.1.1.5.0=router\n1.3.6.1.2.1.2.2.1.1.1:int=x\n");
    EXPECT_EQ(error_of(with(base, {"-vbf:" + path})),
              path + " line 4: value 'x' is not an int (-2147483648 to 2147483647)");
    // A line with no "=" is refused with the file-and-line prefix; only that prefix is checked.
    testdata::write_file(path, "1.3.6.1.2.1.1.5.0\n");
    EXPECT_TRUE(error_of(with(base, {"-vbf:" + path})).starts_with(path + " line 1: ")) << path;

    testdata::write_file(path, ".1.3.6.1.2.1.1.5.0=router\n1.3.6.1.2.1.2.2.1.1.1:int=2\n");
    // Variables from the file and from -vb are sent in that order here, and the OID:type=value
    // form works in a file line too.
    auto plan = plan_for(with(base, {"-v:2c", "-vbf:" + path, "-vb:1.3.6.1.2.1.1.6.0=lab"}));
    ASSERT_TRUE(plan) << plan.error();
    EXPECT_EQ(shown(*plan), (std::vector<std::string>{".1.3.6.1.2.1.1.5.0 = OCTET STRING 726F75746572",
                                                      ".1.3.6.1.2.1.2.2.1.1.1 = INTEGER 2",
                                                      ".1.3.6.1.2.1.1.6.0 = OCTET STRING 6C6162"}));
}

TEST(OidnotifyVariables, TheSecondOfTwoIsSentInItsPlace) {
    // The first .1.3.6.1.2.1.1.5.0 is dropped and the second is sent where it stands, after .6.0;
    // a leading dot does not make two OIDs differ.
    auto plan =
        plan_for(with(base, {"-del:;", "-vid:1.3.6.1.2.1.1.5.0;1.3.6.1.2.1.1.6.0;.1.3.6.1.2.1.1.5.0", "-val:a;b;c"}));
    ASSERT_TRUE(plan) << plan.error();
    EXPECT_EQ(shown(*plan), (std::vector<std::string>{".1.3.6.1.2.1.1.6.0 = OCTET STRING 62",
                                                      ".1.3.6.1.2.1.1.5.0 = OCTET STRING 63"}));
    EXPECT_EQ(plan->warnings,
              (std::vector<std::string>{".1.3.6.1.2.1.1.5.0 is given twice (item 1 of -vid and item 3 of -vid); the "
                                        "second value is sent"}));

    // -vb origins have no item number, so the warning names both as -vb.
    auto vb = plan_for(with(base, {"-vb:1.3.6.1.2.1.1.5.0=a", "-vb:1.3.6.1.2.1.1.5.0=b"}));
    ASSERT_TRUE(vb) << vb.error();
    EXPECT_EQ(vb->warnings,
              (std::vector<std::string>{".1.3.6.1.2.1.1.5.0 is given twice (-vb and -vb); the second value is sent"}));

    // A duplicate followed by a value error: only the error.
    EXPECT_EQ(error_of(with(base, {"-vb:1.3.1=a", "-vb:1.3.1=b", "-vb:1.3.2:int=x"})),
              "value 'x' is not an int (-2147483648 to 2147483647)");
}

TEST(OidnotifyVariables, OriginTexts) {
    using oidnotify::ListItem;
    // A default-built VarbindSource prints as -vb, and one built with a file name and line prints
    // as that file and line.
    dedu::VarbindSource vb;
    dedu::VarbindSource file{std::string("vars.txt"), 4};
    // The prefix appears only when the second field of ListItem is above 1, matching the
    // unprefixed single-item errors above.
    EXPECT_EQ(oidnotify::origin_text(ListItem{2, 3}), "item 2 of -vid");
    EXPECT_EQ(oidnotify::origin_text(vb), "-vb");
    EXPECT_EQ(oidnotify::origin_text(file), "vars.txt line 4");
    EXPECT_EQ(oidnotify::prefix_origin(ListItem{1, 1}, "m"), "m");
    EXPECT_EQ(oidnotify::prefix_origin(ListItem{1, 2}, "m"), "item 1 of -vid: m");
    EXPECT_EQ(oidnotify::prefix_origin(vb, "m"), "m");
    EXPECT_EQ(oidnotify::prefix_origin(file, "m"), "vars.txt line 4: m");
}

TEST(OidnotifyPlan, MainStepsInTheirOrder) {
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    // Each row hits one check; the first row, with both host and trap OID empty, shows the host is
    // checked first. Blank text counts as empty, -inform needs v2c or v3, names in -to or -eo need
    // the catalog, then the v3 settings are checked.
    const std::vector<Case> cases = {
        {{"--host=", "--trap-oid="}, "host is required"},
        {{"--host= \t", "-to:1.3"}, "host is required"},
        {{"-r:h", "--trap-oid= "}, "the trap OID is required (-to)"},
        {{"-r:h", "-to:1.3", "-inform"}, "SNMP v1 has no informs; use -v:2c or -v:3 with -inform"},
        {{"-r:h", "-to:IF-MIB::linkDown"}, "IF-MIB::linkDown is a name; names need the MIB catalog (-m)"},
        {{"-r:h", "-to:1.3", "-eo:SNMPv2-MIB::snmpTraps"},
         "SNMPv2-MIB::snmpTraps is a name; names need the MIB catalog (-m)"},
        {{"-r:h", "-to:1.3", "-sn:user"}, "options --security-name are valid for SNMPv3 only"},
        {{"-r:h", "-to:1.3", "-v:3"}, "SNMPv3 requires --security-name"},
        {{"-r:h", "-to:1.3", "-v:3", "-sn:u", "-ei:0000000000"}, "invalid engine ID: "},
        {{"-r:h", "-to:1.3", "-v:3", "-sn:u", "-ei:80000001"}, "invalid engine ID: "},
        {{"-r:h", "-to:1.3", "-v:3", "-sn:u", "-ce:8000000001"},
         "context engine must match the authoritative engine ID"},
        {{"-r:h", "-to:1.3", "-v:3", "-sn:u", "-ap:SHA", "-aw:short"}, "invalid authentication settings: "},
    };
    for (const auto& c : cases) {
        const std::string got = error_of(c.args);
        EXPECT_TRUE(got.starts_with(c.error)) << got;
    }
    // A name without its module.
    const std::string bare = error_of({"-r:h", "-to:linkDown"});
    EXPECT_TRUE(bare.starts_with("invalid OID 'linkDown'")) << bare;
    // The reader's message is framed by the quoted OID and a hint about module and catalog.
    EXPECT_TRUE(bare.ends_with(": a name needs its module, such as IF-MIB::ifDescr.3, and the MIB catalog (-m)"))
        << bare;
}

TEST(OidnotifyPlan, TheV1FormOfEachKindOfTrap) {
    struct Case {
        std::string to;
        std::optional<std::string> eo;
        oidnotify::V1Trap trap;
        bool trap_enterprise;
    };
    using Oid = snmp::Oid;
    // V1Trap is compared as enterprise, then two numbers. A trap exactly one arc below
    // .1.3.6.1.6.3.1.1.5 ending in 1 to 6 gives that prefix and the last arc minus one, so 5.3
    // gives 2. Any other trap gives 6 and the last arc, with the enterprise being the rest minus
    // one trailing 0: 32473.0.7 and 32473.7 both give 32473 and 7, and .4.1.0.0.7 keeps one 0. -eo
    // replaces the enterprise of a standard trap and adds trap_enterprise.
    const std::vector<Case> cases = {
        {".1.3.6.1.6.3.1.1.5.1", std::nullopt, {Oid{1, 3, 6, 1, 6, 3, 1, 1, 5}, 0, 0}, false},
        {".1.3.6.1.6.3.1.1.5.3", "1.3.6.1.4.1.32473", {Oid{1, 3, 6, 1, 4, 1, 32473}, 2, 0}, true},
        {"1.3.6.1.6.3.1.1.5.6", std::nullopt, {Oid{1, 3, 6, 1, 6, 3, 1, 1, 5}, 5, 0}, false},
        {".1.3.6.1.6.3.1.1.5.7", std::nullopt, {Oid{1, 3, 6, 1, 6, 3, 1, 1, 5}, 6, 7}, false},
        {".1.3.6.1.6.3.1.1.5.0", std::nullopt, {Oid{1, 3, 6, 1, 6, 3, 1, 1, 5}, 6, 0}, false},
        {".1.3.6.1.6.3.1.1.5.1.0", std::nullopt, {Oid{1, 3, 6, 1, 6, 3, 1, 1, 5, 1}, 6, 0}, false},
        {".1.3.6.1.4.1.32473.0.7", std::nullopt, {Oid{1, 3, 6, 1, 4, 1, 32473}, 6, 7}, false},
        {".1.3.6.1.4.1.32473.7", std::nullopt, {Oid{1, 3, 6, 1, 4, 1, 32473}, 6, 7}, false},
        {".1.3.6.1.4.1.32473.0.0", std::nullopt, {Oid{1, 3, 6, 1, 4, 1, 32473}, 6, 0}, false},
        {".1.3.6.1.4.1.0.0.7", std::nullopt, {Oid{1, 3, 6, 1, 4, 1, 0}, 6, 7}, false},
        {".1.3.6.1.4.1.32473.2147483647", std::nullopt, {Oid{1, 3, 6, 1, 4, 1, 32473}, 6, 2147483647}, false},
        // An -eo equal to the derived enterprise.
        {".1.3.6.1.4.1.32473.0.7", "1.3.6.1.4.1.32473", {Oid{1, 3, 6, 1, 4, 1, 32473}, 6, 7}, false},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"-r:h", "-to:" + c.to};
        if (c.eo) args.push_back("-eo:" + *c.eo);
        auto plan = plan_for(args);
        ASSERT_TRUE(plan) << c.to << ": " << plan.error();
        ASSERT_TRUE(plan->v1_trap.has_value()) << c.to;
        EXPECT_EQ(*plan->v1_trap, c.trap) << c.to;
        EXPECT_EQ(plan->trap_enterprise.has_value(), c.trap_enterprise) << c.to;
        EXPECT_TRUE(plan->warnings.empty()) << c.to;
        // SNMP v2c carries no v1 form, but the same snmpTrapEnterprise.0.
        auto v2 = plan_for(with(args, {"-v:2c"}));
        ASSERT_TRUE(v2) << v2.error();
        EXPECT_FALSE(v2->v1_trap.has_value());
        ASSERT_EQ(v2->trap_enterprise.has_value(), c.trap_enterprise) << c.to;
        if (c.trap_enterprise) {
            EXPECT_EQ(v2->trap_enterprise->oid, (snmp::Oid{1, 3, 6, 1, 6, 3, 1, 1, 4, 3, 0}));
            EXPECT_EQ(show(v2->trap_enterprise->value), "OID .1.3.6.1.4.1.32473");
        }
    }
}

TEST(OidnotifyPlan, TrapsThatSnmpV1CannotCarry) {
    struct Case {
        std::string to;
        std::string error;
    };
    // The last number must fit in 2147483647, and a one-arc enterprise cannot be sent, so these
    // fail under v1 but build under v2c, which has no v1 form.
    const std::vector<Case> cases = {
        {".1.3.6.1.4.1.32473.2147483648",
         "-to .1.3.6.1.4.1.32473.2147483648 cannot be sent as a v1 trap: its last number is above 2147483647, the "
         "largest specific-trap"},
        {".1.3.6.1.4.1.32473.0.4294967295",
         "-to .1.3.6.1.4.1.32473.0.4294967295 cannot be sent as a v1 trap: its last number is above 2147483647, "
         "the largest specific-trap"},
        {".1.0.7", "-to .1.0.7 cannot be sent as a v1 trap: its enterprise .1 is not an OID that can be sent"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(error_of({"-r:h", "-to:" + c.to}), c.error);
        auto v2 = plan_for({"-r:h", "-v:2c", "-to:" + c.to});
        EXPECT_TRUE(v2) << v2.error();
    }
}

TEST(OidnotifyPlan, TheOidReaderRefusesWhatNoTrapFormCouldCarry) {
    // An empty enterprise (-to .5) or a second arc above 39 (-to .0.45.1) never
    // reaches the v1 form: the OID reader refuses those OIDs in every version.
    for (const std::string to : {".5", ".0.45.1", ""}) {
        for (const std::string version : {"-v:1", "-v:2c"}) {
            // An empty -to is sent as "." so the OID reader sees it, and not the empty text that
            // the plan's first checks refuse.
            const std::string got = error_of({"-r:h", version, "--trap-oid=" + to + (to.empty() ? "." : "")});
            EXPECT_TRUE(got.starts_with("invalid OID '")) << got;
        }
    }
    // So does it an -eo that no Trap-PDU could carry as its enterprise.
    for (const std::string eo : {".1", ".0.45", ".3.1"}) {
        const std::string got = error_of({"-r:h", "-to:.1.3.6.1.6.3.1.1.5.1", "-eo:" + eo});
        EXPECT_TRUE(got.starts_with("invalid OID '" + eo + "'")) << got;
    }
}

TEST(OidnotifyPlan, AnUnusedEnterpriseIsAWarning) {
    // With a trap that is not a standard trap, the enterprise comes from the trap OID, so -eo is
    // warned about and not sent.
    auto plan = plan_for({"-r:h", "-to:.1.3.6.1.4.1.32473.0.7", "-eo:.1.3.6.1.4.1.9"});
    ASSERT_TRUE(plan) << plan.error();
    EXPECT_EQ(plan->warnings, (std::vector<std::string>{
                                  "-eo .1.3.6.1.4.1.9 is not sent: it is for the standard traps, such as "
                                  "coldStart, and the enterprise of .1.3.6.1.4.1.32473.0.7 is .1.3.6.1.4.1.32473"}));
    EXPECT_FALSE(plan->trap_enterprise.has_value());
    // Not derivable with v2c: no warning, and -eo goes nowhere.
    auto v2 = plan_for({"-r:h", "-v:2c", "-to:.1.3.6.1.4.1.32473.2147483648", "-eo:.1.3.6.1.4.1.9"});
    ASSERT_TRUE(v2) << v2.error();
    EXPECT_TRUE(v2->warnings.empty());
    EXPECT_FALSE(v2->trap_enterprise.has_value());
}

// A notification without objects and an object that no notification lists.
constexpr const char* notify_test_mib = R"json({
  "fv": 1,
  "scalars": [{"n": "ntName", "i": "1.3.6.1.4.1.32473.77.1", "t": "OCTET STRING", "a": "read-only"}],
  "traps": [["1.3.6.1.4.1.32473.77.0.1", "ntBare", []]]
})json";

class OidnotifyCatalog : public ::testing::Test {
protected:
    void SetUp() override {
        testdata::make_test_catalog(folder_.path(), {{"NOTIFY-TEST-MIB", notify_test_mib}},
                                    {{{1, 3, 6, 1, 4, 1, 32473, 77}, "NOTIFY-TEST-MIB"}});
        auto opened = dedu::open_catalog(folder_.path());
        // A fatal failure in SetUp stops the test before its body runs.
        ASSERT_TRUE(opened) << opened.error();
        catalog_ = std::move(*opened);
    }
    std::expected<NotificationPlan, std::string> plan(const std::vector<std::string>& args) {
        return plan_for(with({"-r:h", "-v:2c", "-m:" + folder_.path().string()}, args), &catalog_);
    }
    std::string error(const std::vector<std::string>& args) {
        auto p = plan(args);
        if (p) {
            ADD_FAILURE() << "no error";
            return "";
        }
        return p.error();
    }
    std::vector<std::string> warnings(const std::vector<std::string>& args) {
        auto p = plan(args);
        if (!p) {
            ADD_FAILURE() << p.error();
            return {};
        }
        return p->warnings;
    }

    // folder_ is declared before catalog_, so it is built before it and destroyed after it.
    testdata::TempFolder folder_{"oidnotify-catalog"};
    dedu::MibCatalog catalog_;
};

const std::vector<std::string> link_down{"-to:IF-MIB::linkDown", "-vb:IF-MIB::ifIndex.3=3",
                                         "-vb:IF-MIB::ifAdminStatus.3=up", "-vb:IF-MIB::ifOperStatus.3=down"};
const std::string link_down_objects = "IF-MIB::linkDown (ifIndex, ifAdminStatus, ifOperStatus)";

TEST_F(OidnotifyCatalog, TheObjectsOfLinkDown) {
    // Names resolve to numeric OIDs, and the labels up and down are sent as INTEGER 1 and 2.
    auto p = plan(link_down);
    ASSERT_TRUE(p) << p.error();
    EXPECT_TRUE(p->warnings.empty());
    EXPECT_EQ(p->trap_oid, (snmp::Oid{1, 3, 6, 1, 6, 3, 1, 1, 5, 3}));
    EXPECT_EQ(shown(*p),
              (std::vector<std::string>{".1.3.6.1.2.1.2.2.1.1.3 = INTEGER 3", ".1.3.6.1.2.1.2.2.1.7.3 = INTEGER 1",
                                        ".1.3.6.1.2.1.2.2.1.8.3 = INTEGER 2"}));

    // An extra variable is still sent; it only draws a warning.
    EXPECT_EQ(warnings(with(link_down, {"-vb:SNMPv2-MIB::sysName.0=x"})),
              (std::vector<std::string>{"SNMPv2-MIB::sysName.0 is not one of the OBJECTS of " + link_down_objects}));
    // An object's own OID, without an instance, is one of them; a sibling arc is not.
    EXPECT_TRUE(warnings({"-to:IF-MIB::linkDown", "-vb:1.3.6.1.2.1.2.2.1.1:int=1"}).empty());
    EXPECT_EQ(warnings({"-to:IF-MIB::linkDown", "-vb:1.3.6.1.2.1.2.2.1.10.3=1"}),
              (std::vector<std::string>{"IF-MIB::ifInOctets.3 is not one of the OBJECTS of " + link_down_objects}));
    // An OID the catalog can name is shown by name, as with ifInOctets.3 above; this one stays
    // numeric.
    EXPECT_EQ(warnings({"-to:IF-MIB::linkDown", "-vb:1.3.6.1.4.1.99999.1:int=1"}),
              (std::vector<std::string>{".1.3.6.1.4.1.99999.1 is not one of the OBJECTS of " + link_down_objects}));
}

TEST_F(OidnotifyCatalog, NoNotificationAtTheTrapOid) {
    // A trap OID that is an object, a child of a notification, or unknown draws this one warning,
    // and the variables are then not checked against any OBJECTS, as the unknown -vb shows.
    EXPECT_EQ(warnings({"-to:IF-MIB::ifIndex"}),
              (std::vector<std::string>{"the MIB catalog has no notification at .1.3.6.1.2.1.2.2.1.1"}));
    EXPECT_EQ(warnings({"-to:.1.3.6.1.6.3.1.1.5.3.1"}),
              (std::vector<std::string>{"the MIB catalog has no notification at .1.3.6.1.6.3.1.1.5.3.1"}));
    EXPECT_EQ(warnings({"-to:.1.3.6.1.4.1.32473.0.7", "-vb:1.3.6.1.4.1.99999.1:int=1"}),
              (std::vector<std::string>{"the MIB catalog has no notification at .1.3.6.1.4.1.32473.0.7"}));
    // A notification with no objects still checks its variables, and its empty list prints as ().
    EXPECT_EQ(warnings({"-to:NOTIFY-TEST-MIB::ntBare", "-vb:NOTIFY-TEST-MIB::ntName.0=x"}),
              (std::vector<std::string>{
                  "NOTIFY-TEST-MIB::ntName.0 is not one of the OBJECTS of NOTIFY-TEST-MIB::ntBare ()"}));
}

TEST_F(OidnotifyCatalog, ANameAndItsNumberAreOneVariable) {
    // A name and a numeric OID are compared after the name is resolved, so the pair counts as
    // given twice.
    auto w = warnings({"-to:IF-MIB::linkDown", "-vb:IF-MIB::ifIndex.3=3", "-vb:.1.3.6.1.2.1.2.2.1.1.3=4"});
    EXPECT_EQ(
        w, (std::vector<std::string>{".1.3.6.1.2.1.2.2.1.1.3 is given twice (-vb and -vb); the second value is sent"}));
    // The note the catalog gave about the first value goes with it.
    auto dropped = warnings({"-to:IF-MIB::linkDown", "-del:;",
                             "-vid:IF-MIB::ifIndex.3;IF-MIB::ifIndex.4;"
                             "IF-MIB::ifIndex.3",
                             "-val:0;1;2"});
    // Only the duplicate warning remains: the first ifIndex.3=0 would warn that 0 is outside
    // 1..2147483647, but that note is dropped with the value.
    EXPECT_EQ(dropped.size(), 1u);
    EXPECT_EQ(dropped.front(),
              ".1.3.6.1.2.1.2.2.1.1.3 is given twice (item 1 of -vid and item 3 of -vid); the second value is sent");
}

TEST_F(OidnotifyCatalog, ValuesAreTypedByTheirObjects) {
    // Without a type keyword the object's syntax types the value; 0 is outside the range
    // 1..2147483647, which is only a warning.
    auto p = plan({"-to:IF-MIB::linkDown", "-vb:IF-MIB::ifIndex.3=0"});
    ASSERT_TRUE(p) << p.error();
    ASSERT_EQ(p->warnings.size(), 1u);
    EXPECT_NE(p->warnings[0].find("0 is outside 1..2147483647"), std::string::npos) << p->warnings[0];
    // Read-only objects are what traps carry: no access note.
    auto ro = plan({"-to:IF-MIB::linkDown", "-vb:IF-MIB::ifOperStatus.3=down"});
    ASSERT_TRUE(ro) << ro.error();
    EXPECT_TRUE(ro->warnings.empty()) << ro->warnings[0];
    // Only the first 27 characters are compared; a value beyond the type is an error, not a
    // warning.
    EXPECT_EQ(error({"-to:IF-MIB::linkDown", "-vb:IF-MIB::ifIndex.3=99999999999"}).substr(0, 27),
              "value '99999999999' does no");
}

TEST_F(OidnotifyCatalog, StrictTurnsEveryWarningIntoOneError) {
    // A plan with no warnings builds under -strict.
    EXPECT_TRUE(plan(with(link_down, {"-strict"})).has_value());
    // The warnings are joined with "; " in the order shown, then "; nothing sent (--strict)" is
    // appended.
    EXPECT_EQ(error({"-strict", "-to:IF-MIB::linkDown", "-vb:IF-MIB::ifIndex.3=3", "-vb:IF-MIB::ifIndex.3=3",
                     "-vb:SNMPv2-MIB::sysName.0=x", "-vb:SNMPv2-MIB::sysLocation.0=y"}),
              ".1.3.6.1.2.1.2.2.1.1.3 is given twice (-vb and -vb); the second value is sent; "
              "SNMPv2-MIB::sysName.0 is not one of the OBJECTS of " +
                  link_down_objects +
                  "; "
                  "SNMPv2-MIB::sysLocation.0 is not one of the OBJECTS of " +
                  link_down_objects + "; nothing sent (--strict)");
    EXPECT_EQ(error({"-strict", "-to:.1.3.6.1.4.1.32473.0.7"}),
              "the MIB catalog has no notification at .1.3.6.1.4.1.32473.0.7; nothing sent (--strict)");
    // The note carries the item prefix of its place in -vid.
    EXPECT_EQ(
        error({"-strict", "-to:IF-MIB::linkDown", "-del:;", "-vid:IF-MIB::ifIndex.3;1.3.6.1.4.1.99999.1", "-val:3;x"}),
        "item 2 of -vid: no MIB definition for .1.3.6.1.4.1.99999.1, so the value cannot be checked; nothing "
        "sent (--strict)");
    // The -eo warning and the missing-notification warning both go into the one error.
    EXPECT_EQ(error({"-strict", "-to:.1.3.6.1.4.1.32473.0.7", "-eo:.1.3.6.1.4.1.9"}),
              "-eo .1.3.6.1.4.1.9 is not sent: it is for the standard traps, such as coldStart, and the enterprise "
              "of .1.3.6.1.4.1.32473.0.7 is .1.3.6.1.4.1.32473; the MIB catalog has no notification at "
              ".1.3.6.1.4.1.32473.0.7; nothing sent (--strict)");
}

TEST(OidnotifyPlanNoCatalog, StrictWithoutTheCatalogSendsNothing) {
    // The folder does not exist and plan_for passes no catalog, so -strict refuses because nothing
    // can be checked.
    const std::vector<std::string> args{"-r:h", "-v:2c", "-to:1.3.6.1.4.1.32473.0.7", "-m:/nonexistent", "-strict"};
    EXPECT_EQ(error_of(args), "no MIB catalog was loaded, so the trap cannot be checked; nothing sent (--strict)");
    // The inform error comes first.
    EXPECT_EQ(error_of({"-r:h", "-v:1", "-inform", "-to:1.3", "-m:/nonexistent", "-strict"}),
              "SNMP v1 has no informs; use -v:2c or -v:3 with -inform");
    // Without -strict a name still needs the catalog; since -m was given, the message says none
    // was loaded instead of asking for -m.
    EXPECT_EQ(error_of({"-r:h", "-to:IF-MIB::linkDown", "-m:/nonexistent"}),
              "cannot find IF-MIB::linkDown: no MIB catalog was loaded");
}

TEST_F(OidnotifyCatalog, NotificationInfoListsItsObjects) {
    // notification_info finds the notification at this OID and gives its full name and its
    // objects.
    auto info = oidnotify::notification_info(catalog_, {1, 3, 6, 1, 6, 3, 1, 1, 5, 3});
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->name, "IF-MIB::linkDown");
    EXPECT_EQ(oidnotify::object_names(*info), (std::vector<std::string>{"ifIndex", "ifAdminStatus", "ifOperStatus"}));
    // in_objects accepts an instance below an object's OID, here ifOperStatus.7, but not the entry
    // above the objects.
    EXPECT_TRUE(oidnotify::in_objects(info->objects, {1, 3, 6, 1, 2, 1, 2, 2, 1, 8, 7}));
    EXPECT_FALSE(oidnotify::in_objects(info->objects, {1, 3, 6, 1, 2, 1, 2, 2, 1}));
    // The prefix above linkDown is no notification, so nothing is returned.
    EXPECT_FALSE(oidnotify::notification_info(catalog_, {1, 3, 6, 1, 6, 3, 1, 1, 5}).has_value());
}

TEST(OidnotifyChecks, ObjectsWhoseOidDoesNotReadAreLeftOut) {
    // next_trap_object moves position past objects whose OID text does not read and returns the
    // next readable one as a pair whose first member is its name; it returns nothing once the list
    // runs out.
    std::vector<dedu::Object> objects(3);
    objects[0].name = "first";
    objects[0].oid = "1.3.6.1.9";
    objects[1].name = "broken";
    objects[1].oid = "1..3";
    objects[2].name = "third";
    objects[2].oid = "1.3.6.1.10";
    std::size_t position = 0;
    auto a = oidnotify::next_trap_object(objects, position);
    auto b = oidnotify::next_trap_object(objects, position);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->first, "first");
    EXPECT_EQ(b->first, "third");
    EXPECT_FALSE(oidnotify::next_trap_object(objects, position).has_value());
}

}  // namespace
