/*
 * Tests for a JSON reader and writer. They cover generic Value trees from read_value, skip_value
 * with and without a nesting limit, string views into the input, and number range errors after
 * peek_kind. They also cover describe texts used in error messages and compact output from
 * compact_text and append_compact_text. Reader tests call finish after the value to confirm
 * nothing trails it. The last test reads text and writes it back unchanged.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "json/json.hpp"

namespace {

TEST(JsonReader, GenericValueKeepsNumberFormsAndSortsMembers) {
    // Integers that fit stay exact: non-negative ones as uint64, negative ones as int64.
    // -9223372036854775809, below INT64_MIN, falls back to double. The repeated key "a" keeps its
    // later value, true. Members come out sorted by key, so "a" is first.
    json::Reader reader(R"({"b":[1,-2,2.5,18446744073709551615,-9223372036854775809],"a":"x","a":true,"c":null})");
    json::Value value;
    ASSERT_TRUE(reader.read_value(value)) << reader.error();
    ASSERT_TRUE(reader.finish());
    const auto& members = std::get<json::Members>(value.data);
    ASSERT_EQ(members.size(), 3u);
    EXPECT_EQ(members.begin()->first, "a");
    EXPECT_TRUE(std::get<bool>(members.at("a").data));
    const auto& items = std::get<json::Array>(members.at("b").data);
    EXPECT_EQ(std::get<std::uint64_t>(items[0].data), 1u);
    EXPECT_EQ(std::get<std::int64_t>(items[1].data), -2);
    EXPECT_EQ(std::get<double>(items[2].data), 2.5);
    EXPECT_EQ(std::get<std::uint64_t>(items[3].data), UINT64_MAX);
    EXPECT_TRUE(std::holds_alternative<double>(items[4].data));
    EXPECT_TRUE(std::holds_alternative<std::nullptr_t>(members.at("c").data));
}

TEST(JsonReader, SkipWithoutLimitAcceptsDeepNestingAndChecksSyntax) {
    // Skipping without a limit handles 100000 levels. With the limit, reading stops at the 128th
    // '[', column 128.
    std::string deep = std::string(100000, '[') + std::string(100000, ']');
    json::Reader ok(deep);
    EXPECT_TRUE(ok.skip_value(false));
    EXPECT_TRUE(ok.finish());

    json::Reader limited(deep);
    EXPECT_FALSE(limited.skip_value(true));
    EXPECT_EQ(limited.error(), "recursion limit exceeded at line 1 column 128");

    // Skipping still checks syntax. The error points at the '}' where a value was expected, column
    // 14.
    json::Reader bad(R"({"a":[1,{"b":}]})");
    EXPECT_FALSE(bad.skip_value(false));
    EXPECT_EQ(bad.error(), "expected value at line 1 column 14");
}

TEST(JsonReader, StringsWithoutEscapesPointIntoTheText) {
    // A string without escapes is not copied: the view starts one past the opening quote, so it is
    // valid only while text lives.
    std::string text = R"("plain")";
    json::Reader reader(text);
    std::string_view view;
    ASSERT_TRUE(reader.read_string(view));
    EXPECT_EQ(view, "plain");
    EXPECT_EQ(view.data(), text.data() + 1);
}

TEST(JsonReader, FloatsOutsideTheDoubleRange) {
    // Each error column is the last character of the number, e.g. five characters for "1e999", so
    // column 5. The long literal is an integer too large for double.
    const std::pair<const char*, const char*> cases[] = {
        {"1e999", "number out of range at line 1 column 5"},
        {"-1e400", "number out of range at line 1 column 6"},
        {"0.001e312", "number out of range at line 1 column 9"},
        {"1"
         "00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000",
         "number out of range at line 1 column 393"},
    };
    for (const auto& [text, error] : cases) {
        json::Reader reader(text);
        json::Number number;
        json::Kind kind{};
        // peek_kind is called first so that read_number starts on the number.
        ASSERT_TRUE(reader.peek_kind(kind));
        EXPECT_FALSE(reader.read_number(number)) << text;
        EXPECT_EQ(reader.error(), error);
    }
    // Underflow is not an error: each of these reads as a Float equal to 0.0, and "0e999" is zero
    // whatever its exponent.
    for (const char* tiny : {"1e-400", "-0.00000e-999", "0e999", "123456789e-340"}) {
        json::Reader reader(tiny);
        json::Number number;
        json::Kind kind{};
        ASSERT_TRUE(reader.peek_kind(kind));
        ASSERT_TRUE(reader.read_number(number)) << tiny << reader.error();
        EXPECT_EQ(number.form, json::Number::Form::Float);
        EXPECT_EQ(number.d, 0.0) << tiny;
    }
    // 2^64 is one past UINT64_MAX, so it is read as a double instead.
    json::Reader big("18446744073709551616");
    json::Number number;
    json::Kind kind{};
    ASSERT_TRUE(big.peek_kind(kind) && big.read_number(number));
    EXPECT_EQ(number.d, 18446744073709551616.0);
}

TEST(JsonReader, Descriptions) {
    EXPECT_EQ(json::describe_string("a\"b"), "string \"a\\\"b\"");
    EXPECT_EQ(json::describe(json::Value{json::Array{}}), "sequence");
    // Floats are always described with a decimal point, so -3.0 stays distinct from the integer
    // -3.
    EXPECT_EQ(json::describe(json::Value{-3.0}), "floating point `-3.0`");
    EXPECT_EQ(json::describe(json::Value{std::int64_t{-3}}), "integer `-3`");
}

TEST(JsonWriter, CompactText) {
    using json::Array;
    using json::Members;
    using json::Value;
    struct Case {
        Value value;
        std::string text;
    };
    // A whole double keeps ".0", and -0.0 keeps its sign. Exponents carry a sign and at least two
    // digits. Infinities and NaN become null. Bytes below 0x20 are escaped, the common ones in
    // short form. '/', 0x7F and non-ASCII bytes, even the invalid 0xff, pass through unchanged.
    // Members are written in sorted key order.
    const Case cases[] = {
        {Value{nullptr}, "null"},
        {Value{true}, "true"},
        {Value{false}, "false"},
        {Value{std::uint64_t{0}}, "0"},
        {Value{std::uint64_t{18446744073709551615u}}, "18446744073709551615"},
        {Value{std::int64_t{-9223372036854775807 - 1}}, "-9223372036854775808"},
        {Value{2.0}, "2.0"},
        {Value{-0.0}, "-0.0"},
        {Value{2.5}, "2.5"},
        {Value{1e300}, "1e+300"},
        {Value{1.5e-7}, "1.5e-07"},
        {Value{std::numeric_limits<double>::infinity()}, "null"},
        {Value{-std::numeric_limits<double>::infinity()}, "null"},
        {Value{std::nan("")}, "null"},
        {Value{std::string()}, R"("")"},
        {Value{std::string("a\"b\\c/d")}, R"("a\"b\\c/d")"},
        {Value{std::string("\n\r\t\b\f")}, R"("\n\r\t\b\f")"},
        {Value{std::string("\x01\x1f\x7f", 3)}, "\"\\u0001\\u001f\x7f\""},
        {Value{std::string("\0x", 2)}, R"("\u0000x")"},
        {Value{std::string("caf\xc3\xa9 \xe2\x82\xac \xff")}, "\"caf\xc3\xa9 \xe2\x82\xac \xff\""},
        {Value{Array{}}, "[]"},
        {Value{Members{}}, "{}"},
        {Value{Array{Value{std::uint64_t{1}}, Value{std::int64_t{-2}}, Value{0.5}, Value{Array{Value{Array{}}}}}},
         "[1,-2,0.5,[[]]]"},
        {Value{Members{{"b", Value{Members{{"\t", Value{nullptr}}}}}, {"a", Value{Array{Value{std::string("x")}}}}}},
         R"({"a":["x"],"b":{"\t":null}})"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(json::compact_text(c.value), c.text);
        // append_compact_text adds after what out already holds, so the "=" prefix must survive.
        std::string out = "=";
        json::append_compact_text(out, c.value);
        EXPECT_EQ(out, "=" + c.text);
    }
}

TEST(JsonWriter, TextReadsBackAsTheSameValue) {
    // The text is already compact with keys sorted, so reading and writing must give back the same
    // characters.
    const char* text = R"({"a":[1,-2,2.5,"\u0001\"\\"],"b":{},"c":[[],{"d":null}],"e":true})";
    json::Reader reader(text);
    json::Value value;
    ASSERT_TRUE(reader.read_value(value)) << reader.error();
    EXPECT_EQ(json::compact_text(value), text);
}

}  // namespace
