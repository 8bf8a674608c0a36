// A one-pass JSON pull reader over text held in memory, a generic value, and its compact text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace json {

struct Value;
using Array = std::vector<Value>;
// Members ordered by name; a repeated name keeps its last value.
using Members = std::map<std::string, Value, std::less<>>;

struct Value {
    std::variant<std::nullptr_t, bool, std::uint64_t, std::int64_t, double, std::string, Array, Members> data;
};

enum class Kind : std::uint8_t { Null, Bool, Number, String, Array, Object };

// A number as read: whole numbers that fit are unsigned (or signed when negative),
// anything with a fraction or exponent, or too large, is a double.
struct Number {
    enum class Form : std::uint8_t { Unsigned, Signed, Float } form = Form::Unsigned;
    std::uint64_t u = 0;
    std::int64_t i = 0;
    double d = 0;
};

// "integer `5`", "floating point `1.5`", "string \"x\"", "sequence", ...
std::string describe(const Number& number);
std::string describe_string(std::string_view text);
std::string describe(const Value& value);

// The value as JSON without white space. Strings are escaped only where JSON requires it (other
// bytes pass unchanged); a double always shows a fraction or exponent, and an infinity or NaN,
// which JSON cannot write, is null.
std::string compact_text(const Value& value);
void append_compact_text(std::string& out, const Value& value);

// Every method returns false once the reader has failed; the first error is kept.
// Brackets are counted for the nesting limit (the top-level value is level 1).
class Reader {
public:
    static constexpr std::size_t default_max_depth = 127;

    explicit Reader(std::string_view text, std::size_t max_depth = default_max_depth)
        : text_(text), max_depth_(max_depth) {}

    bool failed() const { return failed_; }
    // "{message} at line {} column {}"
    const std::string& error() const { return error_; }

    // Skips white space and tells the kind of the next value without taking it.
    bool peek_kind(Kind& kind);

    bool read_null();
    bool read_bool(bool& value);
    bool read_number(Number& number);
    // The view points into the text when the string has no escapes, else into an inner buffer
    // that the next string read overwrites.
    bool read_string(std::string_view& text);
    bool read_string(std::string& out);

    // Arrays: begin_array takes "["; array_item tells whether an element follows (taking the
    // comma); close_array takes "]" or fails with "trailing characters" when more elements follow.
    bool begin_array();
    bool array_item(bool& first, bool& has);
    bool close_array();

    // Objects: object_key reads the next key and the white space after it; key_colon takes ":".
    bool begin_object();
    bool object_key(bool& first, bool& has, std::string_view& key);
    bool key_colon();
    bool close_object();

    // Checks one value for well-formed JSON without building it. With `limited` the
    // nesting limit applies; without, any depth is accepted.
    bool skip_value(bool limited);
    bool read_value(Value& value);

    // Only white space may follow the value.
    bool finish();

    // Errors for the record layer: at the current position, or after the next value when it is
    // a scalar (the scalar is taken) and before it when it is an array or object.
    bool fail(std::string_view message);
    bool invalid_type(std::string_view expected);

    std::size_t position() const { return pos_; }

private:
    bool fail_at(std::string_view message, std::size_t column_end);
    bool skip_ws_peek(char& c);
    bool literal(std::string_view rest);
    bool scan_string(std::string_view& text);
    bool hex4(std::uint32_t& n);
    bool enter();

    std::string_view text_;
    std::size_t pos_ = 0;
    std::size_t depth_ = 0;
    std::size_t max_depth_;
    bool failed_ = false;
    std::string error_;
    std::string scratch_;
};

}  // namespace json
