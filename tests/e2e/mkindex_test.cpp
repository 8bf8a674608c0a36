// The fixture tool mkindex: its usage, its refusals, which writes nothing, and
// the warning for an output name that the programs would pass over.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "dedu-zoz/catalog/mibs.hpp"
#include "support/process.hpp"
#include "testdata/catalog_fixture.hpp"

namespace {

namespace fs = std::filesystem;

// Must equal mkindex's usage_text byte for byte, since it is expected on standard output for help
// and on standard error after each refusal.
const std::string usage =
    "usage: mkindex OUTPUT [FOLDER | OID=MODULE]...\n"
    "Writes a MIB index for the module files (*.json) in each FOLDER and for each OID=MODULE pair;\n"
    "an OUTPUT ending in .gz is written gzip-compressed. The programs read only an index named\n"
    "mib-index-YYYYMMDD-HHMM.bin or .bin.gz in their catalog folder.\n";

// Runs mkindex inside `dir`, so that a stray file would land there.
e2e::ProgramResult mkindex(const fs::path& dir, const std::vector<std::string>& args) {
    // The cd makes relative OUTPUT names land in `dir`, where names_in can see any file written.
    return e2e::run_in_script("cd '" + dir.string() + "' && exec \"$@\"",
                              e2e::built_program("testdata/mkindex").string(), args);
}

std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> names;
    // Sorted so that comparisons with expected lists do not depend on the order of the directory
    // listing.
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(Mkindex, UsageAndRefusalsWriteNothing) {
    const std::string fixture = testdata::fixture_catalog_source().string();
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out;
        std::string err;
    };
    // Refusals exit 2 with their message before the usage; the third case shows that --help wins
    // even after a valid output and folder.
    const std::vector<Case> cases = {
        {{"--help"}, 0, usage, ""},
        {{"-h"}, 0, usage, ""},
        {{"mib-index-20260101-0000.bin", fixture, "--help"}, 0, usage, ""},
        {{}, 2, "", usage},
        {{"-x", fixture}, 2, "", "mkindex: unknown option '-x'\n" + usage},
        {{"mib-index-20260101-0000.bin", "no-such-folder"},
         2,
         "",
         "mkindex: 'no-such-folder' is not a folder\n" + usage},
        {{"mib-index-20260101-0000.bin", "1.3.x=IF-MIB"}, 2, "", "mkindex: bad OID in '1.3.x=IF-MIB'\n" + usage},
    };
    for (const auto& c : cases) {
        // A new folder for each case, so a file left by one case cannot spoil the empty-folder
        // check of another.
        testdata::TempFolder dir;
        auto r = mkindex(dir.path(), c.args);
        const std::string label = c.args.empty() ? "(no arguments)" : c.args.front();
        EXPECT_EQ(r.exit_status, c.status) << label;
        EXPECT_EQ(r.out, c.out) << label;
        EXPECT_EQ(r.err, c.err) << label;
        // An empty folder shows that neither help nor a refusal wrote anything, not even a partial
        // index.
        EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{}) << label;
    }
}

TEST(Mkindex, WritesAnIndexAndWarnsOfNamesTheProgramsPassOver) {
    const std::string fixture = testdata::fixture_catalog_source().string();
    auto warning = [](const std::string& name) {
        return "mkindex: warning: the programs never read '" + name +
               "': they read only mib-index-YYYYMMDD-HHMM.bin or .bin.gz\n";
    };
    struct Case {
        std::string name;
        bool read;
    };
    // Only the exact pattern is read: "2026011" has seven digits, "2026010a" a letter, ".BIN" is
    // upper-case and ".old" trails the suffix; the sub/ case shows that the check lists the
    // output's own folder, not the working one.
    const std::vector<Case> cases = {
        {"mib-index-20260101-0000.bin", true},
        {"mib-index-20260101-0000.bin.gz", true},
        {"index.bin", false},
        {"mib-index-2026011-0000.bin", false},
        {"mib-index-20260101-0000.BIN", false},
        {"mib-index-20260101-0000.bin.gz.old", false},
        {"mib-index-2026010a-0000.bin.gz", false},
        {"sub/mib-index-20260101-0000.bin", true},
    };
    for (const auto& c : cases) {
        testdata::TempFolder dir;
        // The folder is made beforehand because mkindex does not create a missing parent, as
        // AnOutputThatCannotBeWrittenFails shows.
        fs::create_directories(dir.path() / "sub");
        auto r = mkindex(dir.path(), {c.name, fixture, "1.3.6.1.4.1.32473=EXTRA-MIB"});
        EXPECT_EQ(r.exit_status, 0) << c.name << ": " << r.err;
        EXPECT_EQ(r.out, "") << c.name;
        EXPECT_EQ(r.err, c.read ? "" : warning(c.name)) << c.name;
        // The file is written even when the warning is printed.
        EXPECT_TRUE(fs::is_regular_file(dir.path() / c.name)) << c.name;
        if (!c.read) continue;
        // The programs' reader opens it and finds the fixture's modules and the pair.
        auto catalog = dedu::open_catalog((dir.path() / c.name).parent_path());
        ASSERT_TRUE(catalog) << c.name << ": " << catalog.error();
        // SNMPv2-MIB comes from the fixture folder and EXTRA-MIB from the pair, so both kinds of
        // argument reach the index.
        EXPECT_EQ(dedu::module_of_oid(catalog->index, std::vector<std::uint32_t>{1, 3, 6, 1, 2, 1, 1, 1}),
                  std::optional<std::string_view>("SNMPv2-MIB"))
            << c.name;
        EXPECT_EQ(dedu::module_of_oid(catalog->index, std::vector<std::uint32_t>{1, 3, 6, 1, 4, 1, 32473, 5}),
                  std::optional<std::string_view>("EXTRA-MIB"))
            << c.name;
    }
}

TEST(Mkindex, AnOutputThatCannotBeWrittenFails) {
    testdata::TempFolder dir;
    // A missing parent folder makes the write fail: status 1, no usage, and nothing in the working
    // folder.
    auto r = mkindex(dir.path(), {"no-such-folder/mib-index-20260101-0000.bin"});
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "mkindex: cannot write 'no-such-folder/mib-index-20260101-0000.bin'\n");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{});
}

}  // namespace
