// The walk engine and the exact GET against the scripted agent, where every
// request is recorded, and against Debian's snmpd beside Net-SNMP's snmpwalk.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "dedu-zoz/frame/report.hpp"
#include "dedu-zoz/frame/session.hpp"
#include "dedu-zoz/text/parse.hpp"
#include "dedu-zoz/walk/walker.hpp"
#include "snmp/oid.hpp"
#include "snmp/runtime.hpp"
#include "support/agents.hpp"
#include "support/client.hpp"
#include "support/scripted_agent.hpp"

namespace {

using e2e::ScriptedAgent;
using snmp::Oid;
using Lines = std::vector<std::string>;

// The largest unsigned 32-bit value, which the expected request lists use as the last arc of a
// probe under the system prefix.
const std::string max_arc = "4294967295";

// Accepts OIDs with or without a leading dot. Text that does not parse records a test failure but
// still yields an empty Oid, so the test runs on and reports every failure instead of stopping
// here.
Oid O(std::string_view text) {
    if (text.starts_with('.')) text.remove_prefix(1);
    auto arcs = dedu::parse_dotted(text);
    EXPECT_TRUE(arcs.has_value()) << text;
    return arcs.value_or(Oid{});
}

// Renders an OID with a leading dot, the form every expected line in these tests uses, so
// delivered OIDs compare as plain strings.
std::string T(const Oid& oid) { return fmt::format("{}", snmp::with_dot(oid)); }

// Only the version and the community are set; every other field keeps the default SessionOptions
// gives it.
dedu::SessionOptions session(dedu::SnmpVersion version, std::string community = "public") {
    dedu::SessionOptions options;
    options.snmp_version = version;
    options.community = std::move(community);
    return options;
}

// Runs the body with a client built as the programs build theirs.
template <class Body>
void with_client(std::uint16_t port, const dedu::SessionOptions& options, Body body,
                 std::chrono::seconds timeout = e2e::peer_timeout) {
    // The connection goes through dedu::connect on the loopback address with the test's options
    // and timeout, and the body is moved in to run with the resulting client.
    e2e::with_connected_client([&] { return dedu::connect("127.0.0.1", port, timeout, options); }, std::move(body));
}

struct Walked {
    // Starts as an error, so a body that never reaches the walk shows as a failure instead of an
    // empty success.
    std::expected<dedu::WalkSummary, std::string> result = std::unexpected(std::string("did not run"));
    Lines oids;       // handed to the callback, in order
    std::string err;  // the warning lines of the skipped stretches, as oidtrek writes them
    Lines events;     // the OIDs and the skipped stretches ("skip L R"), in the order reported
};

// A walk whose callback keeps the OIDs; it fails on call number `fail_at`.
// The engine itself writes nothing on standard error.
Walked walk(std::uint16_t port, dedu::SnmpVersion version, const std::string& start, const dedu::WalkEnd& end,
            std::size_t fail_at = 0, const std::string& community = "public") {
    Walked out;
    // Standard error is captured across the whole walk and checked empty afterwards, so warnings
    // must reach the test only through on_skipped.
    testing::internal::CaptureStderr();
    with_client(port, session(version, community), [&](snmp::Client& client) -> asio::awaitable<void> {
        dedu::OnVarbind on_varbind = [&](const snmp::VarBind& varbind) -> std::expected<void, std::string> {
            // The call that would deliver OID number fail_at returns the error instead and records
            // nothing. With fail_at 3, two OIDs are kept and the third ends the walk; the default
            // 0 never matches, since size plus one is at least 1.
            if (out.oids.size() + 1 == fail_at) return std::unexpected(std::string("failed to write output: stop"));
            out.oids.push_back(T(varbind.oid));
            out.events.push_back(T(varbind.oid));
            return {};
        };
        dedu::OnSkipped on_skipped = [&](const dedu::SkippedStretch& stretch) {
            // Builds the text the program would print for this stretch, so tests can compare it
            // with skip_line.
            out.err += dedu::warning_text("oidtrek", dedu::skipped_stretch_text(stretch));
            // Kept in the same list as the delivered OIDs, so a test can check where the stretch
            // falls among them.
            out.events.push_back("skip " + T(stretch.last) + " " + T(stretch.resume));
        };
        Oid first = O(start);
        // Holds either the summary or the engine's error text, replacing the "did not run"
        // placeholder.
        out.result = co_await dedu::walk_subtree(first, client, end, on_varbind, on_skipped);
    });
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    return out;
}

// Returns null when the agent cannot start, after recording the error; callers stop with
// ASSERT_TRUE before using it.
std::unique_ptr<ScriptedAgent> start_agent(const ScriptedAgent::Script& script) {
    auto agent = ScriptedAgent::start(script);
    EXPECT_TRUE(agent.has_value()) << agent.error();
    return agent ? std::move(*agent) : nullptr;
}

const std::string sys = ".1.3.6.1.2.1.1";

// sysDescr.0 to sysServices.0 and ifNumber.0 behind them.
ScriptedAgent::Script system_group() {
    // Seven octet-string values, sys.1.0 through sys.7.0, then an integer outside the prefix, so a
    // walk of the prefix has a neighbour just past its end.
    ScriptedAgent::Script s;
    for (int i = 1; i <= 7; ++i) s.add(fmt::format("{}.{}.0", sys, i), e2e::octets(fmt::format("value {}", i)));
    s.add(".1.3.6.1.2.1.2.1.0", e2e::integer(2));
    return s;
}

// Expected OIDs in the order of the arcs given, each with a trailing .0.
Lines sys_oids(std::initializer_list<int> arcs) {
    Lines out;
    for (int a : arcs) out.push_back(fmt::format("{}.{}.0", sys, a));
    return out;
}

// The exact warning line for one skipped stretch: after is the last OID delivered before it, and
// through is the last one skipped.
std::string skip_line(const std::string& after, const std::string& through) {
    return fmt::format(
        "oidtrek: warning: the agent could not read the variables after {} through {} (genErr); "
        "skipped them\n",
        after, through);
}

TEST(WalkScripted, SystemGroupOneBatch) {
    auto agent = start_agent(system_group());
    ASSERT_TRUE(agent);
    // In the request lines, getbulk is followed by two numbers and the start OID; the second
    // number is the batch size, 25 here and halved in the tooBig tests.
    const dedu::WalkEnd end = dedu::Subtree{O(sys)};
    auto w = walk(agent->port(), dedu::SnmpVersion::V2c, sys, end);
    ASSERT_TRUE(w.result.has_value()) << w.result.error();
    EXPECT_TRUE(w.result->delivered);
    EXPECT_EQ(w.result->gen_err_skips, 0u);
    EXPECT_FALSE(w.result->nothing_answered);
    // Only the seven OIDs under the prefix reach the callback; the integer past it comes back in
    // the same answer but is not delivered.
    EXPECT_EQ(w.oids, sys_oids({1, 2, 3, 4, 5, 6, 7}));
    // The batch leaves the subtree: no further request.
    EXPECT_EQ(e2e::request_lines(agent->requests()), Lines{"getbulk 0 25 " + sys});
    EXPECT_EQ(w.err, "");
}

TEST(WalkScripted, WorkedExampleOfTheGenErrSearch) {
    auto script = system_group();
    // With sys.5.0 unreadable, every batch from sys through sys.4.0 includes it and draws genErr,
    // so each step falls back to one GETNEXT. Five such pairs move the walk from sys to sys.4.0,
    // and the GETNEXT from sys.4.0 fails on sys.5.0 itself.
    script.gen_err_on(sys + ".5.0");
    auto agent = start_agent(script);
    ASSERT_TRUE(agent);
    const dedu::WalkEnd end = dedu::Subtree{O(sys)};
    auto w = walk(agent->port(), dedu::SnmpVersion::V2c, sys, end);
    ASSERT_TRUE(w.result.has_value()) << w.result.error();
    // One stretch was skipped and counted, while delivered stays true because the variables around
    // it were read.
    EXPECT_EQ(w.result->gen_err_skips, 1u);
    EXPECT_TRUE(w.result->delivered);
    EXPECT_FALSE(w.result->nothing_answered);
    EXPECT_EQ(w.oids, sys_oids({1, 2, 3, 4, 6, 7}));
    EXPECT_EQ(w.err, skip_line(sys + ".4.0", sys + ".5.0"));
    // The stretch is reported after the variables before it, before those behind it.
    Lines events = sys_oids({1, 2, 3, 4});
    events.push_back("skip " + sys + ".4.0 " + sys + ".5.0");
    for (const std::string& oid : sys_oids({6, 7})) events.push_back(oid);
    EXPECT_EQ(w.events, events);
    // Tracing the probes against this script: from sys.4.1 and from sys.5 the next variable is
    // sys.5.0, so both fail. From .1.3.6.1.2.1.2 and from sys.max_arc the next is the integer past
    // the prefix, which answers. From sys.6 and from sys.5.0 the next is sys.6.0, which answers,
    // so only sys.5.0 is skipped and a batch resumes from it.
    EXPECT_EQ(e2e::request_lines(agent->requests()), (Lines{
                                                         "getbulk 0 25 " + sys,
                                                         "getnext " + sys,  //
                                                         "getbulk 0 25 " + sys + ".1.0",
                                                         "getnext " + sys + ".1.0",  //
                                                         "getbulk 0 25 " + sys + ".2.0",
                                                         "getnext " + sys + ".2.0",  //
                                                         "getbulk 0 25 " + sys + ".3.0",
                                                         "getnext " + sys + ".3.0",  //
                                                         "getbulk 0 25 " + sys + ".4.0",
                                                         "getnext " + sys + ".4.0",  //
                                                         // the probes
                                                         "getnext " + sys + ".4.1",
                                                         "getnext " + sys + ".5",
                                                         "getnext .1.3.6.1.2.1.2",
                                                         "getnext " + sys + "." + max_arc,
                                                         "getnext " + sys + ".6",
                                                         "getnext " + sys + ".5.0",
                                                         // behind the skipped variable
                                                         "getbulk 0 25 " + sys + ".5.0",
                                                     }));
}

// An unreadable variable inside the subtree and another just after it: the
// readable ones between them are still read, and the walk ends quietly.
TEST(WalkScripted, GenErrPastTheEndBoundsTheSearch) {
    auto script = system_group();
    // Both sys.5.0 and the integer past the prefix fail here.
    script.gen_err_on(sys + ".5.0").gen_err_on(".1.3.6.1.2.1.2.1.0");
    auto agent = start_agent(script);
    ASSERT_TRUE(agent);
    const dedu::WalkEnd end = dedu::Subtree{O(sys)};
    auto w = walk(agent->port(), dedu::SnmpVersion::V2c, sys, end);
    ASSERT_TRUE(w.result.has_value()) << w.result.error();
    EXPECT_EQ(w.oids, sys_oids({1, 2, 3, 4, 6, 7}));
    EXPECT_EQ(w.result->gen_err_skips, 1u);
    EXPECT_FALSE(w.result->nothing_answered);
    EXPECT_EQ(w.err, skip_line(sys + ".4.0", sys + ".5.0"));
    auto lines = e2e::request_lines(agent->requests());
    // The first search: bounded by the probe past the end, no shortcut.
    const Lines first_search = {"getnext " + sys + ".4.1", "getnext " + sys + ".5", "getnext .1.3.6.1.2.1.2",
                                "getnext " + sys + ".6", "getnext " + sys + ".5.0"};
    // The first ten requests are the same five GETBULK and GETNEXT pairs as in the worked example,
    // and the search starts right after them.
    ASSERT_GE(lines.size(), 10 + first_search.size());
    // Here the probe from .1.3.6.1.2.1.2 reaches the failing integer and fails too, so the search
    // moves to sys.6 with no probe at sys.max_arc.
    EXPECT_EQ(Lines(lines.begin() + 10, lines.begin() + 10 + static_cast<std::ptrdiff_t>(first_search.size())),
              first_search);
}

TEST(WalkScripted, OnlyTheFirstVariableAfterTheSubtreeIsUnreadable) {
    auto script = system_group();
    // Only the integer past the prefix fails. The first batch from sys includes it, yet all seven
    // variables under the prefix still arrive.
    script.gen_err_on(".1.3.6.1.2.1.2.1.0");
    auto agent = start_agent(script);
    ASSERT_TRUE(agent);
    const dedu::WalkEnd end = dedu::Subtree{O(sys)};
    auto w = walk(agent->port(), dedu::SnmpVersion::V2c, sys, end);
    ASSERT_TRUE(w.result.has_value()) << w.result.error();
    EXPECT_EQ(w.oids, sys_oids({1, 2, 3, 4, 5, 6, 7}));
    // A failing variable outside the walked range is not counted as a skipped stretch and prints
    // no warning.
    EXPECT_EQ(w.result->gen_err_skips, 0u);
    EXPECT_FALSE(w.result->nothing_answered);
    EXPECT_EQ(w.err, "");
}

// A rule that sets only an error and its index; the tests that add it expect every request to draw
// genErr.
ScriptedAgent::Rule gen_err_always() {
    ScriptedAgent::Rule r;
    r.error = "genErr";
    r.error_index = 1;
    return r;
}

// An agent that fails everything is not an empty subtree.
TEST(WalkScripted, NothingAnsweredButGenErr) {
    auto script = system_group();
    script.rule(gen_err_always());
    auto agent = start_agent(script);
    ASSERT_TRUE(agent);
    const dedu::WalkEnd end = dedu::Subtree{O(sys)};
    auto w = walk(agent->port(), dedu::SnmpVersion::V2c, sys, end);
    ASSERT_TRUE(w.result.has_value()) << w.result.error();
    // With no variable ever read, the summary reports nothing delivered, nothing answered and no
    // counted stretch, which lets a caller tell a failing agent from an empty subtree.
    EXPECT_FALSE(w.result->delivered);
    EXPECT_EQ(w.result->gen_err_skips, 0u);
    EXPECT_TRUE(w.result->nothing_answered);
    EXPECT_EQ(w.err, "");
    auto lines = e2e::request_lines(agent->requests());
    ASSERT_GE(lines.size(), 4u);
    // The walk tries a batch, a GETNEXT, a probe past the prefix and one from sys.0 first, and its
    // last probe starts from sys.max_arc.
    EXPECT_EQ(Lines(lines.begin(), lines.begin() + 4),
              (Lines{"getbulk 0 25 " + sys, "getnext " + sys, "getnext .1.3.6.1.2.1.2", "getnext " + sys + ".0"}));
    EXPECT_EQ(lines.back(), "getnext " + sys + "." + max_arc);

    // An empty subtree on an agent that answers is a plain empty walk.
    auto plain = start_agent(system_group());
    ASSERT_TRUE(plain);
    // No scripted variable lies under sys.9, so the first answer is already past the prefix:
    // nothing is delivered, but the agent did answer.
    const dedu::WalkEnd nothing_there = dedu::Subtree{O(".1.3.6.1.2.1.1.9")};
    auto quiet = walk(plain->port(), dedu::SnmpVersion::V2c, ".1.3.6.1.2.1.1.9", nothing_there);
    ASSERT_TRUE(quiet.result.has_value()) << quiet.result.error();
    EXPECT_FALSE(quiet.result->delivered);
    EXPECT_FALSE(quiet.result->nothing_answered);
}

TEST(WalkScripted, EveryProbeGenErrThroughAStopOid) {
    auto script = system_group();
    script.rule(gen_err_always());
    auto agent = start_agent(script);
    ASSERT_TRUE(agent);
    // The stop OID .2.0 lies past every scripted variable.
    const dedu::WalkEnd end = dedu::Through{O(".2.0")};
    auto w = walk(agent->port(), dedu::SnmpVersion::V2c, ".1.3.6.1", end);
    ASSERT_FALSE(w.result.has_value());
    EXPECT_EQ(w.result.error(), "the agent returned genErr for every request after .1.3.6.1");
    // After the first GETNEXT, each probe raises the last arc of an ever shorter prefix: .1.3.6.2,
    // .1.3.7, .1.4, then the stop OID .2.0 itself. Every one fails, so the walk ends in an error
    // naming its start.
    EXPECT_EQ(e2e::request_lines(agent->requests()),
              (Lines{"getbulk 0 25 .1.3.6.1", "getnext .1.3.6.1", "getnext .1.3.6.2", "getnext .1.3.7", "getnext .1.4",
                     "getnext .2.0"}));
}

TEST(WalkScripted, TooBigHalvesTheBatchThenGetNext) {
    auto script = system_group();
    // Every GETBULK in this test draws tooBig.
    script.too_big_above(0);
    // Aimed at the seventh request, which in the expected list below is the GETNEXT from sys.2.0.
    ScriptedAgent::Rule too_big_next;
    too_big_next.pdu = {"getnext"};
    too_big_next.nth = {7};
    too_big_next.error = "tooBig";
    too_big_next.error_index = 0;
    script.rule(too_big_next);
    auto agent = start_agent(script);
    ASSERT_TRUE(agent);
    const dedu::WalkEnd end = dedu::Subtree{O(sys)};
    auto w = walk(agent->port(), dedu::SnmpVersion::V2c, sys, end);
    ASSERT_FALSE(w.result.has_value());
    EXPECT_EQ(w.result.error(),
              fmt::format("SNMP walk failed: SNMP error from 127.0.0.1:{}: tooBig at index 0", agent->port()));
    EXPECT_EQ(w.oids, sys_oids({1, 2}));
    // Batch sizes halve with integer division, 25, 12, 6, 3, and after 3 the walk drops to
    // GETNEXT. It reads sys.1.0 and sys.2.0, then the tooBig on a single GETNEXT leaves nothing
    // smaller to try, so the error is returned.
    EXPECT_EQ(e2e::request_lines(agent->requests()),
              (Lines{"getbulk 0 25 " + sys, "getbulk 0 12 " + sys, "getbulk 0 6 " + sys, "getbulk 0 3 " + sys,
                     "getnext " + sys, "getnext " + sys + ".1.0", "getnext " + sys + ".2.0"}));
}

TEST(WalkScripted, TooBigShrinksOnlyAsFarAsNeeded) {
    auto script = system_group();
    // From the expected requests, batches of 25, 12 and 6 draw tooBig and a batch of 3 is
    // answered.
    script.too_big_above(5);
    auto agent = start_agent(script);
    ASSERT_TRUE(agent);
    const dedu::WalkEnd end = dedu::Subtree{O(sys)};
    auto w = walk(agent->port(), dedu::SnmpVersion::V2c, sys, end);
    ASSERT_TRUE(w.result.has_value()) << w.result.error();
    EXPECT_EQ(w.oids, sys_oids({1, 2, 3, 4, 5, 6, 7}));
    // The size stays at 3 once it works: sys yields .1.0 to .3.0, sys.3.0 yields .4.0 to .6.0, and
    // sys.6.0 yields sys.7.0 plus the integer past the prefix, which ends the walk after six
    // requests.
    EXPECT_EQ(e2e::request_lines(agent->requests()),
              (Lines{"getbulk 0 25 " + sys, "getbulk 0 12 " + sys, "getbulk 0 6 " + sys, "getbulk 0 3 " + sys,
                     "getbulk 0 3 " + sys + ".3.0", "getbulk 0 3 " + sys + ".6.0"}));
}

TEST(WalkScripted, OidThatDoesNotIncrease) {
    struct Case {
        std::string name;
        dedu::SnmpVersion version;
        bool repeat;  // else a smaller OID
        std::string error;
    };
    const std::vector<Case> cases = {
        {"GETBULK, repeated", dedu::SnmpVersion::V2c, true,
         "agent returned OID " + sys + ".2.0 that does not increase"},
        {"GETBULK, smaller", dedu::SnmpVersion::V2c, false, "agent returned OID " + sys + ".2 that does not increase"},
        {"GETNEXT, repeated", dedu::SnmpVersion::V1, true, "unexpected SNMP response (1 varbind(s))"},
        {"GETNEXT, smaller", dedu::SnmpVersion::V1, false, "unexpected SNMP response (1 varbind(s))"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto script = system_group();
        ScriptedAgent::Rule r;
        // In a batch the third variable names the second's OID, or one below it.
        if (c.repeat) r.repeat_oid = {sys + ".3.0"};
        else r.decrease_oid = {sys + ".3.0"};
        script.rule(r);
        auto agent = start_agent(script);
        ASSERT_TRUE(agent);
        const dedu::WalkEnd end = dedu::Subtree{O(sys)};
        // Over GETBULK the engine names the offending OID; over SNMPv1 GETNEXT the same bad answer
        // is rejected with the generic varbind-count error. In both cases sys.1.0 and sys.2.0 are
        // delivered before the walk stops.
        auto w = walk(agent->port(), c.version, sys, end);
        ASSERT_FALSE(w.result.has_value());
        EXPECT_EQ(w.result.error(), c.error);
        EXPECT_EQ(w.oids, sys_oids({1, 2}));
    }
}

TEST(WalkScripted, ExceptionInTheMiddleOfABatch) {
    auto script = system_group();
    ScriptedAgent::Rule r;
    // endOfMibView takes the place of sys.4.0 inside the first batch.
    r.value_at = {{sys + ".4.0", e2e::end_of_mib_view()}};
    script.rule(r);
    auto agent = start_agent(script);
    ASSERT_TRUE(agent);
    const dedu::WalkEnd end = dedu::Subtree{O(".1.3.6.1.2.1")};
    // The end here is the wider .1.3.6.1.2.1, so only the exception stops the walk after sys.3.0,
    // with no further request.
    auto w = walk(agent->port(), dedu::SnmpVersion::V2c, sys, end);
    ASSERT_TRUE(w.result.has_value()) << w.result.error();
    EXPECT_EQ(w.oids, sys_oids({1, 2, 3}));
    EXPECT_EQ(e2e::request_lines(agent->requests()), Lines{"getbulk 0 25 " + sys});
}

TEST(WalkScripted, GetNextExceptions) {
    struct Case {
        std::string name;
        e2e::ScriptValue value;
        bool ok;
    };
    const std::vector<Case> cases = {
        {"noSuchInstance", e2e::no_such_instance(), false},
        {"noSuchObject", e2e::no_such_object(), false},
        {"endOfMibView", e2e::end_of_mib_view(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto script = system_group();
        // Every GETBULK fails, so the walk goes on by GETNEXT: the second request reads sys.1.0,
        // and the fourth, from sys.1.0, gets the canned answer.
        ScriptedAgent::Rule bulk;
        bulk.pdu = {"getbulk"};
        bulk.error = "genErr";
        bulk.error_index = 1;
        script.rule(bulk);
        // The second GETNEXT, for sysDescr.0; endOfMibView under the OID
        // asked for is how a view ends, the others are no answer to it.
        ScriptedAgent::Canned answer;
        answer.bindings = std::vector<e2e::Binding>{{c.ok ? sys + ".1.0" : sys + ".2.0", c.value}};
        script.canned(4, answer);
        auto agent = start_agent(script);
        ASSERT_TRUE(agent);
        const dedu::WalkEnd end = dedu::Subtree{O(sys)};
        auto w = walk(agent->port(), dedu::SnmpVersion::V2c, sys, end);
        EXPECT_EQ(w.oids, sys_oids({1}));
        if (c.ok) {
            ASSERT_TRUE(w.result.has_value()) << w.result.error();
        } else {
            ASSERT_FALSE(w.result.has_value());
            EXPECT_EQ(w.result.error(), "unexpected SNMP response (1 varbind(s))");
        }
        // Both outcomes stop at that fourth request.
        EXPECT_EQ(agent->requests().size(), 4u);
    }
}

TEST(WalkScripted, GetNextWithTwoBindings) {
    auto script = system_group();
    ScriptedAgent::Rule r;
    // Every answer gets an extra binding past the prefix.
    r.append = {{sys + ".9.0", e2e::integer(9)}};
    script.rule(r);
    auto agent = start_agent(script);
    ASSERT_TRUE(agent);
    const dedu::WalkEnd end = dedu::Subtree{O(sys)};
    // Over SNMPv1 the first GETNEXT answer then holds two bindings and is rejected before any OID
    // is delivered.
    auto w = walk(agent->port(), dedu::SnmpVersion::V1, sys, end);
    ASSERT_FALSE(w.result.has_value());
    EXPECT_EQ(w.result.error(), "unexpected SNMP response (2 varbind(s))");
    EXPECT_TRUE(w.oids.empty());
}

TEST(WalkScripted, EmptyBulkAnswerEndsTheWalk) {
    auto script = system_group();
    ScriptedAgent::Rule r;
    // Answers are cut to no bindings at all.
    r.truncate = 0;
    script.rule(r);
    auto agent = start_agent(script);
    ASSERT_TRUE(agent);
    const dedu::WalkEnd end = dedu::Subtree{O(sys)};
    auto w = walk(agent->port(), dedu::SnmpVersion::V2c, sys, end);
    ASSERT_TRUE(w.result.has_value()) << w.result.error();
    // An empty batch ends the walk as a success with nothing delivered and no second request.
    EXPECT_FALSE(w.result->delivered);
    EXPECT_EQ(agent->requests().size(), 1u);
}

TEST(WalkScripted, ThroughAStopOid) {
    struct Case {
        std::string name;
        std::string start;
        std::string stop;
        Lines oids;
        std::size_t requests;
    };
    // Each case finishes in one batch of 25, since the script holds eight variables. A stop OID
    // that names a variable is delivered, sys.4.5 lies between sys.4.0 and sys.5.0, a stop before
    // the start delivers nothing but still costs one request, and a stop past every variable ends
    // where the agent's variables end.
    const std::vector<Case> cases = {
        {"into another subtree, the stop OID included",
         sys + ".6.0",
         ".1.3.6.1.2.1.2.1.0",
         {sys + ".7.0", ".1.3.6.1.2.1.2.1.0"},
         1},
        {"a stop OID between variables", sys + ".2.0", sys + ".4.5", sys_oids({3, 4}), 1},
        {"a stop OID before the start", sys + ".4.0", sys + ".1.0", {}, 1},
        {"a stop OID past every variable", sys + ".6.0", ".2.9", {sys + ".7.0", ".1.3.6.1.2.1.2.1.0"}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto agent = start_agent(system_group());
        ASSERT_TRUE(agent);
        const dedu::WalkEnd end = dedu::Through{O(c.stop)};
        auto w = walk(agent->port(), dedu::SnmpVersion::V2c, c.start, end);
        ASSERT_TRUE(w.result.has_value()) << w.result.error();
        EXPECT_EQ(w.oids, c.oids);
        // delivered must match whether any OID reached the callback.
        EXPECT_EQ(w.result->delivered, !c.oids.empty());
        EXPECT_EQ(agent->requests().size(), c.requests);
    }
}

TEST(WalkScripted, OneArcStartAndV1End) {
    auto agent = start_agent(system_group());
    ASSERT_TRUE(agent);
    const dedu::WalkEnd end = dedu::Subtree{O(".1")};
    auto w = walk(agent->port(), dedu::SnmpVersion::V2c, ".1", end);
    ASSERT_TRUE(w.result.has_value()) << w.result.error();
    // All eight scripted variables, the integer past sys included, since .1 covers them all.
    EXPECT_EQ(w.oids.size(), 8u);
    auto lines = e2e::request_lines(agent->requests());
    ASSERT_FALSE(lines.empty());
    // A one-arc start is sent as .1.0.
    EXPECT_EQ(lines.front(), "getbulk 0 25 .1.0");

    // SNMPv1: GETNEXT only, and the agent's noSuchName at the end of its view ends the walk.
    auto v1_agent = start_agent(system_group());
    ASSERT_TRUE(v1_agent);
    auto v1 = walk(v1_agent->port(), dedu::SnmpVersion::V1, ".1", end);
    ASSERT_TRUE(v1.result.has_value()) << v1.result.error();
    EXPECT_EQ(v1.oids, w.oids);
    auto v1_lines = e2e::request_lines(v1_agent->requests());
    // Nine GETNEXTs: one from .1.0 and one from each of the eight variables, the last of which
    // draws the noSuchName that ends the walk.
    ASSERT_EQ(v1_lines.size(), 9u);
    EXPECT_EQ(v1_lines.front(), "getnext .1.0");
    EXPECT_EQ(v1_lines.back(), "getnext .1.3.6.1.2.1.2.1.0");
}

TEST(WalkScripted, CallbackFailureStopsTheWalk) {
    auto agent = start_agent(system_group());
    ASSERT_TRUE(agent);
    const dedu::WalkEnd end = dedu::Subtree{O(sys)};
    // Over SNMPv1 each request delivers one OID: the third GETNEXT returns sys.3.0, the callback
    // rejects it, and no fourth request is sent.
    auto w = walk(agent->port(), dedu::SnmpVersion::V1, sys, end, 3);
    ASSERT_FALSE(w.result.has_value());
    EXPECT_EQ(w.result.error(), "failed to write output: stop");
    EXPECT_EQ(w.oids, sys_oids({1, 2}));
    EXPECT_EQ(agent->requests().size(), 3u);
}

// A stretch is reported when it is skipped, not with the summary: a walk
// that fails later has still told of it.
TEST(WalkScripted, SkippedStretchIsReportedBeforeALaterFailure) {
    auto script = system_group();
    script.gen_err_on(sys + ".5.0");
    auto agent = start_agent(script);
    ASSERT_TRUE(agent);
    const dedu::WalkEnd end = dedu::Subtree{O(sys)};
    // With fail_at 5 the failure comes at sys.6.0, after the skip of sys.5.0 has already been
    // reported.
    auto w = walk(agent->port(), dedu::SnmpVersion::V2c, sys, end, 5);
    ASSERT_FALSE(w.result.has_value());
    EXPECT_EQ(w.result.error(), "failed to write output: stop");
    EXPECT_EQ(w.oids, sys_oids({1, 2, 3, 4}));
    EXPECT_EQ(w.err, skip_line(sys + ".4.0", sys + ".5.0"));
}

TEST(WalkScripted, StaleAndForeignDatagramsAreIgnored) {
    auto script = system_group();
    // Two decoy datagrams are set to come ahead of the agent's answers.
    script.gen_err_on(sys + ".5.0").decoys_before({"stale", "foreign_port"});
    auto agent = start_agent(script);
    ASSERT_TRUE(agent);
    const dedu::WalkEnd end = dedu::Subtree{O(sys)};
    auto w = walk(agent->port(), dedu::SnmpVersion::V2c, sys, end);
    ASSERT_TRUE(w.result.has_value()) << w.result.error();
    EXPECT_EQ(w.oids, sys_oids({1, 2, 3, 4, 6, 7}));
    EXPECT_EQ(w.result->gen_err_skips, 1u);
    // Seventeen is the worked example's count (ten steps, six probes, one batch), so the decoys
    // caused no extra request.
    EXPECT_EQ(agent->requests().size(), 17u);
}

// ---- get_exact ----

struct Exact {
    // Starts as an error for the same reason as in Walked.
    std::expected<dedu::ExactOutcome, std::string> result = std::unexpected(std::string("did not run"));
};

// Runs dedu::get_exact once over a new client; the timeout goes to the connection.
Exact get_exact(std::uint16_t port, dedu::SnmpVersion version, const std::string& oid,
                std::chrono::seconds timeout = e2e::peer_timeout) {
    Exact out;
    with_client(
        port, session(version),
        [&](snmp::Client& client) -> asio::awaitable<void> {
            Oid asked = O(oid);
            out.result = co_await dedu::get_exact(client, asked);
        },
        timeout);
    return out;
}

TEST(GetExactScripted, Outcomes) {
    auto script = system_group();
    script.gen_err_on(sys + ".5.0");
    ScriptedAgent::Rule other;
    // A GET for sys.6.0 is answered with a binding under sys.7.0.
    other.replace_oid = {{sys + ".6.0", sys + ".7.0"}};
    other.pdu = {"get"};
    script.rule(other);
    auto agent = start_agent(script);
    ASSERT_TRUE(agent);

    struct Case {
        std::string name;
        dedu::SnmpVersion version;
        std::string oid;
        std::string outcome;  // present absent generr
    };
    const std::vector<Case> cases = {
        {"present", dedu::SnmpVersion::V2c, sys + ".1.0", "present"},
        {"noSuchInstance", dedu::SnmpVersion::V2c, sys + ".1.1", "absent"},
        {"noSuchObject", dedu::SnmpVersion::V2c, ".1.3.6.1.4.1.9.9", "absent"},
        {"SNMPv1 noSuchName", dedu::SnmpVersion::V1, sys + ".1.1", "absent"},
        {"a binding for another OID", dedu::SnmpVersion::V2c, sys + ".6.0", "absent"},
        {"genErr", dedu::SnmpVersion::V2c, sys + ".5.0", "generr"},
        {"present over SNMPv1", dedu::SnmpVersion::V1, sys + ".2.0", "present"},
        {"one arc: nothing sent", dedu::SnmpVersion::V2c, ".1", "absent"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Counting requests before each case shows how many that case sent.
        const std::size_t before = agent->requests().size();
        auto got = get_exact(agent->port(), c.version, c.oid);
        ASSERT_TRUE(got.result.has_value()) << got.result.error();
        // Any outcome that is neither Present nor Absent counts as generr.
        std::string outcome = std::holds_alternative<dedu::exact::Present>(*got.result)  ? "present"
                              : std::holds_alternative<dedu::exact::Absent>(*got.result) ? "absent"
                                                                                         : "generr";
        EXPECT_EQ(outcome, c.outcome);
        if (auto* present = std::get_if<dedu::exact::Present>(&*got.result)) {
            // A present result carries the varbind under exactly the OID asked for.
            EXPECT_EQ(T(present->varbind.oid), c.oid);
        }
        const std::size_t sent = agent->requests().size() - before;
        // Every case sends one GET except the one-arc OID, which is answered absent with no
        // request.
        EXPECT_EQ(sent, c.oid == ".1" ? 0u : 1u);
    }
}

TEST(GetExactScripted, TimeoutIsAnError) {
    auto script = system_group();
    // From the first request on, the agent answers nothing.
    script.silence_after(0);
    auto agent = start_agent(script);
    ASSERT_TRUE(agent);
    // The one-second timeout passed here shows up in the error text.
    auto got = get_exact(agent->port(), dedu::SnmpVersion::V2c, sys + ".1.0", std::chrono::seconds(1));
    ASSERT_FALSE(got.result.has_value());
    EXPECT_TRUE(got.result.error().starts_with("SNMP GET failed: timeout after 1s waiting for")) << got.result.error();
}

// ---- against snmpd, beside Net-SNMP's snmpwalk ----

class WalkSnmpd : public ::testing::Test {
protected:
    // Starts one agent for the whole suite. The community walk from the loopback address sees only
    // the view walkview, and both the engine and snmpwalk use it, so both see the same OIDs.
    static void SetUpTestSuite() {
        e2e::AgentOptions options;
        // A view whose OIDs stay put while the tests run.
        options.extra_config = {"view walkview included .1.3.6.1.2.1.1", "view walkview included .1.3.6.1.2.1.2",
                                "view walkview included .1.3.6.1.6.3.1.1.6", "rocommunity walk 127.0.0.1 -V walkview"};
        auto started = e2e::SnmpAgent::start(options);
        ASSERT_TRUE(started.has_value()) << started.error();
        agent_ = std::move(*started);
    }
    // Releases the shared agent after the suite's last test.
    static void TearDownTestSuite() { agent_.reset(); }

    // The OIDs snmpwalk -On prints, in order.
    static Lines snmpwalk(const std::string& version, const std::string& start) {
        // snmpwalk runs with an environment built on a fresh temporary folder, numeric OIDs (-On),
        // no retries (-r 0) and the suite's timeout in seconds.
        testdata::TempFolder home;
        e2e::RunOptions run;
        run.env = e2e::netsnmp_environment(home.path());
        auto r = e2e::run_program(
            "/usr/bin/snmpwalk",
            {"-On", "-v" + version, "-c", "walk", "-r", "0", "-t", std::to_string(e2e::peer_timeout.count()),
             fmt::format("127.0.0.1:{}", agent_->port()), start},
            run);
        // A nonzero exit fails the test and shows snmpwalk's error output.
        EXPECT_EQ(r.exit_status, 0) << r.err;
        Lines oids;
        std::size_t at = 0;
        // Splits the output into lines; the last line may have no newline.
        while (at < r.out.size()) {
            std::size_t end = r.out.find('\n', at);
            if (end == std::string::npos) end = r.out.size();
            std::string line = r.out.substr(at, end - at);
            at = end + 1;
            auto eq = line.find(" = ");
            // The closing endOfMibView is shown too, under the last OID.
            if (line.find(" = No more variables left in this MIB View") != std::string::npos) continue;
            // Only lines that start with a dot and hold " = " name a variable, whose OID is the
            // text before " = "; other lines, such as continuation lines of long values, are
            // dropped.
            if (line.starts_with(".") && eq != std::string::npos) oids.push_back(line.substr(0, eq));
        }
        return oids;
    }

    // Shared by every test in the suite and set once in SetUpTestSuite.
    static std::unique_ptr<e2e::SnmpAgent> agent_;
};

std::unique_ptr<e2e::SnmpAgent> WalkSnmpd::agent_;

TEST_F(WalkSnmpd, V2cWholeViewMatchesSnmpwalk) {
    const dedu::WalkEnd end = dedu::Subtree{O(".1")};
    // The community walk is the one tied to the configured view.
    auto w = walk(agent_->port(), dedu::SnmpVersion::V2c, ".1", end, 0, "walk");
    ASSERT_TRUE(w.result.has_value()) << w.result.error();
    auto expected = snmpwalk("2c", ".1");
    // More than 20 OIDs guards against two empty walks matching each other.
    EXPECT_GT(expected.size(), 20u);
    EXPECT_EQ(w.oids, expected);
    EXPECT_FALSE(w.result->nothing_answered);
}

TEST_F(WalkSnmpd, V1WalkEndsOnNoSuchName) {
    // The subtree reaches past the end of the view, so only noSuchName ends it.
    const dedu::WalkEnd end = dedu::Subtree{O(".1.3.6")};
    auto w = walk(agent_->port(), dedu::SnmpVersion::V1, ".1.3.6.1.2.1.2", end, 0, "walk");
    ASSERT_TRUE(w.result.has_value()) << w.result.error();
    // snmpwalk starts from the subtree's root, so its list is cut below to the part after the
    // engine's start.
    auto expected = snmpwalk("1", ".1.3.6");
    Lines tail;
    for (const auto& o : expected)
        if (snmp::oid_less(O(".1.3.6.1.2.1.2"), O(o))) tail.push_back(o);
    EXPECT_GT(tail.size(), 5u);
    EXPECT_EQ(w.oids, tail);
}

TEST_F(WalkSnmpd, GetExact) {
    // An instance inside the configured view.
    auto present = get_exact(agent_->port(), dedu::SnmpVersion::V2c, ".1.3.6.1.2.1.1.5.0");
    ASSERT_TRUE(present.result.has_value()) << present.result.error();
    EXPECT_TRUE(std::holds_alternative<dedu::exact::Present>(*present.result));
    for (auto version : {dedu::SnmpVersion::V1, dedu::SnmpVersion::V2c}) {
        // Both SNMPv1 and SNMPv2c must report this instance as Absent, not as an error.
        auto absent = get_exact(agent_->port(), version, ".1.3.6.1.2.1.1.5.1");
        ASSERT_TRUE(absent.result.has_value()) << absent.result.error();
        EXPECT_TRUE(std::holds_alternative<dedu::exact::Absent>(*absent.result));
    }
}

}  // namespace
