/*
 * Loads one module's record file from the catalog folder and indexes it for lookups. It picks the
 * plain .json or the .json.gz copy, checks the text is UTF-8, and parses the records. It then
 * builds an OID prefix tree and a name map whose NameEntry values point back into the record
 * vectors by position. load_module stores every result in catalog.modules, including a null
 * pointer for a failure, so later calls with the same name return the stored pointer without
 * reading again. object_for_oid, the accessors and the type helpers all work from that loaded
 * module; the type helpers lay an object's own type details over those of its named syntax.
 */
#include <cstring>
#include <system_error>

#include <fmt/format.h>

#include "dedu-zoz/catalog/detail/mibs_detail.hpp"
#include "dedu-zoz/catalog/mibs.hpp"
#include "dedu-zoz/text/parse.hpp"
#include "sys/sys.hpp"

namespace dedu {

namespace {

// Strict UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF). Module files are
// mostly ASCII, so eight bytes at a time are tested for the high bit first.
bool valid_utf8(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* end = p + text.size();
    while (p < end) {
        // The word test needs eight bytes left; a tail shorter than that goes byte by byte. memcpy
        // reads the eight bytes without assuming alignment.
        if (end - p >= 8) {
            std::uint64_t word = 0;
            std::memcpy(&word, p, 8);
            // A zero result means all eight bytes are below 0x80, that is, plain ASCII.
            if ((word & 0x8080808080808080ull) == 0) {
                p += 8;
                continue;
            }
        }
        unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        // need is the count of continuation bytes after the lead. lo and hi bound only the first
        // continuation byte; the others need just the 10xxxxxx pattern.
        std::size_t need = 0;
        unsigned char lo = 0x80;
        unsigned char hi = 0xBF;
        // C0 and C1 are left out because they can only start overlong two-byte forms.
        if (c >= 0xC2 && c <= 0xDF) {
            need = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            need = 2;
            // After E0, a second byte below A0 would be overlong. After ED, a second byte above 9F
            // would encode a surrogate.
            if (c == 0xE0) lo = 0xA0;
            if (c == 0xED) hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            need = 3;
            // After F0, a second byte below 90 would be overlong. After F4, a second byte above 8F
            // would go past U+10FFFF.
            if (c == 0xF0) lo = 0x90;
            if (c == 0xF4) hi = 0x8F;
        } else {
            return false;
        }
        // This needs need+1 bytes from p. For example, an E2 lead with only two bytes left (the
        // lead and one more) fails here.
        if (static_cast<std::size_t>(end - p) <= need) return false;
        if (p[1] < lo || p[1] > hi) return false;
        for (std::size_t k = 2; k <= need; ++k)
            if ((p[k] & 0xC0) != 0x80) return false;
        p += need + 1;
    }
    return true;
}

bool is_file(const std::filesystem::path& path) {
    std::error_code ec;
    auto status = std::filesystem::status(path, ec);
    // A failed status or a missing path counts as no file. Anything that exists and is not a
    // directory counts as a file.
    return !ec && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

// Which of the two files to read: the .json unless the .json.gz is newer.
bool prefer_gz(const std::filesystem::path& json_path, const std::filesystem::path& gz_path) {
    std::error_code ec;
    auto json_time = std::filesystem::last_write_time(json_path, ec);
    // If the .json's time cannot be read, the .gz is used. If the .gz's time cannot be read, the
    // .json is used. When the times are equal, the .json wins.
    if (ec) return true;
    auto gz_time = std::filesystem::last_write_time(gz_path, ec);
    if (ec) return false;
    return gz_time > json_time;
}

// Both branches are bounded by module_file_limit; for the .gz the bound also applies to the
// unpacked size. UTF-8 is checked only on the final text, since compressed bytes are binary.
std::expected<std::string, std::string> read_module_text(const std::filesystem::path& path, bool gz) {
    auto bytes = detail::read_catalog_file(path, detail::module_file_limit);
    if (!bytes) return std::unexpected(fmt::format("cannot read {}: {}", path.string(), bytes.error()));
    if (!gz) {
        if (!valid_utf8(*bytes))
            return std::unexpected(fmt::format("cannot read {}: stream did not contain valid UTF-8", path.string()));
        return std::move(*bytes);
    }
    auto text = detail::gunzip(*bytes, detail::module_file_limit);
    if (!text) return std::unexpected(fmt::format("cannot unpack {}: {}", path.string(), text.error()));
    if (!valid_utf8(*text))
        return std::unexpected(fmt::format("cannot unpack {}: stream did not contain valid UTF-8", path.string()));
    return std::move(*text);
}

// A record whose OID text does not parse still enters the name map. The OID map keeps the first
// record at an OID, while the name map keeps the last record with a name. Because of this, the
// order of the loops in read_module decides which record wins.
void add_entry(LoadedModule& module, const std::string& oid_text, const std::string& name, NameEntry entry) {
    if (auto arcs = parse_dotted(oid_text)) module.oid_map.try_emplace(*arcs, entry);
    module.name_map.insert_or_assign(name, entry);
}

// A module name comes from user text ("MODULE::name"); one that could step out
// of the catalog folder or name a drive never names a module file.
bool names_a_file_in_the_folder(std::string_view module_name) {
    // "." and ".." are path components, and separators, drive colons and NUL could leave the
    // folder. For example, "IF-MIB" passes while "../x" fails.
    if (module_name.empty() || module_name == "." || module_name == "..") return false;
    return module_name.find_first_of("/\\:") == std::string_view::npos &&
           module_name.find('\0') == std::string_view::npos;
}

std::expected<std::shared_ptr<LoadedModule>, std::string> read_module(const MibCatalog& catalog,
                                                                      std::string_view module_name) {
    // A rejected name gets the same message as a name with no file at all.
    if (!names_a_file_in_the_folder(module_name))
        return std::unexpected(fmt::format("no {0}.json or {0}.json.gz in {1}", module_name, catalog.folder.string()));
    const std::filesystem::path json_path = catalog.folder / fmt::format("{}.json", module_name);
    const std::filesystem::path gz_path = catalog.folder / fmt::format("{}.json.gz", module_name);
    const bool json_file = is_file(json_path);
    const bool gz_file = is_file(gz_path);
    bool use_gz = false;
    // When both files exist, the modification times decide; otherwise whichever file exists is
    // used.
    if (json_file && gz_file) use_gz = prefer_gz(json_path, gz_path);
    else if (json_file) use_gz = false;
    else if (gz_file) use_gz = true;
    else return std::unexpected(fmt::format("no {0}.json or {0}.json.gz in {1}", module_name, catalog.folder.string()));
    const std::filesystem::path& path = use_gz ? gz_path : json_path;

    auto text = read_module_text(path, use_gz);
    if (!text) return std::unexpected(text.error());
    auto info = parse_module_info(*text);
    if (!info)
        return std::unexpected(
            fmt::format("{}: {}", path.string(), fmt::format("not a MIB info file: {}", info.error())));
    // Only format version 1 is accepted; other versions are reported together with the file's
    // path.
    if (info->format_version != 1)
        return std::unexpected(
            fmt::format("{}: {}", path.string(),
                        fmt::format("unsupported MIB info format {} (expected {})", info->format_version, 1)));

    auto module = std::make_shared<LoadedModule>();
    module->name = std::string(module_name);
    module->info = std::move(*info);
    // The reference is taken after the move, so every NameEntry position refers to the vectors
    // stored in the module itself.
    const ModuleInfo& records = module->info;
    using Kind = NameEntry::Kind;
    for (std::size_t k = 0; k < records.scalars.size(); ++k)
        add_entry(*module, records.scalars[k].oid, records.scalars[k].name, {Kind::Scalar, k, 0});
    // Each table is added before its columns, and all tables come after the scalars and before the
    // traps. For a shared OID, the earlier kind keeps it.
    for (std::size_t k = 0; k < records.tables.size(); ++k) {
        const Table& table = records.tables[k];
        add_entry(*module, table.oid, table.name, {Kind::Table, k, 0});
        for (std::size_t c = 0; c < table.columns.size(); ++c)
            add_entry(*module, table.columns[c].oid, table.columns[c].name, {Kind::Column, k, c});
    }
    for (std::size_t k = 0; k < records.traps.size(); ++k)
        add_entry(*module, records.traps[k].oid, records.traps[k].name, {Kind::Trap, k, 0});
    return module;
}

}  // namespace

// The transparent hash lets the lookup use the string_view without making a string. A failed read
// stores a null pointer and one warning. Later calls find that null entry and return it without
// adding another warning.
std::shared_ptr<const LoadedModule> load_module(MibCatalog& catalog, std::string_view module_name) {
    if (auto found = catalog.modules.find(module_name); found != catalog.modules.end()) return found->second;
    auto loaded = read_module(catalog, module_name);
    std::shared_ptr<const LoadedModule> result;
    if (loaded) result = std::move(*loaded);
    else catalog.warnings.push_back(std::move(loaded.error()));
    catalog.modules.emplace(std::string(module_name), result);
    return result;
}

// A node with no children skips the hash lookup. The key packs the node in the high 32 bits and
// the arc in the low 32, so node 3 with arc 1 gives 0x0000000300000001.
std::optional<std::uint32_t> PrefixTree::child(std::uint32_t node, std::uint32_t arc) const {
    if (nodes_[node].children == 0) return std::nullopt;
    auto found = edges_.find(std::uint64_t{node} << 32 | arc);
    if (found == edges_.end()) return std::nullopt;
    return found->second;
}

// The walk follows existing edges and creates one node per missing arc of the remaining key. Node
// 0 is the root.
bool PrefixTree::try_insert(std::span<const std::uint32_t> key, std::uint32_t value) {
    std::uint32_t node = 0;
    for (std::uint32_t arc : key) {
        if (auto next = child(node, arc)) {
            node = *next;
            continue;
        }
        // The new node's index is the vector size before emplace_back. The parent's children count
        // is what lets child() answer without a lookup.
        const auto added = static_cast<std::uint32_t>(nodes_.size());
        nodes_.emplace_back();
        edges_.emplace(std::uint64_t{node} << 32 | arc, added);
        ++nodes_[node].children;
        node = added;
    }
    // If this is reached for a key that already exists, no nodes were added, because each arc
    // found an existing child.
    if (nodes_[node].value != no_value) return false;
    nodes_[node].value = value;
    return true;
}

std::optional<PrefixTree::Match> PrefixTree::longest_prefix(std::span<const std::uint32_t> oid) const {
    std::optional<Match> best;
    std::uint32_t node = 0;
    for (std::size_t n = 0; n < oid.size(); ++n) {
        auto next = child(node, oid[n]);
        if (!next) break;
        node = *next;
        if (nodes_[node].value != no_value) best = Match{nodes_[node].value, n + 1, nodes_[node].children != 0};
    }
    return best;
}

bool OidMap::try_emplace(std::span<const std::uint32_t> oid, const NameEntry& entry) {
    // The tree stores the position the entry is about to take in entries_. Pushing only after a
    // successful insert keeps the two aligned.
    if (!tree_.try_insert(oid, static_cast<std::uint32_t>(entries_.size()))) return false;
    entries_.push_back(entry);
    return true;
}

std::optional<PrefixMatch> longest_prefix(const OidMap& oid_map, std::span<const std::uint32_t> oid) {
    auto match = oid_map.tree().longest_prefix(oid);
    if (!match) return std::nullopt;
    return PrefixMatch{oid_map.entry(match->value), match->length, match->extended};
}

std::optional<ObjectRef> object_for_oid(MibCatalog& catalog, std::string_view module_name,
                                        std::span<const std::uint32_t> oid) {
    auto module = load_module(catalog, module_name);
    if (!module) return std::nullopt;
    auto match = longest_prefix(module->oid_map, oid);
    if (!match) return std::nullopt;
    // The arcs after the match become the instance; with a matched length of 10 on an 11-arc OID,
    // the instance is the last arc. The ObjectRef holds the module pointer, so its records stay
    // alive.
    auto rest = oid.subspan(match->length);
    return ObjectRef{match->entry, std::vector<std::uint32_t>(rest.begin(), rest.end()), std::move(module)};
}

namespace detail {

std::vector<std::string> clone_strings(const std::vector<std::string>& texts) {
    return std::vector<std::string>(texts.begin(), texts.end());
}

std::vector<Label> clone_labels(const std::vector<Label>& labels) {
    std::vector<Label> out;
    out.reserve(labels.size());
    for (const auto& label : labels) out.push_back(Label{label.name, label.value});
    return out;
}

TypeDetails clone_details(const TypeDetails& details) {
    return TypeDetails{details.base_type,
                       details.hint,
                       clone_strings(details.ranges),
                       clone_strings(details.sizes),
                       clone_labels(details.labels),
                       clone_labels(details.bits)};
}

// For each field, the specific value is used when it is set or non-empty, and the general value
// otherwise. For example, specific ranges {"0..10"} with no labels, over general labels, gives
// those ranges with the general labels.
TypeDetails overlay_details(const TypeDetails& specific, const TypeDetails& general) {
    TypeDetails out;
    out.base_type = specific.base_type ? specific.base_type : general.base_type;
    out.hint = specific.hint ? specific.hint : general.hint;
    out.ranges = clone_strings(specific.ranges.empty() ? general.ranges : specific.ranges);
    out.sizes = clone_strings(specific.sizes.empty() ? general.sizes : specific.sizes);
    out.labels = clone_labels(specific.labels.empty() ? general.labels : specific.labels);
    out.bits = clone_labels(specific.bits.empty() ? general.bits : specific.bits);
    return out;
}

}  // namespace detail

using detail::overlay_details;

// The syntax name is looked up only in this module's info.syntax. With no name, or a name not
// found, the given details are copied unchanged.
TypeDetails resolve_type(const LoadedModule& module, std::optional<std::string_view> type_name,
                         const TypeDetails& details) {
    if (type_name) {
        auto found = module.info.syntax.find(*type_name);
        if (found != module.info.syntax.end()) return overlay_details(details, found->second);
    }
    return overlay_details(details, TypeDetails{});
}

// When the item names another module, that module is loaded, and `other` keeps it alive while
// `defining` points into it. If the load fails, `defining` is null and the item's own syntax is
// resolved in the table's module. Found objects layer three levels: the item's details, then the
// object's, then its syntax's.
ResolvedType index_item_type(MibCatalog& catalog, const LoadedModule& table_module, const IndexItem& item) {
    std::shared_ptr<const LoadedModule> other;
    const LoadedModule* defining = &table_module;
    if (item.module && *item.module != table_module.name) {
        other = load_module(catalog, *item.module);
        defining = other.get();
    }
    if (defining) {
        auto found = defining->name_map.find(item.name);
        if (found != defining->name_map.end()) {
            if (const Object* object = object_of(*defining, found->second)) {
                ResolvedType out;
                out.type_name = object->syntax;
                TypeDetails general = resolve_type(*defining, object->syntax, object->details);
                out.details = overlay_details(item.details, general);
                return out;
            }
        }
    }
    ResolvedType out;
    out.type_name = item.syntax;
    out.details = resolve_type(table_module, item.syntax, item.details);
    return out;
}

const Object* scalar_of(const LoadedModule& module, const NameEntry& entry) {
    // The bounds checks make an entry that does not fit this module return null instead of
    // indexing out of range.
    if (entry.kind != NameEntry::Kind::Scalar || entry.index >= module.info.scalars.size()) return nullptr;
    return &module.info.scalars[entry.index];
}

const Table* table_of(const LoadedModule& module, const NameEntry& entry) {
    if (entry.kind != NameEntry::Kind::Table && entry.kind != NameEntry::Kind::Column) return nullptr;
    if (entry.index >= module.info.tables.size()) return nullptr;
    const Table* table = &module.info.tables[entry.index];
    // The column position is checked here, so column_of can index columns directly.
    if (entry.kind == NameEntry::Kind::Column && entry.column >= table->columns.size()) return nullptr;
    return table;
}

const Object* column_of(const LoadedModule& module, const NameEntry& entry) {
    if (entry.kind != NameEntry::Kind::Column) return nullptr;
    const Table* table = table_of(module, entry);
    return table ? &table->columns[entry.column] : nullptr;
}

const Trap* trap_of(const LoadedModule& module, const NameEntry& entry) {
    if (entry.kind != NameEntry::Kind::Trap || entry.index >= module.info.traps.size()) return nullptr;
    return &module.info.traps[entry.index];
}

const Object* object_of(const LoadedModule& module, const NameEntry& entry) {
    // Tables and traps give null, since both accessors reject those kinds.
    if (const Object* scalar = scalar_of(module, entry)) return scalar;
    return column_of(module, entry);
}

std::optional<std::string_view> entry_name(const LoadedModule& module, const NameEntry& entry) {
    switch (entry.kind) {
    case NameEntry::Kind::Scalar:
        if (auto* o = scalar_of(module, entry)) return o->name;
        break;
    case NameEntry::Kind::Table:
        if (auto* t = table_of(module, entry)) return t->name;
        break;
    case NameEntry::Kind::Column:
        if (auto* o = column_of(module, entry)) return o->name;
        break;
    case NameEntry::Kind::Trap:
        if (auto* t = trap_of(module, entry)) return t->name;
        break;
    }
    return std::nullopt;
}

std::optional<std::string_view> entry_oid_text(const LoadedModule& module, const NameEntry& entry) {
    switch (entry.kind) {
    case NameEntry::Kind::Scalar:
        if (auto* o = scalar_of(module, entry)) return o->oid;
        break;
    case NameEntry::Kind::Table:
        if (auto* t = table_of(module, entry)) return t->oid;
        break;
    case NameEntry::Kind::Column:
        if (auto* o = column_of(module, entry)) return o->oid;
        break;
    case NameEntry::Kind::Trap:
        if (auto* t = trap_of(module, entry)) return t->oid;
        break;
    }
    return std::nullopt;
}

}  // namespace dedu
