// Opening a catalog and loading a large module file (about 10 MB, some thousands of objects).
// Peak heap use during a load is measured by counting allocations through a replaced operator new.
// The replaced operators pair malloc with free, which GCC cannot see through inlined callers.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>

#include <fmt/format.h>

#include "dedu-zoz/catalog/mibs.hpp"
#include "dedu-zoz/text/parse.hpp"
#include "testdata/mib_index_writer.hpp"

namespace {

// heap_now holds the usable bytes of the blocks currently live through the replaced operators.
// heap_peak holds the highest value heap_now has reached since it was last reset. Relaxed ordering
// is enough because only the totals are read.
std::atomic<std::size_t> heap_now{0};
std::atomic<std::size_t> heap_peak{0};

// Adds the block's usable size rather than the requested size, so the total matches what note_free
// later subtracts for the same pointer. A null pointer adds nothing.
void note_alloc(void* p) {
    if (!p) return;
    // fetch_add returns the total from before this block, so the size is added again to get the
    // new total.
    std::size_t now = heap_now.fetch_add(malloc_usable_size(p), std::memory_order_relaxed) + malloc_usable_size(p);
    std::size_t peak = heap_peak.load(std::memory_order_relaxed);
    // Raises heap_peak to now unless a larger value is already stored. On failure, peak is
    // reloaded and compared again. E.g. peak 100 and now 150, with a racing store of 200, ends the
    // loop without lowering the peak.
    while (now > peak && !heap_peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
}

// Subtracts the same malloc_usable_size that note_alloc added, so a block allocated and freed
// through these operators leaves heap_now unchanged.
void note_free(void* p) {
    if (p) heap_now.fetch_sub(malloc_usable_size(p), std::memory_order_relaxed);
}

}  // namespace

// The array and sized forms below route to this operator and to the plain delete, so counting
// happens in these two only. A zero-byte request asks malloc for one byte so the result is
// non-null; a null result throws bad_alloc.
void* operator new(std::size_t size) {
    void* p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    note_alloc(p);
    return p;
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept {
    note_free(p);
    std::free(p);
}
void operator delete[](void* p) noexcept { operator delete(p); }
// The sized deletes ignore the size argument; note_free measures the block itself, so the count
// stays right whatever size is passed.
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }

namespace {

namespace fs = std::filesystem;

// Creates a temporary folder with one generated module file and an index mapping the module's
// scalar and table OIDs to BIG-MIB. module_bytes and objects record the file size and the number
// of scalars, columns and traps written, for the counters of BM_LoadLargeModule.
struct BigCatalog {
    fs::path folder;
    std::size_t module_bytes = 0;
    std::size_t objects = 0;

