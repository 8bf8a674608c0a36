#include "dedu-zoz/catalog/mib_info.hpp"

#include <array>
#include <limits>
#include <utility>

#include <fmt/format.h>

namespace dedu {

namespace {

using json::Kind;
using json::Reader;

// ---- scalar values read from the text ----

bool read_text(Reader& r, std::string& out) {
    Kind kind{};
    if (!r.peek_kind(kind)) return false;
    if (kind != Kind::String) return r.invalid_type("a string");
    return r.read_string(out);
}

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
        if (number.u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return r.fail(fmt::format("invalid value: integer `{}`, expected i64", number.u));
        out = static_cast<std::int64_t>(number.u);
        return true;
    case json::Number::Form::Signed: out = number.i; return true;
    case json::Number::Form::Float: break;
    }
    return r.fail(fmt::format("invalid type: {}, expected i64", json::describe(number)));
}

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
    for (std::size_t k = 0; k < N; ++k)
        if (keys[k] == key) return static_cast<int>(k);
    return -1;
}

// Reads the members of an object whose opening brace is next. `field` reads the value of
// key k; keys the record lacks go to `other` (which must read or skip the value).
template <std::size_t N, class Field, class Other>
bool object_fields(Reader& r, const std::array<std::string_view, N>& keys, std::array<bool, N>& seen,
                   Field&& field, Other&& other) {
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

template <std::size_t N>
bool check_required(Reader& r, const std::array<std::string_view, N>& keys, const std::array<bool, N>& seen,
                    const std::array<bool, N>& required) {
    for (std::size_t k = 0; k < N; ++k)
        if (required[k] && !seen[k]) return r.fail(fmt::format("missing field `{}`", keys[k]));
    return true;
}

bool skip_other(Reader& r) { return r.key_colon() && r.skip_value(false); }

// Reads an array whose bracket is next; `needed[k]` false means the array may end before k.
template <std::size_t N, class Field>
bool array_fields(Reader& r, std::string_view record, const std::array<bool, N>& needed, Field&& field) {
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

bool read_label(Reader& r, Label& out) {
    static constexpr std::array<std::string_view, 2> keys{"n", "v"};
    auto field = [&](int k) { return k == 0 ? read_text(r, out.n) : read_i64(r, out.v); };
    Kind kind{};
    if (!r.peek_kind(kind)) return false;
    if (kind == Kind::Object) {
        std::array<bool, 2> seen{};
        return object_fields(r, keys, seen, field, [&](std::string_view) { return skip_other(r); }) &&
               check_required(r, keys, seen, {true, true});
    }
    if (kind == Kind::Array) return array_fields<2>(r, "struct Label", {true, true}, field);
    return r.invalid_type("struct Label");
}

bool read_labels(Reader& r, std::vector<Label>& out) { return read_list(r, out, read_label); }

constexpr std::array<std::string_view, 6> details_keys{"t", "h", "r", "z", "e", "b"};

bool read_details_field(Reader& r, TypeDetails& out, int k) {
    switch (k) {
    case 0: return read_opt_text(r, out.t);
    case 1: return read_opt_text(r, out.h);
    case 2: return read_texts(r, out.r);
    case 3: return read_texts(r, out.z);
    case 4: return read_labels(r, out.e);
    default: return read_labels(r, out.b);
    }
}

bool read_type_details(Reader& r, TypeDetails& out) {
    auto field = [&](int k) { return read_details_field(r, out, k); };
    Kind kind{};
    if (!r.peek_kind(kind)) return false;
    if (kind == Kind::Object) {
        std::array<bool, 6> seen{};
        return object_fields(r, details_keys, seen, field, [&](std::string_view) { return skip_other(r); });
    }
    if (kind == Kind::Array)
        return array_fields<6>(r, "struct TypeDetails", {true, true, false, false, false, false}, field);
    return r.invalid_type("struct TypeDetails");
}

bool read_defval(Reader& r, DefVal& out) {
    static constexpr std::array<std::string_view, 4> keys{"k", "v", "n", "r"};
    auto field = [&](int k) {
        switch (k) {
        case 0: return read_text(r, out.k);
        case 1: return r.read_value(out.v);
        case 2: return read_opt_i64(r, out.n);
        default: return read_opt_text(r, out.r);
        }
    };
    Kind kind{};
    if (!r.peek_kind(kind)) return false;
    if (kind == Kind::Object) {
        std::array<bool, 4> seen{};
        return object_fields(r, keys, seen, field, [&](std::string_view) { return skip_other(r); }) &&
               check_required(r, keys, seen, {true, true, false, false});
    }
    if (kind == Kind::Array) return array_fields<4>(r, "struct DefVal", {true, true, true, true}, field);
    return r.invalid_type("struct DefVal");
}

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
    int key;  // index into details_keys
    json::Value value;
};

std::string type_error(const json::Value& v, std::string_view expected) {
    return fmt::format("invalid type: {}, expected {}", json::describe(v), expected);
}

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

std::optional<std::string> value_label(const json::Value& v, Label& out) {
    if (auto* members = std::get_if<json::Members>(&v.data)) {
        bool has_n = false;
        bool has_v = false;
        for (const auto& [key, member] : *members) {
            if (key == "n") {
                has_n = true;
                if (auto e = value_text(member, out.n)) return e;
            } else if (key == "v") {
                has_v = true;
                if (auto e = value_i64(member, out.v)) return e;
            }
        }
        if (!has_n) return std::string("missing field `n`");
        if (!has_v) return std::string("missing field `v`");
        return std::nullopt;
    }
    if (auto* items = std::get_if<json::Array>(&v.data)) {
        if (items->size() >= 1)
            if (auto e = value_text((*items)[0], out.n)) return e;
        if (items->size() >= 2)
            if (auto e = value_i64((*items)[1], out.v)) return e;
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
    std::array<bool, 6> seen{};
    for (auto& item : set_aside) {
        auto k = static_cast<std::size_t>(item.key);
        if (seen[k]) return r.fail(fmt::format("duplicate field `{}`", details_keys[k]));
        seen[k] = true;
        std::optional<std::string> problem;
        switch (k) {
        case 0:
            if (auto* s = std::get_if<std::string>(&item.value.data)) {
                out.t = std::move(*s);
                break;
            }
            problem = value_opt_text(item.value, out.t);
            break;
        case 1:
            if (auto* s = std::get_if<std::string>(&item.value.data)) {
                out.h = std::move(*s);
                break;
            }
            problem = value_opt_text(item.value, out.h);
            break;
        case 2: problem = value_texts(item.value, out.r); break;
        case 3: problem = value_texts(item.value, out.z); break;
        case 4: problem = value_labels(item.value, out.e); break;
        default: problem = value_labels(item.value, out.b); break;
        }
        if (problem) return r.fail(*problem);
    }
    return true;
}

// Keys an Object or IndexItem lacks: type facts are kept as values, the rest checked and dropped.
bool set_aside_other(Reader& r, std::string_view key, std::vector<SetAside>& set_aside) {
    int k = key_index(details_keys, key);
    if (!r.key_colon()) return false;
    if (k < 0) return r.skip_value(true);
    set_aside.push_back({k, {}});
    return r.read_value(set_aside.back().value);
}

bool read_object(Reader& r, Object& out) {
    static constexpr std::array<std::string_view, 8> keys{"n", "i", "s", "a", "u", "dv", "d", "rf"};
    auto field = [&](int k) {
        switch (k) {
        case 0: return read_text(r, out.n);
        case 1: return read_text(r, out.i);
        case 2: return read_opt_text(r, out.s);
        case 3: return read_opt_text(r, out.a);
        case 4: return read_opt_text(r, out.u);
        case 5: return read_opt_defval(r, out.dv);
        case 6: return read_opt_text(r, out.d);
        default: return read_opt_text(r, out.rf);
        }
    };
    Kind kind{};
    if (!r.peek_kind(kind)) return false;
    if (kind != Kind::Object) return r.invalid_type("struct Object");
    std::array<bool, 8> seen{};
    std::vector<SetAside> set_aside;
    return object_fields(r, keys, seen, field,
                         [&](std::string_view key) { return set_aside_other(r, key, set_aside); }) &&
           check_required(r, keys, seen, {true, false, false, false, false, false, false, false}) &&
           apply_set_aside(r, set_aside, out.details);
}

bool read_objects(Reader& r, std::vector<Object>& out) { return read_list(r, out, read_object); }

bool read_index_item(Reader& r, IndexItem& out) {
    static constexpr std::array<std::string_view, 4> keys{"n", "m", "s", "y"};
    auto field = [&](int k) {
        switch (k) {
        case 0: return read_text(r, out.n);
        case 1: return read_opt_text(r, out.m);
        case 2: return read_opt_text(r, out.s);
        default: return read_bool(r, out.y);
        }
    };
    Kind kind{};
    if (!r.peek_kind(kind)) return false;
    if (kind != Kind::Object) return r.invalid_type("struct IndexItem");
    std::array<bool, 4> seen{};
    std::vector<SetAside> set_aside;
    return object_fields(r, keys, seen, field,
                         [&](std::string_view key) { return set_aside_other(r, key, set_aside); }) &&
           check_required(r, keys, seen, {true, false, false, false}) &&
           apply_set_aside(r, set_aside, out.details);
}

bool read_table(Reader& r, Table& out) {
    static constexpr std::array<std::string_view, 5> keys{"i", "n", "x", "c", "au"};
    auto field = [&](int k) {
        switch (k) {
        case 0: return read_text(r, out.i);
        case 1: return read_text(r, out.n);
        case 2: return read_list(r, out.x, read_index_item);
        case 3: return read_objects(r, out.c);
        default: return read_opt_text(r, out.au);
        }
    };
    Kind kind{};
    if (!r.peek_kind(kind)) return false;
    if (kind == Kind::Object) {
        std::array<bool, 5> seen{};
        return object_fields(r, keys, seen, field, [&](std::string_view) { return skip_other(r); }) &&
               check_required(r, keys, seen, {true, true, false, false, false});
    }
    if (kind == Kind::Array) return array_fields<5>(r, "struct Table", {true, true, false, false, true}, field);
    return r.invalid_type("struct Table");
}

bool read_trap(Reader& r, Trap& out) {
    static constexpr std::array<std::string_view, 3> keys{"i", "n", "v"};
    auto field = [&](int k) {
        switch (k) {
        case 0: return read_text(r, out.i);
        case 1: return read_text(r, out.n);
        default: return read_objects(r, out.v);
        }
    };
    Kind kind{};
    if (!r.peek_kind(kind)) return false;
    if (kind == Kind::Object) {
        std::array<bool, 3> seen{};
        return object_fields(r, keys, seen, field, [&](std::string_view) { return skip_other(r); }) &&
               check_required(r, keys, seen, {true, true, false});
    }
    if (kind == Kind::Array) return array_fields<3>(r, "struct Trap", {true, true, false}, field);
    return r.invalid_type("struct Trap");
}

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
        std::string name(key);
        if (!r.key_colon()) return false;
        TypeDetails details;
        if (!read_type_details(r, details)) return false;
        out.insert_or_assign(std::move(name), std::move(details));
    }
    return r.close_object();
}

