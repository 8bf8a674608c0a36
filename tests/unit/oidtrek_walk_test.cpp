/*
 * Checks the oidtrek walk helpers with fixed inputs and no MIB catalog: how the closing per-MIB
 * list is ordered and printed, the message for a genErr count, reading a one-arc start OID,
 * spotting a stop OID that sorts before the start, and the command-line check that returns either
 * the first usage error or the parsed start and stop.
 */
#include "oidtrek-cmd/walk.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "oidtrek-cmd/plan.hpp"

namespace {

// mib_list_order ignores case, and a shorter name that is a prefix comes first, so IF-MIB precedes
// IF-MIBX. Only the exact text "unknown" goes after every other name. "Unknown" takes its
// case-blind place after SNMPv2-MIB.
TEST(OidtrekWalk, ClosingListOrder) {
    std::vector<std::string> names = {"unknown", "SNMPv2-MIB", "ip-forward-mib", "IF-MIB",
                                      "Unknown", "IF-MIBX",    "if-mib"};
    std::stable_sort(names.begin(), names.end(), oidtrek::mib_list_order);
    // "if-mib" and "IF-MIB" tie; the stable sort keeps their order here.
    EXPECT_EQ(names, (std::vector<std::string>{"IF-MIB", "if-mib", "IF-MIBX", "ip-forward-mib", "SNMPv2-MIB", "Unknown",
                                               "unknown"}));
    // A name never sorts before itself, as std::stable_sort needs from its comparison.
    EXPECT_FALSE(oidtrek::mib_list_order("unknown", "unknown"));
    EXPECT_TRUE(oidtrek::mib_list_order("ZZZ", "unknown"));
    EXPECT_FALSE(oidtrek::mib_list_order("unknown", "A"));
    EXPECT_TRUE(oidtrek::mib_list_order("A", "AB"));
    // Ignoring case, "a" is a prefix of "ab", so "AB" does not come before it.
    EXPECT_FALSE(oidtrek::mib_list_order("AB", "a"));
}

// Each row becomes an indented "name (count)" line under a "MIBs:" heading that starts with a
// newline. No rows give an empty string rather than a bare heading.
TEST(OidtrekWalk, ClosingListText) {
    const std::map<std::string, std::uint64_t> rows = {
        {"unknown", 3}, {"SNMPv2-MIB", 19}, {"ip-forward-mib", 1}, {"IF-MIB", 22}, {"if-mib", 2}};
    // The map gives byte order (IF-MIB before if-mib), which the stable sort keeps.
    EXPECT_EQ(oidtrek::closing_list(rows),
              "\nMIBs:\n  IF-MIB (22)\n  if-mib (2)\n  ip-forward-mib (1)\n  SNMPv2-MIB (19)\n  unknown (3)");
    EXPECT_EQ(oidtrek::closing_list({}), "");
}

// Zero gives no text, one says "once", and any other count is printed in full, up to the 64-bit
// maximum.
TEST(OidtrekWalk, IncompleteWalkTexts) {
    EXPECT_EQ(oidtrek::incomplete_walk_text(0), std::nullopt);
    EXPECT_EQ(oidtrek::incomplete_walk_text(1), "the walk is incomplete: the agent returned genErr once");
    EXPECT_EQ(oidtrek::incomplete_walk_text(2), "the walk is incomplete: the agent returned genErr in 2 places");
    EXPECT_EQ(oidtrek::incomplete_walk_text(18446744073709551615ull),
              "the walk is incomplete: the agent returned genErr in 18446744073709551615 places");
}

// One arc of 0, 1 or 2 is accepted. It may have surrounding whitespace, up to two leading dots,
// one plus sign and leading zeros. A third dot, a second sign, a trailing dot, a second arc, arc 3
// and an unreadable number give no value. The last case shows two leading non-ASCII bytes skipped
// like space.
TEST(OidtrekChecks, OneArcStarts) {
    struct Case {
        std::string text;
        std::optional<std::uint32_t> arc;
    };
    const std::vector<Case> cases = {
        {".1", 1},
        {"1", 1},
        {".0", 0},
        {"2", 2},
        {" .2 ", 2},
        {"..1", 1},
        {".+1", 1},
        {"0002", 2},
        {"\t1\n", 1},
        {"3", {}},
        {".1.3", {}},
        {"...1", {}},
        {"", {}},
        {".", {}},
        {"-1", {}},
        {"++1", {}},
        {"1.", {}},
        {"99999999999999999999", {}},
        {"1 ", 1},
        {"\xc2\xa0"
         "1",
         1},
    };
    for (const auto& c : cases) {
        auto got = oidtrek::one_arc_start(c.text);
        if (c.arc) {
            ASSERT_TRUE(got.has_value()) << c.text;
            EXPECT_EQ(*got, snmp::Oid{*c.arc}) << c.text;
        } else {
            EXPECT_FALSE(got.has_value()) << c.text;
        }
    }
}

// The result is true only when the stop sorts strictly before the start. A proper prefix of the
// start counts as before; an equal OID or one that extends the start does not.
TEST(OidtrekChecks, StopBeforeStart) {
    struct Case {
        snmp::Oid start, stop;
        bool before;
    };
    const std::vector<Case> cases = {
        {{1, 3, 6, 1, 2, 1, 2}, {1, 3, 6, 1, 2, 1, 1}, true},
        {{1, 3, 6, 1, 2, 1, 1}, {1, 3, 6, 1, 2, 1}, true},  // a prefix of the start
        {{1, 3, 6, 1, 2, 1, 1}, {1, 3, 6, 1, 2, 1, 1}, false},
        {{1, 3, 6, 1, 2, 1, 1}, {1, 3, 6, 1, 2, 1, 1, 0}, false},
        {{1, 3, 6, 1, 2, 1, 1}, {1, 3, 6, 1, 2, 1, 5}, false},
        {{1, 3, 6, 1, 2, 1, 1}, {2, 0}, false},
        {{1, 3, 4294967295u}, {1, 3, 5}, true},  // arcs compare as unsigned numbers
        {{1, 3, 5}, {1, 3, 4294967295u}, false},
        {{1}, {1, 0}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(oidtrek::stop_before_start(c.start, c.stop), c.before);
}

// Fills only host, start, optional stop and a fixed community, so every other option keeps its
// default.
oidtrek::Cli cli_with(std::string host, std::string start, std::optional<std::string> stop = {}) {
    oidtrek::Cli c;
    c.host = std::move(host);
    c.community = "wexlon";
    c.start_oid = std::move(start);
    c.stop_oid = std::move(stop);
    return c;
}

// Each Cli breaks a rule, and the message is the one check_command_line reports. A blank host wins
// even over a start that is a name.
TEST(OidtrekChecks, FirstProblemIsTheUsageError) {
    struct Case {
        oidtrek::Cli cli;
        std::string message;
    };
    oidtrek::Cli v3_only = cli_with("h", ".1");
    // Engine ids set while the version stays at its default give one message naming both options.
    v3_only.engine_id = snmp::Bytes{0x80, 0, 0, 0, 1};
    v3_only.context_engine = snmp::Bytes{0x80, 0, 0, 0, 1};
    oidtrek::Cli bad_oid_and_mib = cli_with("h", "sysDescr.0");
    // With -m present, the name reaches the OID reader instead of the catalog refusal, and the
    // reader asks for a module.
    bad_oid_and_mib.mib.emplace();
    const std::vector<Case> cases = {
        {cli_with(" \t", ".1"), "host is required"},
        {cli_with("", "IF-MIB::ifDescr"), "host is required"},
        {cli_with("h", ".1.3.6.1.2.1.2", ".1.3.6.1.2.1.1"), "stop OID is before the start OID"},
        {cli_with("h", ".1.3.6.1.2.1.1", ".1.3.6.1.2.1"), "stop OID is before the start OID"},
        {cli_with("h", "IF-MIB::ifDescr"), "IF-MIB::ifDescr is a name; names need the MIB catalog (-m)"},
        {cli_with("h", ".1", " x "), "invalid OID ' x ': unknown"},
        {cli_with("h", ".1..3"), "invalid OID '.1..3': unknown"},
        {bad_oid_and_mib, "invalid OID 'sysDescr.0': unknown: a name needs its module, such as IF-MIB::ifDescr.3"},
        {v3_only, "options --engine-id, --context-engine are valid for SNMPv3 only"},
    };
    for (const auto& c : cases) {
        auto r = oidtrek::check_command_line(c.cli, nullptr);
        ASSERT_FALSE(r.has_value()) << c.message;
        if (c.message.find(": unknown") != std::string::npos) {
            // The reason after the quoted text is the OID reader's own.
            const std::string head = c.message.substr(0, c.message.find(": unknown"));
            EXPECT_TRUE(r.error().starts_with(head)) << r.error();
            // 9 is the length of ": unknown". For the sysDescr case the tail is ": a name needs
            // its module, such as IF-MIB::ifDescr.3"; for the others it is empty.
            const std::string tail = c.message.substr(c.message.find(": unknown") + 9);
            EXPECT_TRUE(r.error().ends_with(tail)) << r.error();
        } else {
            EXPECT_EQ(r.error(), c.message);
        }
    }
}

// A passing check returns the parsed OIDs. No stop text leaves stop empty, a stop equal to the
// start passes with or without its leading dot, and the one-arc start "0" passes with a later
// stop.
TEST(OidtrekChecks, RangesThatPass) {
    auto whole = oidtrek::check_command_line(cli_with("h", ".1"), nullptr);
    ASSERT_TRUE(whole.has_value()) << whole.error();
    EXPECT_EQ(whole->start, snmp::Oid{1});
    EXPECT_FALSE(whole->stop.has_value());

    auto same = oidtrek::check_command_line(cli_with("h", ".1.3.6.1.2.1.1", "1.3.6.1.2.1.1"), nullptr);
    ASSERT_TRUE(same.has_value()) << same.error();
    EXPECT_EQ(same->start, same->stop);

    auto one_arc_to_stop = oidtrek::check_command_line(cli_with("h", "0", ".1.3"), nullptr);
    ASSERT_TRUE(one_arc_to_stop.has_value()) << one_arc_to_stop.error();
    EXPECT_EQ(one_arc_to_stop->start, snmp::Oid{0});
}

}  // namespace
