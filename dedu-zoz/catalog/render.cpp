/*
 * Renders OIDs and SNMP values as text using the MIB catalog: names of the form
 * MODULE::object.instance, and values with their labels, DISPLAY-HINTs and units. find_column maps
 * an OID to the Column whose prefix it extends. It first looks in a RenderMemo that the catalog
 * owns, made on first use, and keeps a new column only when the catalog index shows that every
 * longer OID would land on the same one. append_name decodes the instance arcs item by item
 * through decode_index and decode_part, resolving each INDEX item's type when a row first reaches
 * it and caching it in the column. Values are rendered from the column's Value memo. Several
 * public helpers expose the same decoding and label formatting one piece at a time.
 */
#include "dedu-zoz/catalog/render.hpp"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <memory>
#include <type_traits>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "dedu-zoz/catalog/detail/mibs_detail.hpp"
#include "dedu-zoz/catalog/names.hpp"
#include "dedu-zoz/text/inet_text.hpp"
#include "dedu-zoz/text/parse.hpp"
#include "snmp/oid.hpp"

namespace dedu {

// A walk or a table renders many rows of the same few columns: what depends only on the column
// is found with its first row and kept here, so that a row costs its instance and its value.
struct RenderMemo {
    // What decoding one INDEX item needs besides its type.
    struct ItemFacts {
        // Chosen from the base type. IpAddress splits into network_address when the type name is
        // NetworkAddress, and anything not listed stays number.
        enum class Kind : std::uint8_t { number, ip_address, network_address, octets, object_id };
        Kind kind = Kind::number;  // by the base type
        // Set only for a single SIZE that is not a range.
        std::optional<std::uint64_t> fixed_size;
        // Parsed from the item's DISPLAY-HINT when it has one, and used to turn a string item's
        // octets into text.
        std::optional<std::vector<OctetHintField>> hint;
        bool inet_address = false;
        bool inet_address_type = false;
    };
    struct Item {
        // The full type is kept because decode_part reads its labels for number items.
        ResolvedType type;
        ItemFacts facts;
    };
    // What rendering a value of one object needs.
    struct Value {
        TypeDetails details;
        std::optional<std::string_view> units;
        // These texts are in the same order as details.labels, so index k of one matches index k
        // of the other.
        std::vector<std::string> labels;  // "name(n)" of each enumeration label
        // Both hints come from the same DISPLAY-HINT. The integer hint is used for integer values
        // and the octet hint for strings.
        std::optional<IntegerHint> integer_hint;
        std::optional<std::vector<OctetHintField>> octet_hint;
        // Set when the type lists bit labels or its base is BITS.
        bool bits = false;
        bool inet_address = false;
    };
    struct Column {
        // The object's own arcs; a row's OID is longer by its instance.
        std::vector<std::uint32_t> prefix;
        // Held so the module, and what the entry and table refer to in it, outlive the column.
        std::shared_ptr<const LoadedModule> module;
        std::string head;                        // MODULE::name
        const Table* table = nullptr;            // for a column of a table
        // Sized to the table's INDEX in column_of_entry; empty for a column that is not in a
        // table.
        std::vector<std::optional<Item>> items;  // each found when a row first reaches it
        std::optional<Value> value;              // none for a record that is no object
        LeadPartMemo lead;                       // of the last row named
    };