bool read_module_info(Reader& r, ModuleInfo& out) {
    static constexpr std::array<std::string_view, 6> keys{"fv", "dt", "syntax", "traps", "scalars", "tables"};
    auto field = [&](int k) {
        switch (k) {
        case 0: return read_u32(r, out.fv);
        case 1: return read_opt_text(r, out.dt);
        case 2: return read_syntax(r, out.syntax);
        case 3: return read_list(r, out.traps, read_trap);
        case 4: return read_objects(r, out.scalars);
        default: return read_list(r, out.tables, read_table);
        }
    };
    Kind kind{};
    if (!r.peek_kind(kind)) return false;
    if (kind == Kind::Object) {
        std::array<bool, 6> seen{};
        return object_fields(r, keys, seen, field, [&](std::string_view) { return skip_other(r); });
    }
    if (kind == Kind::Array)
        return array_fields<6>(r, "struct ModuleInfo", {false, true, false, false, false, false}, field);
    return r.invalid_type("struct ModuleInfo");
}

}  // namespace

std::expected<ModuleInfo, std::string> parse_module_info(std::string_view text) {
    Reader reader(text);
    ModuleInfo info;
    if (!read_module_info(reader, info) || !reader.finish()) return std::unexpected(reader.error());
    return info;
}

}  // namespace dedu
