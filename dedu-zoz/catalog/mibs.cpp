/*
 * Opens a MIB catalog: it finds index files named mib-index-DDDDDDDD-DDDD.bin or .bin.gz in a
 * folder and orders them newest stamp first. It keeps the first one that reads, unpacks, and
 * passes the header, range and CRC checks; failures from newer files become warnings on the
 * catalog. index_lookup walks the node table inside those index bytes by the arcs of an OID,
 * checking every read against the buffer, to name the module that defines the OID. gunzip inflates
 * gzip data up to a size bound and is shared with module loading. read_catalog_file caps every
 * read and turns the size error into a message.
 */
#include "dedu-zoz/catalog/mibs.hpp"
#include "dedu-zoz/catalog/detail/mibs_detail.hpp"

#include <algorithm>
#include <climits>
#include <cstring>
#include <system_error>

#include <fmt/format.h>
#include <zlib.h>

#include "sys/sys.hpp"
#include "sys/unicode.hpp"

namespace dedu {

namespace layout = index_layout;
using namespace detail;

namespace {

std::uint32_t le32(std::string_view bytes, std::size_t offset) {
    std::uint32_t v = 0;
    // Bytes are read from the highest offset down, so bytes 01 02 03 04 give 0x04030201. The
    // caller must ensure offset+4 does not exceed the size.
    for (int k = 3; k >= 0; --k) v = (v << 8) | static_cast<unsigned char>(bytes[offset + static_cast<std::size_t>(k)]);
    return v;
}

std::uint16_t le16(std::string_view bytes, std::size_t offset) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[offset]) |
                                      (static_cast<unsigned char>(bytes[offset + 1]) << 8));
}

bool all_digits(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<IndexCandidate> candidate_of(std::string_view name, const std::filesystem::path& path) {
    constexpr std::string_view prefix = "mib-index-";
    bool plain = false;
    // The lengths are "mib-index-" (10) plus a 13-character stamp plus ".bin" (4) = 27, or plus
    // ".bin.gz" (7) = 30.
    if (name.size() == 27 && name.ends_with(".bin")) plain = true;
    else if (name.size() == 30 && name.ends_with(".bin.gz")) plain = false;
    else return std::nullopt;
    if (!name.starts_with(prefix)) return std::nullopt;
    std::string_view stamp = name.substr(prefix.size(), 13);
    // The stamp must be eight digits, a dash, then four digits; the length check above makes these
    // substr calls stay in range.
    if (!all_digits(stamp.substr(0, 8)) || stamp[8] != '-' || !all_digits(stamp.substr(9, 4))) return std::nullopt;
    // Every stamp has the same length and uses only digits and a dash, so comparing stamps as text
    // orders them like numbers.
    return IndexCandidate{std::string(stamp), plain, path};
}

std::expected<std::string, std::string> read_candidate(const IndexCandidate& candidate) {
    auto bytes = read_catalog_file(candidate.path, index_file_limit);
    if (!bytes) return std::unexpected(fmt::format("cannot read {}: {}", candidate.path.string(), bytes.error()));
    std::string content = std::move(*bytes);
    // The .gz choice comes from the path's extension; candidate_of accepts only names that end in
    // .bin or .bin.gz.
    if (candidate.path.extension() == ".gz") {
        auto unpacked = gunzip(content, index_file_limit);
        if (!unpacked)
            return std::unexpected(fmt::format("cannot unpack {}: {}", candidate.path.string(), unpacked.error()));
        content = std::move(*unpacked);
    }
    if (auto problem = check_index_header(content))
        return std::unexpected(fmt::format("{}: {}", candidate.path.string(), *problem));
    return content;
}

std::uint32_t crc_of(std::string_view bytes) {
    // zlib's crc32 takes uInt lengths, so larger inputs go in chunks of at most UINT_MAX. The
    // start value comes from crc32(0, Z_NULL, 0).
    uLong crc = crc32(0L, Z_NULL, 0);
    const auto* data = reinterpret_cast<const Bytef*>(bytes.data());
    std::size_t left = bytes.size();
    while (left > 0) {
        auto chunk = static_cast<uInt>(std::min<std::size_t>(left, UINT_MAX));
        crc = crc32(crc, data, chunk);
        data += chunk;
        left -= chunk;
    }
    return static_cast<std::uint32_t>(crc);
}

}  // namespace

