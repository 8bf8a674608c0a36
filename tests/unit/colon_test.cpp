#include "dedu-zoz/frame/colon.hpp"
#include "dedu-zoz/frame/session_args.hpp"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "sys/sys.hpp"
#include "sys/unicode.hpp"

namespace {

using dedu::ColonAlias;

// The read program's table, in its order, from the shared session rows.
constexpr auto read_table = dedu::join_colon_rows(
    dedu::snmpv3_colon_rows, std::array<ColonAlias, 1>{{{"q", "quiet", false}}}, dedu::target_colon_rows,
    std::array<ColonAlias, 3>{{{"o", "oid", true}, {"m", "mib", true}, {"d", "describe", false}}});

std::vector<std::string> utf8_args(const std::vector<std::u16string>& args) {
    std::vector<std::string> out;
    for (const auto& a : args) out.push_back(sys::utf16_to_utf8(a));
    return out;
}

struct SplitCase {
    std::u16string line;
    std::vector<std::string> expected;
};

TEST(SplitCommandLine, Rules) {
    const std::vector<SplitCase> cases = {
        {u"prog", {"prog"}},
        {u"prog a b", {"prog", "a", "b"}},
        {u"prog  \t a\t\tb  ", {"prog", "a", "b"}},
        {u"prog \"\" b", {"prog", "", "b"}},
        {u"prog a \"\"", {"prog", "a", ""}},
        {u"prog \"", {"prog", ""}},
        {u"prog \"open end", {"prog", "open end"}},
        {u"prog \"a b\" c", {"prog", "a b", "c"}},
        {u"prog a\"b c\"d", {"prog", "ab cd"}},
        {u"prog \"a\"\"b\" c", {"prog", "a\"b", "c"}},  // doubled quote inside quotes
        {u"prog \"a\"\"b c\"", {"prog", "a\"b c"}},     // stays inside quotes after ""
        {u"prog a\\\\\\\"b", {"prog", "a\\\"b"}},       // 3 backslashes + quote
        {u"prog a\\\\\"b c\"", {"prog", "a\\b c"}},     // 2 backslashes + quote opens
        {u"prog \"a\\\\\" b", {"prog", "a\\", "b"}},    // 2 backslashes + quote closes
        {u"prog \\\"x", {"prog", "\"x"}},
        {u"prog C:\\dir\\ \\\\server\\share\\", {"prog", "C:\\dir\\", "\\\\server\\share\\"}},
        {u"prog -m:C:\\mibs", {"prog", "-m:C:\\mibs"}},
        {u"\"C:\\Program Files\\x\\oidpeek.exe\" -q", {"C:\\Program Files\\x\\oidpeek.exe", "-q"}},
        {u"C:\\a\\\"b c\"\\d.exe x", {"C:\\a\\b c\\d.exe", "x"}},  // name: backslashes literal, quotes group
        {u" a", {"", "a"}},
        {u"prog \"\"\"", {"prog", "\""}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf8_args(sys::split_command_line(c.line, u"/exe")), c.expected) << sys::utf16_to_utf8(c.line);
    }
}

TEST(SplitCommandLine, AbsentOrEmptyGivesExecutablePath) {
    EXPECT_EQ(sys::split_command_line(std::nullopt, u"C:\\bin\\oidpeek.exe"),
              std::vector<std::u16string>{u"C:\\bin\\oidpeek.exe"});
    EXPECT_EQ(sys::split_command_line(u"", u"C:\\bin\\oidpeek.exe"),
              std::vector<std::u16string>{u"C:\\bin\\oidpeek.exe"});
    EXPECT_EQ(sys::split_command_line(std::nullopt, u""), std::vector<std::u16string>{u""});
}

TEST(SplitCommandLine, KeepsUnpairedSurrogates) {
    std::u16string line = u"prog a";
    line.push_back(char16_t{0xD800});
    auto args = sys::split_command_line(line, u"");
    ASSERT_EQ(args.size(), 2u);
    EXPECT_EQ(args[1], line.substr(5));
}

struct RewriteCase {
    std::vector<std::string> input;  // after the program name
    std::vector<std::string> expected;
};

std::vector<std::string> with_name(std::vector<std::string> args) {
    args.insert(args.begin(), "oidpeek");
    return args;
}

TEST(RewriteColonOptions, Rewrites) {
    const std::vector<RewriteCase> cases = {
        {{"-r:10.0.0.1"}, {"--host=10.0.0.1"}},
        {{"-r", "10.0.0.1"}, {"--host", "10.0.0.1"}},
        {{"-v=2c"}, {"--snmp-version=2c"}},
        {{"-cn:x"}, {"--context-name=x"}},  // longest short name wins over c
        {{"-c:x"}, {"--community=x"}},
        {{"-ce=80:00"}, {"--context-engine=80:00"}},
        {{"-pp:aes"}, {"--priv-protocol=aes"}},
        {{"-p:161"}, {"--port=161"}},
        {{"-pw:secret12"}, {"--priv-password=secret12"}},
        {{"-q"}, {"--quiet"}},
        {{"-d"}, {"--describe"}},
        {{"-m"}, {"--mib"}},
        {{"-m:C:\\mibs"}, {"--mib=C:\\mibs"}},
        {{"-t:-5"}, {"--timeout=-5"}},
        {{"-r:a=b:c"}, {"--host=a=b:c"}},
        {{"-o=:x"}, {"--oid=:x"}},
        {{"-R:host"}, {"-R:host"}},  // case-sensitive
        {{"-h", "-V", "-5", "-rx", "-qq"}, {"-h", "-V", "-5", "-rx", "-qq"}},
        {{"--host=x", "--", "-r:x", "-q:1"}, {"--host=x", "--", "-r:x", "-q:1"}},
        {{"-", ""}, {"-", ""}},
        {{"host", "r:x"}, {"host", "r:x"}},
        {{"-r:\xC3\xA9"}, {"--host=\xC3\xA9"}},
        {{"-r:\xFF", "-q:\xFF"}, {"-r:\xFF", "-q:\xFF"}},  // not valid UTF-8: copied, no error
    };
    for (const auto& c : cases) {
        auto result = dedu::rewrite_colon_options(with_name(c.input), read_table);
        ASSERT_TRUE(result.has_value()) << c.input.front() << ": " << result.error();
        EXPECT_EQ(*result, with_name(c.expected)) << c.input.front();
    }
}

TEST(RewriteColonOptions, ProgramNameIsCopied) {
    auto result = dedu::rewrite_colon_options({"-q:1", "-q"}, read_table);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, (std::vector<std::string>{"-q:1", "--quiet"}));
    auto empty = dedu::rewrite_colon_options({}, read_table);
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->empty());
}

