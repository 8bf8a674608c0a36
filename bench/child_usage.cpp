// child_usage PROGRAM ARGS...: runs PROGRAM once with its standard output into a pipe that this
// tool reads and counts, standard input and error on /dev/null, and prints one line:
//   wall_us cpu_us user_us sys_us peak_kb lines status
// CPU and peak memory come from wait4's rusage of the child, in microseconds and KB, so short
// runs are not rounded to a 10 ms clock. This tool stays small: the child's peak memory starts
// from the copy of this process made by fork, which must stay below the programs measured.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

long long microseconds(const timeval& t) { return static_cast<long long>(t.tv_sec) * 1000000 + t.tv_usec; }

long long now_us() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: child_usage PROGRAM [ARGS...]\n");
        return 2;
    }
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) {
        std::perror("child_usage: pipe");
        return 1;
    }
    const long long start = now_us();
    const pid_t pid = fork();
    if (pid < 0) {
        std::perror("child_usage: fork");
        return 1;
    }
    if (pid == 0) {
        const int null = open("/dev/null", O_RDWR);
        if (null < 0 || dup2(null, 0) < 0 || dup2(out[1], 1) < 0 || dup2(null, 2) < 0) _exit(126);
        execvp(argv[1], argv + 1);
        _exit(127);
    }
    close(out[1]);
    static char buffer[1 << 16];
    long long lines = 0;
    for (;;) {
        const ssize_t got = read(out[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        for (const char* p = buffer; (p = static_cast<const char*>(std::memchr(p, '\n', buffer + got - p))); ++p) {
            ++lines;
        }
    }
    close(out[0]);
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0) {
        if (errno != EINTR) {
            std::perror("child_usage: wait4");
            return 1;
        }
    }
    const long long wall = now_us() - start;
    const long long user = microseconds(usage.ru_utime);
    const long long sys = microseconds(usage.ru_stime);
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::printf("%lld %lld %lld %lld %ld %lld %d\n", wall, user + sys, user, sys, usage.ru_maxrss, lines, code);
    return 0;
}