namespace detail {

// The shift rounds down to whole MiB, so a 64 MiB limit reads "64 MB".
std::string too_large_text(std::size_t limit) { return fmt::format("file is larger than {} MB", limit >> 20); }

std::expected<std::string, std::string> read_catalog_file(const std::filesystem::path& path, std::size_t limit) {
    auto bytes = sys::read_regular_file(path, limit);
    // An oversize error gets the limit message; any other error keeps the system's text.
    if (!bytes) return std::unexpected(bytes.error().too_large ? too_large_text(limit) : std::move(bytes.error().text));
    return std::move(*bytes);
}

std::expected<std::filesystem::path, std::string> program_folder() {
    auto exe = sys::executable_path();
    if (!exe) return std::unexpected(std::string("cannot find the program folder: the system gave no path for it"));
    // A parent path equal to the path itself means the executable path is a root, which has no
    // folder above it.
    if (!exe->has_parent_path() || exe->parent_path() == *exe)
        return std::unexpected(fmt::format("cannot find the folder of {}", exe->string()));
    return exe->parent_path();
}

std::optional<IndexCandidate> next_index_file(std::filesystem::directory_iterator& listing) {
    const std::filesystem::directory_iterator end;
    while (listing != end) {
        std::filesystem::path path = listing->path();
        std::error_code ec;
        // The iterator is advanced before the entry is examined, so a returned candidate never
        // repeats on the next call. An increment error ends the listing, but the entry already
        // taken is still checked.
        listing.increment(ec);
        if (ec) listing = end;  // the listing cannot go on
        std::string name = path.filename().string();
        if (!sys::valid_utf8(name)) continue;
        if (auto candidate = candidate_of(name, path)) return candidate;
    }
    return std::nullopt;
}

void sort_index_files(std::vector<IndexCandidate>& candidates) {
    // Newer stamps sort first. At equal stamps .bin comes before .bin.gz, and stable_sort keeps
    // listing order for full ties.
    std::stable_sort(candidates.begin(), candidates.end(), [](const IndexCandidate& a, const IndexCandidate& b) {
        if (a.stamp != b.stamp) return a.stamp > b.stamp;
        return a.plain && !b.plain;
    });
}

std::optional<std::string> check_index_header(std::string_view bytes) {
    if (bytes.size() < layout::header_size) return std::string("not a MIB index (file too short)");
    if (bytes.substr(0, layout::magic.size()) != layout::magic) return std::string("not a MIB index (bad magic)");
    std::uint16_t version = le16(bytes, layout::version_at);
    if (version != layout::version)
        return fmt::format("unsupported MIB index version {} (expected {})", version, layout::version);
    // The fields are widened to 64 bits so the sums cannot wrap. Even the largest count×width plus
    // offset, (2^32−1)^2 + 2^32−1, stays below 2^64.
    const std::uint64_t length = bytes.size();
    const std::uint64_t hsize = le32(bytes, layout::header_size_at);
    const std::uint64_t node_offset = le32(bytes, layout::node_table_offset_at);
    const std::uint64_t node_size = le32(bytes, layout::node_table_size_at);
    const std::uint64_t module_offset = le32(bytes, layout::module_table_offset_at);
    const std::uint64_t module_count = le32(bytes, layout::module_count_at);
    const std::uint64_t module_width = le32(bytes, layout::module_name_width_at);
    // The header must be at least the fixed size, and the node table must start after it, be
    // aligned to whole nodes, and end inside the file. The module table must also end inside the
    // file.
    bool in_range = node_size >= layout::node_size && hsize >= layout::header_size && node_offset >= hsize &&
                    node_offset % layout::node_size == 0 && node_offset + node_size <= length &&
                    module_offset + module_count * module_width <= length;
    if (!in_range) return std::string("damaged MIB index (sections out of range)");
    // The CRC covers every byte after the fixed header.
    if (crc_of(bytes.substr(layout::header_size)) != le32(bytes, layout::checksum_at))
        return std::string("damaged MIB index (CRC mismatch)");
    return std::nullopt;
}

}  // namespace detail

std::optional<std::string_view> module_of_oid(std::string_view index, std::span<const std::uint32_t> oid) {
    return detail::index_lookup(index, oid).module;
}

