// A process started with some of descriptors 0 to 2 closed: each gets a
// placeholder that later opens cannot take and that fails as the closed
// stream did. Run in a child process, whose descriptors the test may close.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "sys/sys.hpp"

namespace {

// What the child found, one fact a line.
std::string report() {
    std::string text;
    const int opened = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    text += "open gives " + std::string(opened > 2 ? "a new number" : "a standard one") + "\n";
    auto out = sys::out("x");
    text += "out: " + (out ? std::string("written") : out.error().text) + "\n";
    auto err = sys::err("x");
    text += "err: " + (err ? std::string("written") : err.error().text) + "\n";
    auto in = sys::read_stdin();
    text += "in: " + (in ? "[" + *in + "]" : in.error()) + "\n";
    return text;
}

// Closes the descriptors in `closed` (0 to 2) in a child, holds the streams
// and gives back the child's report. The others are a pipe's read end (0)
// and /dev/null (1 and 2).
std::string run_child(std::initializer_list<int> closed) {
    int result[2];
    if (::pipe(result) != 0) return "no pipe";
    const pid_t pid = ::fork();
    if (pid == 0) {
        int input[2];
        if (::pipe(input) != 0) ::_exit(3);
        ::close(input[1]);  // standard input at its end at once
        ::dup2(input[0], 0);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        for (int fd : closed) ::close(fd);
        // Nothing else below 3 may be open when the streams are held.
        const int keep = ::fcntl(result[1], F_DUPFD_CLOEXEC, 10);
        ::close(result[0]);
        ::close(result[1]);
        ::close(input[0]);
        ::close(null);
        sys::hold_standard_streams();
        const std::string text = report();
        const bool sent = ::write(keep, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        ::_exit(sent ? 0 : 4);
    }
    ::close(result[1]);
    std::string text;
    char buf[512];
    for (ssize_t n; (n = ::read(result[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
    ::close(result[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) text += "child failed\n";
    return text;
}

TEST(StandardStreams, ClosedOnesFailAsClosedAndKeepTheirNumbers) {
    EXPECT_EQ(run_child({0, 1, 2}),
              "open gives a new number\n"
              "out: Bad file descriptor\n"
              "err: Bad file descriptor\n"
              "in: Bad file descriptor\n");
    EXPECT_EQ(run_child({1}),
              "open gives a new number\n"
              "out: Bad file descriptor\n"
              "err: written\n"
              "in: []\n");
    EXPECT_EQ(run_child({0, 2}),
              "open gives a new number\n"
              "out: written\n"
              "err: Bad file descriptor\n"
              "in: Bad file descriptor\n");
}

TEST(StandardStreams, OpenOnesAreLeftAlone) {
    EXPECT_EQ(run_child({}),
              "open gives a new number\n"
              "out: written\n"
              "err: written\n"
              "in: []\n");
}

}  // namespace
