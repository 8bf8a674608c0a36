// oidnotify when its standard output cannot take the "OK", and when the
// runtime cannot start.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/process.hpp"

namespace {

// run_in_script runs the program under one of the named shell scripts, which set up its standard
// output or descriptors.
e2e::ProgramResult notify_in(std::string_view script, std::vector<std::string> args) {
    return e2e::run_in_script(script, e2e::built_program("oidnotify-cmd/oidnotify").string(), std::move(args));
}

class OidnotifyOutput : public ::testing::Test {
protected:
    std::vector<std::string> trap_args() const {
        return {"-r:127.0.0.1", "-p:" + std::to_string(receiver_.port()), "-v:2c", "-to:.1.3.6.1.4.1.32473.0.7"};
    }
    // A trap needs no answer, so a UDP port that never replies is enough as the receiver.
    e2e::SilentUdpPort receiver_;
};

TEST_F(OidnotifyOutput, AFullDeviceIsAFailedWrite) {
    auto r = notify_in(e2e::full_output, trap_args());
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_status, 1);
    // The full device makes the "OK" write fail, which turns a trap that was sent into exit status
    // 1.
    EXPECT_EQ(r.err, "oidnotify: failed to write output: No space left on device\n");
    // -q writes nothing, so nothing can fail.
    auto quiet = trap_args();
    quiet.push_back("-q");
    auto q = notify_in(e2e::full_output, quiet);
    EXPECT_EQ(q.exit_status, 0);
    EXPECT_EQ(q.err, "");
}

TEST_F(OidnotifyOutput, AClosedPipeEndsTheOutputQuietly) {
    // When the reader of standard output has gone, the run still ends with status 0 and nothing on
    // standard error.
    auto r = notify_in(e2e::reader_gone, trap_args());
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, "");
}

TEST_F(OidnotifyOutput, ARuntimeThatCannotStartIsNamed) {
    auto r = notify_in(e2e::four_descriptors, trap_args());
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.out, "");
    // Only the fixed prefix of the message is checked.
    EXPECT_TRUE(r.err.starts_with("oidnotify: failed to start runtime: ")) << r.err;
}

}  // namespace