namespace detail {

// Every read is checked against the buffer, and any failed read returns an empty hit. The second
// field of a hit is the count of arcs used, or none when the answer belongs to the OID's own node.
IndexHit index_lookup(std::string_view index, std::span<const std::uint32_t> oid) {
    const std::uint64_t length = index.size();
    auto read = [&](std::uint64_t offset, std::uint32_t& out) {
        if (offset > length || length - offset < 4) return false;
        out = le32(index, static_cast<std::size_t>(offset));
        return true;
    };
    std::uint32_t node_offset = 0;
    std::uint32_t module_offset = 0;
    std::uint32_t module_count = 0;
    std::uint32_t module_width = 0;
    if (!read(layout::node_table_offset_at, node_offset) || !read(layout::module_table_offset_at, module_offset) ||
        !read(layout::module_count_at, module_count) || !read(layout::module_name_width_at, module_width))
        return {};
    // Module names are fixed-width records, cut at the first NUL. A number out of range, a record
    // past the end, or non-UTF-8 text gives none.
    auto name_of = [&](std::uint32_t n) -> std::optional<std::string_view> {
        if (n >= module_count) return std::nullopt;
        std::uint64_t start = std::uint64_t{module_offset} + std::uint64_t{n} * module_width;
        if (start > length || length - start < module_width) return std::nullopt;
        std::string_view record = index.substr(static_cast<std::size_t>(start), module_width);
        if (auto zero = record.find('\0'); zero != std::string_view::npos) record = record.substr(0, zero);
        if (!sys::valid_utf8(record)) return std::nullopt;
        return record;
    };

    // Every answer but the one at the OID's own node is decided by the arcs read so far.
    std::uint64_t node = node_offset / layout::node_size;
    std::optional<std::uint32_t> remembered;
    std::size_t next = 0;
    bool ended_at_node = oid.empty();
    while (!ended_at_node) {
        const std::uint64_t base = node * layout::node_size;
        std::uint32_t module = 0;
        std::uint32_t child_count = 0;
        if (!read(base + layout::module_in_node, module) || !read(base + layout::child_count_in_node, child_count))
            return {};
        // remembered is the deepest module seen so far on the path; that module is the answer
        // whenever the walk stops early.
        if (module != layout::no_module) remembered = module;
        if (child_count == 0) break;
        // next is always below oid.size() here: the loop starts only for a non-empty OID and ends
        // once next reaches the size.
        const std::uint32_t arc = oid[next++];
        std::uint64_t lo = 0;
        std::uint64_t hi = child_count;
        std::optional<std::uint64_t> match;
        while (lo < hi) {
            // This binary search expects the children to be sorted by ascending arc.
            std::uint64_t m = lo + (hi - lo) / 2;
            std::uint32_t probe = 0;
            if (!read((node + 1 + m) * layout::node_size + layout::arc_in_child, probe)) return {};
            if (probe > arc) hi = m;
            else if (probe < arc) lo = m + 1;
            else {
                match = m;
                break;
            }
        }
        if (!match) break;
        std::uint32_t link = 0;
        if (!read((node + 1 + *match) * layout::node_size + layout::link_in_child, link)) return {};
        // A link without the node flag carries a module number directly. The answer then has next
        // arcs used.
        if (!layout::links_a_node(link)) return {name_of(link & layout::link_value_mask), next};
        node = link & layout::link_value_mask;
        if (next >= oid.size()) ended_at_node = true;
    }
    // When the walk reaches the OID's own node, that node's module wins, then the nearest
    // ancestor's; the arc count is none.
    if (ended_at_node) {
        std::uint32_t module = 0;
        if (!read(node * layout::node_size + layout::module_in_node, module)) return {};
        if (module != layout::no_module) return {name_of(module), std::nullopt};
        if (remembered) return {name_of(*remembered), std::nullopt};
        return {};
    }
    if (remembered) return {name_of(*remembered), next};
    return {};
}

std::expected<std::string, std::string> gunzip(std::string_view bytes, std::size_t max_bytes) {
    z_stream zs{};
    // 16 + MAX_WBITS makes zlib expect a gzip wrapper. The captured header lets the error text
    // tell a bad header from a bad body.
    if (inflateInit2(&zs, 16 + MAX_WBITS) != Z_OK) return std::unexpected(std::string("cannot start the decompressor"));
    gz_header head{};
    inflateGetHeader(&zs, &head);
    // Room for one byte past the bound, so that content longer than it shows.
    const std::size_t room_limit = max_bytes + 1;
    std::string out;
    out.resize(std::min(std::max<std::size_t>(bytes.size() * 4, 4096), room_limit));
    std::size_t produced = 0;
    const auto* in = reinterpret_cast<const Bytef*>(bytes.data());
    std::size_t in_left = bytes.size();
    std::string problem;
    for (;;) {
        if (zs.avail_in == 0 && in_left > 0) {
            auto chunk = static_cast<uInt>(std::min<std::size_t>(in_left, UINT_MAX));
            zs.next_in = const_cast<Bytef*>(in);
            zs.avail_in = chunk;
            in += chunk;
            in_left -= chunk;
        }
        // Once produced reaches room_limit it already exceeds max_bytes, so the loop breaks below
        // before this resize could run at the cap.
        if (produced == out.size()) out.resize(std::min(out.size() * 2, room_limit));
        auto room = static_cast<uInt>(std::min<std::size_t>(out.size() - produced, UINT_MAX));
        zs.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
        zs.avail_out = room;
        int rc = inflate(&zs, Z_NO_FLUSH);
        produced += room - zs.avail_out;
        if (produced > max_bytes) {
            problem = too_large_text(max_bytes);
            break;
        }
        if (rc == Z_STREAM_END) break;
        if (rc == Z_OK) continue;
        // Z_BUF_ERROR only means no progress was possible; the loop retries while output room was
        // full or input remains.
        if (rc == Z_BUF_ERROR && zs.avail_out == 0) continue;
        if (rc == Z_BUF_ERROR && (zs.avail_in > 0 || in_left > 0)) continue;
        if (rc == Z_MEM_ERROR) {
            problem = "out of memory";
        } else if (rc == Z_BUF_ERROR) {
            // With no input left and the stream unfinished, a completed header means the deflate
            // body was cut short; otherwise the header itself was.
            problem = head.done == 1 ? "incomplete deflate stream" : "invalid gzip header";
        } else if (head.done != 1) {
            problem = "invalid gzip header";
        } else {
            std::string_view msg = zs.msg ? zs.msg : "";
            // These two zlib messages come from a gzip trailer mismatch; everything else is
            // reported as a corrupt body.
            problem = (msg == "incorrect data check" || msg == "incorrect length check")
                          ? "corrupt gzip stream does not have a matching checksum"
                          : "corrupt deflate stream";
        }
        break;
    }
    // The stream is ended on every path after a successful init.
    inflateEnd(&zs);
    if (!problem.empty()) return std::unexpected(problem);
    out.resize(produced);
    return out;
}

}  // namespace detail

