// Writes MIB index files for tests and fixtures (never part of the programs).
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <zlib.h>

#include "dedu-zoz/catalog/detail/mibs_detail.hpp"

namespace testdata {

namespace layout = dedu::index_layout;

// One OID, as its arcs, and the module it belongs to; many entries may name the same module, which
// build_mib_index numbers once.
struct IndexEntry {
    std::vector<std::uint32_t> oid;
    std::string module;
};

// Little-endian, low byte first. The offsets must already lie inside bytes, which is never grown
// here.
inline void put16(std::string& bytes, std::size_t offset, std::uint16_t v) {
    bytes[offset] = static_cast<char>(v & 0xFF);
    bytes[offset + 1] = static_cast<char>(v >> 8);
}

inline void put32(std::string& bytes, std::size_t offset, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) bytes[offset + static_cast<std::size_t>(k)] = static_cast<char>((v >> (8 * k)) & 0xFF);
}

// Recomputes the checksum after a test has patched the bytes.
inline void seal_index(std::string& bytes) {
    // Only the bytes after the header are summed; a buffer shorter than the header is left
    // untouched.
    if (bytes.size() < layout::header_size) return;
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(bytes.data() + layout::header_size),
                static_cast<uInt>(bytes.size() - layout::header_size));
    put32(bytes, layout::checksum_at, static_cast<std::uint32_t>(crc));
}

// Every prefix of an entry's OID becomes a node; an OID with nothing below it is a leaf.
// An entry with an empty OID names the root's module.
inline std::string build_mib_index(const std::vector<IndexEntry>& entries, std::uint32_t name_width = 64) {
    // A trie node: children by arc in ascending order, a module number or -1 for none, and its
    // place in the node table in node-size units.
    struct Node {
        std::map<std::uint32_t, std::unique_ptr<Node>> kids;
        std::int32_t module = -1;
        std::uint32_t position = 0;
    };
    Node root;
    std::vector<std::string> names;
    std::map<std::string, std::int32_t> numbers;
    for (const auto& entry : entries) {
        // Module numbers follow first appearance; e.g. entries naming A, B, A number A as 0 and B
        // as 1.
        auto [it, fresh] = numbers.try_emplace(entry.module, static_cast<std::int32_t>(names.size()));
        if (fresh) names.push_back(entry.module);
        Node* node = &root;
        for (auto arc : entry.oid) {
            auto& kid = node->kids[arc];
            if (!kid) kid = std::make_unique<Node>();
            node = kid.get();
        }
        // When two entries reach the same OID, the first entry's module is kept.
        if (node->module < 0) node->module = it->second;
    }
    // Positions in units of one node; the node table starts right after the header.
    constexpr std::uint32_t first_position = layout::header_size / layout::node_size;
    std::uint32_t next = first_position;
    std::vector<Node*> order;
    // Depth first in arc order, each node takes one slot for itself plus one per child. Only
    // children that have children of their own or no module get a node; a leaf lives only in its
    // parent's child slot. E.g. a root with two leaf children uses 3 slots and places nothing
    // else.
    auto place = [&](auto& self, Node* node) -> void {
        node->position = next;
        next += 1 + static_cast<std::uint32_t>(node->kids.size());
        order.push_back(node);
        for (auto& [arc, kid] : node->kids)
            if (!kid->kids.empty() || kid->module < 0) self(self, kid.get());
    };
    place(place, &root);
    // Counts slots, not bytes: 3 slots give 3 * node_size bytes, and the module names follow the
    // node table.
    const std::uint32_t node_size = (next - first_position) * layout::node_size;
    const std::uint32_t module_offset = layout::header_size + node_size;
    std::string bytes(module_offset + names.size() * name_width, '\0');
    for (Node* node : order) {
        // Positions start at header_size / node_size, so multiplying by node_size lands inside the
        // node table; the node's own slot holds its child count and module, and its children fill
        // the slots after it.
        std::size_t at = std::size_t{node->position} * layout::node_size;
        put32(bytes, at + layout::child_count_in_node, static_cast<std::uint32_t>(node->kids.size()));
        // A node without a module stores -1, written as 0xFFFFFFFF.
        put32(bytes, at + layout::module_in_node, static_cast<std::uint32_t>(node->module));
        std::size_t k = 1;
        for (auto& [arc, kid] : node->kids) {
            std::size_t child = at + layout::node_size * k++;
            put32(bytes, child + layout::arc_in_child, arc);
            bool leaf = kid->kids.empty() && kid->module >= 0;
            // A leaf's link is its module number; any other child's link is its node position with
            // node_link set, which tells the two apart.
            put32(bytes, child + layout::link_in_child,
                  leaf ? static_cast<std::uint32_t>(kid->module) : (layout::node_link | kid->position));
        }
    }
    // Each name takes a fixed name_width cell, zero-padded; a longer name is cut to name_width
    // bytes.
    for (std::size_t n = 0; n < names.size(); ++n)
        bytes.replace(module_offset + n * name_width, std::min<std::size_t>(names[n].size(), name_width),
                      names[n].substr(0, name_width));
    bytes.replace(0, layout::magic.size(), layout::magic);
    put16(bytes, layout::version_at, layout::version);
    put32(bytes, layout::header_size_at, layout::header_size);
    put32(bytes, layout::node_table_offset_at, layout::header_size);
    put32(bytes, layout::node_table_size_at, node_size);
    put32(bytes, layout::module_table_offset_at, module_offset);
    put32(bytes, layout::module_count_at, static_cast<std::uint32_t>(names.size()));
    put32(bytes, layout::module_name_width_at, name_width);
    // Sealing comes last, once the node table and names are in place.
    seal_index(bytes);
    return bytes;
}

