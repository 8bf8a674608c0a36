/*
 * Tests the layer that turns varbind text into records. Value-type keywords parse and print back.
 * Single OID=value lines split into OID text, an optional type and an unquoted value. Whole files
 * or standard input are decoded from UTF-8 or UTF-16, blank and comment lines are skipped, and -vb
 * texts follow the file's lines. Errors are compared as whole strings, so any change in wording
 * shows up. The VarbindFile fixture writes raw bytes into a temporary folder for each test, and
 * StandardInput points stdin at those files with freopen before reading the path "-".
 */
#include "dedu-zoz/typing/varbinds.hpp"
#include "testdata/catalog_fixture.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;
using dedu::ValueType;
using dedu::VarbindLine;
using dedu::VarbindSource;

// The ten keywords map to codes 0 through 9 in this order, and the enum must fit in one byte. The
// round trip through value_type_keyword checks that each code prints as the same lower-case word
// it was parsed from.
TEST(ValueTypeKeyword, Codes) {
    EXPECT_EQ(sizeof(ValueType), 1u);
    const std::vector<std::pair<std::string, unsigned>> keywords = {
        {"int", 0}, {"uint", 1},  {"str", 2},   {"hex", 3},   {"oid", 4},
        {"ip", 5},  {"ticks", 6}, {"cnt32", 7}, {"cnt64", 8}, {"bits", 9},
    };
    for (const auto& [word, code] : keywords) {
        // parse_value_type returns an expected-like result: has_value on success, and error()
        // holds the message otherwise.
        auto type = dedu::parse_value_type(word);
        ASSERT_TRUE(type.has_value()) << word;
        EXPECT_EQ(static_cast<unsigned>(*type), code) << word;
        EXPECT_EQ(dedu::value_type_keyword(*type), word);
    }
}

TEST(ValueTypeKeyword, TrimsAndFoldsButQuotesAsTyped) {
    // The characters around the keyword are trimmed and upper-case ASCII letters fold, so a padded
    // "CNT64" parses as Cnt64 and "Str" as Str.
    EXPECT_EQ(dedu::parse_value_type(" \tCNT64\xC2\xA0"), ValueType::Cnt64);
    EXPECT_EQ(dedu::parse_value_type("Str"), ValueType::Str);
    // Inner blanks, longer words and near spellings are all refused. The message quotes the text
    // exactly as typed, untrimmed, and lists every supported keyword, so the empty text gives
    // "unsupported value type ''. Supported: ...".
    const std::vector<std::string> refused = {"", " ", "string", "integer", "in t", "INT32", "cnt 32"};
    for (const auto& text : refused) {
        auto type = dedu::parse_value_type(text);
        ASSERT_FALSE(type.has_value()) << text;
        EXPECT_EQ(type.error(), "unsupported value type '" + text +
                                    "'. Supported: int, uint, str, hex, oid, ip, ticks, cnt32, cnt64, bits");
    }
    // Only ASCII letters fold: the Kelvin sign is no k.
    EXPECT_FALSE(dedu::find_value_type("TIC\xE2\x84\xAAS").has_value());
}

TEST(VarbindSource, Text) {
    EXPECT_EQ(dedu::varbind_source_text(VarbindSource{}), "-vb");
    EXPECT_EQ(dedu::varbind_source_text(VarbindSource{"rows.txt", 4}), "rows.txt line 4");
    EXPECT_EQ(dedu::varbind_source_text(VarbindSource{"standard input", 2}), "standard input line 2");
}

// One expected split: the OID as written, the value after any unquoting, and the type only when a
// known keyword follows the last ':' before the '='.
struct LineCase {
    std::string line;
    std::string oid;
    std::string value;
    std::optional<ValueType> type;
};

