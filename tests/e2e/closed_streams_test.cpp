// Programs started with standard output, standard error or input closed: a
// descriptor opened later (the event loop's, a socket) must not stand in for
// the stream, so output to a closed stream is a failed write, never success.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/process.hpp"
#include "support/scripted_agent.hpp"

namespace {

using e2e::out_closed;
constexpr std::string_view err_closed = "exec \"$@\" 2>&-";
constexpr std::string_view both_closed = "exec \"$@\" >&- 2>&-";
constexpr std::string_view in_closed = "exec \"$@\" <&-";

const std::string base = ".1.3.6.1.4.1.32473.28";

class ClosedStreams : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        e2e::ScriptedAgent::Script s;
        // "seven77\n" is as long as an eventfd counter, which took it without complaint.
        s.add(base + ".1.0", e2e::octets("seven77")).add(base + ".2.0", e2e::integer(28));
        auto started = e2e::ScriptedAgent::start(s);
        ASSERT_TRUE(started.has_value()) << started.error();
        agent_ = std::move(*started);
    }
    static void TearDownTestSuite() { agent_.reset(); }

    struct Run {
        std::string name;     // the program's own name, as its error lines begin
        std::string program;  // relative to the build folder
        std::vector<std::string> args;
    };

    // One program of each kind: a single answer, a walk, a notification.
    std::vector<Run> runs() const {
        const std::string agent = "-p:" + std::to_string(agent_->port());
        return {
            {"oidpeek", "oidpeek-cmd/oidpeek", {"-q", "-r:127.0.0.1", agent, "-o:" + base + ".1.0"}},
            {"oidtrek", "oidtrek-cmd/oidtrek", {"-r:127.0.0.1", agent, "-os:" + base}},
            {"oidnotify",
             "oidnotify-cmd/oidnotify",
             {"-r:127.0.0.1", "-p:" + std::to_string(receiver_.port()), "-v:2c", "-to:.1.3.6.1.4.1.32473.0.28"}},
        };
    }

    static e2e::ProgramResult run_in(std::string_view script, const Run& run) {
        return e2e::run_in_script(script, e2e::built_program(run.program).string(), e2e::with_peer_timeout(run.args));
    }

    static inline std::unique_ptr<e2e::ScriptedAgent> agent_;
    e2e::SilentUdpPort receiver_;
};

TEST_F(ClosedStreams, OutputToAClosedStreamIsAFailedWrite) {
    std::size_t notifications = 0;
    for (const Run& run : runs()) {
        SCOPED_TRACE(run.name);
        const auto normal =
            e2e::run_program(e2e::built_program(run.program).string(), e2e::with_peer_timeout(run.args));
        ASSERT_EQ(normal.exit_status, 0) << normal.err;
        ASSERT_NE(normal.out, "");
        ASSERT_EQ(normal.err, "");

        const auto no_out = run_in(out_closed, run);
        EXPECT_FALSE(no_out.timed_out);
        EXPECT_EQ(no_out.exit_status, 1);
        EXPECT_EQ(no_out.out, "");
        EXPECT_EQ(no_out.err, run.name + ": failed to write output: Bad file descriptor\n");

        // Nothing to report: the output is whole, and nothing went elsewhere.
        const auto no_err = run_in(err_closed, run);
        EXPECT_FALSE(no_err.timed_out);
        EXPECT_EQ(no_err.exit_status, 0);
        EXPECT_EQ(no_err.out, normal.out);
        EXPECT_EQ(no_err.err, "");

        // Nobody can be told, but the status still says the output was lost.
        const auto neither = run_in(both_closed, run);
        EXPECT_FALSE(neither.timed_out);
        EXPECT_EQ(neither.exit_status, 1);
        EXPECT_EQ(neither.out, "");
        EXPECT_EQ(neither.err, "");
        if (run.name == "oidnotify") notifications += 4;
    }
    // Every run sent its notification, and nothing else reached the receiver.
    EXPECT_EQ(receiver_.datagrams(), notifications);
}

TEST_F(ClosedStreams, AFailureWithStandardErrorClosedKeepsItsStatus) {
    e2e::SilentUdpPort silent;
    const auto r =
        e2e::run_in_script(err_closed, e2e::built_program("oidpeek-cmd/oidpeek").string(),
                           {"-r:127.0.0.1", "-p:" + std::to_string(silent.port()), "-t:1", "-o:" + base + ".1.0"});
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    // The GET alone: the error line was not sent anywhere in its place.
    EXPECT_EQ(silent.datagrams(), 1u);
}

TEST_F(ClosedStreams, AClosedStandardInputCannotBeRead) {
    e2e::SilentUdpPort silent;
    const auto r = e2e::run_in_script(in_closed, e2e::built_program("oidpoke-cmd/oidpoke").string(),
                                      {"-r:127.0.0.1", "-p:" + std::to_string(silent.port()), "-vbf:-"});
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "oidpoke: cannot read standard input: Bad file descriptor\n");
    EXPECT_EQ(silent.datagrams(), 0u);
}

}  // namespace
