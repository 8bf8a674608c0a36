// The walk engine's arithmetic: where a walk ends, how probe OIDs are
// repaired, and the genErr search against a simulated agent.
#include "dedu-zoz/walk/walker.hpp"
#include "dedu-zoz/walk/detail/walker_detail.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "dedu-zoz/frame/report.hpp"
#include "dedu-zoz/text/parse.hpp"
#include "snmp/oid.hpp"
#include "snmp/runtime.hpp"

namespace {

using snmp::Oid;

// ".1.3.6" to arcs, without the rules for user text.
Oid O(std::string_view text) {
    // Drops one leading dot so that ".1.3.6" suits parse_dotted. A parse failure fails the test
    // and yields an empty Oid.
    if (text.starts_with('.')) text.remove_prefix(1);
    auto arcs = dedu::parse_dotted(text);
    EXPECT_TRUE(arcs.has_value()) << text;
    return arcs.value_or(Oid{});
}

// Formats an Oid with a leading dot, the form the expected strings use.
std::string T(const Oid& oid) { return fmt::format("{}", snmp::with_dot(oid)); }

std::vector<std::string> texts(const std::vector<Oid>& oids) {
    std::vector<std::string> out;
    for (const auto& o : oids) out.push_back(T(o));
    return out;
}

// An OID of count arcs, 1 and 3 followed by zeros, so arcs_of(4) is .1.3.0.0. It is used to reach
// the 127 and 128 arc cases.
Oid arcs_of(std::size_t count) {
    Oid oid{1, 3};
    oid.resize(count, 0);
    return oid;
}

// For a Subtree end, anything not at or under the prefix is past, while the prefix itself is
// inside. For a Through end, only OIDs after the stop are past: .1.3.6.1.2.1.1.5 comes before the
// stop .5.0 and is inside, but the stop's child .5.0.0 is past. .1.4294967295 orders before .2.0,
// so it is inside.
TEST(WalkEnd, PastEnd) {
    struct Case {
        dedu::WalkEnd end;
        std::string oid;
        bool past;
    };
    const std::vector<Case> cases = {
        {dedu::Subtree{O(".1.3.6.1.2.1.1")}, ".1.3.6.1.2.1.1.1.0", false},
        {dedu::Subtree{O(".1.3.6.1.2.1.1")}, ".1.3.6.1.2.1.1", false},
        {dedu::Subtree{O(".1.3.6.1.2.1.1")}, ".1.3.6.1.2.1", true},
        {dedu::Subtree{O(".1.3.6.1.2.1.1")}, ".1.3.6.1.2.1.2.1.0", true},
        {dedu::Subtree{O(".1.3.6.1.2.1.1")}, ".1.3.6.1.2.1.0.9", true},
        {dedu::Through{O(".1.3.6.1.2.1.1.5.0")}, ".1.3.6.1.2.1.1.5.0", false},
        {dedu::Through{O(".1.3.6.1.2.1.1.5.0")}, ".1.3.6.1.2.1.1.5", false},
        {dedu::Through{O(".1.3.6.1.2.1.1.5.0")}, ".1.3.6.1.2.1.1.5.0.0", true},
        {dedu::Through{O(".1.3.6.1.2.1.1.5.0")}, ".1.3.6.1.2.1.2", true},
        {dedu::Through{O(".2.0")}, ".2.0", false},
        {dedu::Through{O(".2.0")}, ".1.4294967295", false},
        {dedu::Through{O(".2.0")}, ".2.0.1", true},
    };
    // Each case is checked independently, with the OID named in the failure output.
    for (const auto& c : cases) EXPECT_EQ(dedu::is_past_end(c.end, O(c.oid)), c.past) << c.oid;
}

// A one-arc probe gains ".0". Under a first arc of 0 or 1, a second arc of 40 or more becomes the
// next first arc plus ".0" and the rest is dropped, so ".1.45.3.7" is sent as ".2.0". Second arcs
// up to 39, and any second arc under a first arc of 2, are sent unchanged.
TEST(ProbeRepair, Cases) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {".1", ".1.0"},
        {".2", ".2.0"},
        {".3", ".3.0"},
        {".0.40", ".1.0"},
        {".1.40", ".2.0"},
        {".1.45.3.7", ".2.0"},
        {".0.4294967295", ".1.0"},
        {".1.39", ".1.39"},
        {".0.39.9", ".0.39.9"},
        {".2.40", ".2.40"},
        {".2.4294967295", ".2.4294967295"},
        {".1.3.6", ".1.3.6"},
    };
    for (const auto& [probe, sent] : cases) EXPECT_EQ(T(dedu::repair_probe_oid(O(probe))), sent) << probe;
}