TEST(ParseVarbindLine, Splits) {
    const std::vector<LineCase> cases = {
        {"1.3.6.1.2.1.1.5.0=x", "1.3.6.1.2.1.1.5.0", "x", std::nullopt},
        {"OID = 5", "OID", " 5", std::nullopt},
        {"1.3.6.1.2.1.1.5.0= a b ", "1.3.6.1.2.1.1.5.0", " a b ", std::nullopt},
        {"1.3.6.1=", "1.3.6.1", "", std::nullopt},
        {"1.3.6.1=a=b", "1.3.6.1", "a=b", std::nullopt},
        {"IF-MIB::ifAlias.3:STR=x", "IF-MIB::ifAlias.3", "x", ValueType::Str},
        {"IF-MIB::ifAlias.3 : str =x", "IF-MIB::ifAlias.3", "x", ValueType::Str},
        {"IF-MIB::ifAlias.3=x", "IF-MIB::ifAlias.3", "x", std::nullopt},
        {"MODULE::name=5", "MODULE::name", "5", std::nullopt},
        {"1.3.6.1:foo=x", "1.3.6.1:foo", "x", std::nullopt},
        {"1.3.6.1.2.1.1.5.0:strr=x", "1.3.6.1.2.1.1.5.0:strr", "x", std::nullopt},
        {"1.3.6.1:int:cnt64=7", "1.3.6.1:int", "7", ValueType::Cnt64},
        {" #x=1", "#x", "1", std::nullopt},
        // a quoted instance hides "=" and ":" inside it
        {"T::col.\"a=b:int\"=v", "T::col.\"a=b:int\"", "v", std::nullopt},
        {"T::col.\"a\\\"=b\":hex=0A", "T::col.\"a\\\"=b\"", "0A", ValueType::Hex},
        // quoted values
        {"1.3.6.1:str=\"a b\"", "1.3.6.1", "a b", ValueType::Str},
        {"1.3.6.1=\"\"", "1.3.6.1", "", std::nullopt},
        {"1.3.6.1=\"q\\\"q\"", "1.3.6.1", "q\"q", std::nullopt},
        {"1.3.6.1=\"b\\\\s\"", "1.3.6.1", "b\\s", std::nullopt},
        {"1.3.6.1=\"l\\nf\"", "1.3.6.1", "l\nf", std::nullopt},
        {"1.3.6.1=\"t\\tb\"", "1.3.6.1", "t\tb", std::nullopt},
        {"1.3.6.1=\"=,:#\"", "1.3.6.1", "=,:#", std::nullopt},
        // not quoted: a blank before the quote, or quotes later on
        {"1.3.6.1= \"a\" ", "1.3.6.1", " \"a\" ", std::nullopt},
        {"1.3.6.1=a\"b\\q", "1.3.6.1", "a\"b\\q", std::nullopt},
    };
    for (const auto& c : cases) {
        // Every case is parsed with the same source, which must come back unchanged on the parsed
        // line.
        auto line = dedu::parse_varbind_line(c.line, VarbindSource{"f", 9});
        ASSERT_TRUE(line.has_value()) << c.line << ": " << line.error();
        EXPECT_EQ(line->oid_text, c.oid) << c.line;
        EXPECT_EQ(line->value_text, c.value) << c.line;
        EXPECT_EQ(line->value_type, c.type) << c.line;
        EXPECT_EQ(line->source.file, "f");
        EXPECT_EQ(line->source.line_number, 9u);
    }
}

// Each error quotes the text as given, blanks included, and then names the fault. An '=' inside an
// unclosed quoted instance does not count as the split. ":int=5" leaves nothing before the type,
// so it reports an empty OID.
TEST(ParseVarbindLine, Failures) {
    const std::string no_equals = "' has no '=': write OID=value, or OID:type=value with a type";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"1.3.6.1", "'1.3.6.1" + no_equals},
        {"", "'" + no_equals},
        {"T::col.\"a=b", "'T::col.\"a=b" + no_equals},
        {"=5", "'=5' has nothing before the '='"},
        {":int=5", "':int=5' has nothing before the '='"},
        {" \t=5", "' \t=5' has nothing before the '='"},
        {"1.3=\"abc", "'1.3=\"abc': the quoted value has no closing \""},
        {"1.3=\"abc\\\"", "'1.3=\"abc\\\"': the quoted value has no closing \""},
        {"1.3=\"a\\qb\"", "'1.3=\"a\\qb\"': a quoted value may only use \\\", \\\\, \\n and \\t"},
        {"1.3=\"a\\", "'1.3=\"a\\': a quoted value may only use \\\", \\\\, \\n and \\t"},
        {"1.3=\"a\" ", "'1.3=\"a\" ': nothing may follow the closing \" of a quoted value"},
        {"1.3=\"a\"b\"", "'1.3=\"a\"b\"': nothing may follow the closing \" of a quoted value"},
    };
    for (const auto& [text, message] : cases) {
        auto line = dedu::parse_varbind_line(text, VarbindSource{});
        ASSERT_FALSE(line.has_value()) << text;
        EXPECT_EQ(line.error(), message);
    }
}

