/*
 * Walks an agent's variables from a start OID with GETBULK or GETNEXT requests, handing each one
 * to on_varbind, until the end test, an exception value, noSuchName or an empty answer stops it. A
 * GETNEXT that meets genErr starts search_resume_oid, which calls probe_once through a Prober for
 * one GETNEXT per candidate OID and returns a resume OID; the walk reports the skipped stretch and
 * goes on from there. Every OID is shaped by repair_probe_oid before it is sent, and is_past_end
 * applies the Subtree or Through end. get_exact and heard_only_gen_err serve the single exact GET
 * of one OID.
 */
#include "dedu-zoz/walk/walker.hpp"
#include "dedu-zoz/walk/detail/walker_detail.hpp"

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "snmp/oid.hpp"

namespace dedu {

namespace {

// The largest arc a request can hold: an arc already at it has no raised sibling, so Phase A skips
// it and raised saturates there.
constexpr std::uint32_t max_arc = std::numeric_limits<std::uint32_t>::max();
// The first max-repetitions for GETBULK; each tooBig halves it, and it never grows again.
constexpr std::uint32_t first_batch = 25;
// A prefix one arc longer must still fit a request.
constexpr std::size_t max_prefix_arcs = snmp::max_oid_arcs - 1;

snmp::Oid with_arc(const snmp::Oid& prefix, std::uint32_t arc) {
    snmp::Oid oid = prefix;
    oid.push_back(arc);
    return oid;
}

std::uint32_t raised(std::uint32_t arc) { return arc == max_arc ? max_arc : arc + 1; }

bool has_status(const snmp::Error& error, std::int32_t status) { return error.innermost_status() == status; }

std::string walk_failed(const snmp::Error& error) { return fmt::format("SNMP walk failed: {}", error.text()); }

}  // namespace

// Subtree .1.3.6.1: .1.3.6.1.5 is inside and .1.3.6.2 is past. Through: only OIDs ordered strictly
// after the stop are past, so the stop itself is still inside.
bool is_past_end(const WalkEnd& end, const snmp::Oid& oid) {
    if (const auto* subtree = std::get_if<Subtree>(&end)) return !snmp::oid_starts_with(oid, subtree->prefix);
    return std::get<Through>(end).stop < oid;
}

bool is_no_such_name(const snmp::Error& error) { return has_status(error, snmp::status_no_such_name); }

// The first two arcs share one encoded number, 40 times the first plus the second, so under a
// first arc of 0 or 1 a second arc of 40 or more cannot exist; the request carries the next OID
// that can. Example: .1.45.7 becomes .2.0, and .3 becomes .3.0.
snmp::Oid repair_probe_oid(const snmp::Oid& oid) {
    if (oid.size() == 1) return snmp::Oid{oid[0], 0};
    if (oid.size() >= 2 && oid[0] <= 1 && oid[1] >= 40) return snmp::Oid{oid[0] + 1, 0};
    return oid;
}

namespace {

// An answer or noSuchName counts as heard and Answered; genErr becomes GenErr or GenErrPastEnd,
// judged by the OID actually sent; any other error ends the walk with its message.
asio::awaitable<std::expected<Probed, std::string>> probe_once(snmp::Client& client, const WalkEnd& end,
                                                               snmp::Oid probe) {
    snmp::Oid sent = repair_probe_oid(probe);
    // Nothing can lie beyond an OID that no request can carry.
    if (!snmp::is_encodable(sent)) co_return Probed{ProbeOutcome::Answered, false};
    const bool past = is_past_end(end, sent);
    auto answer = co_await client.get_next(std::move(sent));
    if (answer) co_return Probed{ProbeOutcome::Answered, true};
    if (has_status(answer.error(), snmp::status_gen_err))
        co_return Probed{past ? ProbeOutcome::GenErrPastEnd : ProbeOutcome::GenErr, false};
    if (is_no_such_name(answer.error())) co_return Probed{ProbeOutcome::Answered, true};
    co_return std::unexpected(walk_failed(answer.error()));
}

}  // namespace

// Phase A finds the deepest level of `last` at which a raised arc is
// answered; Phase B then narrows the arc below that level, one level per
// pass, to the first place whose GETNEXT is answered.
asio::awaitable<std::expected<SearchResult, std::string>> search_resume_oid(const snmp::Oid& last, const WalkEnd& end,
                                                                            Prober prober) {
    // Set once any probe is heard; done copies it into the result, so the walk can tell an agent
    // that answered something from one that only sent genErr.
    bool heard = false;
    auto probe = [&](const snmp::Oid& candidate) -> asio::awaitable<std::expected<ProbeOutcome, std::string>> {
        auto probed = co_await prober(candidate);
        if (!probed) co_return std::unexpected(std::move(probed.error()));
        heard = heard || probed->heard;
        co_return probed->outcome;
    };
    // Tests the repaired form, the OID probe_once really sends, so the search and the probe agree
    // on which side of the end a candidate lies.
    auto past = [&](const snmp::Oid& candidate) { return is_past_end(end, repair_probe_oid(candidate)); };
    // A probe past the end bounds the search whatever its answer: the
    // variables up to the end must not be dropped because of what lies beyond.
    auto bounds = [&](const snmp::Oid& candidate, ProbeOutcome outcome) {
        return outcome == ProbeOutcome::Answered || past(candidate);
    };
    auto done = [&](snmp::Oid resume) { return SearchResult{resume, past(resume), heard}; };

    const std::size_t n = last.size();
    snmp::Oid prefix;
    std::optional<std::uint32_t> lo;
    snmp::Oid best;
    bool best_answered = false;  // else `best` only bounds the search from past the end
    bool found = false;
    // Phase A, from the deepest arc up: for last .1.3.6.1.2 it probes .1.3.6.1.3, .1.3.6.2,
    // .1.3.7, .1.4 and .2, and stops at the first that bounds. Every probe it passes drew genErr
    // inside the end.
    for (std::size_t i = n; i-- > 0;) {
        if (last[i] == max_arc) continue;
        snmp::Oid candidate(last.begin(), last.begin() + static_cast<std::ptrdiff_t>(i));
        candidate.push_back(last[i] + 1);
        auto outcome = co_await probe(candidate);
        if (!outcome) co_return std::unexpected(std::move(outcome.error()));
        if (!bounds(candidate, *outcome)) continue;
        // prefix keeps last[i] itself, so the narrowing starts inside last's branch at that level;
        // best, the sibling just found, is the upper bound of the stretch.
        prefix.assign(last.begin(), last.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        best_answered = *outcome == ProbeOutcome::Answered;
        best = std::move(candidate);
        found = true;
        break;
    }
    // Every raised sibling drew genErr inside the end, or every arc of last is 4294967295.
    if (!found)
        co_return std::unexpected(
            fmt::format("the agent returned genErr for every request after {}", snmp::with_dot(last)));

    // The levels skipped for an arc of 4294967295 hold nothing between
    // `last` and `best` but `last`'s own branch: narrow inside that branch,
    // so that the search never resumes at or before `last`.
    auto descend_along_last = [&] {
        while (prefix.size() < n && snmp::oid_starts_with(last, prefix) && last[prefix.size()] == max_arc)
            prefix.push_back(max_arc);
        // Keeps the rule that with_arc(prefix, *lo) drew genErr; that OID was a Phase A probe.
        // Example: last .1.3.6.1.2 found at .1.3.6.2 gives prefix .1.3.6.1 and lo 3, the failed
        // .1.3.6.1.3. Outside last's branch, or with prefix equal to last, no failing arc is known
        // and lo stays empty.
        if (prefix.size() < n && snmp::oid_starts_with(last, prefix)) lo = raised(last[prefix.size()]);
        else lo.reset();
    };
    descend_along_last();
    bool best_past = past(best);

    for (;;) {
        // Each pass adds one arc to prefix; once with_arc(prefix, …) could no longer fit a
        // request, the search gives up.
        if (prefix.size() > max_prefix_arcs)
            co_return std::unexpected(
                fmt::format("the agent returned genErr after {}, and the variable it could not read was not found",
                            snmp::with_dot(last)));
        // No arc under prefix is known to fail yet, so arc 0 is tried first; if it bounds, the
        // stretch ends right there.
        if (!lo) {
            snmp::Oid candidate = with_arc(prefix, 0);
            auto outcome = co_await probe(candidate);
            if (!outcome) co_return std::unexpected(std::move(outcome.error()));
            if (bounds(candidate, *outcome)) co_return done(std::move(candidate));
            lo = 0;
        }
        // Skip the rest of the prefix's subtree only to an answered `best`,
        // and never to one past the end: that would end the walk without a
        // word about the readable variables in between.
        if (best_answered) {
            // When even the largest arc under prefix draws genErr inside the end, the answered
            // best becomes the resume without a gallop.
            snmp::Oid candidate = with_arc(prefix, max_arc);
            auto outcome = co_await probe(candidate);
            if (!outcome) co_return std::unexpected(std::move(outcome.error()));
            if (!bounds(candidate, *outcome) && !best_past) co_return done(std::move(best));
        }
        // Gallop from lo by steps of 1, 2, 4 and so on: from lo 3 it probes 4, 6, 10 and 18, each
        // failure moving lo up, until one bounds (hi) or arc 4294967295 also fails.
        std::uint64_t step = 1;
        std::uint32_t hi = 0;
        bool hi_answered = false;
        bool hi_past = false;
        for (;;) {
            // Summed in 64 bits and clamped, so lo + step never wraps past 4294967295.
            const auto c = static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{*lo} + step, max_arc));
            snmp::Oid candidate = with_arc(prefix, c);
            auto outcome = co_await probe(candidate);
            if (!outcome) co_return std::unexpected(std::move(outcome.error()));
            if (bounds(candidate, *outcome)) {
                hi = c;
                hi_answered = *outcome == ProbeOutcome::Answered;
                hi_past = past(candidate);
                break;
            }
            // Nothing under prefix bounds, so the stretch runs up to best, found at the level
            // above.
            if (c == max_arc) co_return done(std::move(best));
            lo = c;
            step = std::min<std::uint64_t>(step * 2, max_arc);
        }
        // Bisection keeps with_arc(prefix, lo) failing and with_arc(prefix, hi) bounding: with lo
        // 6 and hi 10 it probes 8, then 7 or 9, and ends when hi = lo + 1.
        while (hi - *lo > 1) {
            const std::uint32_t mid = *lo + (hi - *lo) / 2;
            snmp::Oid candidate = with_arc(prefix, mid);
            auto outcome = co_await probe(candidate);
            if (!outcome) co_return std::unexpected(std::move(outcome.error()));
            if (bounds(candidate, *outcome)) {
                hi = mid;
                hi_answered = *outcome == ProbeOutcome::Answered;
                hi_past = past(candidate);
            } else {
                lo = mid;
            }
        }
        // The stretch ends inside prefix.lo's subtree, before prefix.hi: prefix.hi is the new
        // best, and the next pass searches the children of prefix.lo.
        best = with_arc(prefix, hi);
        best_answered = hi_answered;
        best_past = hi_past;
        prefix.push_back(*lo);
        descend_along_last();
    }
}

