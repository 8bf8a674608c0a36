// Decoding and encoding a GETBULK answer of 25 variable bindings.
#include <benchmark/benchmark.h>

#include "snmp/pdu.hpp"

namespace {

// Builds a v2c Response with 25 bindings laid out as five columns of five rows. For binding i the
// OID ends in 1 + i/5 and 1 + i%5, and i%5 chooses the value kind. E.g. i = 7 ends in .2.3 and
// holds Counter32 3000000007.
snmp::CommunityMessage bulk_answer() {
    snmp::Pdu pdu{snmp::PduType::Response, 0x2907b4ee, 0, 0, {}};
    for (std::uint32_t i = 0; i < 25; ++i) {
        snmp::Oid oid{1, 3, 6, 1, 2, 1, 2, 2, 1, 1 + i / 5, 1 + i % 5};
        snmp::Value value;
        switch (i % 5) {
        case 0: value = snmp::Integer{static_cast<std::int32_t>(i)}; break;
        case 1:
            value =
                snmp::OctetString{snmp::Bytes{'e', 't', 'h', '0', ' ', 'i', 'n', 't', 'e', 'r', 'f', 'a', 'c', 'e'}};
            break;
        case 2: value = snmp::Counter32{3000000000u + i}; break;
        case 3: value = snmp::TimeTicks{123456789u}; break;
        default: value = snmp::ObjectId{{1, 3, 6, 1, 4, 1, 8072, 3, 2, 10}}; break;
        }
        pdu.varbinds.push_back({std::move(oid), std::move(value)});
    }
    return {snmp::Version::V2c, snmp::Bytes{'p', 'u', 'b', 'l', 'i', 'c'}, std::move(pdu)};
}

void BM_DecodeBulkAnswer25(benchmark::State& state) {
    // The datagram is encoded once, before timing, and value() assumes the encoding succeeded.
    // Only decoding is timed.
    const snmp::Bytes datagram = snmp::encode_message(bulk_answer()).value();
    for (auto _ : state) {
        auto decoded = snmp::decode_message(datagram);
        benchmark::DoNotOptimize(decoded);
    }
    // Bytes processed is iterations times the datagram length, which gives decode throughput.
    // octets reports that length.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * datagram.size()));
    state.counters["octets"] = static_cast<double>(datagram.size());
}
BENCHMARK(BM_DecodeBulkAnswer25);

// The same message is encoded on every iteration. No byte count is set, so only time per encode is
// reported.
void BM_EncodeBulkAnswer25(benchmark::State& state) {
    const snmp::CommunityMessage message = bulk_answer();
    for (auto _ : state) {
        auto bytes = snmp::encode_message(message);
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_EncodeBulkAnswer25);

}  // namespace