std::expected<MibCatalog, std::string> open_catalog(const std::optional<std::filesystem::path>& folder) {
    std::filesystem::path dir;
    // With no folder given, the folder of the running program is searched.
    if (folder) {
        dir = *folder;
    } else {
        auto found = program_folder();
        if (!found) return std::unexpected(found.error());
        dir = std::move(*found);
    }
    std::error_code ec;
    std::filesystem::directory_iterator listing(dir, ec);
    if (ec) return std::unexpected(fmt::format("cannot read folder {}: {}", dir.string(), ec.message()));
    std::vector<IndexCandidate> candidates;
    while (auto candidate = next_index_file(listing)) candidates.push_back(std::move(*candidate));
    if (candidates.empty())
        return std::unexpected(fmt::format("no mib-index-*.bin or mib-index-*.bin.gz in {}", dir.string()));
    sort_index_files(candidates);
    std::vector<std::string> failures;
    // Candidates are tried in sorted order and the first readable one is used. Each earlier
    // failure becomes a warning naming the file that was used instead.
    for (const auto& candidate : candidates) {
        auto bytes = read_candidate(candidate);
        if (!bytes) {
            failures.push_back(std::move(bytes.error()));
            continue;
        }
        MibCatalog catalog;
        catalog.folder = dir;
        catalog.index = std::move(*bytes);
        for (auto& failure : failures)
            catalog.warnings.push_back(fmt::format("{}; using {}", failure, candidate.path.filename().string()));
        return catalog;
    }
    // failures is non-empty here because candidates was, and its front is the error from the
    // newest candidate.
    return std::unexpected(std::move(failures.front()));
}

}  // namespace dedu