// An agent as a sorted set of variables, some unreadable: a GETNEXT is
// answered with genErr when the variable it would return is unreadable.
struct SimAgent {
    // Every variable the agent holds, in OID order. false marks one that a GETNEXT cannot return.
    std::map<Oid, bool> readable;
    // Probes are recorded before repair, so the expected lists show the OIDs the search itself
    // built.
    std::vector<Oid> probes;  // as the search built them

    // Answers one probe as a GETNEXT would: the first variable strictly after the repaired probe
    // decides. No variable, or a readable one, is Answered with the flag true. An unreadable one
    // is genErr, and it is reported as past the end when the sent OID, not the variable, lies past
    // the end.
    dedu::Probed next(const Oid& probe, const dedu::WalkEnd& end) {
        probes.push_back(probe);
        Oid sent = dedu::repair_probe_oid(probe);
        // Nothing is sent, so nothing is heard.
        if (!snmp::is_encodable(sent)) return {dedu::ProbeOutcome::Answered, false};
        // upper_bound finds the first key strictly greater than the sent OID, matching GETNEXT
        // order.
        auto it = readable.upper_bound(sent);
        if (it == readable.end() || it->second) return {dedu::ProbeOutcome::Answered, true};
        return {dedu::is_past_end(end, sent) ? dedu::ProbeOutcome::GenErrPastEnd : dedu::ProbeOutcome::GenErr, false};
    }
};

// What the probes of a search heard: checked where the search ends past the end.
enum class Heard : std::uint8_t { Unchecked, SomethingAnswered, EverythingGenErr };

// One search scenario: the agent's variables, the last OID the walk handed over, the walk's end
// and what to expect. Fields left empty or at their defaults skip their checks.
struct SearchCase {
    std::string name;
    std::vector<std::string> readable;
    std::vector<std::string> unreadable;
    std::string last;
    dedu::WalkEnd end;
    std::vector<std::string> probes;  // empty: not checked
    std::string resume;               // empty when an error is expected
    bool past_end = false;
    std::string error;
    std::size_t probe_count = 0;  // checked when not 0
    Heard heard = Heard::Unchecked;
};

// Runs search_resume_oid to completion on a fresh runtime, with a prober that answers from the
// simulated agent. The outer expected is the runtime run and the inner one is the search's own
// result. A failed run becomes the error "did not run".
std::expected<dedu::SearchResult, std::string> run_search(SimAgent& agent, const Oid& last, const dedu::WalkEnd& end) {
    auto runtime = snmp::Runtime::create();
    EXPECT_TRUE(runtime.has_value());
    dedu::Prober prober = [&](const Oid& probe) -> asio::awaitable<std::expected<dedu::Probed, std::string>> {
        co_return agent.next(probe, end);
    };
    auto result = runtime->run(dedu::search_resume_oid(last, end, std::move(prober)));
    EXPECT_TRUE(result.has_value());
    return result.value_or(std::unexpected(std::string("did not run")));
}

// The system group without .1.3.6.1.2.1.1.5.0, so that cases can add it as unreadable.
const std::vector<std::string> system_group = {".1.3.6.1.2.1.1.1.0", ".1.3.6.1.2.1.1.2.0", ".1.3.6.1.2.1.1.3.0",
                                               ".1.3.6.1.2.1.1.4.0", ".1.3.6.1.2.1.1.6.0", ".1.3.6.1.2.1.1.7.0"};