// Builds the string vector that read_varbind_file takes for its -vb texts from plain literals.
std::vector<std::string> texts(std::initializer_list<const char*> list) { return {list.begin(), list.end()}; }

// Each test gets its own temporary folder. write returns the full path so that expected messages
// can embed it.
class VarbindFile : public ::testing::Test {
protected:
    std::string write(const std::string& name, const std::string& bytes) {
        std::filesystem::path path = dir_ / name;
        // Binary mode keeps CR bytes and zero bytes as given. The temporary stream is closed at
        // the end of this statement, before the file is read back.
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }

    // Encodes ASCII-only text as UTF-16 behind its mark. Each char becomes two bytes: the char
    // then a zero byte for little endian, the zero first for big endian. So "1=" little endian is
    // the mark followed by '1', 0, '=', 0.
    static std::string utf16(const std::string& ascii, bool little_endian) {
        std::string out = little_endian ? "\xFF\xFE" : "\xFE\xFF";
        for (char c : ascii) {
            if (little_endian) {
                out.push_back(c);
                out.push_back('\0');
            } else {
                out.push_back('\0');
                out.push_back(c);
            }
        }
        return out;
    }

    testdata::TempFolder dir_{"varbinds-test"};
};

// Four physical lines: a record ended by CRLF, an empty line, an indented comment, and a quoted
// record with no final newline.
const std::string sample_lines = "1.3.6.1.2.1.1.5.0=x\r\n\n  #comment\n1.3.6.1.2.1.1.6.0:str=\"a b\"";

void expect_sample(const std::vector<VarbindLine>& lines, const std::string& name) {
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].oid_text, "1.3.6.1.2.1.1.5.0");
    EXPECT_EQ(lines[0].value_text, "x");
    EXPECT_EQ(lines[0].value_type, std::nullopt);
    EXPECT_EQ(lines[0].source.file, name);
    EXPECT_EQ(lines[0].source.line_number, 1u);
    EXPECT_EQ(lines[1].oid_text, "1.3.6.1.2.1.1.6.0");
    EXPECT_EQ(lines[1].value_text, "a b");
    EXPECT_EQ(lines[1].value_type, ValueType::Str);
    EXPECT_EQ(lines[1].source.line_number, 4u);
}

// The same two records must come out of plain UTF-8, UTF-8 with a mark, and UTF-16 in both byte
// orders, with LF or CRLF endings and with or without a final newline.
TEST_F(VarbindFile, EncodingsGiveTheSameRecords) {
    const std::vector<std::pair<std::string, std::string>> files = {
        {"plain.txt", sample_lines},
        {"mark.txt", "\xEF\xBB\xBF" + sample_lines},
        {"le.txt", utf16(sample_lines, true)},
        {"be.txt", utf16(sample_lines, false)},
        {"le_lf.txt", utf16("1.3.6.1.2.1.1.5.0=x\n\n  #comment\n1.3.6.1.2.1.1.6.0:str=\"a b\"\n", true)},
        {"be_crlf.txt", utf16("1.3.6.1.2.1.1.5.0=x\r\n\r\n\t #comment\r\n1.3.6.1.2.1.1.6.0:str=\"a b\"\r\n", false)},
    };
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        std::string path = write(name, bytes);
        // An empty -vb list together with a path, so only the file's lines are read.
        auto lines = dedu::read_varbind_file({}, path);
        ASSERT_TRUE(lines.has_value()) << lines.error();
        expect_sample(*lines, path);
    }
}

TEST_F(VarbindFile, NonUtf16Characters) {
    // U+00E9 and U+1F600 (a surrogate pair) in both byte orders
    std::string le = "\xFF\xFE" + std::string(
                                      "1\x00.\x00"
                                      "3\x00=\x00\xE9\x00=\xD8\x00\xDE\r\x00\n\x00",
                                      18);
    // The explicit length of 18 keeps the embedded zero bytes that a C string would stop at,
    // giving nine 16-bit units after the mark.
    std::string be = "\xFE\xFF" + std::string(
                                      "\x00"
                                      "1\x00.\x00"
                                      "3\x00=\x00\xE9\xD8=\xDE\x00\x00\r\x00\n",
                                      18);
    // Both byte orders must yield the same UTF-8 value, with the surrogate pair joined into one
    // four-byte character.
    for (const auto& bytes : {le, be}) {
        auto lines = dedu::read_varbind_file({}, write("u.txt", bytes));
        ASSERT_TRUE(lines.has_value()) << lines.error();
        ASSERT_EQ(lines->size(), 1u);
        EXPECT_EQ((*lines)[0].value_text, "\xC3\xA9\xF0\x9F\x98\x80");
    }
}

