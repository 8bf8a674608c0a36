/*
 * Tests for the binary MIB index and for choosing an index file when a catalog is opened.
 * build_mib_index produces index bytes with a 128-byte header, node tables and a module name
 * table; check_index_header validates that layout step by step, and module_of_oid walks the node
 * tree from the root to find the module owning an OID. open_catalog lists files matching the
 * mib-index stamp pattern, sorts them newest first and takes the first that reads, unpacks and
 * checks out, turning each rejected newer candidate into a warning. gunzip's size bound and
 * program_folder get their own tests.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <string>

#include "dedu-zoz/catalog/detail/mibs_detail.hpp"
#include "dedu-zoz/catalog/mibs.hpp"
#include "testdata/catalog_fixture.hpp"
#include "testdata/mib_index_writer.hpp"

namespace {

namespace fs = std::filesystem;
using testdata::build_mib_index;
using testdata::put32;
using testdata::seal_index;

using testdata::TempFolder;

// One named node at 1.3.6.1.2.1.1; the module name is a parameter so two indexes can be told apart
// by content.
std::string good_index(const std::string& module = "SNMPv2-MIB") {
    return build_mib_index({{{1, 3, 6, 1, 2, 1, 1}, module}});
}

std::string damaged_index() {
    // Byte 130 lies past the 128-byte header, so every header field still passes and only the CRC
    // check fails.
    std::string bytes = good_index();
    bytes[130] ^= 0x55;
    return bytes;
}

// ---- header checks ----

TEST(IndexHeader, EachCheckInOrder) {
    const std::string good = good_index();
    // check_index_header returns a message only on failure, so no value means a good header.
    EXPECT_FALSE(dedu::detail::check_index_header(good));

    // The checks run in a fixed order and each case below breaks only the step it tests; 127 bytes
    // fail on length alone.
    EXPECT_EQ(dedu::detail::check_index_header(good.substr(0, 127)), "not a MIB index (file too short)");

    std::string magic = good;
    magic[7] = 'X';
    EXPECT_EQ(dedu::detail::check_index_header(magic), "not a MIB index (bad magic)");

    std::string version = good;
    testdata::put16(version, 8, 2);
    EXPECT_EQ(dedu::detail::check_index_header(version), "unsupported MIB index version 2 (expected 1)");

    // Exactly 128 bytes pass length, magic and version but leave no room for the sections the
    // header lists.
    EXPECT_EQ(dedu::detail::check_index_header(good.substr(0, 128)), "damaged MIB index (sections out of range)");

    // Each change is resealed with seal_index so the CRC agrees, leaving the range check as the
    // only one that can reject it.
    auto with = [&](std::size_t offset, std::uint32_t value) {
        std::string bytes = good;
        put32(bytes, offset, value);
        seal_index(bytes);
        return dedu::detail::check_index_header(bytes);
    };
    const std::string out_of_range = "damaged MIB index (sections out of range)";
    EXPECT_EQ(with(28, 4), out_of_range);            // node table smaller than a node
    EXPECT_EQ(with(12, 64), out_of_range);           // header size below 128
    EXPECT_EQ(with(24, 132), out_of_range);          // node table not on 8 bytes
    EXPECT_EQ(with(24, 120), out_of_range);          // node table inside the header
    EXPECT_EQ(with(28, 0xFFFFFFF8u), out_of_range);  // node table past the end
    EXPECT_EQ(with(60, 0xFFFFFFFFu), out_of_range);  // module table past the end, no overflow
    EXPECT_EQ(with(64, 0xFFFFFFFFu), out_of_range);

    EXPECT_EQ(dedu::detail::check_index_header(damaged_index()), "damaged MIB index (CRC mismatch)");
}

// ---- module_of_oid ----

class ModuleOfOid : public ::testing::Test {
protected:
    void SetUp() override {
        index_ = build_mib_index({
            {{1, 3, 6, 1, 2, 1, 1}, "SNMPv2-MIB"},     // node with children naming a module
            {{1, 3, 6, 1, 2, 1, 1, 1}, "SNMPv2-MIB"},  // leaf
            {{1, 3, 6, 1, 2, 1, 2, 2}, "IF-MIB"},
            {{1, 3, 6, 1, 2, 1, 2, 2, 1, 2}, "IF-MIB"},
            {{1, 3, 6, 1, 2, 1, 2, 2, 1, 7}, "IF-MIB"},
            {{1, 3, 6, 1, 2, 1, 1, 9, 1, 3}, "OTHER-MIB"},  // leaf under a named node
        });
    }
    std::optional<std::string_view> of(std::vector<std::uint32_t> oid) const {
        return dedu::module_of_oid(index_, oid);
    }
    std::string index_;
};

TEST_F(ModuleOfOid, DeepestNamedPointOfThePath) {
    // The walk follows the OID's arcs down from the root, remembers the last node that names a
    // module, and stops at a leaf or a missing child; the result is the leaf's module, or else the
    // one remembered.
    EXPECT_EQ(of({1, 3, 6, 1, 2, 1, 1, 1}), "SNMPv2-MIB");
    EXPECT_EQ(of({1, 3, 6, 1, 2, 1, 1, 1, 0}), "SNMPv2-MIB");  // arcs after a leaf are ignored
    EXPECT_EQ(of({1, 3, 6, 1, 2, 1, 2, 2, 1, 2, 3}), "IF-MIB");
    EXPECT_EQ(of({1, 3, 6, 1, 2, 1, 2, 2, 1}), "IF-MIB");           // ends at an unnamed node: remembered
    EXPECT_EQ(of({1, 3, 6, 1, 2, 1, 2, 2, 1, 9, 1}), "IF-MIB");     // leaves the tree below a named node
    EXPECT_EQ(of({1, 3, 6, 1, 2, 1, 1, 9, 1, 3, 7}), "OTHER-MIB");  // a leaf beats the remembered node
    EXPECT_EQ(of({1, 3, 6, 1, 2, 1, 1}), "SNMPv2-MIB");             // ends at a named node
    // Arc 9 exists under the named node but names nothing itself, so the named parent is the
    // answer.
    EXPECT_EQ(of({1, 3, 6, 1, 2, 1, 1, 9}), "SNMPv2-MIB");
    EXPECT_EQ(of({1, 3, 6, 1, 2, 1, 3}), std::nullopt);  // leaves before any named node
    EXPECT_EQ(of({1, 3, 6, 1, 4}), std::nullopt);
    // No path from the root starts with 2, and the empty OID stops at the unnamed root.
    EXPECT_EQ(of({2}), std::nullopt);
    EXPECT_EQ(of({}), std::nullopt);
}

TEST_F(ModuleOfOid, EmptyOidGivesTheRootModule) {
    // A module on the root node covers every OID, including the empty one and paths that leave the
    // tree at once.
    std::string rooted = build_mib_index({{{}, "ROOT-MIB"}, {{1, 3}, "X-MIB"}});
    EXPECT_EQ(dedu::module_of_oid(rooted, std::vector<std::uint32_t>{}), "ROOT-MIB");
    EXPECT_EQ(dedu::module_of_oid(rooted, std::vector<std::uint32_t>{1, 2}), "ROOT-MIB");
}

// Finds the child entry of `arc` at the root's descendants by walking the written layout.
std::size_t child_entry(const std::string& index, std::vector<std::uint32_t> path) {
    // The walk starts at the first node, right after the 128-byte header; each node begins with a
    // 4-byte child count and holds 8-byte child entries from its second 8-byte slot on, each a
    // 4-byte arc followed by a 4-byte link.
    std::size_t node = 128;
    std::size_t entry = 0;
    for (auto arc : path) {
        std::uint32_t count = 0;
        std::memcpy(&count, index.data() + node, 4);
        entry = 0;
        // All children are scanned and the last matching arc is kept; the path must exist, since
        // entry stays 0 when no arc matches.
        for (std::uint32_t k = 0; k < count; ++k) {
            std::uint32_t a = 0;
            std::memcpy(&a, index.data() + node + 8 * (1 + k), 4);
            if (a == arc) entry = node + 8 * (1 + k);
        }
        std::uint32_t link = 0;
        std::memcpy(&link, index.data() + entry + 4, 4);
        // The link's low 30 bits count 8-byte units, so a link of 20 leads to the node at byte
        // 160.
        node = std::size_t{link & 0x3FFFFFFFu} * 8;
    }
    return entry;
}

TEST_F(ModuleOfOid, OutOfRangeReadsGiveNone) {
    // A leaf naming a record that does not exist: none, no fallback to the remembered module.
    std::string bad_leaf = index_;
    put32(bad_leaf, child_entry(bad_leaf, {1, 3, 6, 1, 2, 1, 1, 1}) + 4, 99);
    EXPECT_EQ(dedu::module_of_oid(bad_leaf, std::vector<std::uint32_t>{1, 3, 6, 1, 2, 1, 1, 1}), std::nullopt);

    // A node link past the end of the file.
    std::string bad_node = index_;
    // With the low 30 bits all set, the node offset is 0x3FFFFFFF times 8, about 8 GiB, far beyond
    // the index.
    put32(bad_node, child_entry(bad_node, {1, 3}) + 4, 0x40000000u | 0x3FFFFFFFu);
    EXPECT_EQ(dedu::module_of_oid(bad_node, std::vector<std::uint32_t>{1, 3, 6}), std::nullopt);

    // A child count that runs past the end.
    std::string bad_count = index_;
    // Offset 128 holds the root node's child count in the layout child_entry walks; 0x7FFFFFFF
    // entries of 8 bytes each cannot fit.
    put32(bad_count, 128, 0x7FFFFFFF);
    EXPECT_EQ(dedu::module_of_oid(bad_count, std::vector<std::uint32_t>{1, 3, 6}), std::nullopt);

    // A module table that lies outside the bytes.
    std::string bad_table = index_;
    put32(bad_table, 56, 0xFFFFFFF0u);
    EXPECT_EQ(dedu::module_of_oid(bad_table, std::vector<std::uint32_t>{1, 3, 6, 1, 2, 1, 1, 1}), std::nullopt);

    // Truncated bytes never read out of range.
    for (std::size_t n = 0; n < index_.size(); n += 7)
        (void)dedu::module_of_oid(std::string_view(index_).substr(0, n),
                                  std::vector<std::uint32_t>{1, 3, 6, 1, 2, 1, 2, 2, 1, 7});
}

TEST(ModuleNames, FullWidthRecordAndInvalidUtf8) {
    // The module name is exactly as long as the record width passed to build_mib_index, leaving no
    // room for a terminator, and is still read whole.
    std::string full = build_mib_index({{{1, 3}, "ABCDEFGH"}}, 8);
    EXPECT_EQ(dedu::module_of_oid(full, std::vector<std::uint32_t>{1, 3}), "ABCDEFGH");
    // A record whose bytes are not valid UTF-8 yields none rather than a name.
    std::string bad = build_mib_index({{{1, 3}, "AB\xFF"}}, 8);
    EXPECT_EQ(dedu::module_of_oid(bad, std::vector<std::uint32_t>{1, 3}), std::nullopt);
}

TEST(ModuleNames, FixtureIndexNamesEveryFixtureModule) {
    // The index is built from the same fixture source as the module files, and its header must
    // pass before any lookup.
    std::string index = build_mib_index(testdata::index_entries_of(testdata::fixture_catalog_source()));
    ASSERT_FALSE(dedu::detail::check_index_header(index));
    auto of = [&](std::vector<std::uint32_t> oid) { return dedu::module_of_oid(index, oid); };
    EXPECT_EQ(of({1, 3, 6, 1, 2, 1, 1, 5, 0}), "SNMPv2-MIB");
    EXPECT_EQ(of({1, 3, 6, 1, 2, 1, 2, 2, 1, 8, 3}), "IF-MIB");
    // The traps under 1.3.6.1.6.3.1.1.5 belong to different modules, so the index names each trap
    // leaf on its own.
    EXPECT_EQ(of({1, 3, 6, 1, 6, 3, 1, 1, 5, 3}), "IF-MIB");
    EXPECT_EQ(of({1, 3, 6, 1, 6, 3, 1, 1, 5, 1}), "SNMPv2-MIB");
    EXPECT_EQ(of({1, 3, 6, 1, 2, 1, 4, 34, 1, 3, 1, 4, 127, 0, 0, 1}), "IP-MIB");
    EXPECT_EQ(of({1, 3, 6, 1, 6, 3, 12, 1, 2, 1, 9, 116}), "SNMP-TARGET-MIB");
}

// ---- choosing the index file ----

TEST(IndexFiles, PatternAndOrder) {
    TempFolder dir;
    const char* names[] = {
        "mib-index-20260101-0000.bin",
        "mib-index-20260101-0000.bin.gz",
        "mib-index-20250101-2359.bin",
        "mib-index-2026010-0000.bin",
        "mib-index-20260101-0000.BIN",
        "mib-index-20260101-0000.bin.gz.old",
        "MIB-index-20260101-0000.bin",
        "mib-index-2026010a-0000.bin",
        "mib-index-20260101_0000.bin",
        "mib-index-20270101-0000.bin.gz",
        "notes.txt",
    };
    // Every name is an ordinary file; only lowercase mib-index-, eight digits, a dash, four digits
    // and .bin or .bin.gz match, and each other name breaks one part of that pattern.
    for (const char* n : names) testdata::write_file(dir / n, "x");
    // A directory with a matching name is still listed as a candidate; it only fails later, when
    // read.
    fs::create_directory(dir / "mib-index-20280101-0000.bin");
    fs::directory_iterator listing(dir.path());
    std::vector<dedu::detail::IndexCandidate> found;
    while (auto c = dedu::detail::next_index_file(listing)) found.push_back(*c);
    // Sorting puts later stamps first and, at one stamp, the plain .bin before the .bin.gz.
    dedu::detail::sort_index_files(found);
    std::vector<std::string> order;
    for (const auto& c : found) order.push_back(c.path.filename().string());
    EXPECT_EQ(order, (std::vector<std::string>{"mib-index-20280101-0000.bin", "mib-index-20270101-0000.bin.gz",
                                               "mib-index-20260101-0000.bin", "mib-index-20260101-0000.bin.gz",
                                               "mib-index-20250101-2359.bin"}));
    // stamp holds the digits between mib-index- and the suffix; plain tells .bin from .bin.gz.
    EXPECT_EQ(found[0].stamp, "20280101-0000");
    EXPECT_TRUE(found[0].plain);
    EXPECT_FALSE(found[1].plain);
}

TEST(OpenCatalog, NoCandidatesAndNoFolder) {
    TempFolder dir;
    // The only file misses a digit in its stamp, so it is no candidate at all and open_catalog
    // fails instead of warning.
    testdata::write_file(dir / "mib-index-2026010-0000.bin", good_index());
    auto none = dedu::open_catalog(dir.path());
    ASSERT_FALSE(none.has_value());
    EXPECT_EQ(none.error(), "no mib-index-*.bin or mib-index-*.bin.gz in " + dir.path().string());

    // A missing folder gives the listing error with the system's message appended.
    auto missing = dedu::open_catalog(dir / "absent");
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error(), "cannot read folder " + (dir / "absent").string() + ": No such file or directory");
}

TEST(OpenCatalog, NewestGoodFileWinsWithoutWarnings) {
    TempFolder dir;
    std::string older = good_index("OLD-MIB");
    std::string newer = good_index("NEW-MIB");
    testdata::write_file(dir / "mib-index-20250101-0000.bin", older);
    testdata::write_file(dir / "mib-index-20260101-0000.bin", newer);
    auto catalog = dedu::open_catalog(dir.path());
    ASSERT_TRUE(catalog.has_value()) << catalog.error();
    EXPECT_EQ(catalog->index, newer);
    EXPECT_TRUE(catalog->warnings.empty());
    // Opening leaves the module cache empty and the folder recorded for later module loads.
    EXPECT_TRUE(catalog->modules.empty());
    EXPECT_EQ(catalog->folder, dir.path());
}

TEST(OpenCatalog, DamagedNewerFileIsPassedOverWithAWarning) {
    TempFolder dir;
    testdata::write_file(dir / "mib-index-20250101-0000.bin", good_index());
    testdata::write_file(dir / "mib-index-20260101-0000.bin", damaged_index());
    fs::create_directory(dir / "mib-index-20270101-0000.bin");
    // Two candidates are newer than the good one: the directory has the newest stamp, so its
    // warning comes first, and each warning names the file finally used.
    auto catalog = dedu::open_catalog(dir.path());
    ASSERT_TRUE(catalog.has_value()) << catalog.error();
    ASSERT_EQ(catalog->warnings.size(), 2u);
    EXPECT_EQ(catalog->warnings[0], "cannot read " + (dir / "mib-index-20270101-0000.bin").string() +
                                        ": Is a directory; using mib-index-20250101-0000.bin");
    EXPECT_EQ(catalog->warnings[1], (dir / "mib-index-20260101-0000.bin").string() +
                                        ": damaged MIB index (CRC mismatch); using mib-index-20250101-0000.bin");
}

TEST(OpenCatalog, EveryCandidateDamagedGivesTheNewestFailure) {
    TempFolder dir;
    testdata::write_file(dir / "mib-index-20250101-0000.bin", "short");
    testdata::write_file(dir / "mib-index-20260101-0000.bin.gz", "not gzip at all");
    // Both candidates fail, and the error reported is that of the newest one, the .gz file; the
    // older short file's failure is not shown.
    auto catalog = dedu::open_catalog(dir.path());
    ASSERT_FALSE(catalog.has_value());
    EXPECT_EQ(catalog.error(),
              "cannot unpack " + (dir / "mib-index-20260101-0000.bin.gz").string() + ": invalid gzip header");
}

TEST(OpenCatalog, PlainBeforeGzipAtTheSameStamp) {
    TempFolder dir;
    testdata::write_file(dir / "mib-index-20260101-0000.bin.gz", testdata::gzip_bytes(good_index("GZ-MIB")));
    testdata::write_file(dir / "mib-index-20260101-0000.bin", good_index("PLAIN-MIB"));
    auto both = dedu::open_catalog(dir.path());
    ASSERT_TRUE(both.has_value());
    EXPECT_EQ(both->index, good_index("PLAIN-MIB"));

    // Once the plain file is damaged, the .gz copy at the same stamp is used and the warning names
    // it.
    testdata::write_file(dir / "mib-index-20260101-0000.bin", damaged_index());
    auto gz = dedu::open_catalog(dir.path());
    ASSERT_TRUE(gz.has_value()) << gz.error();
    EXPECT_EQ(gz->index, good_index("GZ-MIB"));
    ASSERT_EQ(gz->warnings.size(), 1u);
    EXPECT_EQ(gz->warnings[0], (dir / "mib-index-20260101-0000.bin").string() +
                                   ": damaged MIB index (CRC mismatch); using mib-index-20260101-0000.bin.gz");
}

// Files named like index files that are no plain files, or far too large,
// fail as candidates at once (a FIFO does not block, nothing is read whole)
// and the older good index is used.
TEST(OpenCatalog, OtherKindsOfFileAndHugeFilesArePassedOver) {
    TempFolder dir;
    testdata::write_file(dir / "mib-index-20250101-0000.bin", good_index());
    // These four candidates all sort before the good older index; each is refused by kind or size
    // and warned about in stamp order.
    ASSERT_EQ(::mkfifo((dir / "mib-index-20290101-0000.bin").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", dir / "mib-index-20280101-0000.bin");
    testdata::write_file(dir / "mib-index-20270101-0000.bin", "");
    fs::resize_file(dir / "mib-index-20270101-0000.bin", std::uintmax_t{4} << 30);  // sparse
    // 1 GiB of zeros packs into less than 2 MiB, so only the unpacked size can exceed the 128 MB
    // bound for index files, twice the 64 MB used for module files.
    const std::string bomb = testdata::gzip_of_zeros(std::size_t{1} << 30);
    ASSERT_LT(bomb.size(), std::size_t{2} << 20);
    testdata::write_file(dir / "mib-index-20260101-0000.bin.gz", bomb);

    auto catalog = dedu::open_catalog(dir.path());
    ASSERT_TRUE(catalog.has_value()) << catalog.error();
    EXPECT_EQ(catalog->index, good_index());
    const std::string used = "; using mib-index-20250101-0000.bin";
    EXPECT_EQ(
        catalog->warnings,
        (std::vector<std::string>{
            "cannot read " + (dir / "mib-index-20290101-0000.bin").string() + ": not a regular file" + used,
            "cannot read " + (dir / "mib-index-20280101-0000.bin").string() + ": not a regular file" + used,
            "cannot read " + (dir / "mib-index-20270101-0000.bin").string() + ": file is larger than 128 MB" + used,
            "cannot unpack " + (dir / "mib-index-20260101-0000.bin.gz").string() + ": file is larger than 128 MB" +
                used,
        }));
}

// The bound holds exactly: content of the limit passes, one byte more fails.
TEST(Gunzip, BoundOnTheUnpackedSize) {
    // 1 << 20 is 1048576 bytes, reported as 1 MB in the error text.
    constexpr std::size_t limit = std::size_t{1} << 20;
    const struct {
        std::size_t size;
        bool passes;
    } cases[] = {{0, true}, {1, true}, {limit - 1, true}, {limit, true}, {limit + 1, false}, {4 * limit, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        auto unpacked = dedu::detail::gunzip(testdata::gzip_of_zeros(c.size), limit);
        EXPECT_EQ(unpacked.has_value(), c.passes);
        if (unpacked) EXPECT_EQ(*unpacked, std::string(c.size, '\0'));
        else EXPECT_EQ(unpacked.error(), "file is larger than 1 MB");
    }
}

// The whole fixture catalog must open with no warning, so its index passes every check.
TEST(OpenCatalog, FixtureCatalogOpens) {
    TempFolder dir;
    testdata::make_fixture_catalog(dir.path());
    auto catalog = dedu::open_catalog(dir.path());
    ASSERT_TRUE(catalog.has_value()) << catalog.error();
    EXPECT_TRUE(catalog->warnings.empty());
}

TEST(ProgramFolder, IsTheTestsFolder) {
    auto folder = dedu::detail::program_folder();
    ASSERT_TRUE(folder.has_value()) << folder.error();
    // The check expects a file named unit_mibs_test beside the running program.
    EXPECT_TRUE(fs::exists(*folder / "unit_mibs_test"));
}

}  // namespace