// Returns a followed by b; a is taken by value so the caller's list stays unchanged.
std::vector<std::string> plus(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The largest 32-bit arc; several probes use it as the ceiling of an arc.
std::string max_arc = "4294967295";

TEST(GenErrSearch, Cases) {
    // The system subtree: anything from .1.3.6.1.2.1.2 on lies past it.
    const dedu::WalkEnd system_end = dedu::Subtree{O(".1.3.6.1.2.1.1")};
    // The probe lists are traces of what the search sends. In the worked example, after .4.0 it
    // probes the last OID's child (.4.1), the last arc raised (.5), the end prefix raised (.2),
    // the ceiling below the parent (.1.4294967295) and .6, then descends to .5.0. In "exponential
    // and bisection" the arc climbs from lo = 2 by doubling the step, then halves the gap between
    // 33 and 65 until 50 is found.
    const std::vector<SearchCase> cases = {
        {"the worked example: .5.0 unreadable",
         plus(system_group, {".1.3.6.1.2.1.2.1.0"}),
         {".1.3.6.1.2.1.1.5.0"},
         ".1.3.6.1.2.1.1.4.0",
         system_end,
         {".1.3.6.1.2.1.1.4.1", ".1.3.6.1.2.1.1.5", ".1.3.6.1.2.1.2", ".1.3.6.1.2.1.1." + max_arc, ".1.3.6.1.2.1.1.6",
          ".1.3.6.1.2.1.1.5.0"},
         ".1.3.6.1.2.1.1.5.0"},
        {"an unreadable variable inside and the first one after the subtree: the bound keeps .6.0 and .7.0",
         system_group,
         {".1.3.6.1.2.1.1.5.0", ".1.3.6.1.2.1.2.1.0"},
         ".1.3.6.1.2.1.1.4.0",
         system_end,
         {".1.3.6.1.2.1.1.4.1", ".1.3.6.1.2.1.1.5", ".1.3.6.1.2.1.2", ".1.3.6.1.2.1.1.6", ".1.3.6.1.2.1.1.5.0"},
         ".1.3.6.1.2.1.1.5.0"},
        {"only the first variable after the subtree is unreadable",
         system_group,
         {".1.3.6.1.2.1.2.1.0"},
         ".1.3.6.1.2.1.1.7.0",
         system_end,
         {},
         ".1.3.6.1.2.1.2",
         true,
         "",
         0,
         Heard::EverythingGenErr},
        {"an agent that answers nothing but genErr, from the start OID",
         {},
         {".1.3.6.1.2.1.1.1.0", ".1.3.6.1.2.1.2.1.0"},
         ".1.3.6.1.2.1.1",
         system_end,
         {},
         ".1.3.6.1.2.1.2",
         true,
         "",
         2 + 32,  // the bound, P.0, then 1, 3, 7, ... up to 4294967295
         Heard::EverythingGenErr},
        // Under O = .1.3.6.1.4.1.32473.60: O.10.4.0 reads, O.11.1.0 does not,
        // nothing lies between. The probes hear only genErr here; whether the
        // run heard anything else is for the walk and the exact GET to say.
        {"genErr past the end: the empty subtree O.10.5",
         {".1.3.6.1.4.1.32473.60.10.4.0", ".1.3.6.1.4.1.32473.60.12.1.0"},
         {".1.3.6.1.4.1.32473.60.11.1.0"},
         ".1.3.6.1.4.1.32473.60.10.5",
         dedu::Subtree{O(".1.3.6.1.4.1.32473.60.10.5")},
         {},
         ".1.3.6.1.4.1.32473.60.10.6",
         true,
         "",
         2 + 32,
         Heard::EverythingGenErr},
        {"genErr past the end: the empty subtree O.10.4.5",
         {".1.3.6.1.4.1.32473.60.10.4.0", ".1.3.6.1.4.1.32473.60.12.1.0"},
         {".1.3.6.1.4.1.32473.60.11.1.0"},
         ".1.3.6.1.4.1.32473.60.10.4.5",
         dedu::Subtree{O(".1.3.6.1.4.1.32473.60.10.4.5")},
         {},
         ".1.3.6.1.4.1.32473.60.10.4.6",
         true,
         "",
         2 + 32,
         Heard::EverythingGenErr},
        {"genErr past the end: from O.10.4.0 through O.10.9",
         {".1.3.6.1.4.1.32473.60.10.4.0", ".1.3.6.1.4.1.32473.60.12.1.0"},
         {".1.3.6.1.4.1.32473.60.11.1.0"},
         ".1.3.6.1.4.1.32473.60.10.4.0",
         dedu::Through{O(".1.3.6.1.4.1.32473.60.10.9")},
         {".1.3.6.1.4.1.32473.60.10.4.1", ".1.3.6.1.4.1.32473.60.10.5", ".1.3.6.1.4.1.32473.60.11",
          ".1.3.6.1.4.1.32473.60.10.6", ".1.3.6.1.4.1.32473.60.10.8", ".1.3.6.1.4.1.32473.60.10.12",
          ".1.3.6.1.4.1.32473.60.10.10", ".1.3.6.1.4.1.32473.60.10.9", ".1.3.6.1.4.1.32473.60.10.9.0"},
         ".1.3.6.1.4.1.32473.60.10.9.0",
         true,
         "",
         0,
         Heard::EverythingGenErr},
        {"genErr past the end: through the start OID itself",
         {".1.3.6.1.4.1.32473.60.10.4.0", ".1.3.6.1.4.1.32473.60.12.1.0"},
         {".1.3.6.1.4.1.32473.60.11.1.0"},
         ".1.3.6.1.4.1.32473.60.10.4.0",
         dedu::Through{O(".1.3.6.1.4.1.32473.60.10.4.0")},
         {".1.3.6.1.4.1.32473.60.10.4.1", ".1.3.6.1.4.1.32473.60.10.4.0.0"},
         ".1.3.6.1.4.1.32473.60.10.4.0.0",
         true,
         "",
         0,
         Heard::EverythingGenErr},
        {"genErr past the end, a readable variable after it",
         {".1.3.6.1.4.1.32473.60.10.4.0", ".1.3.6.1.4.1.32473.60.10.5.0"},
         {".1.3.6.1.4.1.32473.60.10.4.0.5"},
         ".1.3.6.1.4.1.32473.60.10.4.0",
         dedu::Through{O(".1.3.6.1.4.1.32473.60.10.4.0")},
         {".1.3.6.1.4.1.32473.60.10.4.1", ".1.3.6.1.4.1.32473.60.10.4.0.0"},
         ".1.3.6.1.4.1.32473.60.10.4.0.0",
         true,
         "",
         0,
         Heard::SomethingAnswered},
        {"through a stop OID, every probe genErr",
         {},
         {".2.1.0"},
         ".1.3.6.1",
         dedu::Through{O(".2.0")},
         {".1.3.6.2", ".1.3.7", ".1.4", ".2"},
         "",
         false,
         "the agent returned genErr for every request after .1.3.6.1"},
        {"the shortcut: genErr after the prefix's subtree skips the rest of it",
         {".1.3.6.1.2.1", ".1.3.6.1.2.7", ".1.3.6.1.3.0"},
         {".1.3.6.1.2.5", ".1.3.6.1.2." + max_arc + ".1"},
         ".1.3.6.1.2.1",
         dedu::Subtree{O(".1.3")},
         {".1.3.6.1.2.2", ".1.3.6.1.3", ".1.3.6.1.2." + max_arc},
         ".1.3.6.1.3"},
        {"no shortcut to a resume OID past the end: .2.7 is still read",
         {".1.3.6.1.2.1", ".1.3.6.1.2.7", ".1.3.6.1.3.0"},
         {".1.3.6.1.2.5", ".1.3.6.1.2." + max_arc + ".1"},
         ".1.3.6.1.2.1",
         dedu::Subtree{O(".1.3.6.1.2")},
         {".1.3.6.1.2.2", ".1.3.6.1.3", ".1.3.6.1.2." + max_arc, ".1.3.6.1.2.3", ".1.3.6.1.2.5", ".1.3.6.1.2.4",
          ".1.3.6.1.2.4.0", ".1.3.6.1.2.4." + max_arc},
         ".1.3.6.1.2.5"},
        {"exponential and bisection steps",
         {".1.3.6.1.1.0", ".1.3.6.1.100.0"},
         {".1.3.6.1.50.7"},
         ".1.3.6.1.1.0",
         dedu::Subtree{O(".1.3.6.1")},
         {".1.3.6.1.1.1", ".1.3.6.1.2", ".1.3.6.2", ".1.3.6.1." + max_arc,
          // lo = 2: 3, 5, 9, 17, 33, 65 (answered), then bisection of 33..65
          ".1.3.6.1.3", ".1.3.6.1.5", ".1.3.6.1.9", ".1.3.6.1.17", ".1.3.6.1.33", ".1.3.6.1.65", ".1.3.6.1.49",
          ".1.3.6.1.57", ".1.3.6.1.53", ".1.3.6.1.51", ".1.3.6.1.50",
          // P = .1.3.6.1.50
          ".1.3.6.1.50.0", ".1.3.6.1.50." + max_arc, ".1.3.6.1.50.1", ".1.3.6.1.50.3", ".1.3.6.1.50.7", ".1.3.6.1.50.5",
          ".1.3.6.1.50.6",
          // P = .1.3.6.1.50.6
          ".1.3.6.1.50.6.0", ".1.3.6.1.50.6." + max_arc},
         ".1.3.6.1.50.7"},
        {"the exponential step reaches 4294967295: resume at the Phase A probe",
         {".1.3.6.1.1.0", ".1.3.6.2.1"},
         {".1.3.6.1.1.1", ".1.3.6.1." + max_arc + ".1"},
         ".1.3.6.1.1.0",
         dedu::Subtree{O(".1.3.6.1")},
         {},
         ".1.3.6.2",
         true,
         "",
         3 + 1 + 32,  // Phase A, the shortcut, then 3, 5, 9, ... up to 4294967295
         Heard::SomethingAnswered},
        {"a last arc of 4294967295 is not raised; its branch is narrowed",
         {".1.3.6." + max_arc, ".1.3.7.1"},
         {".1.3.6." + max_arc + ".5"},
         ".1.3.6." + max_arc,
         dedu::Subtree{O(".1.3")},
         {".1.3.7", ".1.3.6." + max_arc + ".0", ".1.3.6." + max_arc + "." + max_arc, ".1.3.6." + max_arc + ".1",
          ".1.3.6." + max_arc + ".3", ".1.3.6." + max_arc + ".7", ".1.3.6." + max_arc + ".5",
          ".1.3.6." + max_arc + ".4", ".1.3.6." + max_arc + ".4.0", ".1.3.6." + max_arc + ".4." + max_arc},
         ".1.3.6." + max_arc + ".5"},
        {"an inner arc of 4294967295 never leads the search back before the last OID",
         {".1.3.6." + max_arc + ".1", ".1.3.6." + max_arc + ".5", ".1.3.6." + max_arc + ".9", ".1.3.7.1"},
         {".1.3.6." + max_arc + ".7"},
         ".1.3.6." + max_arc + ".5",
         dedu::Subtree{O(".1.3")},
         {".1.3.6." + max_arc + ".6", ".1.3.7", ".1.3.6." + max_arc + "." + max_arc, ".1.3.6." + max_arc + ".7",
          ".1.3.6." + max_arc + ".6.0", ".1.3.6." + max_arc + ".6." + max_arc},
         ".1.3.6." + max_arc + ".7"},
        {"every arc 4294967295 but the first: the first arc is raised past anything",
         {".2." + max_arc, ".2." + max_arc + ".1"},
         {".2." + max_arc + ".0"},
         ".2." + max_arc,
         dedu::Subtree{O(".2")},
         {".3", ".2." + max_arc + ".0"},
         ".2." + max_arc + ".0"},
        {"one-arc probe: the first arc raised is sent with .0",
         {".1.3.6.1", ".2.0.1"},
         {".1.5.0"},
         ".1.3.6.1",
         dedu::Through{O(".2.5")},
         {".1.3.6.2", ".1.3.7", ".1.4", ".2", ".1." + max_arc, ".1.5", ".1.7", ".1.6", ".1.5.0"},
         ".1.5.0"},
        {"second arc 40: the probe is sent as the next first arc",
         {".1.39.1", ".2.7"},
         {".1.39.5.0"},
         ".1.39.1",
         dedu::Through{O(".2.9")},
         {".1.39.2", ".1.40", ".1.39." + max_arc, ".1.39.3", ".1.39.5", ".1.39.9", ".1.39.7", ".1.39.6", ".1.39.5.0"},
         ".1.39.5.0"},
        {"second arc 40 past a stop OID below .2.0",
         {".1.39.1", ".2.7"},
         {".1.39.5.0"},
         ".1.39.1",
         dedu::Through{O(".1.39.9")},
         {".1.39.2", ".1.40", ".1.39." + max_arc, ".1.39.3", ".1.39.5", ".1.39.9", ".1.39.7", ".1.39.6", ".1.39.5.0"},
         ".1.39.5.0"},
    };
    // A new agent is built for each case, so probes and variables never carry over between cases.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimAgent agent;
        for (const auto& o : c.readable) agent.readable[O(o)] = true;
        for (const auto& o : c.unreadable) agent.readable[O(o)] = false;
        auto result = run_search(agent, O(c.last), c.end);
        // An empty expected list skips the exact comparison, for cases whose probe count alone is
        // checked.
        if (!c.probes.empty()) {
            EXPECT_EQ(texts(agent.probes), c.probes);
        }
        if (c.probe_count != 0) {
            EXPECT_EQ(agent.probes.size(), c.probe_count);
        }
        if (c.error.empty()) {
            ASSERT_TRUE(result.has_value()) << result.error();
            EXPECT_EQ(T(result->resume), c.resume);
            EXPECT_EQ(result->past_end, c.past_end);
            if (c.heard != Heard::Unchecked) {
                // heard is true when at least one probe drew an answer rather than genErr.
                EXPECT_EQ(result->heard, c.heard == Heard::SomethingAnswered);
            }
            // Every successful search must resume strictly after the last OID, or a walk could
            // loop on the same place.
            EXPECT_TRUE(O(c.last) < result->resume);
        } else {
            ASSERT_FALSE(result.has_value());
            EXPECT_EQ(result.error(), c.error);
        }
    }
}

