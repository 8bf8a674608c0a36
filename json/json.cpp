/*
 * A pull reader over one JSON text: callers ask peek_kind what comes next, then call the matching
 * read step or the begin, item and close steps, and read_value and skip_value are built from these
 * same steps. Each step returns false once fail_at has recorded the first error with its line and
 * column, and later failures keep that first message. scan_string gives a view into the text, or
 * into scratch_ once escapes had to be decoded, so a key must be copied before the next string is
 * read. compact_text writes a Value back out, and describe and invalid_type word values for type
 * errors.
 */
#include "json/json.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <limits>
#include <type_traits>

#include <fmt/format.h>

#include "sys/unicode.hpp"

namespace json {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ws(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// For a number text that does not fit a double: whether it is too large (rather than too small).
bool overflows(std::string_view number) {
    std::size_t k = number.starts_with('-') ? 1 : 0;
    long magnitude = 0;
    bool found = false;
    long integer_digits = 0;
    // Finds the power of ten of the leading nonzero digit: in "00123" it sits at index 2 of 5
    // integer digits, giving -2 + 4 = 2 (1.23e2); in "0.005" the fraction gives -3.
    for (; k < number.size() && is_digit(number[k]); ++k, ++integer_digits)
        if (!found && number[k] != '0') {
            found = true;
            magnitude = -integer_digits;
        }
    if (found) magnitude += integer_digits - 1;
    if (k < number.size() && number[k] == '.') {
        ++k;
        for (long j = 0; k < number.size() && is_digit(number[k]); ++k, ++j)
            if (!found && number[k] != '0') {
                found = true;
                magnitude = -(j + 1);
            }
    }
    long exponent = 0;
    if (k < number.size() && (number[k] == 'e' || number[k] == 'E')) {
        ++k;
        bool minus = false;
        if (k < number.size() && (number[k] == '+' || number[k] == '-')) minus = number[k++] == '-';
        // Capped at 1e9, so a long run of exponent digits cannot keep growing the value.
        for (; k < number.size(); ++k) exponent = std::min(exponent * 10 + (number[k] - '0'), 1'000'000'000L);
        if (minus) exponent = -exponent;
    }
    // Positive means the leading digit lies above the units place: 1e400 gives 0 + 400, too large;
    // 1e-400 gives -400, too small, and read_number turns that into a signed zero.
    return found && magnitude + exponent > 0;
}

std::string float_text(double d) {
    std::string s = fmt::format("{}", d);
    // fmt's shortest form drops the point from whole values, so 3.0 prints "3" and gets ".0" back;
    // texts with an exponent, nan or inf are left as they are.
    if (s.find_first_of(".eEni") == std::string::npos) s += ".0";
    return s;
}

}  // namespace

std::string describe(const Number& number) {
    switch (number.form) {
    case Number::Form::Unsigned: return fmt::format("integer `{}`", number.u);
    case Number::Form::Signed: return fmt::format("integer `{}`", number.i);
    case Number::Form::Float: break;
    }
    return fmt::format("floating point `{}`", float_text(number.d));
}

std::string describe_string(std::string_view text) {
    std::string out = "string \"";
    for (char c : text) {
        auto u = static_cast<unsigned char>(c);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (u < 0x20 || u == 0x7F) out += fmt::format("\\u{{{:x}}}", u);
            else out.push_back(c);
        }
    }
    out += '"';
    return out;
}

std::string describe(const Value& value) {
    struct Visitor {
        std::string operator()(std::nullptr_t) const { return "null"; }
        std::string operator()(bool b) const { return fmt::format("boolean `{}`", b); }
        std::string operator()(std::uint64_t u) const { return fmt::format("integer `{}`", u); }
        std::string operator()(std::int64_t i) const { return fmt::format("integer `{}`", i); }
        std::string operator()(double d) const { return fmt::format("floating point `{}`", float_text(d)); }
        std::string operator()(const std::string& s) const { return describe_string(s); }
        std::string operator()(const Array&) const { return "sequence"; }
        std::string operator()(const Members&) const { return "map"; }
    };
    return std::visit(Visitor{}, value.data);
}

namespace {

void append_string_text(std::string& out, std::string_view text) {
    out.push_back('"');
    for (char c : text) {
        auto u = static_cast<unsigned char>(c);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            if (u < 0x20) fmt::format_to(std::back_inserter(out), "\\u{:04x}", u);
            else out.push_back(c);
        }
    }
    out.push_back('"');
}

}  // namespace