std::string skipped_stretch_text(const SkippedStretch& stretch) {
    return fmt::format("the agent could not read the variables after {} through {} (genErr); skipped them",
                       snmp::with_dot(stretch.last), snmp::with_dot(stretch.resume));
}

std::string nothing_answered_text(const snmp::Oid& start) {
    return fmt::format("the agent answered every request after {} with genErr; nothing there could be read",
                       snmp::with_dot(start));
}

asio::awaitable<std::expected<WalkSummary, std::string>> walk_subtree(snmp::Oid start, snmp::Client& client,
                                                                      const WalkEnd& end, OnVarbind on_varbind,
                                                                      OnSkipped on_skipped) {
    snmp::Oid last = std::move(start);
    // A start of one arc such as .1 becomes .1.0, so last is the OID the first request carries and
    // the first variable is checked against it.
    if (last.size() == 1) last.push_back(0);
    std::uint32_t cell = first_batch;
    WalkSummary summary;
    bool agent_answered = false;

    for (;;) {
        std::vector<snmp::VarBind> batch;
        // SNMPv1 has no GETBULK; a cell of 1, after halving, also falls back to one GETNEXT per
        // step.
        bool by_get_next = client.version() == snmp::Version::V1 || cell < 2;
        if (!by_get_next) {
            std::vector<snmp::Oid> oids{repair_probe_oid(last)};
            auto answer = co_await client.get_bulk(std::move(oids), 0, cell);
            if (answer) {
                agent_answered = true;
                batch = std::move(*answer);
            } else if (has_status(answer.error(), snmp::status_gen_err)) {
                // Retries the same last with one GETNEXT, so only a genErr that persists for a
                // single step starts the search.
                by_get_next = true;
            } else if (has_status(answer.error(), snmp::status_too_big)) {
                agent_answered = true;
                // The agent did answer: 25 becomes 12, 6, 3 and then 1, and from then on requests
                // go by GETNEXT.
                cell /= 2;
                continue;
            } else {
                co_return std::unexpected(walk_failed(answer.error()));
            }
        }
        if (by_get_next) {
            auto answer = co_await client.get_next(repair_probe_oid(last));
            if (answer) {
                agent_answered = true;
                // A GETNEXT answer must hold exactly one variable and no anomalies; anything else
                // ends the walk with an error.
                if (answer->varbinds.size() != 1 || !answer->anomalies.empty())
                    co_return std::unexpected(
                        fmt::format("unexpected SNMP response ({} varbind(s))", answer->varbinds.size()));
                batch = std::move(answer->varbinds);
            } else if (is_no_such_name(answer.error())) {
                // noSuchName to a GETNEXT means nothing follows last, so the walk ends without
                // error.
                co_return summary;
            } else if (has_status(answer.error(), snmp::status_gen_err)) {
                // Captures client and end by reference; both outlive the search awaited just
                // below.
                Prober prober = [&](const snmp::Oid& probe) { return probe_once(client, end, probe); };
                auto found = co_await search_resume_oid(last, end, std::move(prober));
                if (!found) co_return std::unexpected(std::move(found.error()));
                if (found->past_end) {
                    // Set only when neither a walk request nor a probe heard anything but genErr;
                    // heard_only_gen_err weighs it together with the exact GET.
                    summary.nothing_answered = !agent_answered && !found->heard;
                    co_return summary;
                }
                SkippedStretch stretch{std::move(last), std::move(found->resume)};
                if (on_skipped) on_skipped(stretch);
                ++summary.gen_err_skips;
                // The next request starts from resume, whose GETNEXT the search found answered, so
                // delivery goes on with the variable after it.
                last = std::move(stretch.resume);
                continue;
            } else {
                co_return std::unexpected(walk_failed(answer.error()));
            }
        }

        if (batch.empty()) co_return summary;
        // Each variable is checked against the one before it; `last` takes the
        // batch's final OID once, after the batch.
        const snmp::Oid* previous = &last;
        for (const snmp::VarBind& varbind : batch) {
            // An exception value ends the walk; the variables before it in the batch were already
            // delivered.
            if (snmp::is_exception(varbind.value)) co_return summary;
            // Each OID must sort after the one before it, and the first after last; a repeated or
            // falling OID could make the walk loop.
            if (!(*previous < varbind.oid))
                co_return std::unexpected(
                    fmt::format("agent returned OID {} that does not increase", snmp::with_dot(varbind.oid)));
            // The first variable past the end stops delivery; nothing after it in the batch is
            // handed over.
            if (is_past_end(end, varbind.oid)) co_return summary;
            previous = &varbind.oid;
            auto accepted = on_varbind(varbind);
            if (!accepted) co_return std::unexpected(std::move(accepted.error()));
            summary.delivered = true;
        }
        // Moved only after the loop, because previous points into batch until then.
        last = std::move(batch.back().oid);
    }
}

