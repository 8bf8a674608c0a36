// The fixture catalog with POKE-TEST-MIB beside it: writable objects of every kind the
// set programs type by the MIB (labels, display hints, BITS, InetAddress, ...).
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "testdata/catalog_fixture.hpp"

namespace testdata {

#ifdef SUITE_SOURCE_DIR
inline std::filesystem::path make_poke_catalog(const std::filesystem::path& folder) {
    std::ifstream in(std::filesystem::path(SUITE_SOURCE_DIR) / "testdata" / "poke" / "POKE-TEST-MIB.json",
                     std::ios::binary);
    std::string json((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    make_test_catalog(folder, {{"POKE-TEST-MIB", json}}, {{{1, 3, 6, 1, 4, 1, 32473, 77}, "POKE-TEST-MIB"}});
    return folder;
}
#endif

}  // namespace testdata