struct ErrorCase {
    std::vector<std::string> input;
    std::string message;
};

TEST(RewriteColonOptions, Errors) {
    const std::vector<ErrorCase> cases = {
        {{"-r:"}, "option -r requires a value"},
        {{"-m:"}, "option -m requires a value"},
        {{"-ei="}, "option -ei requires a value"},
        {{"-q:1"}, "option -q does not take a value"},
        {{"-q:"}, "option -q does not take a value"},
        {{"-q=1"}, "option -q does not take a value"},
        {{"-d:"}, "option -d does not take a value"},
        {{"-r:x", "-c:", "-q:1"}, "option -c requires a value"},  // the first error ends it
    };
    for (const auto& c : cases) {
        auto result = dedu::rewrite_colon_options(with_name(c.input), read_table);
        ASSERT_FALSE(result.has_value()) << c.input.back();
        EXPECT_EQ(result.error(), c.message);
    }
}

TEST(RewriteColonOptions, LongestMatchWhateverTheOrder) {
    // Short names that prefix each other: the longer one must win in either order.
    constexpr std::array<ColonAlias, 3> forward = {
        {{"v", "verbose", false}, {"vid", "var-id", true}, {"vi", "vi", true}}};
    constexpr std::array<ColonAlias, 3> backward = {
        {{"vi", "vi", true}, {"vid", "var-id", true}, {"v", "verbose", false}}};
    for (auto table : {std::span<const ColonAlias>(forward), std::span<const ColonAlias>(backward)}) {
        auto r = dedu::rewrite_colon_options({"p", "-vid:1.3", "-vi=2", "-v", "-vidx"}, table);
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(*r, (std::vector<std::string>{"p", "--var-id=1.3", "--vi=2", "--verbose", "-vidx"}));
        auto e = dedu::rewrite_colon_options({"p", "-v:1"}, table);
        ASSERT_FALSE(e.has_value());
        EXPECT_EQ(e.error(), "option -v does not take a value");
    }
}

}  // namespace
