/*
 * Tests for the program frame. A one-option Command and a reader form a ProgramDescription, whose
 * QuietCliParser returns either the Record or the parser's Output. The argument checks are tested
 * for their messages and their order. check_host_and_oid reports the first failure among host, OID
 * text, OID resolving and session options, so an earlier error hides the later ones.
 */
#include "dedu-zoz/frame/program.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "dedu-zoz/frame/oid_argument.hpp"

namespace {

struct Record {
    std::string host;
};

// Declares one text option, --host, with the short name -r; the "host" key is what read looks up.
argparse::Command command() {
    argparse::Command c{"prog", "2.0.0"};
    c.arg(argparse::option("host", "host", "HOST", argparse::text).short_name('r'));
    return c;
}

// A missing host leaves the field empty, so this reader never returns an error.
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
    // Blank-only text counts as not given, while blanks around real text are allowed.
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

TEST(ProgramChecks, HostThenOidThenItsResolvingThenTheSession) {
    // The expected errors come from the same helpers, so the cases test the order of the checks
    // rather than their wording.
    dedu::SessionArgs bad_session;
    bad_session.host = "h";
    bad_session.security_name = "u";  // a v3 option with v1
    const auto session_error = dedu::check_session_options(dedu::session_options(bad_session));
    ASSERT_FALSE(session_error.has_value());
    const auto oid_error = dedu::resolve_oid_argument("not-an-oid", false, nullptr);
    ASSERT_FALSE(oid_error.has_value());

    // no_host also carries the bad session option, so its case shows that the host check runs
    // before the session check.
    dedu::SessionArgs no_host = bad_session;
    no_host.host = " ";
    struct Case {
        const dedu::SessionArgs* args;
        std::string oid;
        std::string error;
    };
    // Each case passes every earlier check and fails the next one, from host through session.
    const std::vector<Case> cases{{&no_host, "", "host is required"},
                                  {&bad_session, " ", "OID is required"},
                                  {&bad_session, "not-an-oid", oid_error.error()},
                                  {&bad_session, "1.3.6", session_error.error()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        auto r = dedu::check_host_and_oid(*c.args, c.oid, false, nullptr);
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error(), c.error);
    }

    dedu::SessionArgs fine;
    fine.host = "h";
    auto oid = dedu::check_host_and_oid(fine, "1.3.6", false, nullptr);
    ASSERT_TRUE(oid.has_value()) << oid.error();
    // On success the result equals what resolve_oid_argument gives for the same text.
    EXPECT_EQ(*oid, *dedu::resolve_oid_argument("1.3.6", false, nullptr));
}

}  // namespace
