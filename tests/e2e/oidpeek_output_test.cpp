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

class OidpeekOutput : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        auto started = e2e::SnmpAgent::start({.extra_config = {"rocommunity wexlon 127.0.0.1"}});
        ASSERT_TRUE(started.has_value()) << started.error();
        agent_ = std::move(*started).release();
    }
    static void TearDownTestSuite() {
        delete agent_;
        agent_ = nullptr;
    }

    static std::vector<std::string> get_args() {
        return {"-r:127.0.0.1", "-p:" + std::to_string(agent_->port()), "-o:.1.3.6.1.2.1.1.5.0"};
    }

    // Runs oidpeek from a shell script that sets up its surroundings; the
    // script ends by running "$@".
    static ProgramResult peek_in(const std::string& script, std::vector<std::string> args) {
        std::vector<std::string> all = {"-c", script, "sh", e2e::built_program("oidpeek-cmd/oidpeek").string()};
        all.insert(all.end(), args.begin(), args.end());
        return e2e::run_program("/bin/sh", all);
    }

    static e2e::SnmpAgent* agent_;
};

e2e::SnmpAgent* OidpeekOutput::agent_ = nullptr;

TEST_F(OidpeekOutput, AFullDeviceIsAFailedWrite) {
    auto r = peek_in("exec \"$@\" >/dev/full", get_args());
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.err, "oidpeek: failed to write output: No space left on device\n");
}

TEST_F(OidpeekOutput, AClosedPipeEndsTheOutputQuietly) {
    // The reading end is closed before oidpeek starts, and SIGPIPE is back at
    // its default, so only oidpeek's own handling keeps it alive.
    const std::string script =
        "exec python3 -c 'import os, signal, sys\n"
        "r, w = os.pipe()\n"
        "os.close(r)\n"
        "os.dup2(w, 1)\n"
        "signal.signal(signal.SIGPIPE, signal.SIG_DFL)\n"
        "os.execv(sys.argv[1], sys.argv[1:])' \"$@\"";
    auto r = peek_in(script, get_args());
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, "");
}

TEST_F(OidpeekOutput, ARuntimeThatCannotStartIsNamed) {
    // Four descriptors: standard input, output and error leave one, too few
    // for the event loop. Nothing is sent, so the agent's port is never used.
    const std::string script =
        "exec python3 -c 'import os, resource, sys\n"
        "os.closerange(3, 65536)\n"
        "resource.setrlimit(resource.RLIMIT_NOFILE, (4, 4))\n"
        "os.execv(sys.argv[1], sys.argv[1:])' \"$@\"";
    auto r = peek_in(script, get_args());
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.err.starts_with("oidpeek: failed to start runtime: ")) << r.err;
    EXPECT_TRUE(r.err.ends_with("\n") && r.err.find('\n') == r.err.size() - 1) << r.err;
}

}  // namespace
