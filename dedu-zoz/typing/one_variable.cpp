/*
 * Turns one variable's text into an SNMP value, typed by the MIB object that owns its OID.
 * type_one_variable looks the OID up in the catalog. Without a scalar or column, it falls back to
 * the keyword or to an octet string and marks the result unchecked. With an object, it resolves
 * the type, then either builds the value from the keyword and compares wire types, or lets
 * value_by_type pick a builder from the base type name. Access and fit checks then add problems.
 * Only a failed build ends as an error; problems and warnings travel in the TypedValue.
 */
#include "dedu-zoz/typing/one_variable.hpp"

#include <limits>
#include <utility>

#include <fmt/format.h>

#include "dedu-zoz/catalog/describe.hpp"
#include "dedu-zoz/catalog/render.hpp"
#include "dedu-zoz/text/parse.hpp"
#include "dedu-zoz/text/syntax.hpp"
#include "dedu-zoz/typing/encode.hpp"

namespace dedu {

namespace {

// Held as Int128 so that number_within can compare them directly with the parsed value.
constexpr Int128 u32_max = std::numeric_limits<std::uint32_t>::max();
constexpr Int128 u64_max = std::numeric_limits<std::uint64_t>::max();

// The fallback value: the text's bytes as an OCTET STRING, unchanged.
snmp::Value as_str(std::string_view text) { return snmp::OctetString{snmp::Bytes(text.begin(), text.end())}; }

// A number by label, number or hint, narrowed to the wire type's range.
std::expected<Int128, std::string> number_within(std::string_view text, const TypeDetails& type,
                                                 std::string_view object_name, Int128 low, Int128 high,
                                                 std::string_view wire_type) {
    auto n = value_from_label(text, type, object_name);
    if (!n) return std::unexpected(std::move(n.error()));
    // The range is inclusive at both ends: for Gauge32, 4294967295 passes and 4294967296 becomes a
    // misfit message naming the wire type.
    if (*n < low || *n > high) return std::unexpected(misfit_message(text, wire_type, object_name, *n));
    return *n;
}

std::expected<snmp::Value, std::string> value_by_type(MibCatalog& catalog, const Object& object,
                                                      const TypeDetails& type, std::string_view text,
                                                      std::string_view object_name, std::string_view program,
                                                      std::vector<std::string>& problems) {
    // A missing base type and an empty one are treated alike: both take the str fallback with a
    // problem, not an error.
    const std::string_view t = type.base_type ? std::string_view(*type.base_type) : std::string_view();
    if (t.empty()) {
        problems.push_back(fmt::format("{} has no type in the MIB catalog; sending the value as str", object_name));
        return as_str(text);
    }
    // Each numeric branch narrows through number_within first, so the static_cast below never
    // truncates; for example, -5 for Counter32 fails the lower bound of 0.
    if (t == "INTEGER" || t == "Integer32") {
        auto n = number_within(text, type, object_name, std::numeric_limits<std::int32_t>::min(),
                               std::numeric_limits<std::int32_t>::max(), "INTEGER");
        if (!n) return std::unexpected(std::move(n.error()));
        return snmp::Integer{static_cast<std::int32_t>(*n)};
    }
    if (t == "Gauge" || t == "Gauge32" || t == "Unsigned32") {
        auto n = number_within(text, type, object_name, 0, u32_max, "Gauge32");
        if (!n) return std::unexpected(std::move(n.error()));
        return snmp::Gauge32{static_cast<std::uint32_t>(*n)};
    }
    if (t == "Counter" || t == "Counter32") {
        auto n = number_within(text, type, object_name, 0, u32_max, "Counter32");
        if (!n) return std::unexpected(std::move(n.error()));
        return snmp::Counter32{static_cast<std::uint32_t>(*n)};
    }
    if (t == "Counter64") {
        auto n = number_within(text, type, object_name, 0, u64_max, "Counter64");
        if (!n) return std::unexpected(std::move(n.error()));
        return snmp::Counter64{static_cast<std::uint64_t>(*n)};
    }
    if (t == "TimeTicks") {
        // A ticks form that parse_ticks accepts wins over a plain number or label; only when it
        // fails is the text read as a number within 0..u32_max.
        if (auto ticks = parse_ticks(text)) return snmp::TimeTicks{*ticks};
        auto n = number_within(text, type, object_name, 0, u32_max, "TimeTicks");
        if (!n) return std::unexpected(std::move(n.error()));
        return snmp::TimeTicks{static_cast<std::uint32_t>(*n)};
    }
    // Addresses reuse the ip keyword's parser, so an IpAddress object accepts the same text as
    // :ip.
    if (t == "IpAddress" || t == "NetworkAddress") return value_from_keyword(ValueType::Ip, text);
    // An OCTET STRING with named bits is built like BITS; this test must come before the plain
    // OCTET STRING branch, which would otherwise take it.
    if (t == "BITS" || (t == "OCTET STRING" && !type.bits.empty())) {
        auto octets = value_from_bits_text(text, type.bits, object_name, problems);
        if (!octets) return std::unexpected(std::move(octets.error()));
        return snmp::OctetString{std::move(*octets)};
    }
    if (t == "OCTET STRING") {
        std::optional<std::string_view> syntax;
        // The object's own syntax name is passed alongside the resolved type; value_from_hint adds
        // its findings to problems, not to the error.
        if (object.syntax) syntax = *object.syntax;
        return snmp::OctetString{value_from_hint(text, syntax, type, object_name, problems)};
    }
    if (t == "OBJECT IDENTIFIER") {
        auto oid = value_from_oid_text(catalog, text);
        if (!oid) return std::unexpected(std::move(oid.error()));
        return std::move(*oid);
    }
    // Any other base type is not an error: the text goes out as str, with a problem naming the
    // program.
    problems.push_back(
        fmt::format("{} is {}, which {} cannot build from text; sending the value as str", object_name, t, program));
    return as_str(text);
}

// Only these three access strings count as writable; any other string yields an access problem
// when rules.check_access is set.
bool writable(std::string_view access) {
    return access == "read-write" || access == "write-only" || access == "read-create";
}

}  // namespace

std::expected<TypedValue, std::string> type_one_variable(MibCatalog& catalog, std::span<const std::uint32_t> oid,
                                                         std::string_view text, std::optional<ValueType> keyword,
                                                         const ValueRules& rules) {
    std::optional<ObjectRef> ref;
    // The OID's module is found first; an OID outside every indexed module leaves ref empty and
    // the value unchecked.
    if (auto found = module_of_oid(catalog.index, oid)) {
        const std::string module_name(*found);
        ref = object_for_oid(catalog, module_name, oid);
    }
    const Object* object = nullptr;
    // Only scalars and columns carry a value type; any other entry kind is handled as if no object
    // were found.
    if (ref && (ref->entry.kind == NameEntry::Kind::Scalar || ref->entry.kind == NameEntry::Kind::Column))
        object = object_of(*ref->module, ref->entry);

    TypedValue out;
    // On the unchecked path no type, access or fit checks run; a keyword still builds a typed
    // value, and its parse error is the only way this path fails.
    if (!object) {
        out.unchecked = true;
        if (keyword) {
            auto value = value_from_keyword(*keyword, text);
            if (!value) return std::unexpected(std::move(value.error()));
            out.value = std::move(*value);
        } else {
            // The OID is copied into an snmp::Oid only to print it in the warning.
            const snmp::Oid arcs(oid.begin(), oid.end());
            out.warnings.push_back(fmt::format("no MIB type for {}; sending the value as str", oid_text(arcs)));
            out.value = as_str(text);
        }
        return out;
    }

    const LoadedModule& module = *ref->module;
    const std::string object_name = fmt::format("{}::{}", module.name, object->name);
    std::optional<std::string_view> type_name;
    if (object->syntax) type_name = *object->syntax;
    // The object's syntax name and details are resolved through its module into one TypeDetails,
    // which every later check reads.
    const TypeDetails type = resolve_type(module, type_name, object->details);

    // An explicit keyword is obeyed even when it disagrees with the MIB; the mismatch becomes a
    // problem, not an error.
    if (keyword) {
        auto value = value_from_keyword(*keyword, text);
        if (!value) return std::unexpected(std::move(value.error()));
        out.value = std::move(*value);
        if (type.base_type) {
            auto expected = wire_type_name(*type.base_type);
            const std::string_view sent = keyword_wire_type_name(*keyword);
            // When the base type maps to no wire type name, no mismatch is reported.
            if (expected && *expected != sent) {
                // The rules decide whether the message ends with the mapped SNMP type or the MIB
                // base type name.
                const std::string_view object_type = rules.type_problem_names_snmp_type ? *expected : *type.base_type;
                out.problems.push_back(fmt::format("type {} sends {}, but {} is {}", value_type_keyword(*keyword), sent,
                                                   object_name, object_type));
            }
        }
    } else {
        auto value = value_by_type(catalog, *object, type, text, object_name, rules.program, out.problems);
        if (!value) return std::unexpected(std::move(value.error()));
        out.value = std::move(*value);
    }

    // An object without an access clause is not checked.
    if (rules.check_access && object->access && !writable(*object->access))
        out.problems.push_back(fmt::format("{} is {}", object_name, *object->access));

    // The fit check runs on whichever value was built, by keyword or by MIB; the object's labels
    // are appended when it has any.
    if (auto finding = check_value_fit(out.value, type)) {
        std::string suffix = type.labels.empty() ? std::string() : fmt::format(": {}", format_labels(type.labels));
        out.problems.push_back(fmt::format("{} for {}{}", *finding, object_name, suffix));
    }
    return out;
}

}  // namespace dedu
