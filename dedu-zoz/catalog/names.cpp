/*
 * Turns texts of the form MODULE::name[.instance] into OIDs and turns table INDEX values written
 * as text into arcs. resolve_name splits the text at the first "::" and the first dot after it,
 * and loads the module through the catalog. It then looks the name up and parses the entry's
 * dotted OID before adding the instance. An instance made only of unquoted numbers is appended as
 * it stands. For a column, other instances go through encode_index, which walks the table's INDEX
 * items, builds each item's IndexPartType with index_part_type and encodes it with
 * encode_index_part. Between items only one value is carried: an InetAddressType's value, so that
 * the InetAddress after it can be read for its family.
 */
#include "dedu-zoz/catalog/names.hpp"

#include <limits>
#include <utility>

#include <fmt/format.h>

#include "dedu-zoz/catalog/render.hpp"
#include "dedu-zoz/text/hint.hpp"
#include "dedu-zoz/text/inet_text.hpp"
#include "dedu-zoz/text/parse.hpp"
#include "snmp/oid.hpp"
#include "sys/unicode.hpp"

namespace dedu {

namespace {

using Arcs = std::vector<std::uint32_t>;

std::string not_a_name(std::string_view text) {
    return fmt::format("'{}' is not a name such as IF-MIB::ifDescr.3", text);
}

std::string not_a_string(std::string_view item_name) {
    return fmt::format("{} is not a string, so it is not written in quotes", item_name);
}

bool ends_with(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// Only hints with a number or hex field are worth reading back; a pure text hint
// (255a, 255t) would give the text's own octets anyway.
bool hint_has_field_letter(std::string_view hint) {
    for (char c : hint) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        // Any letter other than a and t counts, so "1d" or "1x:" gives true at its d or x, while
        // "255a" gives false.
        if (letter && c != 'a' && c != 't') return true;
    }
    return false;
}

// The single SIZE of a fixed-size string, such as "6"; none for ranges or several sizes.
std::optional<std::uint64_t> fixed_size(const TypeDetails& details) {
    // Examples: SIZE (6) gives {"6"}, which gives 6. "0..255" holds "..", which gives none. Two
    // listed sizes also give none.
    if (details.sizes.size() != 1 || details.sizes[0].find("..") != std::string::npos) return std::nullopt;
    return parse_decimal_u64(details.sizes[0]);
}

std::string join_parts(std::span<const InstancePart> parts) {
    std::string out;
    for (std::size_t k = 0; k < parts.size(); ++k) {
        if (k) out.push_back('.');
        out += parts[k].text;
    }
    return out;
}

// A label name is tried before digits, so a label wins over a number. With labels up(1) and
// down(2), "down" gives {2}, "7" gives {7}, and "-1" fails with a message that lists the labels.
std::expected<Arcs, std::string> encode_integer(std::string_view text, const IndexPartType& type) {
    const std::string_view trimmed = sys::trim_white_space(text);
    const auto& labels = type.details.labels;
    auto fail = [&]() -> std::expected<Arcs, std::string> {
        if (!labels.empty()) {
            return std::unexpected(
                fmt::format("'{}' is not a number or a label of {}: {}", text, type.item_name, format_labels(labels)));
        }
        return std::unexpected(fmt::format("'{}' is not a number from 0 to 4294967295 for {}", text, type.item_name));
    };
    // Names must match the trimmed text exactly, case included. The first label with that name
    // decides, even if its value cannot be one arc.
    for (const Label& label : labels) {
        if (label.name != trimmed) continue;
        if (label.value < 0 || label.value > std::numeric_limits<std::uint32_t>::max()) return fail();
        return Arcs{static_cast<std::uint32_t>(label.value)};
    }
    if (auto number = parse_decimal_u32(trimmed)) return Arcs{*number};
    return fail();
}

std::expected<Arcs, std::string> encode_ip_address(std::string_view text, const IndexPartType& type) {
    auto address = parse_ipv4(sys::trim_white_space(text));
    if (!address) return std::unexpected(fmt::format("'{}' is not an IPv4 address for {}", text, type.item_name));
    Arcs out;
    if (type.type_name && *type.type_name == "NetworkAddress") out.push_back(1);
    out.insert(out.end(), address->begin(), address->end());
    return out;
}

std::expected<Arcs, std::string> encode_oid(std::string_view text, const IndexPartType& type) {
    std::string_view rest = sys::trim_white_space(text);
    // Only one leading dot is dropped, so ".1.3.6" and "1.3.6" encode alike.
    if (!rest.empty() && rest.front() == '.') rest.remove_prefix(1);
    auto arcs = parse_dotted(rest);
    if (!arcs) return std::unexpected(fmt::format("'{}' is not an OID for {}, such as 1.3.6.1", text, type.item_name));
    // An IMPLIED last item gives its arcs with no length. Otherwise "1.3.6" becomes {3,1,3,6}.
    if (type.implied) return std::move(*arcs);
    Arcs out;
    out.reserve(arcs->size() + 1);
    out.push_back(static_cast<std::uint32_t>(arcs->size()));
    out.insert(out.end(), arcs->begin(), arcs->end());
    return out;
}

// Each octet becomes one arc. For an InetAddress, the octets come from inet_address_octets, read
// with the carried InetAddressType value. Otherwise they come from the DISPLAY-HINT or from the
// text's own bytes. A fixed SIZE takes no length arc but must match. For example, "abc" under SIZE
// (6) fails as 3 octets. An IMPLIED item takes no length arc. Anything else gets a leading length,
// so "abc" gives {3,97,98,99}.
std::expected<Arcs, std::string> encode_string(std::string_view text, const IndexPartType& type) {
    snmp::Bytes octets;
    if (type.type_name && *type.type_name == "InetAddress") {
        auto address = inet_address_octets(text, type.inet_address_type, type.item_name);
        if (!address) return std::unexpected(std::move(address.error()));
        octets = std::move(*address);
    } else {
        std::optional<snmp::Bytes> by_hint;
        // The hint is tried only when it has a field letter. When octets_from_hint gives none, the
        // text's bytes are used instead.
        if (type.details.hint && hint_has_field_letter(*type.details.hint))
            by_hint = octets_from_hint(*type.details.hint, text);
        if (by_hint) octets = std::move(*by_hint);
        else octets.assign(text.begin(), text.end());
    }
    Arcs out;
    // A fixed size is checked before implied, so a fixed-size string never gets a length arc,
    // IMPLIED or not.
    if (auto size = fixed_size(type.details)) {
        if (octets.size() != *size) {
            return std::unexpected(
                fmt::format("'{}' is {} octets, but {} is always {}", text, octets.size(), type.item_name, *size));
        }
    } else if (!type.implied) {
        out.reserve(octets.size() + 1);
        out.push_back(static_cast<std::uint32_t>(octets.size()));
    }
    out.insert(out.end(), octets.begin(), octets.end());
    return out;
}

}  // namespace

void append_arcs(std::vector<std::uint32_t>& arcs, std::span<const std::uint32_t> more) {
    arcs.insert(arcs.end(), more.begin(), more.end());
}

std::string prefix_error(std::string_view text, std::string_view message) {
    return fmt::format("{}: {}", text, message);
}

std::string prefix_oid_error(std::string_view text, std::string_view oid_error) {
    return fmt::format("{}: {}", text, oid_error);
}

std::expected<std::vector<InstancePart>, std::string> split_instance(std::string_view instance) {
    // Byte-wise is enough: quote, backslash and dot are ASCII and never occur inside a
    // multi-byte UTF-8 sequence.
    auto fail = [&](std::string_view what) -> std::expected<std::vector<InstancePart>, std::string> {
        return std::unexpected(fmt::format("'{}' has {}", instance, what));
    };
    std::vector<InstancePart> parts;
    std::size_t pos = 0;
    // Each pass reads one part and either returns the list at the end of the input or steps past
    // the dot that follows.
    while (true) {
        InstancePart part;
        if (pos < instance.size() && instance[pos] == '"') {
            part.quoted = true;
            ++pos;
            bool closed = false;
            while (pos < instance.size()) {
                const char c = instance[pos++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                if (c == '\\') {
                    if (pos >= instance.size() || (instance[pos] != '"' && instance[pos] != '\\')) {
                        return fail("a \\ that is not \\\" or \\\\");
                    }
                    part.text.push_back(instance[pos++]);
                    continue;
                }
                part.text.push_back(c);
            }
            if (!closed) return fail("a \" that is not closed");
            parts.push_back(std::move(part));
            // A closing quote may end the input; anything else after it must be a dot.
            if (pos == instance.size()) return parts;
            if (instance[pos] != '.') return fail("text after a closing \" that is not a dot");
            ++pos;
            continue;
        }
        const std::size_t start = pos;
        while (pos < instance.size() && instance[pos] != '.') {
            // A quote may only open a part, so a" or 1"2 is refused.
            if (instance[pos] == '"') return fail("a \" inside a part");
            ++pos;
        }
        if (pos == start) return fail("an empty part");
        part.text.assign(instance.substr(start, pos - start));
        parts.push_back(std::move(part));
        if (pos == instance.size()) return parts;
        ++pos;  // the dot; a part must follow
    }
}

// Each part must be an unquoted decimal that parse_decimal_u32 accepts. An empty list gives an
// empty list of arcs, not none.
std::optional<std::vector<std::uint32_t>> numeric_parts(const std::vector<InstancePart>& parts) {
    Arcs arcs;
    arcs.reserve(parts.size());
    for (const auto& part : parts) {
        if (part.quoted) return std::nullopt;
        auto arc = parse_decimal_u32(part.text);
        if (!arc) return std::nullopt;
        arcs.push_back(*arc);
    }
    return arcs;
}

// The base type alone chooses the encoder. Any other base, or none at all, such as Integer32 or an
// unresolved type, is read as an integer or a label.
std::expected<std::vector<std::uint32_t>, std::string> encode_index_part(std::string_view text,
                                                                         const IndexPartType& type) {
    const std::string_view base =
        type.details.base_type ? std::string_view(*type.details.base_type) : std::string_view();
    if (base == "IpAddress") return encode_ip_address(text, type);
    if (base == "OBJECT IDENTIFIER") return encode_oid(text, type);
    if (base == "OCTET STRING" || base == "Opaque") return encode_string(text, type);
    return encode_integer(text, type);
}

// The position must be below the size of table.index, since the item is read by that position.
// IMPLIED holds only when the item is declared IMPLIED and is the table's last item.
IndexPartType index_part_type(MibCatalog& catalog, const LoadedModule& module, const Table& table, std::size_t position,
                              std::optional<std::uint32_t> carried) {
    const IndexItem& item = table.index[position];
    ResolvedType resolved = index_item_type(catalog, module, item);
    IndexPartType type;
    type.inet_address_type = carried;
    type.item_name = item.name;
    type.details = std::move(resolved.details);
    type.type_name = std::move(resolved.type_name);
    type.implied = position + 1 == table.index.size() && item.implied;
    return type;
}

// The table position must lie within module.info.tables, or an error comes back. Each INDEX item
// takes as many parts as its base type needs, in order. For example, with INDEX {ifIndex, an
// IpAddress}, the parts 3, 10, 0, 0, 1 give {3,10,0,0,1}. If the parts run out before the INDEX
// ends, the arcs so far are returned.
std::expected<std::vector<std::uint32_t>, std::string> encode_index(MibCatalog& catalog, const LoadedModule& module,
                                                                    std::size_t table_position,
                                                                    const std::vector<InstancePart>& parts) {
    if (table_position >= module.info.tables.size()) {
        return std::unexpected(fmt::format("{} has no table at position {}", module.name, table_position));
    }
    const Table& table = module.info.tables[table_position];
    Arcs result;
    // The value of the InetAddressType item just encoded. It is reset for every item, so only the
    // very next item sees it.
    std::optional<std::uint32_t> carried;
    std::span<const InstancePart> left(parts);
    for (std::size_t k = 0; k < table.index.size(); ++k) {
        if (left.empty()) return result;
        IndexPartType type = index_part_type(catalog, module, table, k, carried);
        const std::string_view base =
            type.details.base_type ? std::string_view(*type.details.base_type) : std::string_view();
        auto unquoted = [&](std::span<const InstancePart> used) {
            for (const auto& part : used) {
                if (part.quoted) return false;
            }
            return true;
        };
        std::string text;
        std::size_t used = 1;
        // A string item takes exactly one part, quoted or not. So an unquoted 5 is the text "5",
        // which gives {1,53} unless the size is fixed or the item is IMPLIED.
        if (base == "OCTET STRING" || base == "Opaque") {
            text = left.front().text;
        } else if (base == "IpAddress") {
            if (left.size() < 4)
                return std::unexpected(fmt::format("{} is an IP address, which takes 4 numbers", type.item_name));
            used = 4;
            if (!unquoted(left.first(4))) return std::unexpected(not_a_string(type.item_name));
            text = join_parts(left.first(4));
        } else if (base == "OBJECT IDENTIFIER") {
            // An OID takes every part that is left, so it can only be the INDEX's last item.
            if (k + 1 != table.index.size()) {
                return std::unexpected(fmt::format(
                    "{} is an OID in the middle of the INDEX; give the instance as numbers", type.item_name));
            }
            used = left.size();
            if (!unquoted(left)) return std::unexpected(not_a_string(type.item_name));
            text = join_parts(left);
        } else {
            if (left.front().quoted) return std::unexpected(not_a_string(type.item_name));
            text = left.front().text;
        }
        auto arcs = encode_index_part(text, type);
        if (!arcs) return std::unexpected(std::move(arcs.error()));
        append_arcs(result, *arcs);
        carried.reset();
        // An InetAddressType encodes to its integer value, which is one arc; that first arc is
        // what the next item's type reads.
        if (type.type_name && *type.type_name == "InetAddressType" && !arcs->empty()) carried = arcs->front();
        left = left.subspan(used);
    }
    // Parts past the last INDEX item are appended as raw arcs, and only unquoted decimals are
    // allowed there.
    for (const auto& part : left) {
        std::optional<std::uint32_t> arc;
        if (!part.quoted) arc = parse_decimal_u32(part.text);
        if (!arc) {
            return std::unexpected(
                fmt::format("'{}' is past the end of the INDEX, where only numbers can follow", part.text));
        }
        result.push_back(*arc);
    }
    return result;
}

// For example, "IF-MIB::ifDescr.3" gives the module IF-MIB, the name ifDescr and the instance "3".
// A text that ends in a dot gives an empty instance, which split_instance refuses.
std::expected<snmp::ObjectId, std::string> resolve_name(MibCatalog& catalog, std::string_view text) {
    const std::size_t colons = text.find("::");
    if (colons == std::string_view::npos) return std::unexpected(not_a_name(text));
    const std::string_view module_name = text.substr(0, colons);
    const std::string_view rest = text.substr(colons + 2);
    const std::size_t dot = rest.find('.');
    const std::string_view name = rest.substr(0, dot);
    std::optional<std::string_view> instance;
    if (dot != std::string_view::npos) instance = rest.substr(dot + 1);
    if (module_name.empty() || name.empty()) return std::unexpected(not_a_name(text));

    // load_module reports why a module cannot be used by adding a catalog warning. The newest
    // warning is moved into the error and taken off the list, so the failure is reported once.
    // Counting the warnings first tells a new warning from older ones.
    const std::size_t warnings_before = catalog.warnings.size();
    auto module = load_module(catalog, module_name);
    if (!module) {
        std::string reason;
        if (catalog.warnings.size() > warnings_before) {
            reason = std::move(catalog.warnings.back());
            catalog.warnings.pop_back();
        } else {
            reason = fmt::format("the module file for {} cannot be used", module_name);
        }
        return std::unexpected(fmt::format("cannot find {}: {}", text, reason));
    }

    auto found = module->name_map.find(name);
    if (found == module->name_map.end()) {
        // For example, an unknown ifEntry whose ifTable exists gets a hint to use ifTable.
        if (name.size() >= 5 && ends_with(name, "Entry")) {
            const std::string table_name = fmt::format("{}Table", name.substr(0, name.size() - 5));
            auto table = module->name_map.find(table_name);
            if (table != module->name_map.end() && table->second.kind == NameEntry::Kind::Table) {
                return std::unexpected(
                    fmt::format("{}::{} is a table entry, which the catalog has no name for; use {}::{}", module->name,
                                name, module->name, table_name));
            }
        }
        return std::unexpected(fmt::format("{} has no object named {}", module->name, name));
    }
    const NameEntry entry = found->second;

    std::optional<Arcs> arcs;
    // The result is an error either when the entry has no OID text or when that text does not
    // parse as dotted arcs.
    if (auto oid_text = entry_oid_text(*module, entry)) arcs = parse_dotted(*oid_text);
    if (!arcs) return std::unexpected(fmt::format("{}: the catalog has no usable OID for it", text));

    if (instance) {
        auto parts = split_instance(*instance);
        if (!parts) return std::unexpected(prefix_error(text, parts.error()));
        // An instance of numbers is appended without reading the INDEX, whatever kind the entry
        // is. Only a column can take quoted or text parts, through its INDEX; any other kind
        // allows numbers only.
        if (auto numbers = numeric_parts(*parts)) {
            append_arcs(*arcs, *numbers);
        } else if (entry.kind == NameEntry::Kind::Column) {
            auto index = encode_index(catalog, *module, entry.index, *parts);
            if (!index) return std::unexpected(prefix_error(text, index.error()));
            append_arcs(*arcs, *index);
        } else {
            return std::unexpected(
                fmt::format("{}: only numbers can follow {}, such as {}::{}.0", text, name, module_name, name));
        }
    }

    // make_oid may still refuse the arcs; its message gets the text as a prefix.
    auto oid = snmp::make_oid(std::move(*arcs));
    if (!oid) return std::unexpected(prefix_oid_error(text, oid.error()));
    return std::move(*oid);
}

}  // namespace dedu
