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

namespace testdata {

struct IndexEntry {
    std::vector<std::uint32_t> oid;
    std::string module;
};

inline void put16(std::string& bytes, std::size_t offset, std::uint16_t v) {
    bytes[offset] = static_cast<char>(v & 0xFF);
    bytes[offset + 1] = static_cast<char>(v >> 8);
}

inline void put32(std::string& bytes, std::size_t offset, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) bytes[offset + static_cast<std::size_t>(k)] = static_cast<char>((v >> (8 * k)) & 0xFF);
}

// Recomputes the checksum after a test has patched the bytes.
inline void seal_index(std::string& bytes) {
    if (bytes.size() < 128) return;
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(bytes.data() + 128), static_cast<uInt>(bytes.size() - 128));
    put32(bytes, 68, static_cast<std::uint32_t>(crc));
}

// Every prefix of an entry's OID becomes a node; an OID with nothing below it is a leaf.
// An entry with an empty OID names the root's module.
inline std::string build_mib_index(const std::vector<IndexEntry>& entries, std::uint32_t name_width = 64) {
    struct Node {
        std::map<std::uint32_t, std::unique_ptr<Node>> kids;
        std::int32_t module = -1;
        std::uint32_t position = 0;
    };
    Node root;
    std::vector<std::string> names;
    std::map<std::string, std::int32_t> numbers;
    for (const auto& entry : entries) {
        auto [it, fresh] = numbers.try_emplace(entry.module, static_cast<std::int32_t>(names.size()));
        if (fresh) names.push_back(entry.module);
        Node* node = &root;
        for (auto arc : entry.oid) {
            auto& kid = node->kids[arc];
            if (!kid) kid = std::make_unique<Node>();
            node = kid.get();
        }
        if (node->module < 0) node->module = it->second;
    }
    // Positions in units of 8 bytes; the node table starts right after the header.
    std::uint32_t next = 128 / 8;
    std::vector<Node*> order;
    auto place = [&](auto& self, Node* node) -> void {
        node->position = next;
        next += 1 + static_cast<std::uint32_t>(node->kids.size());
        order.push_back(node);
        for (auto& [arc, kid] : node->kids)
            if (!kid->kids.empty() || kid->module < 0) self(self, kid.get());
    };
    place(place, &root);
    const std::uint32_t node_size = (next - 128 / 8) * 8;
    const std::uint32_t module_offset = 128 + node_size;
    std::string bytes(module_offset + names.size() * name_width, '\0');
    for (Node* node : order) {
        std::size_t at = std::size_t{node->position} * 8;
        put32(bytes, at, static_cast<std::uint32_t>(node->kids.size()));
        put32(bytes, at + 4, static_cast<std::uint32_t>(node->module));
        std::size_t k = 1;
        for (auto& [arc, kid] : node->kids) {
            std::size_t child = at + 8 * k++;
            put32(bytes, child, arc);
            bool leaf = kid->kids.empty() && kid->module >= 0;
            put32(bytes, child + 4, leaf ? static_cast<std::uint32_t>(kid->module) : (0x40000000u | kid->position));
        }
    }
    for (std::size_t n = 0; n < names.size(); ++n) bytes.replace(module_offset + n * name_width, std::min<std::size_t>(names[n].size(), name_width), names[n].substr(0, name_width));
    bytes.replace(0, 8, std::string_view("QVMIBIX\0", 8));
    put16(bytes, 8, 1);
    put32(bytes, 12, 128);
    put32(bytes, 24, 128);
    put32(bytes, 28, node_size);
    put32(bytes, 56, module_offset);
    put32(bytes, 60, static_cast<std::uint32_t>(names.size()));
    put32(bytes, 64, name_width);
    seal_index(bytes);
    return bytes;
}

// One gzip member holding the bytes.
inline std::string gzip_bytes(std::string_view bytes) {
    z_stream zs{};
    deflateInit2(&zs, Z_BEST_SPEED, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&zs, static_cast<uLong>(bytes.size())) + 64, '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    zs.avail_in = static_cast<uInt>(bytes.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

}  // namespace testdata
