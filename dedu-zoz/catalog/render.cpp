#include "dedu-zoz/catalog/render.hpp"

#include <iterator>
#include <type_traits>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "dedu-zoz/catalog/names.hpp"
#include "dedu-zoz/text/inet_text.hpp"
#include "dedu-zoz/text/parse.hpp"
#include "snmp/oid.hpp"

namespace dedu {

namespace {

using Arcs = std::span<const std::uint32_t>;

bool is_exactly(const std::optional<std::string>& text, std::string_view expected) {
    return text && *text == expected;
}

std::optional<std::uint64_t> fixed_size(const TypeDetails& details) {
    if (details.z.size() != 1 || details.z[0].find("..") != std::string::npos) return std::nullopt;
    return parse_decimal_u64(details.z[0]);
}

std::optional<std::string> ipv4_from_arcs(Arcs arcs) {
    auto octets = arcs_to_octets(arcs);
    if (!octets) return std::nullopt;
    return ipv4_text(std::span<const std::uint8_t, 4>(octets->data(), 4));
}

std::string string_part_text(const ResolvedType& type, std::optional<std::uint32_t> inet_address_type,
                             const snmp::Bytes& octets) {
    if (is_exactly(type.type_name, "InetAddress")) {
        if (inet_address_type) {
            if (auto text = typed_inet_address_text(*inet_address_type, octets)) return *text;
        }
        if (auto text = inet_address_text(octets)) return *text;
    }
    if (type.details.h) {
        if (auto text = format_octets_by_hint(*type.details.h, octets)) return std::move(text->text);
    }
    return plain_value_text(snmp::OctetString{octets}).value;
}

std::optional<DecodedIndexPart> decode_string_part(const ResolvedType& type, bool implied,
                                                   std::optional<std::uint32_t> inet_address_type, Arcs arcs) {
    Arcs body;
    std::size_t used = 0;
    if (auto size = fixed_size(type.details)) {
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
    return DecodedIndexPart{quote_text(string_part_text(type, inet_address_type, *octets)), used};
}

ValueText octet_string_text(const Object& object, const TypeDetails& details, const snmp::OctetString& value,
                            std::optional<std::string_view> units) {
    if (!details.b.empty() || is_exactly(details.t, "BITS")) {
        return value_text_with_type("BITS", bits_text(value.bytes, details.b));
    }
    if (is_exactly(object.s, "InetAddress")) {
        if (auto text = inet_address_text(value.bytes)) {
            return append_units(value_text_with_type("STRING", *text), units);
        }
    }
    if (details.h) {
        if (auto hinted = format_octets_by_hint(*details.h, value.bytes)) {
            ValueText out = value_text_with_type("STRING", hinted->text);
            // shown like a plain readable STRING, quoted in the line only
            if (hinted->text_only) out.line = fmt::format("STRING: {}", quote_text(hinted->text));
            return append_units(std::move(out), units);
        }
    }
    return append_units(plain_value_text(value), units);
}

ValueText oid_value_text(MibCatalog& catalog, const snmp::ObjectId& value) {
    if (auto module = module_of_oid(catalog.index, value.arcs)) {
        if (auto ref = object_for_oid(catalog, *module, value.arcs)) {
            return value_text_with_type("OID", object_name(catalog, *ref));
        }
    }
    return plain_value_text(value);
}

ValueText object_value_text(MibCatalog& catalog, const Object& object, const TypeDetails& details,
                            const snmp::Value& value) {
    std::optional<std::string_view> units;
    if (object.u) units = *object.u;
    return std::visit(
        [&](const auto& v) -> ValueText {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, snmp::Integer>) {
                return render_integer("INTEGER", v.value, details, units);
            } else if constexpr (std::is_same_v<T, snmp::Counter32>) {
                return render_integer("Counter32", v.value, details, units);
            } else if constexpr (std::is_same_v<T, snmp::Gauge32>) {
                return render_integer("Gauge32", v.value, details, units);
            } else if constexpr (std::is_same_v<T, snmp::UInteger32>) {
                return render_integer("UInteger32", v.value, details, units);
            } else if constexpr (std::is_same_v<T, snmp::Counter64>) {
                return render_integer("Counter64", static_cast<Int128>(v.value), details, units);
            } else if constexpr (std::is_same_v<T, snmp::OctetString>) {
                return octet_string_text(object, details, v, units);
            } else if constexpr (std::is_same_v<T, snmp::ObjectId>) {
                return oid_value_text(catalog, v);
            } else if constexpr (std::is_same_v<T, snmp::Null> || std::is_same_v<T, snmp::NoSuchObject> ||
                                 std::is_same_v<T, snmp::NoSuchInstance> || std::is_same_v<T, snmp::EndOfMibView>) {
                return plain_value_text(value);
            } else {
                return append_units(plain_value_text(value), units);
            }
        },
        value);
}

}  // namespace

std::optional<snmp::Bytes> arcs_to_octets(std::span<const std::uint32_t> arcs) {
    snmp::Bytes out;
    out.reserve(arcs.size());
    for (auto arc : arcs) {
        if (arc > 255) return std::nullopt;
        out.push_back(static_cast<std::uint8_t>(arc));
    }
    return out;
}

std::string format_labels(const std::vector<Label>& labels) {
    std::string out;
    for (std::size_t k = 0; k < labels.size(); ++k) {
        if (k) out += ", ";
        fmt::format_to(std::back_inserter(out), "{}({})", labels[k].n, labels[k].v);
    }
    return out;
}

ValueText append_units(ValueText text, std::optional<std::string_view> units) {
    if (!units) return text;
    text.line = fmt::format("{} {}", text.line, *units);
    text.value = fmt::format("{} {}", text.value, *units);
    text.raw = fmt::format("{} {}", text.raw, *units);
    return text;
}

ValueText render_integer(std::string_view type_label, Int128 value, const TypeDetails& details,
                         std::optional<std::string_view> units) {
    std::optional<std::string> text;
    for (const Label& label : details.e) {
        if (static_cast<Int128>(label.v) == value) {
            text = fmt::format("{}({})", label.n, label.v);
            break;
        }
    }
    if (!text && details.h) text = format_integer_by_hint(*details.h, value);
    if (!text) text = int128_text(value);
    return append_units(value_text_with_type(type_label, *text), units);
}

std::optional<BitName> next_bit_name(std::span<const std::uint8_t> octets, const std::vector<Label>& bits,
                                     std::size_t position) {
    const std::size_t end = octets.size() * 8;
    for (std::size_t n = position; n < end; ++n) {
        if ((octets[n / 8] & (0x80u >> (n % 8))) == 0) continue;
        for (const Label& label : bits) {
            if (label.v >= 0 && static_cast<std::uint64_t>(label.v) == n) {
                return BitName{fmt::format("{}({})", label.n, n), n + 1};
            }
        }
        return BitName{fmt::format("{}", n), n + 1};
    }
    return std::nullopt;
}

std::string bits_text(std::span<const std::uint8_t> octets, const std::vector<Label>& bits) {
    std::string out = hex_text(std::string_view(reinterpret_cast<const char*>(octets.data()), octets.size()));
    std::size_t position = 0;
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
    const std::string_view base = type.details.t ? std::string_view(*type.details.t) : std::string_view();
    if (base == "IpAddress") {
        if (is_exactly(type.type_name, "NetworkAddress")) {
            if (arcs.size() < 5 || arcs[0] != 1) return std::nullopt;
            auto text = ipv4_from_arcs(arcs.subspan(1, 4));
            if (!text) return std::nullopt;
            return DecodedIndexPart{std::move(*text), 5};
        }
        if (arcs.size() < 4) return std::nullopt;
        auto text = ipv4_from_arcs(arcs.first(4));
        if (!text) return std::nullopt;
        return DecodedIndexPart{std::move(*text), 4};
    }
    if (base == "OCTET STRING" || base == "Opaque") return decode_string_part(type, implied, inet_address_type, arcs);
    if (base == "OBJECT IDENTIFIER") {
        if (implied) return DecodedIndexPart{snmp::dotted(arcs), arcs.size()};
        if (arcs.empty() || arcs[0] >= arcs.size()) return std::nullopt;
        return DecodedIndexPart{snmp::dotted(arcs.subspan(1, arcs[0])), static_cast<std::size_t>(arcs[0]) + 1};
    }
    if (arcs.empty()) return std::nullopt;
    for (const Label& label : type.details.e) {
        if (label.v == static_cast<std::int64_t>(arcs[0])) return DecodedIndexPart{label.n, 1};
    }
    return DecodedIndexPart{fmt::format("{}", arcs[0]), 1};
}

namespace {

struct DecodedIndex {
    std::vector<std::string> parts;
    std::vector<std::size_t> network_addresses;  // the parts that a NetworkAddress item gave
};

DecodedIndex decode_index(MibCatalog& catalog, const LoadedModule& module, const std::vector<IndexItem>& items,
                          std::span<const std::uint32_t> arcs) {
    DecodedIndex decoded;
    std::size_t position = 0;
    std::optional<std::uint32_t> carried;
    for (std::size_t k = 0; k < items.size(); ++k) {
        const bool implied = k + 1 == items.size() && items[k].y;
        // With every arc used, only an IMPLIED last string is left to read:
        // an empty one is written "", which reads back to no arcs, as the
        // row's other parts do to theirs.
        const bool rest_empty = position == arcs.size();
        if (rest_empty && (position == 0 || !implied)) break;
        const ResolvedType type = index_item_type(catalog, module, items[k]);
        auto part = decode_index_part(type, implied, carried, arcs.subspan(position));
        if (!part) break;
        // An empty IMPLIED OID has no text that reads back.
        if (rest_empty && part->text.empty()) break;
        if (is_exactly(type.type_name, "NetworkAddress") && is_exactly(type.details.t, "IpAddress"))
            decoded.network_addresses.push_back(decoded.parts.size());
        carried.reset();
        if (!rest_empty && is_exactly(type.type_name, "InetAddressType")) carried = arcs[position];
        decoded.parts.push_back(std::move(part->text));
        position += part->used;
    }
    for (; position < arcs.size(); ++position) decoded.parts.push_back(fmt::format("{}", arcs[position]));
    return decoded;
}

// A NetworkAddress part leaves out its leading arc 1, which the INDEX encoding puts back when a
// quoted or labelled part makes the name read back through the INDEX. An instance of numbers
// only reads back as raw arcs, so there the 1 must be printed for the name to name the same OID.
void keep_network_address_arc(DecodedIndex& decoded) {
    if (decoded.network_addresses.empty()) return;
    std::string instance;
    for (std::size_t k = 0; k < decoded.parts.size(); ++k) {
        if (k) instance.push_back('.');
        instance += decoded.parts[k];
    }
    auto parts = split_instance(instance);
    if (!parts || !numeric_parts(*parts)) return;
    for (std::size_t k : decoded.network_addresses) decoded.parts[k].insert(0, "1.");
}

}  // namespace

std::vector<std::string> decode_index_parts(MibCatalog& catalog, const LoadedModule& module,
                                            const std::vector<IndexItem>& items, std::span<const std::uint32_t> arcs) {
    return decode_index(catalog, module, items, arcs).parts;
}

std::string object_name(MibCatalog& catalog, const ObjectRef& ref) {
    const LoadedModule& module = *ref.module;
    std::string out = fmt::format("{}::{}", module.name, entry_name(module, ref.entry).value_or(std::string_view()));
    if (ref.instance.empty()) return out;
    const Table* table = ref.entry.kind == NameEntry::Kind::Column ? table_of(module, ref.entry) : nullptr;
    if (table) {
        DecodedIndex decoded = decode_index(catalog, module, table->x, ref.instance);
        keep_network_address_arc(decoded);
        for (const auto& part : decoded.parts) {
            out.push_back('.');
            out += part;
        }
    } else {
        out += "." + snmp::dotted(ref.instance);
    }
    return out;
}

RenderedVarbind render_varbind(MibCatalog& catalog, std::span<const std::uint32_t> oid, const snmp::Value& value) {
    RenderedVarbind out;
    auto module_name = module_of_oid(catalog.index, oid);
    if (!module_name) {
        out.value_text = plain_value_text(value);
        return out;
    }
    out.module = std::string(*module_name);
    auto ref = object_for_oid(catalog, *out.module, oid);
    if (!ref) {
        out.value_text = plain_value_text(value);
        return out;
    }
    out.name = object_name(catalog, *ref);
    const Object* object = object_of(*ref->module, ref->entry);
    if (!object) {
        out.value_text = plain_value_text(value);
        return out;
    }
    std::optional<std::string_view> type_name;
    if (object->s) type_name = *object->s;
    const TypeDetails details = resolve_type(*ref->module, type_name, object->details);
    out.value_text = object_value_text(catalog, *object, details, value);
    return out;
}

std::string varbind_line(std::span<const std::uint32_t> oid, const snmp::Value& value) {
    return fmt::format(".{} = {}", snmp::dotted(oid), plain_value_text(value).line);
}

}  // namespace dedu
