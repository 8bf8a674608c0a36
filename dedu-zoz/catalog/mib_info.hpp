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
    std::string name;
    std::int64_t value = 0;  // the enumeration value, or the bit number of a named bit
};

struct TypeDetails {
    std::optional<std::string> base_type;  // as written in the MIB
    std::optional<std::string> hint;       // DISPLAY-HINT
    std::vector<std::string> ranges;       // value ranges, "0..255" or "7"
    std::vector<std::string> sizes;        // SIZE ranges
    std::vector<Label> labels;             // enumeration labels
    std::vector<Label> bits;               // named bits
};

struct DefVal {
    std::string kind;  // "enum", "bits", "bytes", "string", "oid" or another word
    JsonValue value;
    std::optional<std::int64_t> number;    // for "enum": the label's number
    std::optional<std::string> alternate;  // for "oid": a second form shown with the value
};

struct Object {
    std::string name;
    std::string oid;                    // dotted OID without a leading dot; may be empty or malformed
    std::optional<std::string> syntax;  // type name, looked up in the module's syntax map
    std::optional<std::string> access;  // MAX-ACCESS
    std::optional<std::string> units;
    std::optional<DefVal> defval;
    std::optional<std::string> description;
    std::optional<std::string> reference;
    TypeDetails details;
};

struct IndexItem {
    std::string name;
    std::optional<std::string> module;  // none means this module
    std::optional<std::string> syntax;
    bool implied = false;
    TypeDetails details;
};

struct Table {
    std::string oid;
    std::string name;
    std::vector<IndexItem> index;
    std::vector<Object> columns;
    std::optional<std::string> augments;
};

struct Trap {
    std::string oid;
    std::string name;
    std::vector<Object> variables;
};

struct ModuleInfo {
    std::uint32_t format_version = 0;
    std::optional<std::string> date;  // last update
    std::map<std::string, TypeDetails, std::less<>> syntax;
    std::vector<Trap> traps;
    std::vector<Object> scalars;
    std::vector<Table> tables;
};

// The error is the first problem followed by " at line {} column {}".
std::expected<ModuleInfo, std::string> parse_module_info(std::string_view text);

}  // namespace dedu