// The two blocks differ only in depth, so the second one fixes the limit at which narrowing stops
// and the not-found error appears.
TEST(GenErrSearch, PrefixArcLimit) {
    // The last OID has 127 arcs: a prefix of 127 arcs is still narrowed.
    {
        SimAgent agent;
        // The unreadable variable is the last OID's .0 child, and the readable "after" is the last
        // OID's next sibling, so the genErr lies between them.
        Oid last = arcs_of(127);
        Oid unreadable = last;
        unreadable.push_back(0);
        Oid after = arcs_of(126);
        after.push_back(1);
        agent.readable[last] = true;
        agent.readable[unreadable] = false;
        agent.readable[after] = true;
        // The end covers every OID under .1.3, so nothing here lies past it.
        auto result = run_search(agent, last, dedu::Subtree{Oid{1, 3}});
        ASSERT_TRUE(result.has_value()) << result.error();
        EXPECT_EQ(result->resume, unreadable);
    }
    // With 128 arcs the prefix would be longer than 127.
    {
        SimAgent agent;
        Oid last = arcs_of(128);
        Oid unreadable = last;
        unreadable.push_back(0);
        Oid after = arcs_of(127);
        after.push_back(1);
        agent.readable[last] = true;
        agent.readable[unreadable] = false;
        agent.readable[after] = true;
        auto result = run_search(agent, last, dedu::Subtree{Oid{1, 3}});
        ASSERT_FALSE(result.has_value());
        // The message names the last OID, because no variable could be located after it.
        EXPECT_EQ(result.error(),
                  "the agent returned genErr after " + T(last) + ", and the variable it could not read was not found");
    }
}

