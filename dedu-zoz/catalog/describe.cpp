/*
 * Builds a multi-line text description of one scalar or column instance, given the value an agent
 * returned for it. describe_object finds the owning module through the catalog index, resolves the
 * object's type and emits label-aligned lines: OID, table, index, decoded instance, syntax,
 * constraints, a check of the value and the module. The object's description and reference follow,
 * each wrapped to lines under 79 characters. check_value_fit and check_text compare the value's
 * number or octet count with the type's labels, ranges and sizes, and its wire type with the base
 * type. append_description adds the result, or no_mib_details, after a blank line.
 */
#include "dedu-zoz/catalog/describe.hpp"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <type_traits>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "dedu-zoz/catalog/render.hpp"
#include "dedu-zoz/catalog/tables.hpp"
#include "dedu-zoz/text/hint.hpp"
#include "dedu-zoz/text/inet_text.hpp"
#include "dedu-zoz/text/syntax.hpp"
#include "snmp/oid.hpp"
#include "sys/unicode.hpp"

namespace dedu {

namespace {

// Puts the separator only between items; an empty list gives an empty string.
std::string joined(const std::vector<std::string>& texts, std::string_view separator) {
    std::string out;
    for (std::size_t k = 0; k < texts.size(); ++k) {
        if (k) out += separator;
        out += texts[k];
    }
    return out;
}

void add_line(std::vector<std::string>& lines, std::string_view label, std::string_view value) {
    // The label is padded left to 11 characters after a two-space indent, so every value starts
    // after 14 characters.
    lines.push_back(fmt::format("  {:<11} {}", label, value));
}

std::string dotted(std::span<const std::uint32_t> arcs) {
    // An empty arc list gives an empty string rather than a formatted OID.
    return arcs.empty() ? std::string() : fmt::format("{}", snmp::with_dot(arcs));
}

std::string syntax_text(const std::optional<std::string>& s, const std::optional<std::string>& t) {
    // Shows the base type in parentheses only when it differs from the declared syntax, e.g.
    // "DisplayString (OCTET STRING)". It gives "unknown" when neither is known.
    if (s && t && *t != *s) return fmt::format("{} ({})", *s, *t);
    if (s) return *s;
    if (t) return *t;
    return "unknown";
}

// The SNMP type a value travels as, for comparison with the object's base type.
std::optional<std::string_view> value_wire_type(const snmp::Value& value) {
    // Gauge32 and UInteger32 both map to "Gauge32". Kinds not listed give nullopt, and check_text
    // then skips the wire-type comparison.
    return std::visit(
        [](const auto& v) -> std::optional<std::string_view> {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, snmp::Integer>) return "INTEGER";
            else if constexpr (std::is_same_v<T, snmp::OctetString>) return "OCTET STRING";
            else if constexpr (std::is_same_v<T, snmp::ObjectId>) return "OBJECT IDENTIFIER";
            else if constexpr (std::is_same_v<T, snmp::IpAddress>) return "IpAddress";
            else if constexpr (std::is_same_v<T, snmp::Counter32>) return "Counter32";
            else if constexpr (std::is_same_v<T, snmp::Gauge32> || std::is_same_v<T, snmp::UInteger32>)
                return "Gauge32";
            else if constexpr (std::is_same_v<T, snmp::TimeTicks>) return "TimeTicks";
            else if constexpr (std::is_same_v<T, snmp::Opaque>) return "Opaque";
            else if constexpr (std::is_same_v<T, snmp::Counter64>) return "Counter64";
            else return std::nullopt;
        },
        value);
}

std::optional<std::string> check_text(const snmp::Value& value, const TypeDetails& type, std::string_view module,
                                      std::string_view object) {
    // A wire-type mismatch is reported alone and skips the label, range and size checks. If either
    // type name is unknown, only check_value_fit runs.
    if (type.base_type) {
        auto sent = value_wire_type(value);
        auto expected = wire_type_name(*type.base_type);
        if (sent && expected && *sent != *expected)
            return fmt::format("the agent sent {}, but {}::{} is {}", *sent, module, object, *type.base_type);
    }
    return check_value_fit(value, type);
}

// Only the five integer kinds listed give a number. TimeTicks, IpAddress and the others give
// nullopt, so check_value_fit never tests their ranges.
std::optional<Int128> integer_of(const snmp::Value& value) {
    return std::visit(
        [](const auto& v) -> std::optional<Int128> {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, snmp::Integer> || std::is_same_v<T, snmp::Counter32> ||
                          std::is_same_v<T, snmp::Gauge32> || std::is_same_v<T, snmp::UInteger32> ||
                          std::is_same_v<T, snmp::Counter64>)
                return static_cast<Int128>(v.value);
            else return std::nullopt;
        },
        value);
}