    // Maps each kept prefix to its position in columns.
    PrefixTree tree;  // no key begins another
    std::vector<std::unique_ptr<Column>> columns;
    // Checked before the tree, since the rows of a walk mostly fall under the same column one
    // after another.
    Column* last = nullptr;
};

void RenderMemoDrop::operator()(RenderMemo* memo) const noexcept { delete memo; }

namespace {

using Arcs = std::span<const std::uint32_t>;
using Item = RenderMemo::Item;
using ItemFacts = RenderMemo::ItemFacts;
using ValueMemo = RenderMemo::Value;
using Column = RenderMemo::Column;

bool is_exactly(const std::optional<std::string>& text, std::string_view expected) { return text && *text == expected; }

std::optional<std::uint64_t> fixed_size(const TypeDetails& details) {
    if (details.sizes.size() != 1 || details.sizes[0].find("..") != std::string::npos) return std::nullopt;
    return parse_decimal_u64(details.sizes[0]);
}

// Examples: an IpAddress base with the type name NetworkAddress gives network_address, while
// INTEGER or no base at all gives number. The InetAddress flags come from the type name, not the
// base.
ItemFacts facts_of(const ResolvedType& type) {
    using Kind = ItemFacts::Kind;
    ItemFacts item;
    const std::string_view base =
        type.details.base_type ? std::string_view(*type.details.base_type) : std::string_view();
    if (base == "IpAddress")
        item.kind = is_exactly(type.type_name, "NetworkAddress") ? Kind::network_address : Kind::ip_address;
    else if (base == "OCTET STRING" || base == "Opaque") item.kind = Kind::octets;
    else if (base == "OBJECT IDENTIFIER") item.kind = Kind::object_id;
    item.fixed_size = fixed_size(type.details);
    if (type.details.hint) item.hint = parse_octet_hint(*type.details.hint);
    item.inet_address = is_exactly(type.type_name, "InetAddress");
    item.inet_address_type = is_exactly(type.type_name, "InetAddressType");
    return item;
}

Item item_of(ResolvedType type) {
    ItemFacts facts = facts_of(type);
    return Item{std::move(type), std::move(facts)};
}

// Labels are written once, so up(1) becomes "up(1)". The InetAddress flag is read from the
// object's own SYNTAX name, not from the resolved type.
ValueMemo value_of(const LoadedModule& module, const Object& object) {
    ValueMemo memo;
    std::optional<std::string_view> type_name;
    if (object.syntax) type_name = *object.syntax;
    memo.details = resolve_type(module, type_name, object.details);
    if (object.units) memo.units = *object.units;
    memo.labels.reserve(memo.details.labels.size());
    for (const Label& label : memo.details.labels)
        memo.labels.push_back(fmt::format("{}({})", label.name, label.value));
    if (memo.details.hint) {
        memo.integer_hint = parse_integer_hint(*memo.details.hint);
        memo.octet_hint = parse_octet_hint(*memo.details.hint);
    }
    memo.bits = !memo.details.bits.empty() || is_exactly(memo.details.base_type, "BITS");
    memo.inet_address = is_exactly(object.syntax, "InetAddress");
    return memo;
}

// The module is moved into the column last, because the name, table and object are all read
// through it first.
std::unique_ptr<Column> column_of_entry(std::shared_ptr<const LoadedModule> module, const NameEntry& entry,
                                        Arcs prefix) {
    auto column = std::make_unique<Column>();
    column->prefix.assign(prefix.begin(), prefix.end());
    // A name that entry_name cannot give leaves the head as "MODULE::".
    column->head = fmt::format("{}::{}", module->name, entry_name(*module, entry).value_or(std::string_view()));
    column->table = entry.kind == NameEntry::Kind::Column ? table_of(*module, entry) : nullptr;
    if (column->table) column->items.resize(column->table->index.size());
    if (const Object* object = object_of(*module, entry)) column->value = value_of(*module, *object);
    column->module = std::move(module);
    return column;
}

RenderMemo& memo_of(MibCatalog& catalog) {
    auto& memo = catalog.render_memo.memo;
    if (!memo) memo.reset(new RenderMemo());
    return *memo;
}

// The OID must be strictly longer than the prefix. An OID equal to a column's prefix has no
// instance and is looked up afresh.
bool starts_column(const Column& column, Arcs oid) {
    const auto& prefix = column.prefix;
    return oid.size() > prefix.size() && std::equal(prefix.begin(), prefix.end(), oid.begin());
}

struct Lookup {
    Column* column = nullptr;
    std::unique_ptr<Column> unkept;          // holds for this OID only
    std::optional<std::string_view> module;  // the index's answer, when no column is found
    Column* get() const { return column ? column : unkept.get(); }
};

// The column of a row: from the memo, or found now and kept when every longer OID under its
// prefix would find the same. Module files load exactly as a lookup without the memo loads them.
Lookup find_column(MibCatalog& catalog, Arcs oid) {
    RenderMemo& memo = memo_of(catalog);
    if (memo.last && starts_column(*memo.last, oid)) return Lookup{memo.last, nullptr, std::nullopt};
    // A kept prefix as long as the OID is not a row, so that case goes on to the full lookup.
    if (auto kept = memo.tree.longest_prefix(oid); kept && oid.size() > kept->length) {
        memo.last = memo.columns[kept->value].get();
        return Lookup{memo.last, nullptr, std::nullopt};
    }
    Lookup out;
    const auto hit = detail::index_lookup(catalog.index, oid);
    if (!hit.module) return out;
    out.module = hit.module;
    auto module = load_module(catalog, *hit.module);
    if (!module) return out;
    auto match = longest_prefix(module->oid_map, oid);
    if (!match) return out;
    auto column = column_of_entry(std::move(module), match->entry, oid.first(match->length));
    const bool holds_below =
        hit.decided_by && *hit.decided_by <= match->length && !match->extended && oid.size() > match->length;
    if (!holds_below) {
        out.unkept = std::move(column);
        return out;
    }
    // The value stored is the position the column is about to take in columns.
    memo.tree.try_insert(column->prefix, static_cast<std::uint32_t>(memo.columns.size()));
    memo.columns.push_back(std::move(column));
    memo.last = memo.columns.back().get();
    out.column = memo.last;
    return out;
}

// An arc in decimal, written into `digits`.
std::string_view decimal(std::uint32_t arc, char (&digits)[10]) {
    // Ten characters are enough, since 4294967295, the largest arc, has ten digits.
    auto end = std::to_chars(digits, digits + sizeof digits, arc).ptr;
    return std::string_view(digits, static_cast<std::size_t>(end - digits));
}

// Callers pass exactly four arcs. Any arc above 255 gives none.
std::optional<std::string> ipv4_from_arcs(Arcs arcs) {
    auto octets = arcs_to_octets(arcs);
    if (!octets) return std::nullopt;
    return ipv4_text(std::span<const std::uint8_t, 4>(octets->data(), 4));
}

// `inet_address_type`: the value of the InetAddressType item just before, if any. (A pointer:
// an optional here draws a false "may be used uninitialized" once inlined into the loop.)
std::string string_part_text(const ItemFacts& item, const std::uint32_t* inet_address_type, const snmp::Bytes& octets) {
    if (item.inet_address) {
        if (inet_address_type) {
            if (auto text = typed_inet_address_text(*inet_address_type, octets)) return *text;
        }
        if (auto text = inet_address_text(octets)) return *text;
    }
    if (item.hint) {
        if (auto text = format_octets_by_hint(*item.hint, octets)) return std::move(text->text);
    }
    return plain_value_text(snmp::OctetString{octets}).value;
}

// A fixed size takes that many arcs. An IMPLIED item takes all arcs. Otherwise the first arc is
// the length. For example, {3,97,98,99,5} gives the body {97,98,99} and uses 4, while {3,97,98}
// fails because 3 >= 3. Any arc over 255 also fails. The text always comes back quoted.
std::optional<DecodedIndexPart> decode_string_part(const ItemFacts& item, bool implied,
                                                   const std::uint32_t* inet_address_type, Arcs arcs) {
    Arcs body;
    std::size_t used = 0;
    if (auto size = item.fixed_size) {
        if (arcs.size() < *size) return std::nullopt;
        body = arcs.first(static_cast<std::size_t>(*size));
        used = body.size();
    } else if (implied) {
        body = arcs;
        used = arcs.size();
    } else {
        if (arcs.empty() || arcs[0] >= arcs.size()) return std::nullopt;
        body = arcs.subspan(1, arcs[0]);
        used = body.size() + 1;
    }
    auto octets = arcs_to_octets(body);
    if (!octets) return std::nullopt;
    return DecodedIndexPart{quote_text(string_part_text(item, inet_address_type, *octets)), used};
}

std::optional<DecodedIndexPart> decode_part(const ResolvedType& type, const ItemFacts& item, bool implied,
                                            const std::uint32_t* inet_address_type, Arcs arcs) {
    using Kind = ItemFacts::Kind;
    switch (item.kind) {
    case Kind::network_address: {
        // A NetworkAddress is the arc 1 and then four octets, five arcs in all. The leading 1 is
        // not part of the text.
        if (arcs.size() < 5 || arcs[0] != 1) return std::nullopt;
        auto text = ipv4_from_arcs(arcs.subspan(1, 4));
        if (!text) return std::nullopt;
        return DecodedIndexPart{std::move(*text), 5};
    }
    case Kind::ip_address: {
        if (arcs.size() < 4) return std::nullopt;
        auto text = ipv4_from_arcs(arcs.first(4));
        if (!text) return std::nullopt;
        return DecodedIndexPart{std::move(*text), 4};
    }
    case Kind::octets: return decode_string_part(item, implied, inet_address_type, arcs);
    case Kind::object_id:
        // An IMPLIED OID takes every arc that is left. Otherwise the first arc gives the length,
        // and it must leave room for that many arcs.
        if (implied) return DecodedIndexPart{snmp::dotted(arcs), arcs.size()};
        if (arcs.empty() || arcs[0] >= arcs.size()) return std::nullopt;
        return DecodedIndexPart{snmp::dotted(arcs.subspan(1, arcs[0])), static_cast<std::size_t>(arcs[0]) + 1};
    case Kind::number: break;
    }
    if (arcs.empty()) return std::nullopt;
    for (const Label& label : type.details.labels) {
        // Labels are compared with the arc as a signed value. With up(1), the arc 1 gives "up",
        // using one arc.
        if (label.value == static_cast<std::int64_t>(arcs[0])) return DecodedIndexPart{label.name, 1};
    }
    char digits[10];
    return DecodedIndexPart{std::string(decimal(arcs[0], digits)), 1};
}

// Gives each part of the instance to `part(text, network_address)`; `item_at(k)` is item k's Item.
// With `lead`, a first part read for an earlier row is taken again.
template <class ItemAt, class Part>
void decode_index(const std::vector<IndexItem>& items, Arcs arcs, ItemAt&& item_at, Part&& part,
                  LeadPartMemo* lead = nullptr) {
    std::size_t position = 0;
    // The InetAddressType value just read.
    bool carrying = false;
    std::uint32_t carried = 0;
    // An IMPLIED last item with no arc left gives no part: the name ends with the parts before
    // it, and reads back to the same arcs.
    for (std::size_t k = 0; k < items.size() && position < arcs.size(); ++k) {
        const bool implied = k + 1 == items.size() && items[k].implied;
        const Item& item = item_at(k);
        const bool network_address = item.facts.kind == ItemFacts::Kind::network_address;
        // Only a first item that is not IMPLIED is reused, since an IMPLIED item's length depends
        // on the whole instance.
        const bool reuse = k == 0 && lead && !implied;
        if (const DecodedIndexPart* kept = reuse ? lead->find(arcs) : nullptr) {
            carrying = item.facts.inet_address_type;
            // A reused first part sets carried to the first arc, which holds that item's value
            // when it is a one-arc InetAddressType.
            carried = arcs[0];
            part(std::string_view(kept->text), network_address);
            position = kept->used;
            continue;
        }
        // A plain number, the commonest part, is written without a DecodedIndexPart: its string
        // and moves are a good part of what naming a row costs.
        if (item.facts.kind == ItemFacts::Kind::number && item.type.details.labels.empty()) {
            char digits[10];
            carrying = item.facts.inet_address_type;
            if (carrying) carried = arcs[position];
            part(decimal(arcs[position], digits), false);
            ++position;
            continue;
        }
        auto decoded =
            decode_part(item.type, item.facts, implied, carrying ? &carried : nullptr, arcs.subspan(position));
        if (!decoded) break;
        // The first part is remembered together with the arcs it used, so the next row that starts
        // with the same arcs skips decoding it.
        if (reuse) lead->keep(arcs, *decoded);
        carrying = item.facts.inet_address_type;
        if (carrying) carried = arcs[position];
        part(std::string_view(decoded->text), network_address);
        position += decoded->used;
    }
    // Arcs past the INDEX, or left after a failed decode, are written as decimals.
    for (; position < arcs.size(); ++position) {
        char digits[10];
        part(decimal(arcs[position], digits), false);
    }
}

// A NetworkAddress part leaves out its leading arc 1, which the INDEX encoding puts back when a
// quoted or labelled part makes the name read back through the INDEX. An instance of numbers
// only reads back as raw arcs, so there the 1 must be printed for the name to name the same OID.
// `instance` starts after the name's first '.'; `at` holds where each NetworkAddress part starts.
void keep_network_address_arc(std::string& name, std::size_t instance, const std::vector<std::size_t>& at) {
    auto parts = split_instance(std::string_view(name).substr(instance));
    if (!parts || !numeric_parts(*parts)) return;
    for (auto k = at.rbegin(); k != at.rend(); ++k) name.insert(*k, "1.");
}

// MODULE::object, then ".part" for each instance part.
void append_name(MibCatalog& catalog, Column& column, Arcs instance, std::string& out) {
    // Reserves about four characters per arc as a guess.
    out.reserve(out.size() + column.head.size() + instance.size() * 4);
    out += column.head;
    if (instance.empty()) return;
    // An object outside a table, such as a scalar, writes its instance as plain dotted arcs, for
    // example ".0".
    if (!column.table) {
        out.push_back('.');
        snmp::append_dotted(out, instance);
        return;
    }
    // The position just after the dot that starts the instance, which the pass for NetworkAddress
    // arcs reads from.
    const std::size_t start = out.size() + 1;
    std::vector<std::size_t> network_addresses;
    auto item_at = [&](std::size_t k) -> const Item& {
        auto& slot = column.items[k];
        // The item's type is resolved on first use and kept in the column for later rows.
        if (!slot) slot = item_of(index_item_type(catalog, *column.module, column.table->index[k]));
        return *slot;
    };
    decode_index(
        column.table->index, instance, item_at,
        [&](std::string_view text, bool network_address) {
            out.push_back('.');
            // The position recorded is the start of the part's text, just after its dot.
            if (network_address) network_addresses.push_back(out.size());
            out += text;
        },
        &column.lead);
    if (!network_addresses.empty()) keep_network_address_arc(out, start, network_addresses);
}

void add_units(ValueText& text, std::optional<std::string_view> units) {
    if (!units) return;
    // Units are appended to the line, the value and the raw text alike, each after a space.
    for (std::string* part : {&text.line, &text.value, &text.raw}) part->append(1, ' ').append(*units);
}

// value_text_with_type, then the units.
ValueText typed_text(std::string_view type_label, std::string_view text, std::optional<std::string_view> units) {
    const std::size_t extra = units ? units->size() + 1 : 0;
    ValueText out;
    out.line.reserve(type_label.size() + 2 + text.size() + extra);
    out.line.append(type_label).append(": ").append(text);
    out.value.reserve(text.size() + extra);
    out.value.append(text);
    out.type_label = type_label;
    out.raw = out.value;
    add_units(out, units);
    return out;
}

// A label wins first and uses its prepared "name(n)" text. Next comes the integer hint, and last
// the plain decimal.
ValueText integer_text(std::string_view type_label, Int128 value, const ValueMemo& memo) {
    const auto& labels = memo.details.labels;
    for (std::size_t k = 0; k < labels.size(); ++k) {
        if (static_cast<Int128>(labels[k].value) == value) return typed_text(type_label, memo.labels[k], memo.units);
    }
    if (memo.integer_hint) return typed_text(type_label, format_integer_by_hint(*memo.integer_hint, value), memo.units);
    return typed_text(type_label, int128_text(value), memo.units);
}

// A hinted string's texts, written over those of `out` (which keep their room).
void set_hinted_text(ValueText& out, const HintText& hinted, std::optional<std::string_view> units) {
    // Each string is assigned over, not rebuilt, so the room left by an earlier row is reused.
    out.line.assign("STRING: ");
    // shown like a plain readable STRING, quoted in the line only
    if (hinted.text_only) append_quoted(out.line, hinted.text);
    else out.line.append(hinted.text);
    out.value.assign(hinted.text);
    out.type_label.assign("STRING");
    out.raw.assign(hinted.text);
    add_units(out, units);
}

// Written over `out`: a walked table's strings, mostly hinted, then reuse the room of the row before.
void set_octet_string_text(const ValueMemo& memo, const snmp::OctetString& value, ValueText& out) {
    if (memo.bits) {
        out = value_text_with_type("BITS", bits_text(value.bytes, memo.details.bits));
        return;
    }
    if (memo.inet_address) {
        if (auto text = inet_address_text(value.bytes)) {
            out = typed_text("STRING", *text, memo.units);
            return;
        }
    }
    if (memo.octet_hint) {
        if (auto hinted = format_octets_by_hint(*memo.octet_hint, value.bytes)) {
            set_hinted_text(out, *hinted, memo.units);
            return;
        }
    }
    out = append_units(plain_value_text(value), memo.units);
}

std::optional<std::string> name_of_oid(MibCatalog& catalog, Arcs oid) {
    Lookup found = find_column(catalog, oid);
    Column* column = found.get();
    // No column means the OID gets no name, and the caller shows it as plain arcs.
    if (!column) return std::nullopt;
    std::string name;
    append_name(catalog, *column, oid.subspan(column->prefix.size()), name);
    return name;
}

ValueText oid_value_text(MibCatalog& catalog, const snmp::ObjectId& value) {
    // Naming an OID value goes through find_column, so it can add to the memo and load modules.
    if (auto name = name_of_oid(catalog, value.arcs)) return value_text_with_type("OID", *name);
    return plain_value_text(value);
}

ValueText object_value_text(MibCatalog& catalog, const ValueMemo& memo, const snmp::Value& value) {
    return std::visit(
        [&](const auto& v) -> ValueText {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, snmp::Integer>) {
                return integer_text("INTEGER", v.value, memo);
            } else if constexpr (std::is_same_v<T, snmp::Counter32>) {
                return integer_text("Counter32", v.value, memo);
            } else if constexpr (std::is_same_v<T, snmp::Gauge32>) {
                return integer_text("Gauge32", v.value, memo);
            } else if constexpr (std::is_same_v<T, snmp::UInteger32>) {
                return integer_text("UInteger32", v.value, memo);
            } else if constexpr (std::is_same_v<T, snmp::Counter64>) {
                // Counter64 is widened to Int128 so that it shares integer_text with the others.
                return integer_text("Counter64", static_cast<Int128>(v.value), memo);
            } else if constexpr (std::is_same_v<T, snmp::OctetString>) {
                ValueText out;
                set_octet_string_text(memo, v, out);
                return out;
            } else if constexpr (std::is_same_v<T, snmp::ObjectId>) {
                return oid_value_text(catalog, v);
            } else if constexpr (std::is_same_v<T, snmp::Null> || std::is_same_v<T, snmp::NoSuchObject> ||
                                 std::is_same_v<T, snmp::NoSuchInstance> || std::is_same_v<T, snmp::EndOfMibView>) {
                // Null and the exception values are rendered without units.
                return plain_value_text(value);
            } else {
                return append_units(plain_value_text(value), memo.units);
            }
        },
        value);
}

}  // namespace