// Walks random trees with random unreadable variables by GETNEXT and the
// search alone: the walk ends, every OID handed over increases, the search
// always resumes behind the last OID at an answered place or past the end,
// and every readable variable inside the end is handed over or lies in an
// announced stretch.
TEST(GenErrSearch, RandomTreesKeepTheWalkGoing) {
    // A fixed seed makes every run build the same trees.
    std::mt19937 random(20261215);
    // Arc pool. Even rounds drop the last two entries, so only odd rounds use the two largest
    // arcs.
    const std::vector<std::uint32_t> all_arcs = {0, 1, 2, 7, 4294967294u, 4294967295u};
    // pick(n) is uniform over 0 to n-1 and needs n of at least 1.
    auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    std::size_t searches = 0;
    std::size_t quiet_losses = 0;
    for (int round = 0; round < 600; ++round) {
        // Half the trees have arcs of 4294967294 and 4294967295. Under such
        // a last arc the search cannot tell an unreadable variable in that
        // branch from one at the OID that follows it, and may end quietly
        // past the end even when only one variable is unreadable.
        const bool edge_arcs = round % 2 == 1;
        const std::vector<std::uint32_t> arcs(all_arcs.begin(), all_arcs.end() - (edge_arcs ? 0 : 2));
        SimAgent agent;
        // One to fourteen variables, each .1.3 plus one to four arcs, three in four readable. A
        // repeated OID simply takes the later readability.
        const std::size_t count = 1 + pick(14);
        for (std::size_t v = 0; v < count; ++v) {
            Oid oid{1, 3};
            const std::size_t depth = 1 + pick(4);
            for (std::size_t d = 0; d < depth; ++d) oid.push_back(arcs[pick(arcs.size())]);
            agent.readable[oid] = pick(4) != 0;
        }
        dedu::WalkEnd end = dedu::Subtree{Oid{1, 3}};
        // The end starts as subtree .1.3 and may be replaced by a one-arc-deeper subtree, then a
        // Through at the first variable, then one at the last. Later picks override earlier ones.
        if (pick(3) == 0) end = dedu::Subtree{Oid{1, 3, arcs[pick(arcs.size())]}};
        if (pick(3) == 0) end = dedu::Through{agent.readable.begin()->first};
        if (pick(4) == 0) end = dedu::Through{std::prev(agent.readable.end())->first};

        // Builds a text of the end, the tree and the last search's probes for failure messages.
        auto dump = [&] {
            std::string out = "\nend " +
                              std::string(std::holds_alternative<dedu::Subtree>(end) ? "subtree " : "through ") +
                              T(std::holds_alternative<dedu::Subtree>(end) ? std::get<dedu::Subtree>(end).prefix
                                                                           : std::get<dedu::Through>(end).stop);
            for (const auto& [o, r] : agent.readable) out += "\n" + T(o) + (r ? "" : " unreadable");
            out += "\nprobes:";
            for (const auto& o : agent.probes) out += " " + T(o);
            return out;
        };
        // A walk starts at the subtree prefix, or at .1.3 for a Through end.
        const Oid start = std::holds_alternative<dedu::Subtree>(end) ? std::get<dedu::Subtree>(end).prefix : Oid{1, 3};
        Oid last = start;
        std::vector<Oid> delivered;
        std::vector<std::pair<Oid, Oid>> skipped;
        bool ended = false;
        // A GETNEXT walk of at most 200 steps. A readable next variable inside the end is
        // delivered, an unreadable one starts a search, and reaching the tree's end or passing the
        // end stops the walk.
        for (int step = 0; step < 200 && !ended; ++step) {
            // Repairs the OID before upper_bound, the same way SimAgent does for a sent request.
            auto next = agent.readable.upper_bound(dedu::repair_probe_oid(last));
            if (next == agent.readable.end()) break;
            if (next->second) {
                if (dedu::is_past_end(end, next->first)) break;
                ASSERT_TRUE(last < next->first);
                last = next->first;
                delivered.push_back(last);
                continue;
            }
            agent.probes.clear();
            auto found = run_search(agent, last, end);
            // A cap of 1000 probes catches a search that never settles.
            ASSERT_LT(agent.probes.size(), 1000u) << dump().substr(0, 1500);
            if (!found) break;  // the search gave up with an error: the walk fails, nothing lost quietly
            ASSERT_TRUE(last < found->resume) << T(last) << " then " << T(found->resume);
            if (found->past_end) {
                ended = true;
                break;
            }
            // The variable after the resume OID must be readable or absent, so the walk always
            // continues from a place that answers.
            auto after = agent.readable.upper_bound(dedu::repair_probe_oid(found->resume));
            ASSERT_TRUE(after == agent.readable.end() || after->second) << T(found->resume);
            // Records the stretch from last through resume, the range a warning would announce as
            // skipped.
            skipped.emplace_back(last, found->resume);
            last = found->resume;
        }
        // Each skipped stretch is one search, and so is a search that ended the walk past the end.
        searches += skipped.size() + (ended ? 1 : 0);
        // Counts unreadable variables inside the end, the condition that permits a quiet loss.
        std::size_t unreadable_inside = 0;
        for (const auto& [oid, readable] : agent.readable)
            if (!readable && !dedu::is_past_end(end, oid)) ++unreadable_inside;
        // Readable variables inside the end are handed over or announced as
        // skipped; with more than one unreadable variable inside the end the
        // search may end quietly past the end of the walk.
        for (const auto& [oid, readable] : agent.readable) {
            // A walk never hands over the variable at its start OID.
            if (!readable || dedu::is_past_end(end, oid) || !(start < oid)) continue;
            // When the search ended past the end, readable variables after the last delivered OID
            // are quiet losses. Without the two largest arcs a loss is allowed only with at least
            // two unreadable variables inside the end.
            if (ended && last < oid) {
                quiet_losses += 1;
                if (!edge_arcs) {
                    EXPECT_GT(unreadable_inside, 1u) << T(oid) << " in round " << round << dump();
                }
                continue;
            }
            // Variables after the last OID were never reached by this walk, so only earlier ones
            // are checked.
            if (!(oid < last)) continue;
            bool handed = std::find(delivered.begin(), delivered.end(), oid) != delivered.end();
            // A variable counts as announced when it lies after a stretch's start and no later
            // than its resume OID.
            bool announced = std::any_of(skipped.begin(), skipped.end(), [&](const auto& stretch) {
                return stretch.first < oid && !(stretch.second < oid);
            });
            EXPECT_TRUE(handed || announced) << T(oid) << " in round " << round << dump();
        }
    }
    // At least 200 searches must have run, and quiet losses must stay under a tenth of them.
    EXPECT_GT(searches, 200u);
    EXPECT_LT(quiet_losses, searches / 10);
}

