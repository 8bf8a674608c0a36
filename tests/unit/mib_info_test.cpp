/*
 * Tests for parse_module_info, which turns module description JSON into a ModuleInfo or returns
 * one error string ending "at line L column C". Each record may be written as an object with short
 * keys or as a positional array. Nested type facts, labels and default values use the same two
 * forms. Helpers build deep bracket nesting to probe the recursion limit of 128 levels. The limit
 * counts from the top-level value and covers values that are kept, while unknown keys are skipped
 * at any depth.
 */
#include <gtest/gtest.h>

#include <string>

#include "dedu-zoz/catalog/mib_info.hpp"
#include "json/json.hpp"

namespace {

using dedu::parse_module_info;

// An input paired with the exact error text it must produce.
struct ErrorCase {
    std::string text;
    std::string error;
};

// depth opening brackets then as many closing ones, e.g. 3 gives "[[[]]]".
std::string nested_arrays(int depth) {
    return std::string(static_cast<std::size_t>(depth), '[') + std::string(static_cast<std::size_t>(depth), ']');
}

// A DefVal whose `v` opens arrays at levels 5 and deeper (object, scalars, object, dv before it).
std::string defval_depth(int total_levels) {
    // With total_levels 128 the innermost array is the 128th level, the first one that is refused.
    return R"({"fv":1,"scalars":[{"n":"a","dv":{"k":"x","v":)" + nested_arrays(total_levels - 4) + "}}]}";
}

TEST(ModuleInfoErrors, TextsAndPositions) {
    // Columns name the character where the problem shows, and empty input reports column 0. A
    // duplicate is reported at its key's closing quote: in {"fv":1,"fv":1} that quote is character
    // 12. A missing field is reported at the closing '}' of its object. A byte-order mark is
    // refused. 18446744073709551616 is read as a float and described in shortest form.
    const ErrorCase cases[] = {
        {"", "EOF while parsing a value at line 1 column 0"},
        {"[]", "invalid length 1, expected struct ModuleInfo with 6 elements at line 1 column 2"},
        {"[1]", "invalid length 1, expected struct ModuleInfo with 6 elements at line 1 column 3"},
        {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
        {"{} {}", "trailing characters at line 1 column 4"},
        {"5", "invalid type: integer `5`, expected struct ModuleInfo at line 1 column 1"},
        {"\"x\"", "invalid type: string \"x\", expected struct ModuleInfo at line 1 column 3"},
        {R"({"fv":4294967296})", "invalid value: integer `4294967296`, expected u32 at line 1 column 16"},
        {R"({"fv":-1})", "invalid value: integer `-1`, expected u32 at line 1 column 8"},
        {R"({"fv":1.0})", "invalid type: floating point `1.0`, expected u32 at line 1 column 9"},
        {R"({"fv":"1"})", "invalid type: string \"1\", expected u32 at line 1 column 9"},
        {R"({"fv":1,"fv":1})", "duplicate field `fv` at line 1 column 12"},
        {"{\n  \"fv\": 1,\n  \"fv\" : 2\n}", "duplicate field `fv` at line 3 column 7"},
        {R"({"scalars":[{"i":"1.3"}]})", "missing field `n` at line 1 column 23"},
        {R"({"scalars":[{"N":"a"}]})", "missing field `n` at line 1 column 21"},
        {R"({"traps":[{}]})", "missing field `i` at line 1 column 12"},
        {R"({"tables":[{"i":"1"}]})", "missing field `n` at line 1 column 20"},
        {R"({"scalars":[{"n":"a","n":"b"}]})", "duplicate field `n` at line 1 column 24"},
        {R"({"scalars":[{"n":"a","t":"x","t":"y"}]})", "duplicate field `t` at line 1 column 37"},
        {R"({"tables":[["1","t",[],[]]]})",
         "invalid length 4, expected struct Table with 5 elements at line 1 column 26"},
        {R"({"scalars":[{"n":"a","dv":["enum","x"]}]})",
         "invalid length 2, expected struct DefVal with 4 elements at line 1 column 38"},
        {R"({"scalars":[{"n":"a","dv":{"v":1}}]})", "missing field `k` at line 1 column 33"},
        {R"({"syntax":{"T":[]}})", "invalid length 0, expected struct TypeDetails with 6 elements at line 1 column 17"},
        {R"({"syntax":{"T":[null]}})",
         "invalid length 1, expected struct TypeDetails with 6 elements at line 1 column 21"},
        {R"({"syntax":{"T":{"e":[["a",9223372036854775808]]}}})",
         "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 45"},
        {R"({"syntax":{"T":{"e":[["a"]]}}})",
         "invalid length 1, expected struct Label with 2 elements at line 1 column 26"},
        {R"({"syntax":{"T":{"e":[{"v":1}]}}})", "missing field `n` at line 1 column 28"},
        {R"({"tables":[{"i":"1","n":"t","x":[{"n":"a","y":1}]}]})",
         "invalid type: integer `1`, expected a boolean at line 1 column 47"},
        {R"({"syntax":{"T":{"r":null}}})", "invalid type: null, expected a sequence at line 1 column 24"},
        {R"({"syntax":[]})", "invalid type: sequence, expected a map at line 1 column 10"},
        {R"({"scalars":[[]]})", "invalid type: sequence, expected struct Object at line 1 column 12"},
        {R"({"tables":[{"i":"1","n":"t","x":[["a"]]}]})",
         "invalid type: sequence, expected struct IndexItem at line 1 column 33"},
        {R"({"traps":[5]})", "invalid type: integer `5`, expected struct Trap at line 1 column 11"},
        {R"({"scalars":[{"n":"a","dv":true}]})",
         "invalid type: boolean `true`, expected struct DefVal at line 1 column 30"},
        {R"({"syntax":{"T":{"e":[["a",1,2]]}}})", "trailing characters at line 1 column 29"},
        {R"({"scalars":[{"n":"a","e":[["x",1,2]]}]})",
         "invalid length 3, expected 2 elements in sequence at line 1 column 37"},
        {R"({"scalars":[{"n":"a","e":[["x"]]}]})",
         "invalid length 1, expected struct Label with 2 elements at line 1 column 33"},
        {R"({"scalars":[{"n":"a","t":5}]})", "invalid type: integer `5`, expected a string at line 1 column 27"},
        {R"({"scalars":[{"n":"a","r":"x","n":1}]})", "duplicate field `n` at line 1 column 32"},
        {R"({"scalars":[{"n":"a","r":"x"}]})", "invalid type: string \"x\", expected a sequence at line 1 column 29"},
        {R"({"scalars":[{"n":"a","e":[{"n":"x","v":1.5}]}]})",
         "invalid type: floating point `1.5`, expected i64 at line 1 column 45"},
        {R"({"scalars":[{"n":"a","t":"x","t":"y","q":[}]})", "expected value at line 1 column 43"},
        {R"({"scalars":[{"n":"a","t":"x","t":"y","d":[]}]})",
         "invalid type: sequence, expected a string at line 1 column 41"},
        {R"({"fv" 1})", "expected `:` at line 1 column 7"},
        {R"({"fv":1,})", "trailing comma at line 1 column 9"},
        {R"({"fv":1)", "EOF while parsing an object at line 1 column 7"},
        {R"({"fv":1 "dt":null})", "expected `,` or `}` at line 1 column 9"},
        {R"([1 2])", "expected `,` or `]` at line 1 column 4"},
        {R"([1,)", "EOF while parsing a value at line 1 column 3"},
        {R"([1)", "EOF while parsing a list at line 1 column 2"},
        {R"([1,])", "trailing comma at line 1 column 4"},
        {R"([1,null,{},[],[],[],5])", "trailing characters at line 1 column 21"},
        {R"({1:2})", "key must be a string at line 1 column 2"},
        {R"({"dt":"abc)", "EOF while parsing a string at line 1 column 10"},
        {R"({"dt":"a\q"})", "invalid escape at line 1 column 10"},
        {R"({"dt":"\u12"})", "invalid escape at line 1 column 12"},
        {R"({"dt":"\ud800x"})", "unexpected end of hex escape at line 1 column 14"},
        {R"({"dt":"\udc00"})", "lone leading surrogate in hex escape at line 1 column 13"},
        {R"({"dt":"\ud800\u0041"})", "lone leading surrogate in hex escape at line 1 column 19"},
        {"{\"dt\":\"a\tb\"}", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 9"},
        {"{\"dt\":\"a\nb\"}", "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
        {R"({"dt":tru})", "expected ident at line 1 column 10"},
        {R"({"dt":nul)", "EOF while parsing a value at line 1 column 9"},
        {R"({"fv":01})", "invalid number at line 1 column 8"},
        {R"({"fv":-})", "invalid number at line 1 column 8"},
        {R"({"fv":1.})", "invalid number at line 1 column 9"},
        {R"({"fv":1e})", "invalid number at line 1 column 9"},
        {R"({"fv":1e999})", "number out of range at line 1 column 11"},
        {R"({"fv":18446744073709551616})",
         "invalid type: floating point `1.8446744073709552e+19`, expected u32 at line 1 column 26"},
        {R"({"zz":[1,}})", "expected value at line 1 column 10"},
        {"x", "expected value at line 1 column 1"},
        {defval_depth(128), "recursion limit exceeded at line 1 column 170"},
    };
    // ASSERT_FALSE ends the test at the first input that parses by mistake, since error() would
    // then be invalid.
    for (const auto& c : cases) {
        auto result = parse_module_info(c.text);
        ASSERT_FALSE(result.has_value()) << c.text;
        EXPECT_EQ(result.error(), c.error) << c.text;
    }
}

// Each record kind refuses a missing required key, and an array form that ends too soon.
TEST(ModuleInfoErrors, RequiredKeysOfEveryRecord) {
    // The count in an array-form message is the full length, not the minimum: a two-element Trap
    // parses in a later test, yet a one-element Trap is refused.
    const ErrorCase cases[] = {
        {R"({"traps":[{"i":"1"}]})", "missing field `n` at line 1 column 19"},
        {R"({"traps":[["1"]]})", "invalid length 1, expected struct Trap with 3 elements at line 1 column 15"},
        {R"({"tables":[{"n":"t"}]})", "missing field `i` at line 1 column 20"},
        {R"({"tables":[["1"]]})", "invalid length 1, expected struct Table with 5 elements at line 1 column 16"},
        {R"({"tables":[{"i":"1","n":"t","x":[{"m":"M"}]}]})", "missing field `n` at line 1 column 42"},
        {R"({"syntax":{"T":{"e":[{"n":"a"}]}}})", "missing field `v` at line 1 column 30"},
        {R"({"scalars":[{"n":"a","dv":{"k":"enum"}}]})", "missing field `v` at line 1 column 38"},
        {R"({"scalars":[{"n":"a","dv":["enum",1,null]}]})",
         "invalid length 3, expected struct DefVal with 4 elements at line 1 column 41"},
        {R"({"scalars":[{"n":"a","e":[{"n":"x"}]}]})", "missing field `v` at line 1 column 37"},
    };
    for (const auto& c : cases) {
        auto result = parse_module_info(c.text);
        ASSERT_FALSE(result.has_value()) << c.text;
        EXPECT_EQ(result.error(), c.error) << c.text;
    }
}

TEST(ModuleInfoErrors, DepthLimitCountsFromTheTop) {
    // 127 levels parse and 128 fail, so the limit is exactly 128 levels from the top.
    EXPECT_TRUE(parse_module_info(defval_depth(127)).has_value());
    auto deep = parse_module_info(defval_depth(128));
    ASSERT_FALSE(deep.has_value());
    EXPECT_TRUE(deep.error().starts_with("recursion limit exceeded at line 1 column ")) << deep.error();
    // Object's set-aside keys count too.
    std::string object_extra = R"({"scalars":[{"n":"a","q":)" + nested_arrays(124) + "}]}";
    // The object, the scalars array and the record give three levels, so 124 arrays make 127 and
    // pass, while 125 reach 128 and fail.
    EXPECT_TRUE(parse_module_info(object_extra).has_value());
    object_extra = R"({"scalars":[{"n":"a","q":)" + nested_arrays(125) + "}]}";
    EXPECT_FALSE(parse_module_info(object_extra).has_value());
    // Keys other records lack are skipped at any depth.
    std::string skipped = R"({"tables":[{"i":"1","n":"t","zz":)" + nested_arrays(200) + "}]}";
    // 200 levels under an unknown table key and 5000 under an unknown top-level key both parse,
    // because skipped values have no limit.
    EXPECT_TRUE(parse_module_info(skipped).has_value());
    std::string top = R"({"zz":)" + nested_arrays(5000) + "}";
    EXPECT_TRUE(parse_module_info(top).has_value());
}

TEST(ModuleInfo, ArrayFormsAndDefaults) {
    // An empty object gives defaults: version 0, no date, and empty collections.
    auto empty = parse_module_info("{}");
    ASSERT_TRUE(empty.has_value());
    EXPECT_EQ(empty->format_version, 0u);
    EXPECT_FALSE(empty->date);
    EXPECT_TRUE(empty->syntax.empty() && empty->scalars.empty() && empty->tables.empty() && empty->traps.empty());

    // Two positional elements are enough for ModuleInfo, unlike "[]" and "[1]", which fail.
    auto two = parse_module_info("[1,null]");
    ASSERT_TRUE(two.has_value());
    EXPECT_EQ(two->format_version, 1u);

    // A null fifth element leaves augments absent.
    auto table = parse_module_info(R"({"tables":[["1.3.6","t",[],[],null]]})");
    ASSERT_TRUE(table.has_value());
    ASSERT_EQ(table->tables.size(), 1u);
    EXPECT_EQ(table->tables[0].oid, "1.3.6");
    EXPECT_FALSE(table->tables[0].augments);

    // null for dv means no default at all. Nulls inside the four-element array leave number and
    // alternate absent.
    auto defval = parse_module_info(R"({"scalars":[{"n":"a","dv":["enum","x",null,null]},{"n":"b","dv":null}]})");
    ASSERT_TRUE(defval.has_value());
    ASSERT_TRUE(defval->scalars[0].defval);
    EXPECT_EQ(defval->scalars[0].defval->kind, "enum");
    EXPECT_FALSE(defval->scalars[0].defval->number);
    EXPECT_FALSE(defval->scalars[0].defval->alternate);
    EXPECT_FALSE(defval->scalars[1].defval);

    // A two-element TypeDetails array of nulls is accepted. A repeated key in the syntax map is
    // not an error, and the later entry wins.
    auto nulls = parse_module_info(R"({"syntax":{"T":[null,null],"U":{"t":"INTEGER"},"U":{"t":"Integer32"}}})");
    ASSERT_TRUE(nulls.has_value());
    EXPECT_FALSE(nulls->syntax.at("T").base_type);
    EXPECT_FALSE(nulls->syntax.at("T").hint);
    EXPECT_EQ(nulls->syntax.at("U").base_type, "Integer32");

    // Labels accept a [name, value] pair or an object with keys in any order, over the whole i64
    // range.
    auto labels = parse_module_info(
        R"({"syntax":{"T":{"e":[["min",-9223372036854775808],{"v":9223372036854775807,"n":"max"}]}}})");
    ASSERT_TRUE(labels.has_value());
    const auto& e = labels->syntax.at("T").labels;
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].value, INT64_MIN);
    EXPECT_EQ(e[1].name, "max");
    EXPECT_EQ(e[1].value, INT64_MAX);

    // A two-element trap parses, and its variables default to empty.
    auto trap = parse_module_info(R"({"traps":[["1.3.6.1.6.3.1.1.5.1","coldStart"]]})");
    ASSERT_TRUE(trap.has_value());
    EXPECT_EQ(trap->traps[0].name, "coldStart");
    EXPECT_TRUE(trap->traps[0].variables.empty());

    // fv accepts the largest u32. The unknown key fv2 is skipped along with all of its contents.
    auto fv_max = parse_module_info(R"({"fv":4294967295,"fv2":[{"deep":[1,2,{"x":null}]}]})");
    ASSERT_TRUE(fv_max.has_value());
    EXPECT_EQ(fv_max->format_version, 4294967295u);
}

TEST(ModuleInfo, ExampleFileAndEmbeddedTypeFacts) {
    // A column can name a syntax map entry through "s", which leaves its own details empty, as
    // widgetLabel shows. It can also embed facts directly with "t", "r", "e" and "dv". The
    // TypeDetails array lists base type, hint, ranges and sizes, in that order.
    const char* text = R"({
      "fv": 1,
      "dt": "2026-01-15",
      "syntax": {
        "WidgetName": ["OCTET STRING", "255a", [], ["0..32"]]
      },
      "scalars": [
        {"n": "widgetCount", "i": "1.3.6.1.4.1.32473.1.1", "t": "Integer32", "a": "read-only"}
      ],
      "tables": [
        {"n": "widgetTable", "i": "1.3.6.1.4.1.32473.1.2",
         "x": [{"n": "widgetIndex", "t": "Integer32"}],
         "c": [
           {"n": "widgetIndex", "i": "1.3.6.1.4.1.32473.1.2.1.1", "t": "Integer32", "r": ["1..65535"]},
           {"n": "widgetLabel", "i": "1.3.6.1.4.1.32473.1.2.1.2", "s": "WidgetName", "a": "read-create"},
           {"n": "widgetState", "i": "1.3.6.1.4.1.32473.1.2.1.3", "t": "INTEGER", "a": "read-create",
            "e": [{"n": "idle", "v": 1}, ["busy", 2]],
            "dv": {"k": "enum", "v": "idle", "n": 1}}
         ]}
      ],
      "traps": [
        ["1.3.6.1.4.1.32473.0.1", "widgetAlarm",
         [{"n": "widgetState", "i": "1.3.6.1.4.1.32473.1.2.1.3"}]]
      ]
    })";
    auto info = parse_module_info(text);
    ASSERT_TRUE(info.has_value()) << info.error();
    EXPECT_EQ(info->format_version, 1u);
    EXPECT_EQ(info->date, "2026-01-15");
    const auto& name = info->syntax.at("WidgetName");
    EXPECT_EQ(name.base_type, "OCTET STRING");
    EXPECT_EQ(name.hint, "255a");
    EXPECT_TRUE(name.ranges.empty());
    EXPECT_EQ(name.sizes, std::vector<std::string>{"0..32"});
    ASSERT_EQ(info->scalars.size(), 1u);
    EXPECT_EQ(info->scalars[0].details.base_type, "Integer32");
    EXPECT_EQ(info->scalars[0].access, "read-only");
    ASSERT_EQ(info->tables.size(), 1u);
    const auto& table = info->tables[0];
    ASSERT_EQ(table.index.size(), 1u);
    EXPECT_EQ(table.index[0].details.base_type, "Integer32");
    EXPECT_FALSE(table.index[0].implied);
    ASSERT_EQ(table.columns.size(), 3u);
    EXPECT_EQ(table.columns[0].details.ranges, std::vector<std::string>{"1..65535"});
    EXPECT_EQ(table.columns[1].syntax, "WidgetName");
    EXPECT_FALSE(table.columns[1].details.base_type);
    ASSERT_EQ(table.columns[2].details.labels.size(), 2u);
    EXPECT_EQ(table.columns[2].details.labels[1].name, "busy");
    EXPECT_EQ(table.columns[2].details.labels[1].value, 2);
    ASSERT_TRUE(table.columns[2].defval);
    // value.get() yields the generic JSON value that was kept for the default, here a string.
    EXPECT_EQ(std::get<std::string>(table.columns[2].defval->value.get().data), "idle");
    EXPECT_EQ(table.columns[2].defval->number, 1);
    ASSERT_EQ(info->traps.size(), 1u);
    EXPECT_EQ(info->traps[0].variables.size(), 1u);
}

TEST(ModuleInfo, EscapesAndEmbeddedLabelObjects) {
    // Escapes decode to UTF-8, including the surrogate pair and "\/". An empty hint is kept as ""
    // rather than treated as absent. A label object holding "n" twice parses, while a repeated key
    // in a record is an error.
    auto info = parse_module_info(
        R"({"dt":"a\"b\\c\/\n\u00e9\ud83d\ude00","scalars":[{"n":"x","h":"","e":[{"v":1,"n":"a","n":"b"}]}]})");
    ASSERT_TRUE(info.has_value()) << info.error();
    EXPECT_EQ(*info->date, "a\"b\\c/\n\xC3\xA9\xF0\x9F\x98\x80");
    EXPECT_EQ(info->scalars[0].details.hint, "");
    // A set-aside object keeps the last of a repeated member.
    EXPECT_EQ(info->scalars[0].details.labels.at(0).name, "b");
}

}  // namespace
