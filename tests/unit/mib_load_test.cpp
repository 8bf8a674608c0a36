/*
 * Tests for loading per-module MIB info files from a catalog folder and for looking up objects,
 * types and index items in them. Most tests build a MibCatalog holding only a folder, write JSON
 * or gzip module files into a temporary folder and call load_module. load_module caches each
 * name's result, success or failure, in catalog.modules and appends any problem to
 * catalog.warnings. The fixture class instead writes the full fixture catalog, opens it with
 * open_catalog and finds modules through the index with module_of_oid before calling
 * object_for_oid. The last tests cover the helpers that merge type details and map name entries to
 * positions.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>

#include "dedu-zoz/catalog/detail/mibs_detail.hpp"
#include "dedu-zoz/catalog/mibs.hpp"
#include "testdata/catalog_fixture.hpp"
#include "testdata/mib_index_writer.hpp"

namespace {

namespace fs = std::filesystem;
using dedu::NameEntry;
using Oid = std::vector<std::uint32_t>;

using testdata::TempFolder;

// Only the folder is set and the index stays empty, so tests using these catalogs name the module
// explicitly instead of going through module_of_oid.
dedu::MibCatalog catalog_in(const fs::path& folder) {
    dedu::MibCatalog catalog;
    catalog.folder = folder;
    return catalog;
}

// The name is spliced into the JSON text unescaped, so callers pass plain identifiers; the result
// is a format-1 module with one scalar at a fixed OID.
std::string module_with_scalar(const std::string& name) {
    return R"({"fv":1,"scalars":[{"n":")" + name + R"(","i":"1.3.6.1.4.1.32473.1"}]})";
}

// Used to order the .json and .json.gz copies of one module by modification time.
void set_time(const fs::path& path, fs::file_time_type when) { fs::last_write_time(path, when); }

class FixtureCatalog : public ::testing::Test {
protected:
    // An ASSERT in SetUp ends the test before its body runs when the fixture catalog fails to
    // open, so test bodies can rely on catalog_ being set.
    void SetUp() override {
        testdata::make_fixture_catalog(dir_.path());
        auto opened = dedu::open_catalog(dir_.path());
        ASSERT_TRUE(opened.has_value()) << opened.error();
        catalog_ = std::move(*opened);
    }
    // Two-step lookup: the index names the module owning the deepest named point on the path, then
    // object_for_oid resolves the OID inside that module. Returns nullopt when the index has no
    // module for the OID.
    std::optional<dedu::ObjectRef> object(const Oid& oid) {
        auto module = dedu::module_of_oid(catalog_.index, oid);
        if (!module) return std::nullopt;
        return dedu::object_for_oid(catalog_, std::string(*module), oid);
    }
    TempFolder dir_;
    dedu::MibCatalog catalog_;
};

TEST_F(FixtureCatalog, EveryModuleLoadsWithoutWarnings) {
    // Each fixture module must load with format version 1 and leave no warning; on failure the
    // last warning is printed to say why. The opened catalog starts with an empty module cache, so
    // four loads give four cache entries.
    for (const char* name : {"SNMPv2-MIB", "IF-MIB", "IP-MIB", "SNMP-TARGET-MIB"}) {
        auto module = dedu::load_module(catalog_, name);
        ASSERT_TRUE(module) << name << ": " << (catalog_.warnings.empty() ? "" : catalog_.warnings.back());
        EXPECT_EQ(module->name, name);
        EXPECT_EQ(module->info.format_version, 1u);
    }
    EXPECT_TRUE(catalog_.warnings.empty());
    EXPECT_EQ(catalog_.modules.size(), 4u);
}

TEST_F(FixtureCatalog, ObjectForOid) {
    // The longest mapped prefix is the ifDescr column OID of ten arcs; the one arc left over, 3,
    // becomes the instance.
    auto column = object({1, 3, 6, 1, 2, 1, 2, 2, 1, 2, 3});
    ASSERT_TRUE(column);
    EXPECT_EQ(column->entry.kind, NameEntry::Kind::Column);
    EXPECT_EQ(column->instance, Oid{3});
    EXPECT_EQ(dedu::entry_name(*column->module, column->entry), "ifDescr");
    EXPECT_EQ(column->module->name, "IF-MIB");

    // A scalar OID given without a trailing .0 matches exactly, so nothing is left over for the
    // instance.
    auto scalar = object({1, 3, 6, 1, 2, 1, 1, 5});
    ASSERT_TRUE(scalar);
    EXPECT_EQ(scalar->entry.kind, NameEntry::Kind::Scalar);
    EXPECT_TRUE(scalar->instance.empty());

    // This row-entry OID has the table's own OID as its deepest mapped prefix, so kind is Table
    // and the entry arc 1 is returned as the instance.
    auto entry = object({1, 3, 6, 1, 2, 1, 2, 2, 1});
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->entry.kind, NameEntry::Kind::Table);
    EXPECT_EQ(entry->instance, Oid{1});

    // The trap OID resolves to linkUp in IF-MIB, whose three variables are listed with
    // ifOperStatus third.
    auto trap = object({1, 3, 6, 1, 6, 3, 1, 1, 5, 4});
    ASSERT_TRUE(trap);
    EXPECT_EQ(trap->entry.kind, NameEntry::Kind::Trap);
    const dedu::Trap* link_up = dedu::trap_of(*trap->module, trap->entry);
    ASSERT_TRUE(link_up);
    EXPECT_EQ(link_up->name, "linkUp");
    ASSERT_EQ(link_up->variables.size(), 3u);
    EXPECT_EQ(link_up->variables[2].name, "ifOperStatus");

    // An OID outside every mapping of the named module gives no object, as does an empty OID;
    // neither adds a warning.
    EXPECT_FALSE(dedu::object_for_oid(catalog_, "IF-MIB", Oid{1, 3, 6, 1, 2, 1, 3}));
    EXPECT_FALSE(dedu::object_for_oid(catalog_, "IF-MIB", Oid{}));
    EXPECT_TRUE(catalog_.warnings.empty());
}

TEST_F(FixtureCatalog, TypesThroughTextualConventions) {
    auto phys = object({1, 3, 6, 1, 2, 1, 2, 2, 1, 6, 1});
    ASSERT_TRUE(phys);
    const dedu::Object* o = dedu::object_of(*phys->module, phys->entry);
    ASSERT_TRUE(o);
    // resolve_type follows the object's syntax name into the module's textual conventions and lays
    // the object's own details over them; here that yields the convention's OCTET STRING base and
    // 1x: hint.
    auto details = dedu::resolve_type(*phys->module, o->syntax, o->details);
    EXPECT_EQ(details.base_type, "OCTET STRING");
    EXPECT_EQ(details.hint, "1x:");

    auto if_type = object({1, 3, 6, 1, 2, 1, 2, 2, 1, 3, 1});
    ASSERT_TRUE(if_type);
    o = dedu::object_of(*if_type->module, if_type->entry);
    details = dedu::resolve_type(*if_type->module, o->syntax, o->details);
    // The enumeration comes through the convention with its labels in listed order; the sixth is
    // ethernetCsmacd with value 6.
    EXPECT_EQ(details.base_type, "INTEGER");
    ASSERT_GT(details.labels.size(), 20u);
    EXPECT_EQ(details.labels[5].name, "ethernetCsmacd");
    EXPECT_EQ(details.labels[5].value, 6);

    // The object's own SIZE lies over the convention's.
    auto alias = object({1, 3, 6, 1, 2, 1, 31, 1, 1, 1, 18, 2});
    ASSERT_TRUE(alias);
    o = dedu::object_of(*alias->module, alias->entry);
    details = dedu::resolve_type(*alias->module, o->syntax, o->details);
    EXPECT_EQ(details.sizes, std::vector<std::string>{"0..64"});
    EXPECT_EQ(details.hint, "255a");
}

TEST_F(FixtureCatalog, IndexItemTypes) {
    // index_item_type takes the catalog as well as the module because an index item may name an
    // object of another module, as the next test shows; here both ipAddressTable items resolve
    // through textual conventions.
    auto ip = dedu::load_module(catalog_, "IP-MIB");
    ASSERT_TRUE(ip);
    const dedu::Table* table = dedu::table_of(*ip, ip->name_map.at("ipAddressTable"));
    ASSERT_TRUE(table);
    ASSERT_EQ(table->index.size(), 2u);
    auto type = dedu::index_item_type(catalog_, *ip, table->index[0]);
    EXPECT_EQ(type.type_name, "InetAddressType");
    EXPECT_EQ(type.details.base_type, "INTEGER");
    EXPECT_EQ(type.details.labels.at(1).name, "ipv4");
    auto addr = dedu::index_item_type(catalog_, *ip, table->index[1]);
    EXPECT_EQ(addr.type_name, "InetAddress");
    EXPECT_EQ(addr.details.sizes, std::vector<std::string>{"0..255"});

    auto target = dedu::load_module(catalog_, "SNMP-TARGET-MIB");
    ASSERT_TRUE(target);
    const dedu::Table* addr_table = dedu::table_of(*target, target->name_map.at("snmpTargetAddrTable"));
    ASSERT_TRUE(addr_table);
    ASSERT_EQ(addr_table->index.size(), 1u);
    // The IMPLIED flag is carried on the index item itself, while its type still resolves by name
    // to SnmpAdminString.
    EXPECT_TRUE(addr_table->index[0].implied);
    auto name = dedu::index_item_type(catalog_, *target, addr_table->index[0]);
    EXPECT_EQ(name.type_name, "SnmpAdminString");
    EXPECT_EQ(name.details.hint, "255t");
    EXPECT_EQ(name.details.sizes, std::vector<std::string>{"1..32"});
    EXPECT_TRUE(catalog_.warnings.empty());
}

TEST(IndexItemType, OtherModuleAndFallback) {
    TempFolder dir;
    testdata::write_file(dir / "BASE-MIB.json",
                         R"({"fv":1,"syntax":{"Idx":{"t":"Integer32","r":["1..10"]}},
                            "scalars":[{"n":"baseIndex","i":"1.3.6.1.4.1.32473.9.1","s":"Idx","h":"d"}]})");
    testdata::write_file(dir / "USER-MIB.json",
                         R"({"fv":1,"syntax":{"Own":{"t":"Unsigned32","h":"x"}},
                            "tables":[{"n":"userTable","i":"1.3.6.1.4.1.32473.9.2",
                              "x":[{"n":"baseIndex","m":"BASE-MIB","r":["2..3"]},
                                   {"n":"gone","m":"GONE-MIB","s":"Own"},
                                   {"n":"userTable","s":"Own","h":"o"}]}]})");
    auto catalog = catalog_in(dir.path());
    // Only USER-MIB is loaded here; BASE-MIB is read when item 0 is resolved.
    auto user = dedu::load_module(catalog, "USER-MIB");
    ASSERT_TRUE(user);
    const auto& items = user->info.tables[0].index;
    // Item 0 names baseIndex in BASE-MIB, so that scalar's type Idx is used: the base type and
    // hint come from BASE-MIB, while the item's own range 2..3 replaces Idx's 1..10.
    auto base = dedu::index_item_type(catalog, *user, items[0]);
    EXPECT_EQ(base.type_name, "Idx");
    EXPECT_EQ(base.details.base_type, "Integer32");
    EXPECT_EQ(base.details.hint, "d");
    EXPECT_EQ(base.details.ranges, std::vector<std::string>{"2..3"});

    // GONE-MIB has no file, so resolving item 1 adds exactly one warning and falls back to the
    // item's own type Own from USER-MIB; loading BASE-MIB just before added none.
    auto gone = dedu::index_item_type(catalog, *user, items[1]);
    EXPECT_EQ(gone.type_name, "Own");
    EXPECT_EQ(gone.details.base_type, "Unsigned32");
    ASSERT_EQ(catalog.warnings.size(), 1u);
    EXPECT_EQ(catalog.warnings[0], "no GONE-MIB.json or GONE-MIB.json.gz in " + dir.path().string());

    // A name that is a table, not a scalar or column: the item's own type.
    auto table = dedu::index_item_type(catalog, *user, items[2]);
    // The item's own hint o lies over the Own convention's x.
    EXPECT_EQ(table.type_name, "Own");
    EXPECT_EQ(table.details.hint, "o");
}

TEST(LoadModule, JsonOrGzipByModificationTime) {
    TempFolder dir;
    testdata::write_file(dir / "IF-MIB.json", module_with_scalar("fromJson"));
    testdata::write_file(dir / "IF-MIB.json.gz", testdata::gzip_bytes(module_with_scalar("fromGz")));
    auto now = fs::file_time_type::clock::now();
    // Both files first get the same modification time; on a tie the .json file is read.
    set_time(dir / "IF-MIB.json", now);
    set_time(dir / "IF-MIB.json.gz", now);
    {
        // Each block uses a new catalog because load_module caches a module by name and would
        // otherwise return the first result again.
        auto catalog = catalog_in(dir.path());
        auto module = dedu::load_module(catalog, "IF-MIB");
        ASSERT_TRUE(module);
        EXPECT_TRUE(module->name_map.contains("fromJson"));
    }
    // One second newer makes the .gz file win; one second older, below, hands the choice back to
    // .json.
    set_time(dir / "IF-MIB.json.gz", now + std::chrono::seconds(1));
    {
        auto catalog = catalog_in(dir.path());
        auto module = dedu::load_module(catalog, "IF-MIB");
        ASSERT_TRUE(module);
        EXPECT_TRUE(module->name_map.contains("fromGz"));
    }
    set_time(dir / "IF-MIB.json.gz", now - std::chrono::seconds(1));
    {
        auto catalog = catalog_in(dir.path());
        EXPECT_TRUE(dedu::load_module(catalog, "IF-MIB")->name_map.contains("fromJson"));
    }
    // A folder named like the .json file does not count as a file.
    fs::remove(dir / "IF-MIB.json");
    // With a directory in place of the .json file, the .gz file is loaded.
    fs::create_directory(dir / "IF-MIB.json");
    {
        auto catalog = catalog_in(dir.path());
        auto module = dedu::load_module(catalog, "IF-MIB");
        ASSERT_TRUE(module);
        EXPECT_TRUE(module->name_map.contains("fromGz"));
    }
}

TEST(LoadModule, OneWarningPerModuleAndRun) {
    TempFolder dir;
    auto catalog = catalog_in(dir.path());
    // The first failed load records a warning and caches the failure; the second call returns the
    // cached failure without a new warning.
    EXPECT_FALSE(dedu::load_module(catalog, "IF-MIB"));
    EXPECT_FALSE(dedu::load_module(catalog, "IF-MIB"));
    ASSERT_EQ(catalog.warnings.size(), 1u);
    EXPECT_EQ(catalog.warnings[0], "no IF-MIB.json or IF-MIB.json.gz in " + dir.path().string());
    // Creating the file later does not revive the module.
    testdata::write_file(dir / "IF-MIB.json", module_with_scalar("x"));
    EXPECT_FALSE(dedu::load_module(catalog, "IF-MIB"));
    EXPECT_EQ(catalog.warnings.size(), 1u);
    // Another spelling is another cache entry.
    EXPECT_FALSE(dedu::load_module(catalog, "if-mib"));
    EXPECT_EQ(catalog.warnings.size(), 2u);
    // Failed names stay in catalog.modules too, one entry per spelling.
    EXPECT_EQ(catalog.modules.size(), 2u);
    // A loaded module is shared, not read again.
    auto a = dedu::load_module(catalog, "IF-MIB");
    auto fresh = catalog_in(dir.path());
    auto b = dedu::load_module(fresh, "IF-MIB");
    auto c = dedu::load_module(fresh, "IF-MIB");
    EXPECT_TRUE(b && b == c);
}

TEST(LoadModule, WarningTexts) {
    TempFolder dir;
    const std::string gz_good = testdata::gzip_bytes(module_with_scalar("x"));
    // A gzip member ends with a CRC-32 followed by a 4-byte size, so six bytes from the end lies
    // inside the CRC and only the checksum check fails.
    std::string gz_crc = gz_good;
    gz_crc[gz_crc.size() - 6] ^= 0x01;
    std::string gz_deflate = gz_good;
    gz_deflate[10] = 0x07;  // a final block of the reserved type
    // warning holds the text expected after the file's full path; the prefix depends on the kind
    // of file and is chosen in the loop below.
    struct Case {
        std::string file;
        std::string bytes;
        std::string warning;  // after the full path
    };
    // V0-MIB.json has no format field and is reported as format 0; GZ6 is an empty file and
    // already fails at the gzip header.
    const Case cases[] = {
        {"BOM-MIB.json", "\xEF\xBB\xBF{\"fv\":1}", ": not a MIB info file: expected value at line 1 column 1"},
        {"V2-MIB.json", R"({"fv":2})", ": unsupported MIB info format 2 (expected 1)"},
        {"V0-MIB.json", R"({"dt":null})", ": unsupported MIB info format 0 (expected 1)"},
        {"BIN-MIB.json", "{\"dt\":\"\xC3\x28\"}", ": stream did not contain valid UTF-8"},
        {"GZ1-MIB.json.gz", "plain text", ": invalid gzip header"},
        {"GZ2-MIB.json.gz", gz_good.substr(0, gz_good.size() / 2), ": incomplete deflate stream"},
        {"GZ3-MIB.json.gz", gz_crc, ": corrupt gzip stream does not have a matching checksum"},
        {"GZ4-MIB.json.gz", gz_deflate, ": corrupt deflate stream"},
        {"GZ5-MIB.json.gz", testdata::gzip_bytes("{\"dt\":\"\xFF\"}"), ": stream did not contain valid UTF-8"},
        {"GZ6-MIB.json.gz", "", ": invalid gzip header"},
    };
    // All files are written before the single catalog is made, and each load is checked at once
    // through warnings.back(), so every case must add exactly one warning.
    for (const auto& c : cases) testdata::write_file(dir / c.file, c.bytes);
    auto catalog = catalog_in(dir.path());
    for (const auto& c : cases) {
        // The module name is the file name up to its first dot, so GZ3-MIB.json.gz gives GZ3-MIB.
        std::string module = c.file.substr(0, c.file.find('.'));
        EXPECT_FALSE(dedu::load_module(catalog, module)) << c.file;
        ASSERT_FALSE(catalog.warnings.empty());
        // Every .gz failure, including invalid UTF-8 after unpacking, reads cannot unpack; among
        // the .json files only the one with bad UTF-8 reads cannot read, while parse and format
        // errors follow the bare path.
        std::string prefix =
            c.file.ends_with(".gz") ? "cannot unpack " : (c.file == "BIN-MIB.json" ? "cannot read " : "");
        EXPECT_EQ(catalog.warnings.back(), prefix + (dir / c.file).string() + c.warning);
    }
    EXPECT_EQ(catalog.warnings.size(), std::size(cases));
}

// Module files that are no plain files, or far too large, are refused at
// once with the size bound in the text; nothing blocks or is read whole.
TEST(LoadModule, OtherKindsOfFileAndHugeFiles) {
    TempFolder dir;
    ASSERT_EQ(::mkfifo((dir / "FIFO-MIB.json").c_str(), 0600), 0);
    // Both symlinks point at a device, so the kind check judges the link's target, not the link
    // itself.
    fs::create_symlink("/dev/zero", dir / "ZERO-MIB.json");
    fs::create_symlink("/dev/zero", dir / "ZEROGZ-MIB.json.gz");
    testdata::write_file(dir / "SPARSE-MIB.json", "");
    // 4 << 30 bytes is 4 GiB, far over the 64 MB bound, so the file is refused by its size before
    // any read.
    fs::resize_file(dir / "SPARSE-MIB.json", std::uintmax_t{4} << 30);
    // 1 << 30 zero bytes compress to a small file, so the bound is only reached while unpacking,
    // which is why the text says cannot unpack rather than cannot read.
    testdata::write_file(dir / "BOMB-MIB.json.gz", testdata::gzip_of_zeros(std::size_t{1} << 30));
    const struct {
        const char* file;
        const char* warning;
    } cases[] = {
        {"FIFO-MIB.json", "cannot read {}: not a regular file"},
        {"ZERO-MIB.json", "cannot read {}: not a regular file"},
        {"ZEROGZ-MIB.json.gz", "cannot read {}: not a regular file"},
        {"SPARSE-MIB.json", "cannot read {}: file is larger than 64 MB"},
        {"BOMB-MIB.json.gz", "cannot unpack {}: file is larger than 64 MB"},
    };
    auto catalog = catalog_in(dir.path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::string file = c.file;
        EXPECT_FALSE(dedu::load_module(catalog, file.substr(0, file.find('.'))));
        ASSERT_FALSE(catalog.warnings.empty());
        std::string expected = c.warning;
        // {} stands for the full path of the file.
        expected.replace(expected.find("{}"), 2, (dir / c.file).string());
        EXPECT_EQ(catalog.warnings.back(), expected);
    }
    EXPECT_EQ(catalog.warnings.size(), std::size(cases));
}

TEST(LoadModule, StrictUtf8) {
    TempFolder dir;
    const std::pair<std::string, bool> cases[] = {
        {"\xF0\x9F\x98\x80 \xC3\xA9 \xE2\x82\xAC", true},
        {"\xC0\x80", false},          // overlong
        {"\xE0\x80\xAF", false},      // overlong
        {"\xED\xA0\x80", false},      // surrogate
        {"\xF4\x90\x80\x80", false},  // above U+10FFFF
        {"\xE2\x82", false},          // cut short
        {"\x80", false},
        {"abcdefgh\xFF", false},
    };
    int k = 0;
    for (const auto& [bytes, ok] : cases) {
        std::string name = "U" + std::to_string(k++) + "-MIB";
        // The bytes sit inside a JSON string value, so only the UTF-8 check can refuse the file;
        // each case gets its own module name and catalog, so warnings hold that case alone.
        testdata::write_file(dir / (name + ".json"), "{\"fv\":1,\"dt\":\"" + bytes + "\"}");
        auto catalog = catalog_in(dir.path());
        EXPECT_EQ(dedu::load_module(catalog, name) != nullptr, ok) << name;
        EXPECT_EQ(catalog.warnings.empty(), ok) << name;
    }
}

TEST(LoadModule, MapsFirstOidAndLastNameWin) {
    TempFolder dir;
    testdata::write_file(dir / "DUP-MIB.json", R"({"fv":1,
        "scalars":[{"n":"first","i":"1.3.6.1.4.1.32473.1"},{"n":"second","i":"1.3.6.1.4.1.32473.1"},
                   {"n":"same","i":"1.3.6.1.4.1.32473.2"},{"n":"dotted","i":".1.3.6.1.4.1.32473.3"},
                   {"n":"gap","i":"1.3..6"},{"n":"noOid"}],
        "tables":[{"n":"same","i":"1.3.6.1.4.1.32473.4","c":[{"n":"col","i":"1.3.6.1.4.1.32473.4.1.1"}]}],
        "traps":[{"n":"same","i":"1.3.6.1.4.1.32473.0.1"}]})");
    auto catalog = catalog_in(dir.path());
    auto module = dedu::load_module(catalog, "DUP-MIB");
    ASSERT_TRUE(module);
    // Two scalars share .32473.1 and the lookup, with a trailing 0, finds first, so the first
    // holder of an OID keeps it.
    auto first = dedu::object_for_oid(catalog, "DUP-MIB", Oid{1, 3, 6, 1, 4, 1, 32473, 1, 0});
    ASSERT_TRUE(first);
    EXPECT_EQ(dedu::entry_name(*module, first->entry), "first");
    // same is named by a scalar, a table and a trap; the trap, written last, holds the name.
    EXPECT_EQ(module->name_map.at("same").kind, NameEntry::Kind::Trap);
    // The leading-dot, empty-arc and missing OIDs still register their names but add nothing to
    // oid_map.
    EXPECT_TRUE(module->name_map.contains("dotted"));
    EXPECT_TRUE(module->name_map.contains("gap"));
    EXPECT_TRUE(module->name_map.contains("noOid"));
    EXPECT_EQ(module->oid_map.size(), 5u);  // 1, 2, the table, its column, the trap
    // The column OID is ten arcs long and is the longest mapped prefix of this twelve-arc OID;
    // arcs 7 and 8 lie beyond it.
    auto col = dedu::longest_prefix(module->oid_map, Oid{1, 3, 6, 1, 4, 1, 32473, 4, 1, 1, 7, 8});
    ASSERT_TRUE(col);
    EXPECT_EQ(col->length, 10u);
    EXPECT_EQ(col->entry, (NameEntry{NameEntry::Kind::Column, 0, 0}));
    // An empty map matches nothing.
    EXPECT_FALSE(dedu::longest_prefix(dedu::OidMap{}, Oid{1, 3}));
}

TEST(Overlay, SpecificWinsWhenPresentOrNotEmpty) {
    // The aggregate order is base type, hint, ranges, sizes, labels, bits, as the checks below
    // show.
    dedu::TypeDetails general{"OCTET STRING", "255a", {"1..2"}, {"0..255"}, {{"a", 1}}, {{"b0", 0}}};
    dedu::TypeDetails specific;
    // The hint is set but empty and still wins over 255a; the non-empty sizes win too, while
    // ranges, labels and bits are left empty and fall back to general.
    specific.hint = "";
    specific.sizes = {"0..8"};
    auto out = dedu::detail::overlay_details(specific, general);
    EXPECT_EQ(out.base_type, "OCTET STRING");
    EXPECT_EQ(out.hint, "");
    EXPECT_EQ(out.ranges, std::vector<std::string>{"1..2"});
    EXPECT_EQ(out.sizes, std::vector<std::string>{"0..8"});
    ASSERT_EQ(out.labels.size(), 1u);
    EXPECT_EQ(out.bits.at(0).name, "b0");

    dedu::LoadedModule module;
    module.info.syntax.emplace("T", general);
    // Only a syntax name found in the module's syntax table brings in general; an unknown name or
    // none leaves just specific, which has no base type.
    EXPECT_EQ(dedu::resolve_type(module, "T", specific).base_type, "OCTET STRING");
    EXPECT_FALSE(dedu::resolve_type(module, "U", specific).base_type);
    EXPECT_FALSE(dedu::resolve_type(module, std::nullopt, specific).base_type);
    // clone_details returns details whose labels and sizes equal those of its input.
    auto copy = dedu::detail::clone_details(general);
    EXPECT_EQ(copy.labels.at(0).name, "a");
    EXPECT_EQ(copy.sizes, general.sizes);
}

TEST(NameEntries, PositionsOutOfRangeAreNoObject) {
    dedu::LoadedModule module;
    // The module holds one default table and nothing else, so only the Table entry at 0, 0
    // resolves and every other position gives no object.
    module.info.tables.emplace_back();
    EXPECT_FALSE(dedu::scalar_of(module, {NameEntry::Kind::Scalar, 0, 0}));
    EXPECT_FALSE(dedu::column_of(module, {NameEntry::Kind::Column, 0, 0}));
    EXPECT_FALSE(dedu::table_of(module, {NameEntry::Kind::Column, 0, 3}));
    EXPECT_TRUE(dedu::table_of(module, {NameEntry::Kind::Table, 0, 0}));
    EXPECT_FALSE(dedu::trap_of(module, {NameEntry::Kind::Trap, 2, 0}));
    EXPECT_FALSE(dedu::entry_oid_text(module, {NameEntry::Kind::Scalar, 5, 0}));
}

}  // namespace

namespace {

TEST(LoadModule, NamesThatLeaveTheFolderNameNoFile) {
    TempFolder outer;
    fs::create_directories(outer / "catalog");
    testdata::write_file(outer / "OUTSIDE.json", module_with_scalar("outside"));
    // Each name either climbs out of the catalog folder, is empty or dotted, or carries a
    // separator or drive prefix; ../OUTSIDE would reach a real module one level up, which must not
    // be loaded.
    for (std::string name : {"../OUTSIDE", "..", ".", "", "sub/X", "sub\\X", "C:X"}) {
        // A fresh catalog per name keeps exactly one warning per case.
        auto catalog = catalog_in(outer / "catalog");
        EXPECT_FALSE(dedu::load_module(catalog, name)) << name;
        ASSERT_EQ(catalog.warnings.size(), 1u) << name;
        // The warning repeats the name as given and names the catalog folder itself.
        EXPECT_EQ(catalog.warnings[0],
                  "no " + name + ".json or " + name + ".json.gz in " + (outer / "catalog").string());
    }
}

}  // namespace
