// Variable bindings as text by what the MIB catalog knows: OIDs by name with decoded
// INDEX parts, values with labels, BITS names, DISPLAY-HINT formats and units.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dedu-zoz/catalog/mibs.hpp"
#include "dedu-zoz/text/hint.hpp"
#include "dedu-zoz/text/value_text.hpp"
#include "snmp/value.hpp"

namespace dedu {

struct RenderedVarbind {
    ValueText value_text;
    std::optional<std::string> module;  // from the index file
    std::optional<std::string> name;    // MODULE::object.instance
};

// Never fails: what the catalog cannot decode falls back to the plain value text.
// May load module files (and add their warnings to the catalog).
RenderedVarbind render_varbind(MibCatalog& catalog, std::span<const std::uint32_t> oid, const snmp::Value& value);
// The same into `out`, whose texts keep their room from an earlier row.
void render_varbind_into(MibCatalog& catalog, std::span<const std::uint32_t> oid, const snmp::Value& value,
                         RenderedVarbind& out);

// The value text of render_varbind alone, for a caller that prints no name; it loads the same
// module files in the same order.
ValueText render_value(MibCatalog& catalog, std::span<const std::uint32_t> oid, const snmp::Value& value);
// render_value's `raw` (or, without `raw`, its `value`) alone: a table cell makes no line.
std::string render_value_cell(MibCatalog& catalog, std::span<const std::uint32_t> oid, const snmp::Value& value,
                              bool raw);

// MODULE::object, then ".part" for each instance part.
std::string object_name(MibCatalog& catalog, const ObjectRef& ref);

// Instance arcs that the INDEX cannot explain come out as decimal parts.
std::vector<std::string> decode_index_parts(MibCatalog& catalog, const LoadedModule& module,
                                            const std::vector<IndexItem>& items, std::span<const std::uint32_t> arcs);

struct DecodedIndexPart {
    std::string text;
    std::size_t used = 0;  // arcs taken
};
std::optional<DecodedIndexPart> decode_index_part(const ResolvedType& type, bool implied,
                                                  std::optional<std::uint32_t> inet_address_type,
                                                  std::span<const std::uint32_t> arcs);

// The first INDEX part of a row, kept for the rows after it: a first part that is not IMPLIED is
// read from its own arcs alone, so a row that starts with the same arcs has the same part.
class LeadPartMemo {
public:
    // The part kept, when `arcs` (the instance) starts with the arcs it was read from.
    const DecodedIndexPart* find(std::span<const std::uint32_t> arcs) const;
    // `part` as read from the start of `arcs`.
    void keep(std::span<const std::uint32_t> arcs, const DecodedIndexPart& part);

private:
    std::optional<DecodedIndexPart> part_;
    std::vector<std::uint32_t> arcs_;
};

// decode_index_part with what the type needs prepared once, for an item read in many rows.
class IndexPartDecoder {
public:
    explicit IndexPartDecoder(ResolvedType type);
    IndexPartDecoder(IndexPartDecoder&&) noexcept;
    IndexPartDecoder& operator=(IndexPartDecoder&&) noexcept;
    ~IndexPartDecoder();

    std::optional<DecodedIndexPart> decode(bool implied, std::optional<std::uint32_t> inet_address_type,
                                           std::span<const std::uint32_t> arcs) const;

private:
    struct Prepared;
    std::unique_ptr<Prepared> prepared_;
};

ValueText render_integer(std::string_view type_label, Int128 value, const TypeDetails& details,
                         std::optional<std::string_view> units);

struct BitName {
    std::string text;      // "name(n)" or "n"
    std::size_t position;  // where the next call goes on
};
// Bit 0 is the most significant bit of the first octet.
std::optional<BitName> next_bit_name(std::span<const std::uint8_t> octets, const std::vector<Label>& bits,
                                     std::size_t position);
// "C0 first(0) second(1)"; the hex pairs alone when no bit is set.
std::string bits_text(std::span<const std::uint8_t> octets, const std::vector<Label>& bits);

ValueText append_units(ValueText text, std::optional<std::string_view> units);

// One octet per arc; none when an arc is above 255.
std::optional<snmp::Bytes> arcs_to_octets(std::span<const std::uint32_t> arcs);

// "up(1), down(2)"
std::string format_labels(const std::vector<Label>& labels);

// ".1.3.6.1.2.1.1.1.0 = STRING: \"text\"", without the catalog.
std::string varbind_line(std::span<const std::uint32_t> oid, const snmp::Value& value);

}  // namespace dedu