// Every arc must fit in an octet. For example, {97,256} gives none.
std::optional<snmp::Bytes> arcs_to_octets(std::span<const std::uint32_t> arcs) {
    snmp::Bytes out;
    out.reserve(arcs.size());
    for (auto arc : arcs) {
        if (arc > 255) return std::nullopt;
        out.push_back(static_cast<std::uint8_t>(arc));
    }
    return out;
}

// For example, labels up(1) and down(2) give "up(1), down(2)".
std::string format_labels(const std::vector<Label>& labels) {
    std::string out;
    for (std::size_t k = 0; k < labels.size(); ++k) {
        if (k) out += ", ";
        fmt::format_to(std::back_inserter(out), "{}({})", labels[k].name, labels[k].value);
    }
    return out;
}

ValueText append_units(ValueText text, std::optional<std::string_view> units) {
    add_units(text, units);
    return text;
}

// Works like integer_text but without a memo: it tries a label, then the hint text given directly,
// then the decimal value, and appends units last.
ValueText render_integer(std::string_view type_label, Int128 value, const TypeDetails& details,
                         std::optional<std::string_view> units) {
    std::optional<std::string> text;
    for (const Label& label : details.labels) {
        if (static_cast<Int128>(label.value) == value) {
            text = fmt::format("{}({})", label.name, label.value);
            break;
        }
    }
    if (!text && details.hint) text = format_integer_by_hint(*details.hint, value);
    if (!text) text = int128_text(value);
    return append_units(value_text_with_type(type_label, *text), units);
}

