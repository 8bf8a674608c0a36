// oidpeek when its standard output cannot take the result, and when the
// runtime cannot start.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/agents.hpp"
#include "support/process.hpp"

namespace {

using e2e::ProgramResult;

// Shares one agent across the suite; each test runs oidpeek inside a support script that sets up
// its output or descriptors.
class OidpeekOutput : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        auto started = e2e::SnmpAgent::start({.extra_config = {"rocommunity wexlon 127.0.0.1"}});
        ASSERT_TRUE(started.has_value()) << started.error();
        agent_ = std::move(*started);
    }
    static void TearDownTestSuite() { agent_.reset(); }

    static std::vector<std::string> get_args() {
        return {"-r:127.0.0.1", "-p:" + std::to_string(agent_->port()), e2e::peer_timeout_option(),
                "-o:.1.3.6.1.2.1.1.5.0"};
    }

    // The script wraps the built oidpeek, which gets the usual arguments.
    static ProgramResult peek_in(std::string_view script, std::vector<std::string> args) {
        return e2e::run_in_script(script, e2e::built_program("oidpeek-cmd/oidpeek").string(), std::move(args));
    }

    static inline std::unique_ptr<e2e::SnmpAgent> agent_;
};

// A write that fails for lack of space is reported with its system message and status 1.
TEST_F(OidpeekOutput, AFullDeviceIsAFailedWrite) {
    auto r = peek_in(e2e::full_output, get_args());
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.err, "oidpeek: failed to write output: No space left on device\n");
}

// A reader that has gone away ends the run with status 0 and nothing on standard error.
TEST_F(OidpeekOutput, AClosedPipeEndsTheOutputQuietly) {
    auto r = peek_in(e2e::reader_gone, get_args());
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, "");
}

TEST_F(OidpeekOutput, ARuntimeThatCannotStartIsNamed) {
    // Nothing is sent, so the agent's port is never used.
    auto r = peek_in(e2e::four_descriptors, get_args());
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.err.starts_with("oidpeek: failed to start runtime: ")) << r.err;
    // The message must be a single line: its only newline is its last character.
    EXPECT_TRUE(r.err.ends_with("\n") && r.err.find('\n') == r.err.size() - 1) << r.err;
}

}  // namespace
