/*
 * Tests for the standard-output writers. Each test points descriptor 1 at a chosen target through
 * with_stdout and runs the writers there. It then checks how a full device, a pipe whose reader
 * has closed and an open pipe are reported. sys::out gives the raw WriteFailure, the
 * write_result_* helpers turn it into a message, and StdoutWriter keeps a failure or a gone reader
 * across calls.
 */
#include "dedu-zoz/frame/output.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <functional>

#include "sys/sys.hpp"

namespace {

// Runs the body with standard output on the descriptor, then puts it back.
void with_stdout(int fd, const std::function<void()>& body) {
    // saved holds the real standard output so it can be restored after body; if dup fails, ASSERT
    // returns before anything is redirected.
    const int saved = ::dup(1);
    ASSERT_GE(saved, 0);
    ::dup2(fd, 1);
    body();
    ::dup2(saved, 1);
    ::close(saved);
}

TEST(Output, AFullDeviceIsAFailure) {
    // /dev/full opens but fails every write with "No space left on device", a failure that is not
    // a broken pipe.
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    std::expected<void, sys::WriteFailure> raw;
    std::expected<void, std::string> result;
    std::expected<void, std::string> text_result;
    // These start true, so the later EXPECT_FALSE checks pass only if the writer really returned
    // false.
    bool second = true;
    bool gone = true;
    with_stdout(full, [&] {
        raw = sys::out("x");
        result = dedu::write_result_line("value");
        text_result = dedu::write_result_text("value\n");
        dedu::StdoutWriter out;
        out.line("a");
        second = out.line("b");
        gone = out.reader_gone();
    });
    ::close(full);
    ASSERT_FALSE(raw.has_value());
    EXPECT_FALSE(raw.error().broken_pipe);
    EXPECT_EQ(raw.error().text, "No space left on device");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "failed to write output: No space left on device");
    // Both result helpers must turn the same failure into the same message.
    EXPECT_EQ(text_result, result);
    EXPECT_FALSE(second);  // nothing more after the first failure
    EXPECT_FALSE(gone);
}

TEST(Output, AClosedPipeMeansTheReaderHasGone) {
    sys::prepare_output();  // otherwise SIGPIPE would end the test
    int p[2];
    ASSERT_EQ(::pipe(p), 0);
    ::close(p[0]);
    std::expected<void, sys::WriteFailure> raw;
    // result starts as a failure, so EXPECT_TRUE proves the call actually returned success.
    std::expected<void, std::string> result = std::unexpected(std::string("unset"));
    bool ended = false, gone = false;
    std::optional<std::string> failure = "unset";
    with_stdout(p[1], [&] {
        raw = sys::out("x");
        result = dedu::write_result_line("value");
        dedu::StdoutWriter out;
        out.line("a");
        ended = out.ended();
        gone = out.reader_gone();
        failure = out.failure();
    });
    ::close(p[1]);
    ASSERT_FALSE(raw.has_value());
    EXPECT_TRUE(raw.error().broken_pipe);
    // A reader that has gone is not an error for write_result_line; StdoutWriter reports it
    // through ended and reader_gone and leaves failure empty.
    EXPECT_TRUE(result);
    EXPECT_TRUE(ended);
    EXPECT_TRUE(gone);
    EXPECT_EQ(failure, std::nullopt);
}

TEST(Output, LinesReachAnOpenPipeWhole) {
    int p[2];
    ASSERT_EQ(::pipe(p), 0);
    bool ok = false;
    with_stdout(p[1], [&] {
        dedu::StdoutWriter out;
        // write adds no newline, so "se" and "cond" join into one line.
        ok = out.line("first") && out.write("se") && out.line("cond");
    });
    ::close(p[1]);
    char buf[64];
    // A single read is enough because the output is small and every write finished before the
    // write end was closed.
    const auto n = ::read(p[0], buf, sizeof buf);
    ::close(p[0]);
    EXPECT_TRUE(ok);
    EXPECT_EQ(std::string(buf, n > 0 ? static_cast<std::size_t>(n) : 0), "first\nsecond\n");
}

}  // namespace