// Bits are numbered from the most significant bit of the first octet, so bit n is (0x80 >> n%8) in
// octet n/8. For example, {0x40} finds bit 1. A labelled bit reads "name(1)", an unlabelled one
// "1", and the returned position n+1 is where the next search starts.
std::optional<BitName> next_bit_name(std::span<const std::uint8_t> octets, const std::vector<Label>& bits,
                                     std::size_t position) {
    const std::size_t end = octets.size() * 8;
    for (std::size_t n = position; n < end; ++n) {
        if ((octets[n / 8] & (0x80u >> (n % 8))) == 0) continue;
        for (const Label& label : bits) {
            if (label.value >= 0 && static_cast<std::uint64_t>(label.value) == n) {
                return BitName{fmt::format("{}({})", label.name, n), n + 1};
            }
        }
        return BitName{fmt::format("{}", n), n + 1};
    }
    return std::nullopt;
}

std::string bits_text(std::span<const std::uint8_t> octets, const std::vector<Label>& bits) {
    std::string out = hex_text(std::string_view(reinterpret_cast<const char*>(octets.data()), octets.size()));
    std::size_t position = 0;
    // Each set bit from the start is appended after the hex text, in order, until none are left.
    while (auto bit = next_bit_name(octets, bits, position)) {
        out.push_back(' ');
        out += bit->text;
        position = bit->position;
    }
    return out;
}

