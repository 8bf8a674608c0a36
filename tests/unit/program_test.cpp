#include "dedu-zoz/frame/program.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace {

struct Record {
    std::string host;
};

argparse::Command command() {
    argparse::Command c{"prog", "2.0.0"};
    c.arg(argparse::option("host", "host", "HOST", argparse::text).short_name('r'));
    return c;
}

std::expected<Record, argparse::Output> read(const argparse::Matches& m) {
    Record r;
    if (auto host = m.get<std::string>("host")) r.host = *host;
    return r;
}

constexpr dedu::ProgramDescription<Record> description{"prog", command, read, {}};
constexpr dedu::QuietCliParser<Record> parse_quietly{&description};

TEST(ProgramParser, ReadsTheRecordOrGivesTheParsersOutput) {
    const std::vector<std::string> args{"prog", "--host=h1"};
    auto parsed = parse_quietly(args, argparse::Console{});
    ASSERT_TRUE(std::holds_alternative<Record>(parsed));
    EXPECT_EQ(std::get<Record>(parsed).host, "h1");
    const std::vector<std::string> unknown{"prog", "--nothing"};
    EXPECT_TRUE(std::holds_alternative<argparse::Output>(parse_quietly(unknown, argparse::Console{})));
}

TEST(ProgramChecks, HostAndOidAreRequired) {
    struct Case {
        std::string text;
        bool given;
    };
    const std::vector<Case> cases{{"", false}, {" \t ", false}, {"h", true}, {" 1.3 ", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE("'" + c.text + "'");
        auto host = dedu::require_host(c.text);
        auto oid = dedu::require_oid(c.text);
        EXPECT_EQ(host.has_value(), c.given);
        EXPECT_EQ(oid.has_value(), c.given);
        if (!c.given) {
            EXPECT_EQ(host.error(), "host is required");
            EXPECT_EQ(oid.error(), "OID is required");
        }
    }
}

}  // namespace
