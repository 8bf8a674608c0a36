// oidnotify when its standard output cannot take the "OK", and when the
// runtime cannot start.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/process.hpp"

namespace {

// Runs oidnotify from a shell script that sets up its surroundings; the
// script ends by running "$@".
e2e::ProgramResult notify_in(const std::string& script, std::vector<std::string> args) {
    std::vector<std::string> all = {"-c", script, "sh", e2e::built_program("oidnotify-cmd/oidnotify").string()};
    all.insert(all.end(), args.begin(), args.end());
    return e2e::run_program("/bin/sh", all);
}

class OidnotifyOutput : public ::testing::Test {
protected:
    std::vector<std::string> trap_args() const {
        return {"-r:127.0.0.1", "-p:" + std::to_string(receiver_.port()), "-v:2c", "-to:.1.3.6.1.4.1.32473.0.7"};
    }
    e2e::SilentUdpPort receiver_;
};

TEST_F(OidnotifyOutput, AFullDeviceIsAFailedWrite) {
    auto r = notify_in("exec \"$@\" >/dev/full", trap_args());
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.err, "oidnotify: failed to write output: No space left on device\n");
    // -q writes nothing, so nothing can fail.
    auto quiet = trap_args();
    quiet.push_back("-q");
    auto q = notify_in("exec \"$@\" >/dev/full", quiet);
    EXPECT_EQ(q.exit_status, 0);
    EXPECT_EQ(q.err, "");
}

TEST_F(OidnotifyOutput, AClosedPipeEndsTheOutputQuietly) {
    const std::string script =
        "exec python3 -c 'import os, signal, sys\n"
        "r, w = os.pipe()\n"
        "os.close(r)\n"
        "os.dup2(w, 1)\n"
        "signal.signal(signal.SIGPIPE, signal.SIG_DFL)\n"
        "os.execv(sys.argv[1], sys.argv[1:])' \"$@\"";
    auto r = notify_in(script, trap_args());
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, "");
}

TEST_F(OidnotifyOutput, ARuntimeThatCannotStartIsNamed) {
    const std::string script =
        "exec python3 -c 'import os, resource, sys\n"
        "os.closerange(3, 65536)\n"
        "resource.setrlimit(resource.RLIMIT_NOFILE, (4, 4))\n"
        "os.execv(sys.argv[1], sys.argv[1:])' \"$@\"";
    auto r = notify_in(script, trap_args());
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.err.starts_with("oidnotify: failed to start runtime: ")) << r.err;
}

}  // namespace