// Each file fails as a whole, with the same message and no line number. The causes are an odd byte
// count under a UTF-16 mark, unpaired surrogates, a byte that is not UTF-8, and an overlong UTF-8
// form.
TEST_F(VarbindFile, NotText) {
    const std::vector<std::pair<std::string, std::string>> files = {
        {"odd.txt",
         "\xFF\xFE"
         "1\x00=\x00"
         "2"s},
        {"odd_be.txt", "\xFE\xFF\x00"s},
        {"latin1.txt", "1.3.6.1=\xE9"},
        {"lone.txt", "\xFF\xFE" + std::string("1\x00=\x00\x00\xD8", 6)},
        {"lone_low.txt", "\xFE\xFF" + std::string("\x00"
                                                  "1\x00=\xDC\x00",
                                                  6)},
        {"overlong.txt", "1=\xC0\xAF"},
    };
    for (const auto& [name, bytes] : files) {
        std::string path = write(name, bytes);
        auto lines = dedu::read_varbind_file({}, path);
        ASSERT_FALSE(lines.has_value()) << name;
        EXPECT_EQ(lines.error(), "cannot read " + path + ": it is not UTF-8 or UTF-16 text");
    }
}

// With no path and no -vb texts the result is an empty list, not an error. Files holding only a
// mark, blank lines or a comment also give none, and a lone CR counts as a line ending.
TEST_F(VarbindFile, EmptyInputs) {
    auto none = dedu::read_varbind_file({}, std::nullopt);
    ASSERT_TRUE(none.has_value());
    EXPECT_TRUE(none->empty());
    for (const std::string bytes : {"", "\xEF\xBB\xBF", "\xFF\xFE", "\n\r\n  \t\n# x\n", "\r"}) {
        auto lines = dedu::read_varbind_file({}, write("e.txt", bytes));
        ASSERT_TRUE(lines.has_value()) << lines.error();
        EXPECT_TRUE(lines->empty());
    }
}

// File lines come first, in file order, then each -vb text in order. A -vb line has no file in its
// source.
TEST_F(VarbindFile, FileLinesFirstThenVbTexts) {
    std::string path = write("rows.txt", "1.3.6.1.1=a\n\t1.3.6.1.2 = b \n");
    std::vector<std::string> vb = {" 1.3.6.1.3=c", "1.3.6.1.4:int=4"};
    auto lines = dedu::read_varbind_file(vb, path);
    ASSERT_TRUE(lines.has_value()) << lines.error();
    ASSERT_EQ(lines->size(), 4u);
    EXPECT_EQ((*lines)[0].oid_text, "1.3.6.1.1");
    EXPECT_EQ((*lines)[1].oid_text, "1.3.6.1.2");
    EXPECT_EQ((*lines)[1].value_text, " b ");
    EXPECT_EQ((*lines)[1].source.line_number, 2u);
    EXPECT_EQ((*lines)[2].oid_text, "1.3.6.1.3");
    EXPECT_EQ((*lines)[2].source.file, std::nullopt);
    EXPECT_EQ((*lines)[3].value_type, ValueType::Int);

    // Without a file, only the two -vb texts are parsed.
    auto only_vb = dedu::read_varbind_file(vb, std::nullopt);
    ASSERT_TRUE(only_vb.has_value());
    EXPECT_EQ(only_vb->size(), 2u);
}

