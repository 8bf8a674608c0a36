// Help and version text are output like any other: a write that fails is
// reported and ends with status 1, and a reader that has gone is no failure.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "support/process.hpp"

namespace {

TEST(HelpOutput, AFailedWriteOfHelpOrVersionIsReported) {
    struct Where {
        std::string_view script;
        int status;
        std::string reason;  // none: nothing on standard error
    };
    const std::vector<Where> places = {
        {e2e::full_output, 1, "No space left on device"},
        {e2e::out_closed, 1, "Bad file descriptor"},
        {e2e::reader_gone, 0, ""},
    };
    for (const std::string name : {"oidpeek", "oidtrek", "oidgrid", "oidpoke", "oidentry", "oidnotify"}) {
        const std::string program = e2e::built_program(name + "-cmd/" + name).string();
        for (const std::string option : {"--help", "-h", "--version", "-V"}) {
            SCOPED_TRACE(name + " " + option);
            const auto normal = e2e::run_program(program, {option});
            ASSERT_EQ(normal.exit_status, 0) << normal.err;
            ASSERT_NE(normal.out, "");
            ASSERT_EQ(normal.err, "");
            for (const Where& where : places) {
                SCOPED_TRACE(where.script);
                const auto r = e2e::run_in_script(where.script, program, {option});
                EXPECT_FALSE(r.timed_out);
                EXPECT_EQ(r.exit_status, where.status);
                EXPECT_EQ(r.out, "");
                EXPECT_EQ(r.err, where.reason.empty() ? "" : name + ": failed to write output: " + where.reason + "\n");
            }
        }
    }
}

// Errors and the help of an empty command line go to standard error, where a
// failed write has nowhere to be told: their status stays as it was.
TEST(HelpOutput, OutputOnStandardErrorKeepsItsStatus) {
    const std::string peek = e2e::built_program("oidpeek-cmd/oidpeek").string();
    constexpr std::string_view err_full = "exec \"$@\" 2>/dev/full";
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"--no-such-option"}}) {
        const auto r = e2e::run_in_script(err_full, peek, args);
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.exit_status, 2);
        EXPECT_EQ(r.out, "");
    }
}

}  // namespace