void append_compact_text(std::string& out, const Value& value) {
    std::visit(
        [&out](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::nullptr_t>) {
                out += "null";
            } else if constexpr (std::is_same_v<T, bool>) {
                out += v ? "true" : "false";
            } else if constexpr (std::is_same_v<T, std::uint64_t> || std::is_same_v<T, std::int64_t>) {
                fmt::format_to(std::back_inserter(out), "{}", v);
            } else if constexpr (std::is_same_v<T, double>) {
                // JSON has no NaN or infinity, so both are written as null.
                out += std::isfinite(v) ? float_text(v) : "null";
            } else if constexpr (std::is_same_v<T, std::string>) {
                append_string_text(out, v);
            } else if constexpr (std::is_same_v<T, Array>) {
                out.push_back('[');
                for (std::size_t k = 0; k < v.size(); ++k) {
                    if (k) out.push_back(',');
                    append_compact_text(out, v[k]);
                }
                out.push_back(']');
            } else {
                out.push_back('{');
                bool first = true;
                for (const auto& [key, member] : v) {
                    if (!first) out.push_back(',');
                    first = false;
                    append_string_text(out, key);
                    out.push_back(':');
                    append_compact_text(out, member);
                }
                out.push_back('}');
            }
        },
        value.data);
}

std::string compact_text(const Value& value) {
    std::string out;
    append_compact_text(out, value);
    return out;
}

// Only the first failure is recorded; later calls return false and leave error_ as it is, so the
// message names the first problem found.
bool Reader::fail_at(std::string_view message, std::size_t column_end) {
    if (failed_) return false;
    failed_ = true;
    std::size_t end = std::min(column_end, text_.size());
    std::string_view taken = text_.substr(0, end);
    std::size_t line = 1 + static_cast<std::size_t>(std::count(taken.begin(), taken.end(), '\n'));
    std::size_t nl = taken.rfind('\n');
    std::size_t column = nl == std::string_view::npos ? end : end - nl - 1;
    error_ = fmt::format("{} at line {} column {}", message, line, column);
    return false;
}

bool Reader::fail(std::string_view message) { return fail_at(message, pos_); }

// Skips JSON whitespace and peeks at the next byte without consuming it; it returns false only at
// the end of the text.
bool Reader::skip_ws_peek(char& c) {
    while (pos_ < text_.size() && is_ws(text_[pos_])) ++pos_;
    if (pos_ >= text_.size()) return false;
    c = text_[pos_];
    return true;
}

// Decides the kind from one byte; the rest of true, false and null is checked only when read_bool
// or read_null runs literal.
bool Reader::peek_kind(Kind& kind) {
    if (failed_) return false;
    char c = 0;
    if (!skip_ws_peek(c)) return fail_at("EOF while parsing a value", text_.size());
    switch (c) {
    case '{': kind = Kind::Object; return true;
    case '[': kind = Kind::Array; return true;
    case '"': kind = Kind::String; return true;
    case 't':
    case 'f': kind = Kind::Bool; return true;
    case 'n': kind = Kind::Null; return true;
    default:
        if (c == '-' || is_digit(c)) {
            kind = Kind::Number;
            return true;
        }
        return fail_at("expected value", pos_ + 1);
    }
}

// Matches the rest of a keyword byte by byte; on a mismatch pos_ has already passed the wrong
// byte, so the column points at it.
bool Reader::literal(std::string_view rest) {
    for (char expected : rest) {
        if (pos_ >= text_.size()) return fail_at("EOF while parsing a value", text_.size());
        if (text_[pos_++] != expected) return fail_at("expected ident", pos_);
    }
    return true;
}

