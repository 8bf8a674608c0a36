/*
 * Turns the JSON text of one MIB module file into a ModuleInfo by reading directly from a
 * pull-style json::Reader. Each record type is described by a constexpr table of FieldRow entries,
 * and one generic read_record walks either the keyed object form or the positional array form.
 * Objects and INDEX items carry their TypeDetails as extra keys mixed in with their own. Those
 * values are parsed whole into json::Value, set aside, and converted once the record is complete.
 * Readers return the Reader's result, and on a false result parse_module_info returns
 * reader.error().
 */
#include "dedu-zoz/catalog/mib_info.hpp"

#include <array>
#include <limits>
#include <utility>

#include <fmt/format.h>

#include "json/json.hpp"

namespace dedu {

namespace {

using json::Kind;
using json::Reader;

// ---- scalar values read from the text ----

bool read_text(Reader& r, std::string& out) {
    // The kind is checked first, so a null or number in a required text field fails as a type
    // error; only read_opt_text accepts null.
    Kind kind{};
    if (!r.peek_kind(kind)) return false;
    if (kind != Kind::String) return r.invalid_type("a string");
    return r.read_string(out);
}

// Null clears out and consumes the null, a string replaces any previous value, and any other kind
// fails as a type error.
bool read_opt_text(Reader& r, std::optional<std::string>& out) {
    Kind kind{};
    if (!r.peek_kind(kind)) return false;
    if (kind == Kind::Null) {
        out.reset();
        return r.read_null();
    }
    if (kind != Kind::String) return r.invalid_type("a string");
    out.emplace();
    return r.read_string(*out);
}

bool read_u32(Reader& r, std::uint32_t& out) {
    Kind kind{};
    if (!r.peek_kind(kind)) return false;
    if (kind != Kind::Number) return r.invalid_type("u32");
    json::Number number;
    if (!r.read_number(number)) return false;
    // Integers arrive in unsigned, signed or float form, and both integer forms are range-checked
    // against u32. For example, 4294967296 and -1 fail as invalid values, while 1.5 leaves the
    // switch and fails as an invalid type.
    switch (number.form) {
    case json::Number::Form::Unsigned:
        if (number.u > std::numeric_limits<std::uint32_t>::max())
            return r.fail(fmt::format("invalid value: integer `{}`, expected u32", number.u));
        out = static_cast<std::uint32_t>(number.u);
        return true;
    case json::Number::Form::Signed:
        if (number.i < 0) return r.fail(fmt::format("invalid value: integer `{}`, expected u32", number.i));
        out = static_cast<std::uint32_t>(number.i);
        return true;
    case json::Number::Form::Float: break;
    }
    return r.fail(fmt::format("invalid type: {}, expected u32", json::describe(number)));
}

bool read_i64(Reader& r, std::int64_t& out) {
    Kind kind{};
    if (!r.peek_kind(kind)) return false;
    if (kind != Kind::Number) return r.invalid_type("i64");
    json::Number number;
    if (!r.read_number(number)) return false;
    switch (number.form) {
    case json::Number::Form::Unsigned:
        // Only the unsigned form can exceed i64, so 9223372036854775808 is rejected and
        // 9223372036854775807 is taken; a signed form always fits.
        if (number.u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return r.fail(fmt::format("invalid value: integer `{}`, expected i64", number.u));
        out = static_cast<std::int64_t>(number.u);
        return true;
    case json::Number::Form::Signed: out = number.i; return true;
    case json::Number::Form::Float: break;
    }
    return r.fail(fmt::format("invalid type: {}, expected i64", json::describe(number)));
}

// Null clears the value; anything else goes to read_i64, so a string here fails with the "i64"
// type error.
bool read_opt_i64(Reader& r, std::optional<std::int64_t>& out) {
    Kind kind{};
    if (!r.peek_kind(kind)) return false;
    if (kind == Kind::Null) {
        out.reset();
        return r.read_null();
    }
    out.emplace();
    return read_i64(r, *out);
}

bool read_bool(Reader& r, bool& out) {
    Kind kind{};
    if (!r.peek_kind(kind)) return false;
    if (kind != Kind::Bool) return r.invalid_type("a boolean");
    return r.read_bool(out);
}

// Appends a default element and lets element fill it in place. out is cleared first, so reading a
// list key replaces rather than extends. A failing element leaves the list partly filled, but the
// false result is passed up.
template <class T, class F>
bool read_list(Reader& r, std::vector<T>& out, F&& element) {
    Kind kind{};
    if (!r.peek_kind(kind)) return false;
    if (kind != Kind::Array) return r.invalid_type("a sequence");
    if (!r.begin_array()) return false;
    out.clear();
    bool first = true;
    for (;;) {
        bool has = false;
        if (!r.array_item(first, has)) return false;
        if (!has) break;
        out.emplace_back();
        if (!element(r, out.back())) return false;
    }
    return r.close_array();
}

bool read_texts(Reader& r, std::vector<std::string>& out) {
    return read_list(r, out, [](Reader& rr, std::string& s) { return read_text(rr, s); });
}

// ---- records in object or array form ----

template <std::size_t N>
int key_index(const std::array<std::string_view, N>& keys, std::string_view key) {
    // Linear search over the small fixed key set; -1 means the key matches no row.
    for (std::size_t k = 0; k < N; ++k)
        if (keys[k] == key) return static_cast<int>(k);
    return -1;
}

// Reads the members of an object whose opening brace is next. `field` reads the value of
// key k; keys the record lacks go to `other` (which must read or skip the value).
template <std::size_t N, class Field, class Other>
bool object_fields(Reader& r, const std::array<std::string_view, N>& keys, std::array<bool, N>& seen, Field&& field,
                   Other&& other) {
    // Known keys are marked in seen, so a key given twice fails as a duplicate field even when
    // both values agree. The colon is consumed here for known keys but left to other for unknown
    // ones.
    if (!r.begin_object()) return false;
    bool first = true;
    for (;;) {
        bool has = false;
        std::string_view key;
        if (!r.object_key(first, has, key)) return false;
        if (!has) break;
        int k = key_index(keys, key);
        if (k >= 0) {
            if (seen[static_cast<std::size_t>(k)]) return r.fail(fmt::format("duplicate field `{}`", key));
            seen[static_cast<std::size_t>(k)] = true;
            if (!r.key_colon() || !field(k)) return false;
        } else {
            if (!other(key)) return false;
        }
    }
    return r.close_object();
}

// Consumes the colon and discards the value, so keys the record does not know are tolerated.
bool skip_other(Reader& r) { return r.key_colon() && r.skip_value(false); }

// Reads an array whose bracket is next; `needed[k]` false means the array may end before k.
template <std::size_t N, class Field>
bool array_fields(Reader& r, std::string_view record, const std::array<bool, N>& needed, Field&& field) {
    // Element k goes to row k. Once the array has ended, a row whose needed flag is false is
    // passed over, and one whose flag is true fails with an invalid length naming k. For example,
    // a Label written as ["up"] ends at k = 1 and fails as "invalid length 1, expected struct
    // Label with 2 elements".
    if (!r.begin_array()) return false;
    bool first = true;
    for (std::size_t k = 0; k < N; ++k) {
        bool has = false;
        if (!r.array_item(first, has)) return false;
        if (!has) {
            if (!needed[k]) continue;
            if (!r.close_array()) return false;
            return r.fail(fmt::format("invalid length {}, expected {} with {} elements", k, record, N));
        }
        if (!field(static_cast<int>(k))) return false;
    }
    return r.close_array();
}

// One field of a record: its key in the object form, whether the object form must hold it,
// whether the array form may end before it, and how its value is read.
template <class Record>
struct FieldRow {
    // Object-form key; it also names the field in duplicate and missing field errors.
    std::string_view key;
    // Checked only in object form: an object lacking this key fails with missing field.
    bool required;
    // Array form only. True means an array that ends before this position fails; false means the
    // field is passed over once the array has ended.
    bool in_array;
    // A plain function pointer, so the rows tables can be constexpr; it reads one value into the
    // record, after the colon in object form.
    bool (*read)(Reader&, Record&);
};

// Keeps row order, so index k in the result matches row k; details_keys relies on this to drive
// apply_set_aside's switch.
template <class Record, std::size_t N>
constexpr std::array<std::string_view, N> keys_of(const std::array<FieldRow<Record>, N>& rows) {
    std::array<std::string_view, N> keys{};
    for (std::size_t k = 0; k < N; ++k) keys[k] = rows[k].key;
    return keys;
}

// Tells read_record whether a JSON array may stand in for the record; Object and IndexItem records
// pass No.
enum class ArrayForm : bool { No, Yes };

// A record by its rows, in object form or, where it has one, array form. Keys the record
// lacks go to `other`, which must read or skip the value.
template <class Record, std::size_t N, class Other>
bool read_record(Reader& r, Record& out, std::string_view record, const std::array<FieldRow<Record>, N>& rows,
                 ArrayForm array_form, Other&& other) {
    // Rows are addressed by index, so the same lambda serves both the keyed and the positional
    // walk.
    auto field = [&](int k) { return rows[static_cast<std::size_t>(k)].read(r, out); };
    Kind kind{};
    if (!r.peek_kind(kind)) return false;
    if (kind == Kind::Object) {
        const std::array<std::string_view, N> keys = keys_of(rows);
        std::array<bool, N> seen{};
        if (!object_fields(r, keys, seen, field, other)) return false;
        // Required keys are checked after the whole object is read, in row order. A Table object
        // lacking both "i" and "n" therefore fails with missing field `i`.
        for (std::size_t k = 0; k < N; ++k)
            if (rows[k].required && !seen[k]) return r.fail(fmt::format("missing field `{}`", keys[k]));
        return true;
    }
    // Array form is tried only when allowed. Any other kind, including an array for an Object,
    // fails as an invalid type naming the record, such as "struct Object".
    if (kind == Kind::Array && array_form == ArrayForm::Yes) {
        std::array<bool, N> needed{};
        for (std::size_t k = 0; k < N; ++k) needed[k] = rows[k].in_array;
        return array_fields<N>(r, record, needed, field);
    }
    return r.invalid_type(record);
}

// The common case: array form allowed and unknown keys skipped.
template <class Record, std::size_t N>
bool read_record(Reader& r, Record& out, std::string_view record, const std::array<FieldRow<Record>, N>& rows) {
    return read_record(r, out, record, rows, ArrayForm::Yes, [&](std::string_view) { return skip_other(r); });
}

// A label reads as {"n":"up","v":1} or ["up",1]; both fields are required in either form.
constexpr std::array<FieldRow<Label>, 2> label_rows{{
    {"n", true, true, [](Reader& r, Label& o) { return read_text(r, o.name); }},
    {"v", true, true, [](Reader& r, Label& o) { return read_i64(r, o.value); }},
}};

bool read_label(Reader& r, Label& out) { return read_record(r, out, "struct Label", label_rows); }

bool read_labels(Reader& r, std::vector<Label>& out) { return read_list(r, out, read_label); }

// Row order fixes details_keys and the case numbers in apply_set_aside: 0 t, 1 h, 2 r, 3 z, 4 e, 5
// b. In array form only t and h are needed, so ["INTEGER","d"] is a complete TypeDetails.
constexpr std::array<FieldRow<TypeDetails>, 6> details_rows{{
    {"t", false, true, [](Reader& r, TypeDetails& o) { return read_opt_text(r, o.base_type); }},
    {"h", false, true, [](Reader& r, TypeDetails& o) { return read_opt_text(r, o.hint); }},
    {"r", false, false, [](Reader& r, TypeDetails& o) { return read_texts(r, o.ranges); }},
    {"z", false, false, [](Reader& r, TypeDetails& o) { return read_texts(r, o.sizes); }},
    {"e", false, false, [](Reader& r, TypeDetails& o) { return read_labels(r, o.labels); }},
    {"b", false, false, [](Reader& r, TypeDetails& o) { return read_labels(r, o.bits); }},
}};
// Used by set_aside_other to recognise type-fact keys in Object and IndexItem records, and by
// apply_set_aside to name duplicates.
constexpr std::array<std::string_view, 6> details_keys = keys_of(details_rows);

bool read_type_details(Reader& r, TypeDetails& out) { return read_record(r, out, "struct TypeDetails", details_rows); }

// Object form needs k and v. Every row here has in_array set, so the array form must hold all four
// elements.
constexpr std::array<FieldRow<DefVal>, 4> defval_rows{{
    {"k", true, true, [](Reader& r, DefVal& o) { return read_text(r, o.kind); }},
    {"v", true, true,
     [](Reader& r, DefVal& o) {
         // v may be any JSON kind, so it is read as a whole json::Value and wrapped in a
         // JsonValue.
         json::Value value;
         if (!r.read_value(value)) return false;
         o.value = JsonValue(std::move(value));
         return true;
     }},
    {"n", false, true, [](Reader& r, DefVal& o) { return read_opt_i64(r, o.number); }},
    {"r", false, true, [](Reader& r, DefVal& o) { return read_opt_text(r, o.alternate); }},
}};

bool read_defval(Reader& r, DefVal& out) { return read_record(r, out, "struct DefVal", defval_rows); }

// Null clears the default; any other kind goes to read_defval, which accepts only an object or an
// array.
bool read_opt_defval(Reader& r, std::optional<DefVal>& out) {
    Kind kind{};
    if (!r.peek_kind(kind)) return false;
    if (kind == Kind::Null) {
        out.reset();
        return r.read_null();
    }
    out.emplace();
    return read_defval(r, *out);
}

// ---- type facts embedded in Object and IndexItem, read back from set-aside values ----

struct SetAside {
    // Position in details_keys, 0 to 5; apply_set_aside switches on it.
    int key;  // index into details_keys
    // The value as parsed, converted later by apply_set_aside.
    json::Value value;
};

// Same "invalid type: ..., expected ..." shape as the float errors built in read_u32 and read_i64.
std::string type_error(const json::Value& v, std::string_view expected) {
    return fmt::format("invalid type: {}, expected {}", json::describe(v), expected);
}

// The value_ functions convert an already parsed json::Value rather than reading from the Reader.
// They return the error text or none, mirroring read_opt_text, read_texts, read_text and read_i64.
std::optional<std::string> value_opt_text(const json::Value& v, std::optional<std::string>& out) {
    if (std::holds_alternative<std::nullptr_t>(v.data)) {
        out.reset();
        return std::nullopt;
    }
    if (auto* s = std::get_if<std::string>(&v.data)) {
        out = *s;
        return std::nullopt;
    }
    return type_error(v, "a string");
}

// out is cleared first; a non-string item stops the conversion, with the items before it already
// kept.
std::optional<std::string> value_texts(const json::Value& v, std::vector<std::string>& out) {
    auto* items = std::get_if<json::Array>(&v.data);
    if (!items) return type_error(v, "a sequence");
    out.clear();
    for (const auto& item : *items) {
        auto* s = std::get_if<std::string>(&item.data);
        if (!s) return type_error(item, "a string");
        out.push_back(*s);
    }
    return std::nullopt;
}

std::optional<std::string> value_text(const json::Value& v, std::string& out) {
    if (auto* s = std::get_if<std::string>(&v.data)) {
        out = *s;
        return std::nullopt;
    }
    return type_error(v, "a string");
}

// Integers may be stored unsigned or signed. Unsigned values above the i64 maximum are rejected,
// and any other kind fails as a type error.
std::optional<std::string> value_i64(const json::Value& v, std::int64_t& out) {
    if (auto* u = std::get_if<std::uint64_t>(&v.data)) {
        if (*u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return fmt::format("invalid value: integer `{}`, expected i64", *u);
        out = static_cast<std::int64_t>(*u);
        return std::nullopt;
    }
    if (auto* i = std::get_if<std::int64_t>(&v.data)) {
        out = *i;
        return std::nullopt;
    }
    return type_error(v, "i64");
}

// Accepts the same two forms as read_label, but from a parsed value. In object form, unknown keys
// are ignored, a repeated key overwrites the earlier one, and n is reported missing before v.
std::optional<std::string> value_label(const json::Value& v, Label& out) {
    if (auto* members = std::get_if<json::Members>(&v.data)) {
        bool has_n = false;
        bool has_v = false;
        for (const auto& [key, member] : *members) {
            if (key == "n") {
                has_n = true;
                if (auto e = value_text(member, out.name)) return e;
            } else if (key == "v") {
                has_v = true;
                if (auto e = value_i64(member, out.value)) return e;
            }
        }
        if (!has_n) return std::string("missing field `n`");
        if (!has_v) return std::string("missing field `v`");
        return std::nullopt;
    }
    // Elements are converted before the length is checked. So ["up","x"] fails on the type of "x",
    // ["up"] fails as invalid length 1, and a third element is reported only after the first two
    // have converted.
    if (auto* items = std::get_if<json::Array>(&v.data)) {
        if (items->size() >= 1)
            if (auto e = value_text((*items)[0], out.name)) return e;
        if (items->size() >= 2)
            if (auto e = value_i64((*items)[1], out.value)) return e;
        if (items->size() < 2)
            return fmt::format("invalid length {}, expected struct Label with 2 elements", items->size());
        if (items->size() > 2) return fmt::format("invalid length {}, expected 2 elements in sequence", items->size());
        return std::nullopt;
    }
    return type_error(v, "struct Label");
}

std::optional<std::string> value_labels(const json::Value& v, std::vector<Label>& out) {
    auto* items = std::get_if<json::Array>(&v.data);
    if (!items) return type_error(v, "a sequence");
    out.clear();
    for (const auto& item : *items) {
        out.emplace_back();
        if (auto e = value_label(item, out.back())) return e;
    }
    return std::nullopt;
}

// Runs after the closing brace and the required-key check, in the order the keys stood.
bool apply_set_aside(Reader& r, std::vector<SetAside>& set_aside, TypeDetails& out) {
    // Duplicates are caught here rather than in object_fields, because type-fact keys match no row
    // and bypass its seen flags. For example, {"n":"x","t":"a","t":"b"} fails as duplicate field
    // `t`.
    std::array<bool, 6> seen{};
    for (auto& item : set_aside) {
        auto k = static_cast<std::size_t>(item.key);
        if (seen[k]) return r.fail(fmt::format("duplicate field `{}`", details_keys[k]));
        seen[k] = true;
        std::optional<std::string> problem;
        switch (k) {
        case 0:
            // A string is moved out of the set-aside value, which is not used again. Null and
            // other kinds go through value_opt_text, which clears the field or returns the type
            // error.
            if (auto* s = std::get_if<std::string>(&item.value.data)) {
                out.base_type = std::move(*s);
                break;
            }
            problem = value_opt_text(item.value, out.base_type);
            break;
        case 1:
            if (auto* s = std::get_if<std::string>(&item.value.data)) {
                out.hint = std::move(*s);
                break;
            }
            problem = value_opt_text(item.value, out.hint);
            break;
        case 2: problem = value_texts(item.value, out.ranges); break;
        case 3: problem = value_texts(item.value, out.sizes); break;
        case 4: problem = value_labels(item.value, out.labels); break;
        // default covers key 5, bits, the last entry of details_keys.
        default: problem = value_labels(item.value, out.bits); break;
        }
        // The error text reaches r.fail only now, after the whole record has been read.
        if (problem) return r.fail(*problem);
    }
    return true;
}

// Keys an Object or IndexItem lacks: type facts are kept as values, the rest checked and dropped.
bool set_aside_other(Reader& r, std::string_view key, std::vector<SetAside>& set_aside) {
    // The colon is consumed either way. Other keys are skipped, while type-fact keys have their
    // whole value parsed and appended in source order.
    int k = key_index(details_keys, key);
    if (!r.key_colon()) return false;
    if (k < 0) return r.skip_value(true);
    set_aside.push_back({k, {}});
    return r.read_value(set_aside.back().value);
}

// Only the name is required; every other field and all type facts are optional. With no array
// form, an Object must be a JSON object.
constexpr std::array<FieldRow<Object>, 8> object_rows{{
    {"n", true, false, [](Reader& r, Object& o) { return read_text(r, o.name); }},
    {"i", false, false, [](Reader& r, Object& o) { return read_text(r, o.oid); }},
    {"s", false, false, [](Reader& r, Object& o) { return read_opt_text(r, o.syntax); }},
    {"a", false, false, [](Reader& r, Object& o) { return read_opt_text(r, o.access); }},
    {"u", false, false, [](Reader& r, Object& o) { return read_opt_text(r, o.units); }},
    {"dv", false, false, [](Reader& r, Object& o) { return read_opt_defval(r, o.defval); }},
    {"d", false, false, [](Reader& r, Object& o) { return read_opt_text(r, o.description); }},
    {"rf", false, false, [](Reader& r, Object& o) { return read_opt_text(r, o.reference); }},
}};

// Objects and INDEX items have no array form; the type facts among their other keys are
// set aside and applied once the record is whole.
template <class Record, std::size_t N>
bool read_typed_record(Reader& r, Record& out, std::string_view record, const std::array<FieldRow<Record>, N>& rows) {
    // The && applies set-aside values only after read_record succeeded; Object and IndexItem both
    // have the details member they go into.
    std::vector<SetAside> set_aside;
    return read_record(r, out, record, rows, ArrayForm::No,
                       [&](std::string_view key) { return set_aside_other(r, key, set_aside); }) &&
           apply_set_aside(r, set_aside, out.details);
}

bool read_object(Reader& r, Object& out) { return read_typed_record(r, out, "struct Object", object_rows); }

bool read_objects(Reader& r, std::vector<Object>& out) { return read_list(r, out, read_object); }

// y must be a boolean, while m and s accept null.
constexpr std::array<FieldRow<IndexItem>, 4> index_item_rows{{
    {"n", true, false, [](Reader& r, IndexItem& o) { return read_text(r, o.name); }},
    {"m", false, false, [](Reader& r, IndexItem& o) { return read_opt_text(r, o.module); }},
    {"s", false, false, [](Reader& r, IndexItem& o) { return read_opt_text(r, o.syntax); }},
    {"y", false, false, [](Reader& r, IndexItem& o) { return read_bool(r, o.implied); }},
}};

bool read_index_item(Reader& r, IndexItem& out) {
    return read_typed_record(r, out, "struct IndexItem", index_item_rows);
}

// augments at position 4 has in_array set, so an array-form table needs all five elements. Index
// and columns must then be given as arrays, even when empty.
constexpr std::array<FieldRow<Table>, 5> table_rows{{
    {"i", true, true, [](Reader& r, Table& o) { return read_text(r, o.oid); }},
    {"n", true, true, [](Reader& r, Table& o) { return read_text(r, o.name); }},
    {"x", false, false, [](Reader& r, Table& o) { return read_list(r, o.index, read_index_item); }},
    {"c", false, false, [](Reader& r, Table& o) { return read_objects(r, o.columns); }},
    {"au", false, true, [](Reader& r, Table& o) { return read_opt_text(r, o.augments); }},
}};

bool read_table(Reader& r, Table& out) { return read_record(r, out, "struct Table", table_rows); }

// A trap array may stop after oid and name, leaving variables empty; variables reuse the Object
// reader.
constexpr std::array<FieldRow<Trap>, 3> trap_rows{{
    {"i", true, true, [](Reader& r, Trap& o) { return read_text(r, o.oid); }},
    {"n", true, true, [](Reader& r, Trap& o) { return read_text(r, o.name); }},
    {"v", false, false, [](Reader& r, Trap& o) { return read_objects(r, o.variables); }},
}};

bool read_trap(Reader& r, Trap& out) { return read_record(r, out, "struct Trap", trap_rows); }

// Maps type names to TypeDetails. Unlike record keys, a repeated name is not an error:
// insert_or_assign lets the later details replace the earlier.
bool read_syntax(Reader& r, std::map<std::string, TypeDetails, std::less<>>& out) {
    Kind kind{};
    if (!r.peek_kind(kind)) return false;
    if (kind != Kind::Object) return r.invalid_type("a map");
    if (!r.begin_object()) return false;
    out.clear();
    bool first = true;
    for (;;) {
        bool has = false;
        std::string_view key;
        if (!r.object_key(first, has, key)) return false;
        if (!has) break;
        // The key is copied into an owned string before the colon and the details are read.
        std::string name(key);
        if (!r.key_colon()) return false;
        TypeDetails details;
        if (!read_type_details(r, details)) return false;
        out.insert_or_assign(std::move(name), std::move(details));
    }
    return r.close_object();
}

// Every field is optional in object form, so {} yields format_version 0 and empty collections. In
// array form, the array must reach dt at position 1.
constexpr std::array<FieldRow<ModuleInfo>, 6> module_info_rows{{
    {"fv", false, false, [](Reader& r, ModuleInfo& o) { return read_u32(r, o.format_version); }},
    {"dt", false, true, [](Reader& r, ModuleInfo& o) { return read_opt_text(r, o.date); }},
    {"syntax", false, false, [](Reader& r, ModuleInfo& o) { return read_syntax(r, o.syntax); }},
    {"traps", false, false, [](Reader& r, ModuleInfo& o) { return read_list(r, o.traps, read_trap); }},
    {"scalars", false, false, [](Reader& r, ModuleInfo& o) { return read_objects(r, o.scalars); }},
    {"tables", false, false, [](Reader& r, ModuleInfo& o) { return read_list(r, o.tables, read_table); }},
}};

bool read_module_info(Reader& r, ModuleInfo& out) { return read_record(r, out, "struct ModuleInfo", module_info_rows); }

}  // namespace

// Even a default JsonValue points at a default json::Value, so get() can always dereference;
// copies share the same immutable value.
JsonValue::JsonValue() : value_(std::make_shared<const json::Value>()) {}

// Moves the parsed value into shared const storage, so copying a DefVal shares it rather than
// duplicating the tree.
JsonValue::JsonValue(json::Value value) : value_(std::make_shared<const json::Value>(std::move(value))) {}

// Both the record and reader.finish() must succeed; either failure returns the Reader's error
// text, and info is returned only when whole.
std::expected<ModuleInfo, std::string> parse_module_info(std::string_view text) {
    Reader reader(text);
    ModuleInfo info;
    if (!read_module_info(reader, info) || !reader.finish()) return std::unexpected(reader.error());
    return info;
}

}  // namespace dedu
