// Seeds plus deterministic mutations through each fuzz target, bounded in count and time.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "testdata/catalog_fixture.hpp"
#include "testdata/mib_index_writer.hpp"
#include "tests/fuzz/fuzz_targets.hpp"

namespace {

namespace fs = std::filesystem;
using Bytes = std::string;
using Target = void (*)(const std::uint8_t*, std::size_t);

// Reads the whole file as bytes; binary mode leaves line endings untouched.
Bytes read_all(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Every file in the fixture catalog folder and the JSON corpus folder under SUITE_SOURCE_DIR, then
// two inline documents: one with nested arrays and an empty object, and a bare empty array.
std::vector<Bytes> json_seeds() {
    std::vector<Bytes> seeds;
    const fs::path source(SUITE_SOURCE_DIR);
    for (const auto& folder : {source / "testdata" / "catalog", source / "tests" / "fuzz" / "corpus" / "json"})
        for (const auto& e : fs::directory_iterator(folder)) seeds.push_back(read_all(e.path()));
    seeds.push_back(R"({"fv":1,"tables":[{"i":"1","n":"t","x":[{"n":"a","y":true,"t":"x"}],"zz":[[[{}]]]}]})");
    seeds.push_back("[]");
    return seeds;
}

// A valid index built from the fixture catalog, its gzip form, a tiny index that includes an entry
// with an empty OID, and at most the first 200 bytes of the valid one.
std::vector<Bytes> index_seeds() {
    Bytes fixture = testdata::build_mib_index(testdata::index_entries_of(testdata::fixture_catalog_source()));
    return {fixture, testdata::gzip_bytes(fixture), testdata::build_mib_index({{{1, 3, 6, 1}, "A"}, {{}, "ROOT"}}, 8),
            fixture.substr(0, 200)};
}

// Tokens that steer mutations toward interesting reader states.
const char* const json_tokens[] = {
    "{",          "}",       "[",     "]",     ",",      ":",  "\"",           "\\",
    "\\u",        "\\ud800", "null",  "true",  "-",      "0",  "1e999",        "9223372036854775808",
    "4294967296", "\"n\"",   "\"t\"", "\"e\"", "\"dv\"", "\n", "\xEF\xBB\xBF", "\x01",
    "[[[[[[[[",   "{\"fv\":"};

// Applies one to four random edits, each to the bytes as left by the one before: bit flips, byte
// overwrites, token inserts, erased or duplicated runs, truncation, splicing with a seed's tail,
// and 4-byte words.
Bytes mutate(const Bytes& input, const std::vector<Bytes>& seeds, std::mt19937& rng) {
    Bytes out = input;
    auto pick = [&](std::size_t n) {
        // Draws uniformly from 0 to n-1 and returns 0 when n is 0, where the distribution's range
        // would be invalid.
        return n == 0 ? std::size_t{0} : std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
    };
    int steps = 1 + static_cast<int>(pick(4));
    for (int s = 0; s < steps; ++s) {
        // at runs from 0 to the size, so inserts can land at the very end; edits that need an
        // existing byte check at < size.
        std::size_t at = pick(out.size() + 1);
        switch (pick(8)) {
        case 0:
            if (!out.empty()) out[pick(out.size())] ^= static_cast<char>(1u << pick(8));
            break;
        case 1:
            if (!out.empty()) out[pick(out.size())] = static_cast<char>(pick(256));
            break;
        case 2: out.insert(at, json_tokens[pick(std::size(json_tokens))]); break;
        case 3:
            // Erases from 1 to min(16, bytes left) bytes.
            if (at < out.size()) out.erase(at, 1 + pick(std::min<std::size_t>(16, out.size() - at)));
            break;
        case 4:
            // Copies up to 32 bytes starting at at and inserts them there; substr stops at the
            // end.
            if (at < out.size()) out.insert(at, out.substr(at, 1 + pick(32)));
            break;
        case 5: out.resize(pick(out.size() + 1)); break;
        case 6: {
            const Bytes& other = seeds[pick(seeds.size())];
            std::size_t from = pick(other.size() + 1);
            // Keeps out's bytes before at and appends another seed's tail from a random point.
            out = out.substr(0, at) + other.substr(from);
            break;
        }
        default:
            // A little-endian word from the interesting set, for binary formats.
            if (at + 4 <= out.size()) {
                static const std::uint32_t words[] = {0,          1,          0x7FFFFFFF, 0x80000000, 0xFFFFFFFF,
                                                      0x40000000, 0x4000000F, 16,         128};
                std::uint32_t w = words[pick(std::size(words))];
                for (int b = 0; b < 4; ++b)
                    out[at + static_cast<std::size_t>(b)] = static_cast<char>((w >> (8 * b)) & 0xFF);
            }
        }
    }
    return out;
}

// Each seed goes through the target unchanged first, then up to rounds mutants, built from the
// seeds in turn (k modulo their count). The fixed RNG seed repeats the same inputs on every run,
// and the three-second deadline stops only the mutation loop, never the seeds.
void run(Target target, const std::vector<Bytes>& seeds, std::uint32_t seed, int rounds) {
    using clock = std::chrono::steady_clock;
    const auto deadline = clock::now() + std::chrono::seconds(3);
    for (const auto& s : seeds) target(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
    std::mt19937 rng(seed);
    for (int k = 0; k < rounds && clock::now() < deadline; ++k) {
        Bytes input = mutate(seeds[static_cast<std::size_t>(k) % seeds.size()], seeds, rng);
        target(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
    }
}

// Each target gets its own RNG seed and up to 20000 mutants.
TEST(FuzzCorpus, ModuleInfoReader) { run(fuzz::module_info_target, json_seeds(), 20260101, 20000); }

TEST(FuzzCorpus, IndexReader) { run(fuzz::index_target, index_seeds(), 20260102, 20000); }

}  // namespace