std::optional<DecodedIndexPart> decode_index_part(const ResolvedType& type, bool implied,
                                                  std::optional<std::uint32_t> inet_address_type,
                                                  std::span<const std::uint32_t> arcs) {
    // The item's facts are worked out again on every call; IndexPartDecoder prepares them once.
    return decode_part(type, facts_of(type), implied, inet_address_type ? &*inet_address_type : nullptr, arcs);
}

const DecodedIndexPart* LeadPartMemo::find(std::span<const std::uint32_t> arcs) const {
    // Matches when the kept arcs begin the given arcs. Nothing matches until keep has stored a
    // part.
    if (!part_ || arcs.size() < arcs_.size() || !std::equal(arcs_.begin(), arcs_.end(), arcs.begin())) return nullptr;
    return &*part_;
}

void LeadPartMemo::keep(std::span<const std::uint32_t> arcs, const DecodedIndexPart& part) {
    // Only the arcs the part used are stored, so any row that starts with them matches.
    if (part.used > arcs.size()) return;
    arcs_.assign(arcs.begin(), arcs.begin() + static_cast<std::ptrdiff_t>(part.used));
    part_ = part;
}

// Holds the type and its facts, made once in the constructor and read on each decode.
struct IndexPartDecoder::Prepared : Item {};