// The second probe returns a transport error. The search must return that text unchanged and make
// no further probe.
TEST(GenErrSearch, ProbeErrorStopsTheSearch) {
    auto runtime = snmp::Runtime::create();
    ASSERT_TRUE(runtime.has_value());
    int calls = 0;
    dedu::Prober prober = [&](const Oid&) -> asio::awaitable<std::expected<dedu::Probed, std::string>> {
        ++calls;
        if (calls == 2) co_return std::unexpected(std::string("SNMP walk failed: timeout"));
        co_return dedu::Probed{dedu::ProbeOutcome::GenErr, false};
    };
    const dedu::WalkEnd end = dedu::Subtree{O(".1.3.6")};
    auto result = runtime->run(dedu::search_resume_oid(O(".1.3.6.1.1"), end, std::move(prober)));
    // The runtime run itself succeeds, while the search inside it fails.
    ASSERT_TRUE(result.has_value());
    ASSERT_FALSE(result->has_value());
    EXPECT_EQ(result->error(), "SNMP walk failed: timeout");
    EXPECT_EQ(calls, 2);
}

// The walk's own view and the exact GET of the start OID together: only a
// run that heard nothing but genErr is one unreadable place.
TEST(HeardOnlyGenErr, Cases) {
    struct Case {
        std::string name;
        bool walk_nothing_answered;
        dedu::ExactOutcome start;
        bool only_gen_err;
    };
    // A readable value for the exact GET, used by the case where the start OID answered.
    const dedu::exact::Present present{snmp::VarBind{O(".1.3.6.1.2.1.1.5.0"), snmp::OctetString{{'d'}}}};
    const std::vector<Case> cases = {
        {"everything genErr, the GET too", true, dedu::exact::GenErr{}, true},
        {"everything genErr, the GET sent nothing (a one-arc start)", true, dedu::exact::Absent{false}, true},
        {"something answered: noSuchObject to the GET", true, dedu::exact::Absent{}, false},
        {"something answered: a value to the GET", true, present, false},
        {"something answered in the walk, genErr to the GET", false, dedu::exact::GenErr{}, false},
        {"something answered in the walk, nothing sent", false, dedu::exact::Absent{false}, false},
    };
    // Only a walk with nothing answered whose GET of the start OID also drew genErr, or
    // Absent{false}, counts as heard-only-genErr. The default Absent{} or a value means something
    // answered.
    for (const auto& c : cases) {
        dedu::WalkSummary walk;
        walk.nothing_answered = c.walk_nothing_answered;
        EXPECT_EQ(dedu::heard_only_gen_err(walk, c.start), c.only_gen_err) << c.name;
    }
}

