// The genErr search of the walk engine against a simulated agent: the time
// one search takes apart from the network, and how many probes it sends.
#include <benchmark/benchmark.h>

#include <map>

#include "dedu-zoz/walk/detail/walker_detail.hpp"
#include "dedu-zoz/walk/walker.hpp"
#include "snmp/oid.hpp"
#include "snmp/runtime.hpp"

namespace {

using snmp::Oid;

// A simulated agent: readable maps each instance to whether a request that reaches it answers.
// probes counts requests over all searches.
struct Sim {
    std::map<Oid, bool> readable;
    std::size_t probes = 0;
    dedu::ProbeOutcome next(const Oid& probe, const dedu::WalkEnd& end) {
        ++probes;
        Oid sent = dedu::repair_probe_oid(probe);
        // The agent looks at the first entry after the repaired probe. It answers past the last
        // entry or on a readable one, and returns genErr on an unreadable one. The genErr is
        // marked past the end when the sent OID lies outside the walk's end.
        auto it = readable.upper_bound(sent);
        if (it == readable.end() || it->second) return dedu::ProbeOutcome::Answered;
        return dedu::is_past_end(end, sent) ? dedu::ProbeOutcome::GenErrPastEnd : dedu::ProbeOutcome::GenErr;
    }
};

Oid with(Oid base, std::initializer_list<std::uint32_t> arcs) {
    base.insert(base.end(), arcs);
    return base;
}

// A table column of `rows` rows with one unreadable row in the middle.
void search(benchmark::State& state, bool nothing_readable) {
    const Oid column{1, 3, 6, 1, 2, 1, 2, 2, 1, 10};
    const auto rows = static_cast<std::uint32_t>(state.range(0));
    Sim sim;
    // Rows sit at instances 1000 × r, leaving gaps between neighbouring rows.
    for (std::uint32_t r = 1; r <= rows; ++r) sim.readable[with(column, {r * 1000})] = !nothing_readable;
    // bad is a middle row: 10 rows give 10 / 2 + 1 = 6, so bad is 6000. The search starts from row
    // 5000 just before it.
    const std::uint32_t bad = (rows / 2 + 1) * 1000;
    sim.readable[with(column, {bad})] = false;
    // This instance lies outside the column, beyond the Subtree end. It follows the same
    // readability as the rows.
    sim.readable[Oid{1, 3, 6, 1, 2, 1, 2, 2, 1, 11, 1}] = !nothing_readable;
    const dedu::WalkEnd end = dedu::Subtree{column};
    // With nothing readable, the search starts from the column OID itself.
    const Oid last = nothing_readable ? column : with(column, {bad - 1000});
    auto runtime = snmp::Runtime::create();
    std::size_t searches = 0;
    for (auto _ : state) {
        // A fresh prober is built on every iteration because the previous one was moved into
        // search_resume_oid.
        dedu::Prober prober = [&](const Oid& probe) -> asio::awaitable<std::expected<dedu::Probed, std::string>> {
            const dedu::ProbeOutcome outcome = sim.next(probe, end);
            co_return dedu::Probed{outcome, outcome == dedu::ProbeOutcome::Answered};
        };
        auto found = runtime->run(dedu::search_resume_oid(last, end, std::move(prober)));
        benchmark::DoNotOptimize(found);
        ++searches;
    }
    // The counter is the average number of probes per search.
    state.counters["probes"] = static_cast<double>(sim.probes) / static_cast<double>(searches);
}

void BM_SearchOneUnreadableRow(benchmark::State& state) { search(state, false); }
void BM_SearchNothingReadable(benchmark::State& state) { search(state, true); }

// The argument is the row count; 10 and 100000 show how the probe count grows with table size.
BENCHMARK(BM_SearchOneUnreadableRow)->Arg(10)->Arg(100000);
BENCHMARK(BM_SearchNothingReadable)->Arg(10);

}  // namespace