IndexPartDecoder::IndexPartDecoder(ResolvedType type)
    : prepared_(std::make_unique<Prepared>(Prepared{item_of(std::move(type))})) {}
IndexPartDecoder::IndexPartDecoder(IndexPartDecoder&&) noexcept = default;
IndexPartDecoder& IndexPartDecoder::operator=(IndexPartDecoder&&) noexcept = default;
IndexPartDecoder::~IndexPartDecoder() = default;

std::optional<DecodedIndexPart> IndexPartDecoder::decode(bool implied, std::optional<std::uint32_t> inet_address_type,
                                                         std::span<const std::uint32_t> arcs) const {
    return decode_part(prepared_->type, prepared_->facts, implied, inet_address_type ? &*inet_address_type : nullptr,
                       arcs);
}

// Each item's type is resolved on every call, with no cache and no lead part. Only the part texts
// are gathered, so the arc 1 of a NetworkAddress is not printed.
std::vector<std::string> decode_index_parts(MibCatalog& catalog, const LoadedModule& module,
                                            const std::vector<IndexItem>& items, std::span<const std::uint32_t> arcs) {
    std::optional<Item> item;
    auto item_at = [&](std::size_t k) -> const Item& {
        item = item_of(index_item_type(catalog, module, items[k]));
        return *item;
    };
    std::vector<std::string> parts;
    decode_index(items, arcs, item_at, [&](std::string_view text, bool) { parts.emplace_back(text); });
    return parts;
}