    BigCatalog() {
        // The process id in the folder name keeps concurrent runs from sharing a folder.
        folder = fs::temp_directory_path() / fmt::format("mib-load-bench-{}", ::getpid());
        fs::create_directories(folder);
        std::string text = R"({"fv":1,"dt":"202601150000Z","syntax":{)";
        // Writes forty conventions Tc0 to Tc39, each an INTEGER with range 0..1000+t and two
        // labels. The scalars refer to them by s % 40.
        for (int t = 0; t < 40; ++t)
            text += fmt::format(
                R"({}"Tc{}":{{"t":"INTEGER","h":"d","r":["0..{}"],"e":[{{"n":"on","v":1}},{{"n":"off","v":2}}]}})",
                t ? "," : "", t, 1000 + t);
        text += R"(},"scalars":[)";
        // The filler makes up most of the file: 1000 scalars plus 200 × 20 columns give 5000
        // descriptions, or 9.5 MB of filler.
        const std::string description(1900, 'x');
        std::vector<testdata::IndexEntry> entries;
        for (int s = 0; s < 1000; ++s) {
            std::string oid = fmt::format("1.3.6.1.4.1.32473.1.{}", s + 1);
            text += fmt::format(R"({}{{"n":"bigScalar{}","i":"{}","s":"Tc{}","a":"read-write","u":"seconds",)"
                                R"("d":"Scalar {} line one.\nLine two: {}","rf":"RFC 0000"}})",
                                s ? "," : "", s, oid, s % 40, s, description);
            // Index entries exist only for scalars and tables, not for columns or traps. The
            // dereference relies on parse_dotted accepting these generated dotted strings.
            entries.push_back({*dedu::parse_dotted(oid), "BIG-MIB"});
            ++objects;
        }
        text += R"(],"tables":[)";
        for (int t = 0; t < 200; ++t) {
            std::string table = fmt::format("1.3.6.1.4.1.32473.2.{}", t + 1);
            text += fmt::format(R"({}{{"n":"bigTable{}","i":"{}","x":[{{"n":"bigIndex{}","t":"Integer32"}}],"c":[)",
                                t ? "," : "", t, table, t);
            entries.push_back({*dedu::parse_dotted(table), "BIG-MIB"});
            for (int c = 0; c < 20; ++c) {
                // Column OIDs are the table OID plus .1 and the column number, so table T has
                // columns T.1.1 through T.1.20.
                std::string oid = fmt::format("{}.1.{}", table, c + 1);
                text +=
                    fmt::format(R"({}{{"n":"big{}Col{}","i":"{}","t":"OCTET STRING","z":["0..255"],"a":"read-create",)"
                                R"("dv":{{"k":"string","v":"default"}},"d":"Column {} of table {}. {}"}})",
                                c ? "," : "", t, c, oid, c, t, description);
                ++objects;
            }
            text += "]}";
        }
        text += R"(],"traps":[)";
        // Each of the 100 traps names one of the first 100 scalars by name and OID.
        for (int n = 0; n < 100; ++n) {
            text += fmt::format(
                R"({}["1.3.6.1.4.1.32473.0.{}","bigTrap{}",[{{"n":"bigScalar{}","i":"1.3.6.1.4.1.32473.1.{}"}}]])",
                n ? "," : "", n + 1, n, n, n + 1);
            ++objects;
        }
        text += "]}";
        // module_bytes is the size of the JSON text, the divisor of peak_per_file_byte.
        module_bytes = text.size();
        std::ofstream(folder / "BIG-MIB.json", std::ios::binary) << text;
        std::string index = testdata::build_mib_index(entries);
        std::ofstream(folder / "mib-index-20260115-0000.bin", std::ios::binary) << index;
    }
    // remove_all reports errors through ec, so a failed cleanup never throws from the destructor.
    ~BigCatalog() {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
};

// The function-local static builds the fixture on the first call, which comes before any timed
// loop, and removes it at program exit.
BigCatalog& big() {
    static BigCatalog catalog;
    return catalog;
}

void BM_OpenCatalog(benchmark::State& state) {
    const auto& folder = big().folder;
    for (auto _ : state) {
        // Each iteration opens the catalog afresh. A failed open reports its error and marks the
        // benchmark skipped.
        auto catalog = dedu::open_catalog(folder);
        if (!catalog) state.SkipWithError(catalog.error().c_str());
        benchmark::DoNotOptimize(catalog);
    }
}
BENCHMARK(BM_OpenCatalog)->Unit(benchmark::kMillisecond);

void BM_LoadLargeModule(benchmark::State& state) {
    auto& fixture = big();
    // The catalog is opened once, before timing. Each iteration copies it, so every load starts
    // from the catalog as open_catalog returned it, not from one changed by an earlier load.
    auto opened = dedu::open_catalog(fixture.folder);
    if (!opened) {
        state.SkipWithError(opened.error().c_str());
        return;
    }
    std::size_t worst_peak = 0;
    for (auto _ : state) {
        dedu::MibCatalog catalog = *opened;
        // Resetting the peak to the current total just before the load makes heap_peak - before
        // the most extra heap the load held at once. The catalog copy is already inside before.
        // E.g. before 40 MB and a peak of 65 MB give 25 MB.
        const std::size_t before = heap_now.load();
        heap_peak.store(before);
        auto module = dedu::load_module(catalog, "BIG-MIB");
        if (!module) state.SkipWithError("BIG-MIB did not load");
        // worst_peak keeps the largest rise over all iterations.
        worst_peak = std::max(worst_peak, heap_peak.load() - before);
        benchmark::DoNotOptimize(module);
    }
    state.counters["file_MB"] = static_cast<double>(fixture.module_bytes) / 1e6;
    state.counters["objects"] = static_cast<double>(fixture.objects);
    state.counters["peak_MB"] = static_cast<double>(worst_peak) / 1e6;
    // E.g. a worst peak of 25 MB for a 10 MB file gives 2.5 heap bytes per file byte.
    state.counters["peak_per_file_byte"] = static_cast<double>(worst_peak) / static_cast<double>(fixture.module_bytes);
}
BENCHMARK(BM_LoadLargeModule)->Unit(benchmark::kMillisecond);

}  // namespace
