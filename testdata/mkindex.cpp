// mkindex OUTPUT [FOLDER | OID=MODULE]...
// Writes a MIB index file (gzip-compressed when OUTPUT ends in .gz) for every record of the
// module files in each FOLDER, plus the pairs given as OID=MODULE.
#include <cstdio>
#include <filesystem>
#include <string>

#include "dedu-zoz/text/parse.hpp"
#include "testdata/catalog_fixture.hpp"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: mkindex OUTPUT [FOLDER | OID=MODULE]...\n", stderr);
        return 2;
    }
    std::vector<testdata::IndexEntry> entries;
    for (int k = 2; k < argc; ++k) {
        std::string arg = argv[k];
        if (auto eq = arg.find('='); eq != std::string::npos) {
            auto arcs = dedu::parse_dotted(std::string_view(arg).substr(0, eq));
            if (!arcs) {
                std::fprintf(stderr, "mkindex: bad OID in '%s'\n", arg.c_str());
                return 2;
            }
            entries.push_back({*arcs, arg.substr(eq + 1)});
        } else {
            std::error_code ec;
            if (!std::filesystem::is_directory(arg, ec)) {
                std::fprintf(stderr, "mkindex: '%s' is not a folder\n", arg.c_str());
                return 2;
            }
            auto more = testdata::index_entries_of(arg);
            entries.insert(entries.end(), more.begin(), more.end());
        }
    }
    std::string bytes = testdata::build_mib_index(entries);
    std::string out = argv[1];
    if (out.ends_with(".gz")) bytes = testdata::gzip_bytes(bytes);
    testdata::write_file(out, bytes);
    return 0;
}