TEST_F(VarbindFile, FailingLines) {
    // The line shows as parsed: from its first non-blank character, without its CR.
    std::string path = write("rows.txt", "1.3.6.1.1=a\r\n# skipped\r\n\r\n \tx \r\n1.3=\"unclosed\n");
    auto lines = dedu::read_varbind_file(texts({"also=bad\""}), path);
    ASSERT_FALSE(lines.has_value());
    EXPECT_EQ(lines.error(), path + " line 4: 'x ' has no '=': write OID=value, or OID:type=value with a type");

    auto quoted = dedu::read_varbind_file({}, write("q.txt", "1.3=\"a\\x\"\n"));
    ASSERT_FALSE(quoted.has_value());
    EXPECT_EQ(quoted.error(), (dir_ / "q.txt").string() +
                                  " line 1: '1.3=\"a\\x\"': a quoted value may only use \\\", \\\\, \\n and \\t");

    // A -vb text keeps its blanks, has no comments and gets no prefix.
    auto vb = dedu::read_varbind_file(texts({"1.3.6.1=1", " #x"}), std::nullopt);
    // The first -vb text parses, so the error comes from the second one, quoted with its leading
    // blank and with no source prefix.
    ASSERT_FALSE(vb.has_value());
    EXPECT_EQ(vb.error(), "' #x' has no '=': write OID=value, or OID:type=value with a type");
}

// A file that cannot be opened fails before any -vb text is parsed, so "=bad" is never reported.
// The reason after the prefix comes from the system, so only its presence is checked.
TEST_F(VarbindFile, MissingFile) {
    std::string path = (dir_ / "absent.txt").string();
    auto lines = dedu::read_varbind_file(texts({"=bad"}), path);
    ASSERT_FALSE(lines.has_value());
    std::string prefix = "cannot read " + path + ": ";
    EXPECT_TRUE(lines.error().starts_with(prefix)) << lines.error();
    EXPECT_GT(lines.error().size(), prefix.size());
}

TEST_F(VarbindFile, StandardInput) {
    std::string path = write("in.txt", "1.3.6.1.1=a\n1.3.6.1.2=b\n1.3.6.1.3\n");
    // freopen returns null on failure. Nothing restores stdin afterwards, so it stays on the last
    // reopened file.
    std::FILE* saved = std::freopen(path.c_str(), "rb", stdin);
    ASSERT_NE(saved, nullptr);
    auto lines = dedu::read_varbind_file({}, std::string("-"));
    ASSERT_FALSE(lines.has_value());
    EXPECT_EQ(lines.error(),
              "standard input line 3: '1.3.6.1.3' has no '=': write OID=value, or OID:type=value with a type");

    // A big-endian mark followed by a single byte, so the UTF-16 decode fails on the odd count.
    write("bad.txt", "\xFE\xFF\x00"s);
    ASSERT_NE(std::freopen((dir_ / "bad.txt").string().c_str(), "rb", stdin), nullptr);
    auto bad = dedu::read_varbind_file({}, std::string("-"));
    ASSERT_FALSE(bad.has_value());
    EXPECT_EQ(bad.error(), "cannot read standard input: it is not UTF-8 or UTF-16 text");

    write("good.txt", "1.3.6.1.1=a\n");
    ASSERT_NE(std::freopen((dir_ / "good.txt").string().c_str(), "rb", stdin), nullptr);
    auto good = dedu::read_varbind_file({}, std::string("-"));
    ASSERT_TRUE(good.has_value()) << good.error();
    ASSERT_EQ(good->size(), 1u);
    EXPECT_EQ((*good)[0].source.file, "standard input");
}

// decode_text returns UTF-8 after removing one leading mark, so both empty input and a mark alone
// give "". Its error lacks the "cannot read" prefix that read_varbind_file adds.
TEST(DecodeText, Forms) {
    EXPECT_EQ(dedu::decode_text(""), "");
    EXPECT_EQ(dedu::decode_text("\xFF\xFE"), "");
    EXPECT_EQ(dedu::decode_text("a\xC3\xA9"), "a\xC3\xA9");
    EXPECT_EQ(dedu::decode_text(std::string("\xFF\xFE"
                                            "a\x00",
                                            4)),
              "a");
    EXPECT_EQ(dedu::decode_text(std::string("\xFE\xFF\x00"
                                            "a",
                                            4)),
              "a");
    // the mark bytes are not part of the text, so a second mark stays for the caller
    EXPECT_EQ(dedu::decode_text(std::string("\xFF\xFE\xFF\xFE", 4)), "\xEF\xBB\xBF");
    EXPECT_EQ(dedu::decode_text("\xE9").error(), "it is not UTF-8 or UTF-16 text");
}

}  // namespace
