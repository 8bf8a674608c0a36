// The catalog's own machinery: the index file layout, the size bounds, and the
// steps of opening the catalog and loading modules. For the catalog code, the
// test index writer and the tests; programs use dedu-zoz/catalog/mibs.hpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dedu-zoz/catalog/mib_info.hpp"
#include "dedu-zoz/catalog/mibs.hpp"

namespace dedu::index_layout {

// Header: all numbers little-endian, offsets from the start of the file.
inline constexpr std::size_t header_size = 128;
inline constexpr std::string_view magic{"QVMIBIX\0", 8};
inline constexpr std::uint16_t version = 1;
inline constexpr std::size_t version_at = 8;               // 2 bytes
inline constexpr std::size_t header_size_at = 12;          // 4 bytes
inline constexpr std::size_t node_table_offset_at = 24;    // 4 bytes
inline constexpr std::size_t node_table_size_at = 28;      // 4 bytes
inline constexpr std::size_t module_table_offset_at = 56;  // 4 bytes
inline constexpr std::size_t module_count_at = 60;         // 4 bytes
inline constexpr std::size_t module_name_width_at = 64;    // 4 bytes
inline constexpr std::size_t checksum_at = 68;             // 4 bytes: CRC-32 of every byte from header_size on

// A node is child_count (4) and module (4); its child entries follow it, each
// arc (4) and link (4). Positions count in units of one node.
inline constexpr std::size_t node_size = 8;
inline constexpr std::size_t child_count_in_node = 0;
inline constexpr std::size_t module_in_node = 4;
inline constexpr std::size_t arc_in_child = 0;
inline constexpr std::size_t link_in_child = 4;
inline constexpr std::uint32_t no_module = 0xFFFFFFFF;
// A link whose two highest bits are 01 points at a node; any other is a leaf.
inline constexpr std::uint32_t node_link = 0x40000000;
inline constexpr std::uint32_t link_value_mask = 0x3FFFFFFF;
inline constexpr bool links_a_node(std::uint32_t link) { return (link >> 30) == (node_link >> 30); }

}  // namespace dedu::index_layout

namespace dedu::detail {

// Far above any real catalog, so a device, a sparse file or a gzip bomb named
// like a catalog file costs a bounded time and memory.
inline constexpr std::size_t index_file_limit = std::size_t{128} << 20;
inline constexpr std::size_t module_file_limit = std::size_t{64} << 20;
// "file is larger than {} MB" for a limit in bytes.
std::string too_large_text(std::size_t limit);
// A whole regular file of at most limit bytes; the error is the system's text,
// "not a regular file" or too_large_text(limit).
std::expected<std::string, std::string> read_catalog_file(const std::filesystem::path& path, std::size_t limit);

struct IndexCandidate {
    std::string stamp;  // "YYYYMMDD-HHMM"
    bool plain = true;  // .bin rather than .bin.gz
    std::filesystem::path path;
};

std::expected<std::filesystem::path, std::string> program_folder();

// The next entry of the listing that is named like an index file, or none at its end.
std::optional<IndexCandidate> next_index_file(std::filesystem::directory_iterator& listing);
// Newest stamp first; .bin before .bin.gz at the same stamp.
void sort_index_files(std::vector<IndexCandidate>& candidates);
// None when the bytes pass; else the check text.
std::optional<std::string> check_index_header(std::string_view bytes);

// module_of_oid's answer, and how far it reaches: with `decided_by`, every OID that begins
// with that many of the OID's arcs and is longer gets the same answer.
struct IndexHit {
    std::optional<std::string_view> module;
    std::optional<std::size_t> decided_by;
};
IndexHit index_lookup(std::string_view index, std::span<const std::uint32_t> oid);

// gzip (first member) to its content; the error is the decompressor's
// description, or too_large_text(max_bytes) when the content is longer.
std::expected<std::string, std::string> gunzip(std::string_view bytes, std::size_t max_bytes);

TypeDetails overlay_details(const TypeDetails& specific, const TypeDetails& general);
TypeDetails clone_details(const TypeDetails& details);
std::vector<std::string> clone_strings(const std::vector<std::string>& texts);
std::vector<Label> clone_labels(const std::vector<Label>& labels);

}  // namespace dedu::detail
