// The records of one MIB module file, and the reader that builds them from its JSON text.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace json {
struct Value;
}

namespace dedu {

// A JSON value kept as the module file gave it; json/json.hpp has what it holds.
class JsonValue {
public:
    JsonValue();
    JsonValue(json::Value value);  // implicit, for records written as aggregates
    const json::Value& get() const { return *value_; }

private:
    std::shared_ptr<const json::Value> value_;
};

struct Label {
    std::string n;
    std::int64_t v = 0;
};

struct TypeDetails {
    std::optional<std::string> t;  // base type as written in the MIB
    std::optional<std::string> h;  // DISPLAY-HINT
    std::vector<std::string> r;    // value ranges, "0..255" or "7"
    std::vector<std::string> z;    // SIZE ranges
    std::vector<Label> e;          // enumeration labels
    std::vector<Label> b;          // named bits
};

struct DefVal {
    std::string k;  // "enum", "bits", "bytes", "string", "oid" or another word
    JsonValue v;
    std::optional<std::int64_t> n;
    std::optional<std::string> r;
};

struct Object {
    std::string n;
    std::string i;  // dotted OID without a leading dot; may be empty or malformed
    std::optional<std::string> s;
    std::optional<std::string> a;
    std::optional<std::string> u;
    std::optional<DefVal> dv;
    std::optional<std::string> d;
    std::optional<std::string> rf;
    TypeDetails details;
};

struct IndexItem {
    std::string n;
    std::optional<std::string> m;
    std::optional<std::string> s;
    bool y = false;  // IMPLIED
    TypeDetails details;
};

struct Table {
    std::string i;
    std::string n;
    std::vector<IndexItem> x;
    std::vector<Object> c;
    std::optional<std::string> au;
};

struct Trap {
    std::string i;
    std::string n;
    std::vector<Object> v;
};

struct ModuleInfo {
    std::uint32_t fv = 0;
    std::optional<std::string> dt;
    std::map<std::string, TypeDetails, std::less<>> syntax;
    std::vector<Trap> traps;
    std::vector<Object> scalars;
    std::vector<Table> tables;
};

// The error is the first problem followed by " at line {} column {}".
std::expected<ModuleInfo, std::string> parse_module_info(std::string_view text);

}  // namespace dedu