std::string object_name(MibCatalog& catalog, const ObjectRef& ref) {
    // Builds a column just for this name, with an empty prefix, and keeps it out of the memo.
    auto column = column_of_entry(ref.module, ref.entry, {});
    std::string out;
    append_name(catalog, *column, ref.instance, out);
    return out;
}

void render_varbind_into(MibCatalog& catalog, std::span<const std::uint32_t> oid, const snmp::Value& value,
                         RenderedVarbind& out) {
    auto set = [](std::optional<std::string>& text, std::string_view to) {
        if (text) text->assign(to);
        else text.emplace(to);
    };
    Lookup found = find_column(catalog, oid);
    Column* column = found.get();
    // With no column, the module is still given when the catalog index named one, but there is no
    // name and the value is plain.
    if (!column) {
        if (found.module) set(out.module, *found.module);
        else out.module.reset();
        out.name.reset();
        out.value_text = plain_value_text(value);
        return;
    }
    set(out.module, column->module->name);
    set(out.name, {});
    append_name(catalog, *column, oid.subspan(column->prefix.size()), *out.name);
    // A column whose entry is not an object renders its value plain.
    if (!column->value) out.value_text = plain_value_text(value);
    else if (const auto* octets = std::get_if<snmp::OctetString>(&value))
        set_octet_string_text(*column->value, *octets, out.value_text);
    else out.value_text = object_value_text(catalog, *column->value, value);
}

