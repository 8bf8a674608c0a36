// Rendering the bindings of a walk over a table indexed by a string, module already loaded.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "dedu-zoz/catalog/render.hpp"
#include "tests/unit/names_render_fixture.hpp"

namespace {

// snmpTargetAddrTable: IMPLIED SnmpAdminString index, columns of most value kinds.
std::vector<snmp::VarBind> target_rows(std::size_t rows) {
    // This is the entry OID. Each binding's OID is this prefix, then a column number, then one arc
    // per character of the row name, with no length arc.
    const std::vector<std::uint32_t> entry = {1, 3, 6, 1, 6, 3, 12, 1, 2, 1};
    std::vector<snmp::VarBind> out;
    for (std::size_t r = 0; r < rows; ++r) {
        // Names run target-0000, target-0001 and so on. The zero padding gives every index the
        // same eleven arcs.
        const std::string name = fmt::format("target-{:04}", r);
        auto column = [&](std::uint32_t c) {
            auto oid = entry;
            oid.push_back(c);
            oid.insert(oid.end(), name.begin(), name.end());
            return oid;
        };
        // The address octets and the column values are the same in every row; only the index
        // changes.
        const snmp::Bytes address = {127, 0, 0, 1, 0x27, 0x1A};
        // Each row has eight bindings for columns 2 through 9, so 500 rows give 4000 bindings per
        // timed pass.
        out.push_back({column(2), snmp::ObjectId{{1, 3, 6, 1, 6, 1, 1}}});
        out.push_back({column(3), snmp::OctetString{address}});
        out.push_back({column(4), snmp::Integer{1500}});
        out.push_back({column(5), snmp::Integer{3}});
        out.push_back({column(6), snmp::OctetString{{'l', 'a', 'n', ' ', 'w', 'a', 'n'}}});
        out.push_back({column(7), snmp::OctetString{{'p', 'a', 'r', 'a', 'm', 's'}}});
        out.push_back({column(8), snmp::Integer{3}});
        out.push_back({column(9), snmp::Integer{1}});
    }
    return out;
}

void BM_RenderTargetTable(benchmark::State& state) {
    names_render_test::CatalogFolder folder;
    dedu::MibCatalog catalog = folder.open();
    const auto bindings = target_rows(500);
    // loaded before timing, as in a walk after its first row
    benchmark::DoNotOptimize(dedu::render_varbind(catalog, bindings[0].oid, bindings[0].value));
    for (auto _ : state) {
        for (const auto& vb : bindings) {
            auto rendered = dedu::render_varbind(catalog, vb.oid, vb.value);
            benchmark::DoNotOptimize(rendered);
        }
    }
    // Items count bindings, not passes. kIsRate with kInvert turns the counter into seconds per
    // binding: a pass of 4000 bindings in 8 ms reads 2 µs.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(bindings.size()));
    state.counters["per_binding"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(bindings.size()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RenderTargetTable)->Unit(benchmark::kMillisecond);

// ipAddressTable: InetAddressType and InetAddress index.
void BM_RenderAddressTable(benchmark::State& state) {
    names_render_test::CatalogFolder folder;
    dedu::MibCatalog catalog = folder.open();
    std::vector<snmp::VarBind> bindings;
    for (std::uint32_t r = 0; r < 1000; ++r) {
        // After column arc 3 come the type arc 1, the length arc 4 and four address octets 10, 0,
        // r/256, r%256. E.g. r = 300 gives 10.0.1.44.
        std::vector<std::uint32_t> oid = {1, 3, 6, 1, 2, 1, 4, 34, 1, 3, 1, 4, 10, 0, r / 256, r % 256};
        // The column-3 values cycle through 1 to 8 across rows.
        bindings.push_back({oid, snmp::Integer{static_cast<std::int32_t>(r % 8 + 1)}});
        // oid[9] is the column arc. The second binding reuses the row's index under column 7, so
        // 1000 rows give 2000 bindings.
        oid[9] = 7;
        bindings.push_back({oid, snmp::Integer{1}});
    }
    benchmark::DoNotOptimize(dedu::render_varbind(catalog, bindings[0].oid, bindings[0].value));
    for (auto _ : state) {
        for (const auto& vb : bindings) {
            auto rendered = dedu::render_varbind(catalog, vb.oid, vb.value);
            benchmark::DoNotOptimize(rendered);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(bindings.size()));
    state.counters["per_binding"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(bindings.size()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RenderAddressTable)->Unit(benchmark::kMillisecond);

}  // namespace
