// mkindex OUTPUT [FOLDER | OID=MODULE]...
// Writes a MIB index file (gzip-compressed when OUTPUT ends in .gz) for every record of the
// module files in each FOLDER, plus the pairs given as OID=MODULE.
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "dedu-zoz/catalog/detail/mibs_detail.hpp"
#include "dedu-zoz/text/parse.hpp"
#include "testdata/catalog_fixture.hpp"

namespace {

constexpr std::string_view usage_text =
    "usage: mkindex OUTPUT [FOLDER | OID=MODULE]...\n"
    "Writes a MIB index for the module files (*.json) in each FOLDER and for each OID=MODULE pair;\n"
    "an OUTPUT ending in .gz is written gzip-compressed. The programs read only an index named\n"
    "mib-index-YYYYMMDD-HHMM.bin or .bin.gz in their catalog folder.\n";

// Every refusal of the command line ends here with status 2 and the usage on standard error; a
// failed write ends with status 1 instead, without the usage.
int usage_error() {
    std::fputs(usage_text.data(), stderr);
    return 2;
}

// Asks the programs' own reader, over the folder the file went to, whether it would pick it up.
bool programs_read(const std::filesystem::path& out) {
    std::filesystem::path folder = out.parent_path();
    // A bare output name has an empty parent path, and listing "." then covers the working folder,
    // where a relative name was written.
    if (folder.empty()) folder = ".";
    std::error_code ec;
    std::filesystem::directory_iterator listing(folder, ec);
    // A folder that cannot be listed counts as not read, so main prints the warning.
    if (ec) return false;
    while (auto candidate = dedu::detail::next_index_file(listing))
        if (candidate->path.filename() == out.filename()) return true;
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    // Help is searched among all arguments before anything else is checked, so `mkindex x.bin
    // FOLDER --help` prints the usage, exits 0 and writes nothing.
    for (int k = 1; k < argc; ++k) {
        const std::string_view arg = argv[k];
        if (arg == "--help" || arg == "-h") {
            std::fputs(usage_text.data(), stdout);
            return 0;
        }
    }
    if (argc < 2) return usage_error();
    const std::string out = argv[1];
    // Help was already handled, so any first argument with a leading dash is an unknown option; an
    // output name therefore cannot start with '-'.
    if (out.starts_with("-")) {
        std::fprintf(stderr, "mkindex: unknown option '%s'\n", out.c_str());
        return usage_error();
    }
    std::vector<testdata::IndexEntry> entries;
    for (int k = 2; k < argc; ++k) {
        std::string arg = argv[k];
        // The part before the first '=' must parse as a dotted OID, and everything after it is the
        // module name: "1.3.6.1.4.1.32473=EXTRA-MIB" gives arcs 1.3.6.1.4.1.32473 and EXTRA-MIB,
        // while "1.3.x=IF-MIB" is refused.
        if (auto eq = arg.find('='); eq != std::string::npos) {
            auto arcs = dedu::parse_dotted(std::string_view(arg).substr(0, eq));
            if (!arcs) {
                std::fprintf(stderr, "mkindex: bad OID in '%s'\n", arg.c_str());
                return usage_error();
            }
            entries.push_back({*arcs, arg.substr(eq + 1)});
        } else {
            std::error_code ec;
            // With an error_code, is_directory returns false instead of throwing, so a missing
            // path and a plain file get the same refusal.
            if (!std::filesystem::is_directory(arg, ec)) {
                std::fprintf(stderr, "mkindex: '%s' is not a folder\n", arg.c_str());
                return usage_error();
            }
            auto more = testdata::index_entries_of(arg);
            entries.insert(entries.end(), more.begin(), more.end());
        }
    }
    // Every argument is checked before anything is built or written, so each refusal leaves no
    // file behind.
    std::string bytes = testdata::build_mib_index(entries);
    // Only the ".gz" suffix decides; "index.gz" is compressed too, and programs_read then judges
    // the name.
    if (out.ends_with(".gz")) bytes = testdata::gzip_bytes(bytes);
    if (!testdata::write_file(out, bytes)) {
        std::fprintf(stderr, "mkindex: cannot write '%s'\n", out.c_str());
        return 1;
    }
    // The warning leaves the status at 0 and the written file in place.
    if (!programs_read(out)) {
        std::fprintf(stderr,
                     "mkindex: warning: the programs never read '%s': they read only mib-index-YYYYMMDD-HHMM.bin "
                     "or .bin.gz\n",
                     out.c_str());
    }
    return 0;
}
