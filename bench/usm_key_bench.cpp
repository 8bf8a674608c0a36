// Turning a password into a key (1 MiB of the repeated password hashed) beside
// hashing 1 MiB in one write with the same libgcrypt digest: the first should
// cost no more than the hash itself.
#include <benchmark/benchmark.h>

#include <gcrypt.h>

#include <string>
#include <string_view>
#include <vector>

#include "snmp/usm_crypto.hpp"

namespace {

using snmp::AuthAlgorithm;

// Pairs each protocol's benchmark name with the algorithm given to password_to_key and the
// matching libgcrypt digest id used for the one-write hash.
struct Protocol {
    const char* name;
    AuthAlgorithm auth;
    int md;
};

constexpr Protocol protocols[] = {
    {"MD5", AuthAlgorithm::Md5, GCRY_MD_MD5},          {"SHA", AuthAlgorithm::Sha1, GCRY_MD_SHA1},
    {"SHA224", AuthAlgorithm::Sha224, GCRY_MD_SHA224}, {"SHA256", AuthAlgorithm::Sha256, GCRY_MD_SHA256},
    {"SHA384", AuthAlgorithm::Sha384, GCRY_MD_SHA384}, {"SHA512", AuthAlgorithm::Sha512, GCRY_MD_SHA512},
};

constexpr std::string_view password = "bench-auth-pass";

void BM_PasswordToKey(benchmark::State& state, const Protocol& p) {
    // The password's characters are viewed as bytes without a copy.
    const snmp::usm::ByteSpan bytes(reinterpret_cast<const std::uint8_t*>(password.data()), password.size());
    for (auto _ : state) {
        auto key = snmp::usm::password_to_key(p.auth, bytes);
        if (!key) state.SkipWithError(key.error().c_str());
        benchmark::DoNotOptimize(key);
    }
    // Reports 1 MiB per iteration, the amount the derivation hashes, so its bytes per second
    // compare directly with BM_HashMegabyteInOneWrite.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 1048576);
}

void BM_HashMegabyteInOneWrite(benchmark::State& state, const Protocol& p) {
    // libgcrypt is initialised before the first gcry_md_open here. A failure marks the benchmark
    // skipped.
    if (auto ok = snmp::usm::init_crypto(); !ok) state.SkipWithError(ok.error().c_str());
    std::vector<std::uint8_t> megabyte(1048576);
    // Fills the buffer with the password repeated, the same stream the derivation hashes. With 15
    // characters, byte 15 is password[0] again.
    for (std::size_t i = 0; i < megabyte.size(); ++i)
        megabyte[i] = static_cast<std::uint8_t>(password[i % password.size()]);
    for (auto _ : state) {
        gcry_md_hd_t h = nullptr;
        // Each iteration opens a handle, writes the whole megabyte in one call, reads the digest
        // and closes, so handle setup is timed too.
        if (gcry_md_open(&h, p.md, 0)) state.SkipWithError("gcry_md_open failed");
        gcry_md_write(h, megabyte.data(), megabyte.size());
        benchmark::DoNotOptimize(gcry_md_read(h, 0));
        gcry_md_close(h);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 1048576);
}

// Each protocol's key beside its one-write hash, named by the protocol.
const bool registered = [] {
    // This runs during static initialisation of registered, before the benchmarks run. Each
    // protocol adds two benchmarks named like BM_PasswordToKey/SHA256.
    for (const Protocol& p : protocols) {
        benchmark::RegisterBenchmark((std::string("BM_PasswordToKey/") + p.name).c_str(), BM_PasswordToKey, p)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string("BM_HashMegabyteInOneWrite/") + p.name).c_str(),
                                     BM_HashMegabyteInOneWrite, p)
            ->Unit(benchmark::kMicrosecond);
    }
    // The value itself is unused; it exists so the lambda runs at start-up.
    return true;
}();

}  // namespace