// Drops trailing White_Space; bytes that are not UTF-8 count as text.
std::string_view trim_end(std::string_view line) {
    // end marks one past the last code point that is not White_Space. An undecodable byte moves
    // pos by one and counts as text. E.g. "ab \t" gives "ab".
    std::size_t end = 0;
    std::size_t pos = 0;
    while (pos < line.size()) {
        auto cp = sys::next_code_point(line, pos);
        if (!cp) ++pos;
        if (!cp || !sys::is_white_space(*cp)) end = pos;
    }
    return line.substr(0, end);
}

void wrap_line(std::vector<std::string>& out, std::string_view line) {
    // Empty lines and lines with two blanks in a row are not rewrapped. They are only indented and
    // trimmed, so any spacing inside them stays as it is.
    if (line.empty() || line.find("  ") != std::string_view::npos) {
        out.push_back(std::string(trim_end(fmt::format("  {}", line))));
        return;
    }
    std::string current;
    bool has_word = false;
    std::size_t start = 0;
    // The test uses <= so the word after the last blank is still read. Once start passes the end,
    // the loop stops.
    while (start <= line.size()) {
        std::size_t blank = line.find(' ', start);
        if (blank == std::string_view::npos) blank = line.size();
        std::string_view word = line.substr(start, blank - start);
        start = blank + 1;
        // A single blank at either end gives no word of its own.
        if (word.empty()) continue;
        if (!has_word) {
            current = word;
            has_word = true;
        } else if (2 + current.size() + 1 + word.size() < 79) {
            current.push_back(' ');
            current += word;
        } else {
            out.push_back(fmt::format("  {}", current));
            current = word;
        }
    }
    // A line of blanks only yields an empty string.
    out.push_back(has_word ? fmt::format("  {}", current) : std::string());
}

}  // namespace

std::optional<std::string> check_value_fit(const snmp::Value& value, const TypeDetails& type) {
    // Integer values are checked against labels first, and an unlisted value is reported without a
    // range check. E.g. labels on=1 and off=2 with value 3 give "3 is not a listed value".
    if (auto n = integer_of(value)) {
        if (!type.labels.empty()) {
            bool listed = false;
            for (const Label& label : type.labels) listed = listed || static_cast<Int128>(label.value) == *n;
            if (!listed) return fmt::format("{} is not a listed value", int128_text(*n));
        }
        if (!type.ranges.empty() && !in_ranges(*n, type.ranges))
            return fmt::format("{} is outside {}", int128_text(*n), joined(type.ranges, " | "));
        return std::nullopt;
    }
    // An OctetString is checked by its byte count against the sizes. Every other kind passes.
    if (const auto* octets = std::get_if<snmp::OctetString>(&value)) {
        const auto count = static_cast<Int128>(octets->bytes.size());
        if (!type.sizes.empty() && !in_ranges(count, type.sizes))
            return fmt::format("{} octets is outside size {}", octets->bytes.size(), joined(type.sizes, " | "));
    }
    return std::nullopt;
}

