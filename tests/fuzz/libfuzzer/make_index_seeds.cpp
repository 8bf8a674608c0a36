// Writes index-file seeds for the index fuzzer: the fixture catalog's index, plain and gzipped.
#include <filesystem>
#include <string>

#include "testdata/catalog_fixture.hpp"

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    std::filesystem::path out = argv[2];
    std::filesystem::create_directories(out);
    std::string index = testdata::build_mib_index(testdata::index_entries_of(argv[1]));
    testdata::write_file(out / "fixture.bin", index);
    testdata::write_file(out / "fixture.bin.gz", testdata::gzip_bytes(index));
    testdata::write_file(out / "small.bin", testdata::build_mib_index({{{1, 3, 6, 1}, "A"}, {{}, "ROOT"}}, 8));
    return 0;
}