// Precondition: peek_kind returned Null, so pos_ is on the 'n' this step consumes.
bool Reader::read_null() {
    if (failed_) return false;
    ++pos_;
    return literal("ull");
}

// Precondition: peek_kind returned Bool; the first byte decides which keyword must complete.
bool Reader::read_bool(bool& value) {
    if (failed_) return false;
    value = text_[pos_++] == 't';
    return literal(value ? "rue" : "alse");
}

// Integers without fraction or exponent stay exact: up to 18446744073709551615 as Unsigned, down
// to -9223372036854775808 as Signed. A larger magnitude, or any '.', 'e' or 'E', is parsed as a
// double from the whole text, sign included.
bool Reader::read_number(Number& number) {
    if (failed_) return false;
    const std::size_t n = text_.size();
    const std::size_t start = pos_;
    bool negative = false;
    if (text_[pos_] == '-') {
        negative = true;
        ++pos_;
    }
    if (pos_ >= n) return fail_at("EOF while parsing a value", n);
    char c = text_[pos_++];
    std::uint64_t significand = 0;
    bool is_float = false;
    if (c == '0') {
        // A leading zero may not be followed by a digit: "01" fails with its column on the 1.
        if (pos_ < n && is_digit(text_[pos_])) return fail_at("invalid number", pos_ + 1);
    } else if (c >= '1' && c <= '9') {
        significand = static_cast<std::uint64_t>(c - '0');
        while (pos_ < n && is_digit(text_[pos_])) {
            auto d = static_cast<std::uint64_t>(text_[pos_] - '0');
            // Stops accumulating once another digit would pass the uint64 maximum:
            // 18446744073709551616 becomes a Float instead of wrapping.
            if (significand > (std::numeric_limits<std::uint64_t>::max() - d) / 10) is_float = true;
            else significand = significand * 10 + d;
            ++pos_;
        }
    } else {
        return fail_at("invalid number", pos_);
    }
    if (pos_ < n && text_[pos_] == '.') {
        ++pos_;
        if (pos_ >= n) return fail_at("EOF while parsing a value", n);
        if (!is_digit(text_[pos_++])) return fail_at("invalid number", pos_);
        while (pos_ < n && is_digit(text_[pos_])) ++pos_;
        is_float = true;
    }
    if (pos_ < n && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
        ++pos_;
        if (pos_ < n && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
        if (pos_ >= n) return fail_at("EOF while parsing a value", n);
        if (!is_digit(text_[pos_++])) return fail_at("invalid number", pos_);
        while (pos_ < n && is_digit(text_[pos_])) ++pos_;
        is_float = true;
    }
    if (!is_float) {
        if (!negative) {
            number = {Number::Form::Unsigned, significand, 0, 0};
            return true;
        }
        // 2^63 fits int64 only as a negative number, so it is set to the minimum directly instead
        // of being negated.
        constexpr std::uint64_t limit = std::uint64_t{1} << 63;
        if (significand <= limit) {
            std::int64_t value = significand == limit ? std::numeric_limits<std::int64_t>::min()
                                                      : -static_cast<std::int64_t>(significand);
            number = {Number::Form::Signed, 0, value, 0};
            return true;
        }
    }
    const char* first = text_.data() + start;
    const char* last = text_.data() + pos_;
    double d = 0;
    // The text was checked above, so from_chars must use all of it; out of range is either too
    // large, which fails, or too small, which becomes zero with the sign kept.
    auto [end, ec] = std::from_chars(first, last, d);
    if (ec == std::errc::result_out_of_range) {
        if (overflows(std::string_view(first, static_cast<std::size_t>(last - first))))
            return fail_at("number out of range", pos_);
        d = negative ? -0.0 : 0.0;
    } else if (ec != std::errc() || end != last) {
        return fail_at("invalid number", pos_);
    }
    number = {Number::Form::Float, 0, 0, d};
    return true;
}

bool Reader::hex4(std::uint32_t& value) {
    value = 0;
    for (int k = 0; k < 4; ++k) {
        if (pos_ >= text_.size()) return fail_at("EOF while parsing a string", text_.size());
        char c = text_[pos_++];
        std::uint32_t d;
        if (c >= '0' && c <= '9') d = static_cast<std::uint32_t>(c - '0');
        else if (c >= 'a' && c <= 'f') d = static_cast<std::uint32_t>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F') d = static_cast<std::uint32_t>(c - 'A' + 10);
        else return fail_at("invalid escape", pos_);
        value = value * 16 + d;
    }
    return true;
}

// Precondition: pos_ on the opening quote. Without escapes the result views text_ directly; at the
// first escape scratch_ is cleared and collects the decoded text, and the result then views
// scratch_, valid only until the next escaped string is scanned.
bool Reader::scan_string(std::string_view& out) {
    if (failed_) return false;
    const std::size_t n = text_.size();
    ++pos_;
    std::size_t start = pos_;
    bool escaped = false;
    for (;;) {
        while (pos_ < n) {
            auto u = static_cast<unsigned char>(text_[pos_]);
            // Skips runs of plain bytes in one pass, keeping bytes from 0x20 up as they are; only
            // a quote, a backslash or a control byte stops it.
            if (u == '"' || u == '\\' || u < 0x20) break;
            ++pos_;
        }
        if (pos_ >= n) return fail_at("EOF while parsing a string", n);
        char c = text_[pos_];
        if (c == '"') {
            if (escaped) {
                scratch_.append(text_.substr(start, pos_ - start));
                out = scratch_;
            } else {
                out = text_.substr(start, pos_ - start);
            }
            ++pos_;
            return true;
        }
        if (c != '\\') return fail_at("control character (\\u0000-\\u001F) found while parsing a string", pos_ + 1);
        if (!escaped) {
            scratch_.clear();
            escaped = true;
        }
        // The plain run before the backslash is copied first; start moves past the escape once it
        // is decoded.
        scratch_.append(text_.substr(start, pos_ - start));
        ++pos_;
        if (pos_ >= n) return fail_at("EOF while parsing a string", n);
        char e = text_[pos_++];
        switch (e) {
        case '"': scratch_.push_back('"'); break;
        case '\\': scratch_.push_back('\\'); break;
        case '/': scratch_.push_back('/'); break;
        case 'b': scratch_.push_back('\b'); break;
        case 'f': scratch_.push_back('\f'); break;
        case 'n': scratch_.push_back('\n'); break;
        case 'r': scratch_.push_back('\r'); break;
        case 't': scratch_.push_back('\t'); break;
        case 'u': {
            std::uint32_t first = 0;
            if (!hex4(first)) return false;
            if (first >= 0xDC00 && first <= 0xDFFF) return fail_at("lone leading surrogate in hex escape", pos_);
            if (first >= 0xD800 && first <= 0xDBFF) {
                for (char want : {'\\', 'u'}) {
                    if (pos_ >= n) return fail_at("EOF while parsing a string", n);
                    if (text_[pos_++] != want) return fail_at("unexpected end of hex escape", pos_);
                }
                std::uint32_t second = 0;
                if (!hex4(second)) return false;
                if (second < 0xDC00 || second > 0xDFFF) return fail_at("lone leading surrogate in hex escape", pos_);
                first = (((first - 0xD800) << 10) | (second - 0xDC00)) + 0x10000;
            }
            sys::append_utf8(scratch_, first);
            break;
        }
        default: return fail_at("invalid escape", pos_);
        }
        start = pos_;
    }
}

bool Reader::read_string(std::string_view& text) { return scan_string(text); }

bool Reader::read_string(std::string& out) {
    std::string_view view;
    if (!scan_string(view)) return false;
    out.assign(view);
    return true;
}

bool Reader::enter() {
    // Bounds nesting for read_value's recursion and for skip_value; the error column points at the
    // opening bracket, which is consumed only on success.
    if (depth_ >= max_depth_) return fail_at("recursion limit exceeded", pos_ + 1);
    ++depth_;
    ++pos_;
    return true;
}

bool Reader::begin_array() { return !failed_ && enter(); }
bool Reader::begin_object() { return !failed_ && enter(); }

// Called before each item, with first true for the first; has false means ']' is next and is left
// for close_array. Later items need a comma, and a comma right before ']' is a trailing comma.
bool Reader::array_item(bool& first, bool& has) {
    if (failed_) return false;
    char c = 0;
    if (!skip_ws_peek(c)) return fail_at("EOF while parsing a list", text_.size());
    if (c == ']') {
        has = false;
        return true;
    }
    if (!first) {
        if (c != ',') return fail_at("expected `,` or `]`", pos_ + 1);
        ++pos_;
        if (!skip_ws_peek(c)) return fail_at("EOF while parsing a value", text_.size());
        if (c == ']') return fail_at("trailing comma", pos_ + 1);
    }
    first = false;
    has = true;
    return true;
}

// After array_item reported the end, ']' is consumed and depth drops. If a caller closes while
// items remain, a comma before ']' is a trailing comma and anything else is trailing characters.
bool Reader::close_array() {
    if (failed_) return false;
    char c = 0;
    if (!skip_ws_peek(c)) return fail_at("EOF while parsing a list", text_.size());
    if (c == ']') {
        ++pos_;
        --depth_;
        return true;
    }
    if (c == ',') {
        ++pos_;
        if (!skip_ws_peek(c)) return fail_at("trailing characters", text_.size());
        if (c == ']') return fail_at("trailing comma", pos_ + 1);
    }
    return fail_at("trailing characters", pos_ + 1);
}

// The same protocol as array_item for objects; the key view follows scan_string's lifetime rule,
// and whitespace before the colon is skipped here.
bool Reader::object_key(bool& first, bool& has, std::string_view& key) {
    if (failed_) return false;
    char c = 0;
    if (!skip_ws_peek(c)) return fail_at("EOF while parsing an object", text_.size());
    if (c == '}') {
        has = false;
        return true;
    }
    if (!first) {
        if (c != ',') return fail_at("expected `,` or `}`", pos_ + 1);
        ++pos_;
        if (!skip_ws_peek(c)) return fail_at("EOF while parsing a value", text_.size());
    }
    // Reached only after a comma, since a '}' at the first key has already returned has false.
    if (c == '}') return fail_at("trailing comma", pos_ + 1);
    if (c != '"') return fail_at("key must be a string", pos_ + 1);
    first = false;
    if (!scan_string(key)) return false;
    skip_ws_peek(c);
    has = true;
    return true;
}

bool Reader::key_colon() {
    if (failed_) return false;
    char c = 0;
    if (!skip_ws_peek(c)) return fail_at("EOF while parsing an object", text_.size());
    if (c != ':') return fail_at("expected `:`", pos_ + 1);
    ++pos_;
    return true;
}

// Assumes object_key has just returned has false, so the next byte that is not whitespace is '}';
// nothing is checked.
bool Reader::close_object() {
    if (failed_) return false;
    char c = 0;
    skip_ws_peek(c);
    ++pos_;
    --depth_;
    return true;
}

// Skips one value without recursion and without building it; with limited false the depth limit is
// lifted and restored afterwards. One first flag is enough: the top container was either just
// opened (true) or has had an item (false), and a parent whose child has just closed has had one
// too, hence first = false after each pop.
bool Reader::skip_value(bool limited) {
    const std::size_t saved = max_depth_;
    if (!limited) max_depth_ = std::numeric_limits<std::size_t>::max();
    // One byte per open level: '[' or '{'.
    std::string stack;
    bool first = true;
    bool ok = true;
    for (;;) {
        Kind kind{};
        if (!peek_kind(kind)) {
            ok = false;
            break;
        }
        bool scalar_ok = true;
        switch (kind) {
        case Kind::Null: scalar_ok = read_null(); break;
        case Kind::Bool: {
            bool b = false;
            scalar_ok = read_bool(b);
            break;
        }
        case Kind::Number: {
            Number number;
            scalar_ok = read_number(number);
            break;
        }
        case Kind::String: {
            std::string_view s;
            scalar_ok = scan_string(s);
            break;
        }
        case Kind::Array:
            scalar_ok = begin_array();
            stack.push_back('[');
            first = true;
            break;
        case Kind::Object:
            scalar_ok = begin_object();
            stack.push_back('{');
            first = true;
            break;
        }
        if (!scalar_ok) {
            ok = false;
            break;
        }
        // Close finished containers until one wants another value.
        bool need_value = false;
        // For [1,[2]], after 2 the inner array finds ']', closes and is popped; the outer one then
        // finds ']' too, and the loop ends with no value wanted.
        while (!stack.empty() && ok) {
            bool has = false;
            if (stack.back() == '[') {
                ok = array_item(first, has);
                if (ok && has) {
                    need_value = true;
                    break;
                }
                ok = ok && close_array();
            } else {
                std::string_view key;
                ok = object_key(first, has, key);
                if (ok && has) {
                    ok = key_colon();
                    need_value = true;
                    break;
                }
                ok = ok && close_object();
            }
            stack.pop_back();
            first = false;
        }
        if (!ok || !need_value) break;
    }
    max_depth_ = saved;
    return ok;
}

bool Reader::read_value(Value& value) {
    Kind kind{};
    if (!peek_kind(kind)) return false;
    switch (kind) {
    case Kind::Null: value.data = nullptr; return read_null();
    case Kind::Bool: {
        bool b = false;
        if (!read_bool(b)) return false;
        value.data = b;
        return true;
    }
    case Kind::Number: {
        Number number;
        if (!read_number(number)) return false;
        switch (number.form) {
        case Number::Form::Unsigned: value.data = number.u; break;
        case Number::Form::Signed: value.data = number.i; break;
        case Number::Form::Float: value.data = number.d; break;
        }
        return true;
    }
    case Kind::String: {
        std::string s;
        if (!read_string(s)) return false;
        value.data = std::move(s);
        return true;
    }
    case Kind::Array: {
        if (!begin_array()) return false;
        Array items;
        bool first = true;
        for (;;) {
            bool has = false;
            if (!array_item(first, has)) return false;
            if (!has) break;
            items.emplace_back();
            if (!read_value(items.back())) return false;
        }
        if (!close_array()) return false;
        value.data = std::move(items);
        return true;
    }
    case Kind::Object: {
        if (!begin_object()) return false;
        Members members;
        bool first = true;
        for (;;) {
            bool has = false;
            std::string_view key;
            if (!object_key(first, has, key)) return false;
            if (!has) break;
            // Copied before the member is read, because the member's strings can reuse the
            // scratch_ that the key view points into.
            std::string name(key);
            if (!key_colon()) return false;
            Value member;
            if (!read_value(member)) return false;
            // A repeated key keeps its last value.
            members.insert_or_assign(std::move(name), std::move(member));
        }
        if (!close_object()) return false;
        value.data = std::move(members);
        return true;
    }
    }
    return false;
}

bool Reader::finish() {
    if (failed_) return false;
    char c = 0;
    // After the top value only whitespace may follow.
    if (skip_ws_peek(c)) return fail_at("trailing characters", pos_ + 1);
    return true;
}

// Scalars are read first so the message can quote them, which puts the column at their end; arrays
// and objects are named without being read. It always ends in failure and returns false.
bool Reader::invalid_type(std::string_view expected) {
    Kind kind{};
    if (!peek_kind(kind)) return false;
    std::string found;
    switch (kind) {
    case Kind::Array: return fail_at(fmt::format("invalid type: sequence, expected {}", expected), pos_);
    case Kind::Object: return fail_at(fmt::format("invalid type: map, expected {}", expected), pos_);
    case Kind::Null:
        if (!read_null()) return false;
        found = "null";
        break;
    case Kind::Bool: {
        bool b = false;
        if (!read_bool(b)) return false;
        found = fmt::format("boolean `{}`", b);
        break;
    }
    case Kind::Number: {
        Number number;
        if (!read_number(number)) return false;
        found = describe(number);
        break;
    }
    case Kind::String: {
        std::string_view s;
        if (!scan_string(s)) return false;
        found = describe_string(s);
        break;
    }
    }
    return fail_at(fmt::format("invalid type: {}, expected {}", found, expected), pos_);
}

}  // namespace json