// The engine words what it reports; the programs write it as warning lines.
TEST(WalkerTexts, Warnings) {
    // The stretch text names both ends of the skipped range.
    EXPECT_EQ(dedu::skipped_stretch_text({O(".1.3.6.1.2.1.1.4.0"), O(".1.3.6.1.2.1.1.5.0")}),
              "the agent could not read the variables after .1.3.6.1.2.1.1.4.0 through .1.3.6.1.2.1.1.5.0 (genErr); "
              "skipped them");
    EXPECT_EQ(dedu::nothing_answered_text(O(".1.3.6.1.2.1.1")),
              "the agent answered every request after .1.3.6.1.2.1.1 with genErr; nothing there could be read");
    EXPECT_EQ(dedu::skipped_variable_text(O(".1.3.6.1.2.1.1.5.0")),
              "the agent could not read .1.3.6.1.2.1.1.5.0 (genErr); skipped it");
    // warning_line writes "<program>: warning: <text>" and a newline to stderr, captured here and
    // compared byte for byte.
    testing::internal::CaptureStderr();
    dedu::warning_line("oidtrek", dedu::skipped_variable_text(O(".1.3.6.1.2.1.1.5.0")));
    dedu::warning_line("oidgrid", dedu::nothing_answered_text(O(".1.3.6.1.2.1.2.2")));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "oidtrek: warning: the agent could not read .1.3.6.1.2.1.1.5.0 (genErr); skipped it\n"
              "oidgrid: warning: the agent answered every request after .1.3.6.1.2.1.2.2 with genErr; nothing there "
              "could be read\n");
}

}  // namespace