// Splits on '\n' and wraps each piece separately. A trailing newline adds a final empty line, and
// empty text gives one empty string.
std::vector<std::string> wrap_text(std::string_view text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (true) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            wrap_line(out, text.substr(start));
            break;
        }
        wrap_line(out, text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

std::optional<std::string> describe_object(MibCatalog& catalog, std::span<const std::uint32_t> oid,
                                           const snmp::Value& value) {
    // Returns nullopt when the index has no module for the OID, when no object matches, or when
    // the object is neither a scalar nor a column. append_description then shows no_mib_details.
    auto found = module_of_oid(catalog.index, oid);
    if (!found) return std::nullopt;
    const std::string module_name(*found);
    auto ref = object_for_oid(catalog, module_name, oid);
    if (!ref) return std::nullopt;
    if (ref->entry.kind != NameEntry::Kind::Scalar && ref->entry.kind != NameEntry::Kind::Column) return std::nullopt;
    const LoadedModule& module = *ref->module;
    const Object* object = object_of(module, ref->entry);
    if (!object) return std::nullopt;
    const Table* table = ref->entry.kind == NameEntry::Kind::Column ? table_of(module, ref->entry) : nullptr;

    std::optional<std::string_view> type_name;
    if (object->syntax) type_name = *object->syntax;
    // The type details come from the declared syntax name together with the object's own details.
    const TypeDetails type = resolve_type(module, type_name, object->details);

    std::vector<std::string> lines;
    lines.push_back(fmt::format("{}::{}", module.name, object->name));
    // The instance arcs are dropped from the shown OID, e.g. a 12-arc OID with a 2-arc instance
    // shows its first 10 arcs. The min keeps the count from going past the OID's length.
    add_line(lines, "OID:", dotted(oid.first(oid.size() - std::min(ref->instance.size(), oid.size()))));
    if (table) {
        add_line(lines, "Table:",
                 table->augments ? fmt::format("{} (augments {})", table->name, *table->augments) : table->name);
        if (!table->index.empty()) {
            std::vector<std::string> names;
            for (const IndexItem& item : table->index) names.push_back(item.name);
            add_line(lines, "Index:", joined(names, ", "));
        }
        // The Instance line appears only when decode_index_parts yields parts.
        auto parts = decode_index_parts(catalog, module, table->index, ref->instance);
        if (!parts.empty()) add_line(lines, "Instance:", joined(parts, ", "));
    }
    add_line(lines, "Syntax:", syntax_text(object->syntax, type.base_type));
    if (!type.labels.empty()) add_line(lines, "Values:", format_labels(type.labels));
    if (!type.bits.empty()) add_line(lines, "Bits:", format_labels(type.bits));
    if (!type.ranges.empty()) add_line(lines, "Range:", joined(type.ranges, " | "));
    if (!type.sizes.empty()) add_line(lines, "Size:", joined(type.sizes, " | "));
    if (type.hint) add_line(lines, "Hint:", *type.hint);
    if (object->units) add_line(lines, "Units:", *object->units);
    if (object->access) add_line(lines, "Access:", *object->access);
    if (object->defval) add_line(lines, "Default:", defval_text(*object->defval, type));
    // The Check line appears only when the value does not fit the type.
    if (auto check = check_text(value, type, module.name, object->name)) add_line(lines, "Check:", *check);
    add_line(lines, "Module:",
             module.info.date ? fmt::format("{}, last updated {}", module.name, *module.info.date) : module.name);
    // The description and the reference each begin after a blank line.
    if (object->description) {
        lines.emplace_back();
        for (auto& line : wrap_text(*object->description)) lines.push_back(std::move(line));
    }
    if (object->reference) {
        lines.emplace_back();
        for (auto& line : wrap_text(fmt::format("Reference: {}", *object->reference))) lines.push_back(std::move(line));
    }
    return joined(lines, "\n");
}

void append_description(std::string& text, MibCatalog& catalog, std::span<const std::uint32_t> oid,
                        const snmp::Value& value) {
    auto description = describe_object(catalog, oid, value);
    // Rebuilds text as the original, a blank line, then the description or no_mib_details.
    text = fmt::format("{}\n\n{}", text, description ? std::string_view(*description) : no_mib_details);
}

}  // namespace dedu