RenderedVarbind render_varbind(MibCatalog& catalog, std::span<const std::uint32_t> oid, const snmp::Value& value) {
    RenderedVarbind out;
    render_varbind_into(catalog, oid, value, out);
    return out;
}

namespace {

// The column of render_value, with its rows' INDEX item types resolved as naming the row would.
Lookup value_column(MibCatalog& catalog, Arcs oid) {
    Lookup found = find_column(catalog, oid);
    Column* column = found.get();
    if (!column) return found;
    // Naming a row resolves its INDEX items' types, which may load module files; until every
    // item of the column is resolved the name is still made, so the loads and warnings stay.
    const bool items_resolved = std::all_of(column->items.begin(), column->items.end(),
                                            [](const std::optional<Item>& item) { return item.has_value(); });
    if (!items_resolved) {
        std::string name;
        append_name(catalog, *column, oid.subspan(column->prefix.size()), name);
    }
    return found;
}

}  // namespace

ValueText render_value(MibCatalog& catalog, std::span<const std::uint32_t> oid, const snmp::Value& value) {
    const Lookup found = value_column(catalog, oid);
    const Column* column = found.get();
    // No column, or a column that is not an object, means a plain rendering.
    if (!column || !column->value) return plain_value_text(value);
    return object_value_text(catalog, *column->value, value);
}

std::string render_value_cell(MibCatalog& catalog, std::span<const std::uint32_t> oid, const snmp::Value& value,
                              bool raw) {
    const Lookup found = value_column(catalog, oid);
    const Column* column = found.get();
    if (!column || !column->value) {
        ValueText text = plain_value_text(value);
        return raw ? std::move(text.raw) : std::move(text.value);
    }
    const ValueMemo& memo = *column->value;
    // A hinted string, the common cell, is its formatted text and units in both forms.
    const auto* octets = std::get_if<snmp::OctetString>(&value);
    // A string with an octet hint, outside BITS and InetAddress, returns the hinted text plus
    // units directly. That text is the same whether raw is asked for or not.
    if (octets && memo.octet_hint && !memo.bits && !memo.inet_address) {
        if (auto hinted = format_octets_by_hint(*memo.octet_hint, octets->bytes)) {
            if (memo.units) hinted->text.append(1, ' ').append(*memo.units);
            return std::move(hinted->text);
        }
    }
    ValueText text = object_value_text(catalog, memo, value);
    return raw ? std::move(text.raw) : std::move(text.value);
}

std::string varbind_line(std::span<const std::uint32_t> oid, const snmp::Value& value) {
    // Uses no catalog: the OID is written with a leading dot and the value as plain text.
    return fmt::format("{} = {}", snmp::with_dot(oid), plain_value_text(value).line);
}

}  // namespace dedu