// One gzip member holding the bytes.
inline std::string gzip_bytes(std::string_view bytes) {
    z_stream zs{};
    // 16 + MAX_WBITS asks zlib for a gzip wrapper instead of a zlib one; the output is sized from
    // deflateBound plus a margin so one Z_FINISH call writes the whole member.
    deflateInit2(&zs, Z_BEST_SPEED, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&zs, static_cast<uLong>(bytes.size())) + 64, '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    zs.avail_in = static_cast<uInt>(bytes.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    deflate(&zs, Z_FINISH);
    // total_out is the length of the finished member.
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

// One gzip member of `size` zero bytes, made without holding them: a
// decompression bomb, about a thousandth of its unpacked size.
inline std::string gzip_of_zeros(std::size_t size) {
    z_stream zs{};
    deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
    // One mebibyte of zeros is fed again and again, so memory stays near 1 MiB plus 64 KiB of
    // output room whatever size is asked for.
    const std::string zeros(std::size_t{1} << 20, '\0');
    std::string out;
    std::string room(std::size_t{1} << 16, '\0');
    std::size_t left = size;
    int flush = Z_NO_FLUSH;
    do {
        // New input is loaded only after the last chunk is consumed; the final chunk switches to
        // Z_FINISH. E.g. 2.5 MiB feeds 1 MiB, 1 MiB, then 0.5 MiB with Z_FINISH, and size 0
        // finishes at once with an empty member.
        if (zs.avail_in == 0 && flush == Z_NO_FLUSH) {
            const std::size_t n = std::min(left, zeros.size());
            zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
            zs.avail_in = static_cast<uInt>(n);
            left -= n;
            if (left == 0) flush = Z_FINISH;
        }
        zs.next_out = reinterpret_cast<Bytef*>(room.data());
        zs.avail_out = static_cast<uInt>(room.size());
        const int rc = deflate(&zs, flush);
        // What deflate wrote into room is saved before room is reused on the next pass.
        out.append(room.data(), room.size() - zs.avail_out);
        if (rc == Z_STREAM_END) break;
    } while (true);
    deflateEnd(&zs);
    return out;
}

}  // namespace testdata