asio::awaitable<std::expected<ExactOutcome, std::string>> get_exact(snmp::Client& client, const snmp::Oid& oid) {
    // Absent with sent false: no request went out, so nothing was heard.
    if (!snmp::is_encodable(oid)) co_return ExactOutcome{exact::Absent{false}};
    snmp::Oid asked = oid;
    auto answer = co_await client.get(std::move(asked));
    if (answer) {
        // Present only for one variable with exactly the asked OID and a value that is no
        // exception; any other answer is Absent with sent true.
        if (answer->varbinds.size() == 1 && answer->anomalies.empty() && answer->varbinds[0].oid == oid &&
            !snmp::is_exception(answer->varbinds[0].value))
            co_return ExactOutcome{exact::Present{std::move(answer->varbinds[0])}};
        co_return ExactOutcome{exact::Absent{}};
    }
    if (is_no_such_name(answer.error())) co_return ExactOutcome{exact::Absent{}};
    if (has_status(answer.error(), snmp::status_gen_err)) co_return ExactOutcome{exact::GenErr{}};
    co_return std::unexpected(fmt::format("SNMP GET failed: {}", answer.error().text()));
}

std::string skipped_variable_text(const snmp::Oid& oid) {
    return fmt::format("the agent could not read {} (genErr); skipped it", snmp::with_dot(oid));
}

bool heard_only_gen_err(const WalkSummary& walk, const ExactOutcome& start) {
    // A walk that heard anything but genErr, or a start OID that was answered, or sent and found
    // Absent, shows that the agent answers.
    if (!walk.nothing_answered) return false;
    if (std::holds_alternative<exact::GenErr>(start)) return true;
    const auto* absent = std::get_if<exact::Absent>(&start);
    return absent && !absent->sent;
}

}  // namespace dedu
