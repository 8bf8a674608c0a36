// The fixture catalog in testdata/catalog, made ready in a folder with a generated index.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "dedu-zoz/catalog/mib_info.hpp"
#include "dedu-zoz/text/parse.hpp"
#include "testdata/mib_index_writer.hpp"
#include "testdata/temp_folder.hpp"

namespace testdata {

// OID to module for every record of every module file in the folder.
inline std::vector<IndexEntry> index_entries_of(const std::filesystem::path& folder) {
    std::vector<IndexEntry> entries;
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.path().extension() == ".json") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    for (const auto& path : files) {
        std::ifstream in(path, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto info = dedu::parse_module_info(text);
        if (!info) continue;
        std::string module = path.stem().string();
        auto add = [&](const std::string& oid) {
            if (auto arcs = dedu::parse_dotted(oid)) entries.push_back({*arcs, module});
        };
        for (const auto& s : info->scalars) add(s.oid);
        for (const auto& t : info->tables) {
            add(t.oid);
            for (const auto& c : t.columns) add(c.oid);
        }
        for (const auto& t : info->traps) add(t.oid);
    }
    return entries;
}

// False when the file cannot be written whole.
inline bool write_file(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return !out.fail();
}

// Copies the fixture module files into `folder` and writes its index there; returns the folder.
inline std::filesystem::path make_fixture_catalog(const std::filesystem::path& folder,
                                                  const std::filesystem::path& source) {
    std::filesystem::create_directories(folder);
    for (const auto& e : std::filesystem::directory_iterator(source))
        if (e.path().extension() == ".json")
            std::filesystem::copy_file(e.path(), folder / e.path().filename(),
                                       std::filesystem::copy_options::overwrite_existing);
    write_file(folder / "mib-index-20260101-0000.bin", build_mib_index(index_entries_of(source)));
    return folder;
}

struct ExtraModule {
    std::string name;
    std::string json;
};

// The fixture modules from `source` and the extra ones in `folder`, with an
// index over all of them plus the extra pairs (module roots, modules that
// have no file).
inline void make_test_catalog(const std::filesystem::path& folder, const std::filesystem::path& source,
                              const std::vector<ExtraModule>& modules, const std::vector<IndexEntry>& extra_entries) {
    std::filesystem::create_directories(folder);
    for (const auto& e : std::filesystem::directory_iterator(source))
        if (e.path().extension() == ".json")
            std::filesystem::copy_file(e.path(), folder / e.path().filename(),
                                       std::filesystem::copy_options::overwrite_existing);
    for (const auto& m : modules) write_file(folder / (m.name + ".json"), m.json);
    auto entries = index_entries_of(folder);
    entries.insert(entries.end(), extra_entries.begin(), extra_entries.end());
    write_file(folder / "mib-index-20260101-0000.bin", build_mib_index(entries));
}

#ifdef SUITE_SOURCE_DIR
inline std::filesystem::path fixture_catalog_source() {
    return std::filesystem::path(SUITE_SOURCE_DIR) / "testdata" / "catalog";
}
inline std::filesystem::path make_fixture_catalog(const std::filesystem::path& folder) {
    return make_fixture_catalog(folder, fixture_catalog_source());
}
inline void make_test_catalog(const std::filesystem::path& folder, const std::vector<ExtraModule>& modules,
                              const std::vector<IndexEntry>& extra_entries) {
    make_test_catalog(folder, fixture_catalog_source(), modules, extra_entries);
}
#endif

}  // namespace testdata
