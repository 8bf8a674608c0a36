// The MIB catalog: the folder, its index file, and the module files loaded from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dedu-zoz/catalog/mib_info.hpp"

namespace dedu {

struct LoadedModule;

struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

// Module name to its loaded module; a null pointer marks a module that cannot be used.
using ModuleCache = std::unordered_map<std::string, std::shared_ptr<const LoadedModule>, TextHash, std::equal_to<>>;

// What rendering resolved once per column, kept for the rows after the first.
struct RenderMemo;
struct RenderMemoDrop {
    void operator()(RenderMemo* memo) const noexcept;
};
// A copy of the catalog starts without the memo and makes its own.
struct RenderMemoSlot {
    RenderMemoSlot() = default;
    RenderMemoSlot(const RenderMemoSlot&) noexcept {}
    RenderMemoSlot(RenderMemoSlot&&) noexcept = default;
    RenderMemoSlot& operator=(const RenderMemoSlot&) noexcept {
        memo.reset();
        return *this;
    }
    RenderMemoSlot& operator=(RenderMemoSlot&&) noexcept = default;
    ~RenderMemoSlot() = default;
    std::unique_ptr<RenderMemo, RenderMemoDrop> memo;
};

struct MibCatalog {
    std::filesystem::path folder;
    std::string index;  // the bytes of the index file that passed its checks
    ModuleCache modules;
    std::vector<std::string> warnings;  // not yet printed
    RenderMemoSlot render_memo;         // made by the first rendering
};

// None: the folder of the running program. The steps and the index layout
// are in dedu-zoz/catalog/detail/mibs_detail.hpp.
std::expected<MibCatalog, std::string> open_catalog(const std::optional<std::filesystem::path>& folder);

// The module that defines the OID (a view into the index bytes), or none.
std::optional<std::string_view> module_of_oid(std::string_view index, std::span<const std::uint32_t> oid);

// ---- loaded modules ----

struct NameEntry {
    enum class Kind : std::uint8_t { Scalar, Table, Column, Trap };
    Kind kind = Kind::Scalar;
    std::size_t index = 0;   // into scalars, tables or traps
    std::size_t column = 0;  // into the table's c, for Column only
    bool operator==(const NameEntry&) const = default;
};

// Arcs to values, kept as a tree by arc: a lookup takes one step per arc of the OID.
class PrefixTree {
public:
    struct Match {
        std::uint32_t value = 0;
        std::size_t length = 0;  // arcs of the key, at least one
        bool extended = false;   // some longer key begins with this one
    };
    // False, and the value left as it was, when the key is there already.
    bool try_insert(std::span<const std::uint32_t> key, std::uint32_t value);
    // The longest non-empty key that begins `oid`.
    std::optional<Match> longest_prefix(std::span<const std::uint32_t> oid) const;

private:
    static constexpr std::uint32_t no_value = 0xFFFFFFFF;
    struct Node {
        std::uint32_t value = no_value;
        std::uint32_t children = 0;
    };
    std::optional<std::uint32_t> child(std::uint32_t node, std::uint32_t arc) const;
    std::vector<Node> nodes_{Node{}};                         // the first is the empty OID
    std::unordered_map<std::uint64_t, std::uint32_t> edges_;  // node << 32 | arc to the child
};

// OIDs to the records they name; the first record inserted at an OID stays.
class OidMap {
public:
    bool try_emplace(std::span<const std::uint32_t> oid, const NameEntry& entry);
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    const PrefixTree& tree() const { return tree_; }
    const NameEntry& entry(std::uint32_t value) const { return entries_[value]; }

private:
    PrefixTree tree_;
    std::vector<NameEntry> entries_;
};
using NameMap = std::unordered_map<std::string, NameEntry, TextHash, std::equal_to<>>;

struct LoadedModule {
    std::string name;
    ModuleInfo info;
    OidMap oid_map;    // first record with an OID wins
    NameMap name_map;  // last record with a name wins
};

struct ObjectRef {
    NameEntry entry;
    std::vector<std::uint32_t> instance;
    std::shared_ptr<const LoadedModule> module;
};

struct ResolvedType {
    std::optional<std::string> type_name;
    TypeDetails details;
};

// The module from the cache, or loaded now; none (with one warning per module and run) when unusable.
std::shared_ptr<const LoadedModule> load_module(MibCatalog& catalog, std::string_view module_name);

std::optional<ObjectRef> object_for_oid(MibCatalog& catalog, std::string_view module_name,
                                        std::span<const std::uint32_t> oid);
struct PrefixMatch {
    NameEntry entry;
    std::size_t length = 0;
    bool extended = false;  // the module names some OID below the match
};
std::optional<PrefixMatch> longest_prefix(const OidMap& oid_map, std::span<const std::uint32_t> oid);

TypeDetails resolve_type(const LoadedModule& module, std::optional<std::string_view> type_name,
                         const TypeDetails& details);
ResolvedType index_item_type(MibCatalog& catalog, const LoadedModule& table_module, const IndexItem& item);

// The records a NameEntry points at; null when the kind differs or a position is out of range.
const Object* scalar_of(const LoadedModule& module, const NameEntry& entry);
const Table* table_of(const LoadedModule& module, const NameEntry& entry);  // Table or Column
const Object* column_of(const LoadedModule& module, const NameEntry& entry);
const Trap* trap_of(const LoadedModule& module, const NameEntry& entry);
// A Scalar's or Column's Object.
const Object* object_of(const LoadedModule& module, const NameEntry& entry);
// The record's name and OID text; none when out of range.
std::optional<std::string_view> entry_name(const LoadedModule& module, const NameEntry& entry);
std::optional<std::string_view> entry_oid_text(const LoadedModule& module, const NameEntry& entry);

}  // namespace dedu
