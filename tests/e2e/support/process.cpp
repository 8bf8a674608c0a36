/*
 * Runs test programs as child processes, either to their end with pipes capturing their output
 * (run_program) or in the background with output going to files (Process). Both paths build argv
 * and envp in ExecImage before fork, merge the test's environment with overrides, and exec with
 * the standard descriptors redirected. Process owns one PID and reaps it in running() or stop(),
 * with -1 meaning no child. loopback_udp_ports finds a daemon's bound port by matching its socket
 * descriptors against /proc/PID/net/udp. The rest are helpers for files, timeout arguments, "ready
 * PORT" lines, a silent UDP socket that counts datagrams, and config lines.
 */
#include "support/process.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

// The parent's environment, read by ExecImage as the base that overrides are merged into.
extern char** environ;

namespace e2e {

namespace {

// argv and envp prepared before fork, so the child only calls async-signal-safe functions.
struct ExecImage {
    // Owns the strings; argv and envp point into args and env, so those two must not change once
    // the pointers are taken.
    std::vector<std::string> args;
    std::vector<std::string> env;
    std::vector<char*> argv;
    std::vector<char*> envp;

    ExecImage(const std::string& program, const std::vector<std::string>& a, const Environment& overrides) {
        args.push_back(program);
        args.insert(args.end(), a.begin(), a.end());
        Environment merged;
        // Entries without '=' are dropped. Through the map, a later duplicate name wins, and the
        // result is sorted by name.
        for (char** e = environ; *e; ++e) {
            std::string kv(*e);
            auto eq = kv.find('=');
            if (eq != std::string::npos) merged[kv.substr(0, eq)] = kv.substr(eq + 1);
        }
        // Overrides replace same-named entries, e.g. HOME from the test's environment becomes the
        // temporary folder.
        for (const auto& [k, v] : overrides) merged[k] = v;
        for (const auto& [k, v] : merged) env.push_back(k + "=" + v);
        // Taken only after args and env are complete, since a reallocation could move short
        // strings' buffers and leave these pointers dangling.
        for (auto& s : args) argv.push_back(s.data());
        argv.push_back(nullptr);
        for (auto& s : env) envp.push_back(s.data());
        envp.push_back(nullptr);
    }
};

// A normal exit gives its code; a signal gives its number negated, so SIGKILL gives -9; anything
// else gives -1.
int decode_status(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return -WTERMSIG(status);
    return -1;
}

}  // namespace

void expect_run(const ProgramResult& r, int status, const std::string& out, const std::string& err) {
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_status, status) << "stdout: " << r.out << "\nstderr: " << r.err;
    EXPECT_EQ(r.out, out);
    EXPECT_EQ(r.err, err);
}

std::string peer_timeout_option() { return "-t:" + std::to_string(peer_timeout.count()); }

std::vector<std::string> with_peer_timeout(std::vector<std::string> args) {
    auto is_timeout = [](const std::string& a) {
        return a == "-t" || a == "--timeout" || a.starts_with("-t:") || a.starts_with("-t=") ||
               a.starts_with("--timeout=");
    };
    if (std::any_of(args.begin(), args.end(), is_timeout)) return args;
    auto is_loopback = [](std::string_view host) {
        return host == "127.0.0.1" || host == "::1" || host == "[::1]" || host == "localhost";
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        std::size_t end = i + 1;  // just past the host's value
        std::string_view host;
        if (a.starts_with("-r:") || a.starts_with("-r=")) host = std::string_view(a).substr(3);
        else if (a.starts_with("--host=")) host = std::string_view(a).substr(7);
        else if ((a == "-r" || a == "--host") && i + 1 < args.size()) host = args[end++];
        else continue;
        if (is_loopback(host)) args.insert(args.begin() + static_cast<std::ptrdiff_t>(end), peer_timeout_option());
        break;
    }
    return args;
}

std::vector<std::uint16_t> loopback_udp_ports(int pid) {
    const std::filesystem::path proc = "/proc/" + std::to_string(pid);
    // The socket inodes among the process's descriptors...
    std::set<std::string> inodes;
    std::error_code ec;
    // Errors are kept in ec instead of thrown, so a process that has gone yields no inodes and no
    // ports.
    for (const auto& entry : std::filesystem::directory_iterator(proc / "fd", ec)) {
        std::error_code link_ec;
        const std::string target = std::filesystem::read_symlink(entry.path(), link_ec).string();
        // "socket:[12345]" has 14 characters; substr(8, 5) gives "12345".
        if (target.starts_with("socket:[") && target.ends_with("]")) inodes.insert(target.substr(8, target.size() - 9));
    }
    // ...looked up in its UDP table, whose lines read
    // "sl local rem st tx:rx tr:when retransmits uid timeout inode ...", addresses as hex ADDR:PORT.
    std::vector<std::uint16_t> ports;
    // Only the IPv4 table is read, so sockets bound on ::1 are not found.
    std::istringstream table(read_text(proc / "net/udp"));
    std::string line;
    std::getline(table, line);  // the heading
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
        fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
        // A remote of all zeros means unconnected; the local field must be 8 hex digits, a colon
        // and 4 hex digits.
        if (!inodes.contains(inode) || remote != "00000000:0000" || local.size() != 13 || local[8] != ':') continue;
        // The address is the raw 32 bits (network order) printed as a number of this machine.
        const auto address = static_cast<std::uint32_t>(std::stoul(local.substr(0, 8), nullptr, 16));
        if (address != htonl(INADDR_LOOPBACK)) continue;
        ports.push_back(static_cast<std::uint16_t>(std::stoul(local.substr(9), nullptr, 16)));
    }
    return ports;
}

std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_text(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

std::expected<Process, std::string> Process::start(const std::string& program, const std::vector<std::string>& args,
                                                   const Environment& env, const std::filesystem::path& out,
                                                   const std::filesystem::path& err) {
    ExecImage image(program, args, env);
    // O_CLOEXEC keeps these from leaking into any other child; the dup2 copies made in the child
    // do not carry the flag, so they survive the exec.
    int out_fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    int err_fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out_fd < 0 || err_fd < 0) {
        if (out_fd >= 0) ::close(out_fd);
        if (err_fd >= 0) ::close(err_fd);
        return std::unexpected(std::string("cannot open the output files: ") + std::strerror(errno));
    }
    pid_t pid = ::fork();
    if (pid < 0) return std::unexpected(std::string("fork failed: ") + std::strerror(errno));
    if (pid == 0) {
        // If /dev/null cannot be opened, the child keeps the parent's standard input.
        int null_fd = ::open("/dev/null", O_RDONLY);
        if (null_fd >= 0) ::dup2(null_fd, 0);
        ::dup2(out_fd, 1);
        ::dup2(err_fd, 2);
        ::execve(image.argv[0], image.argv.data(), image.envp.data());
        ::_exit(127);
    }
    ::close(out_fd);
    ::close(err_fd);
    return Process(pid);
}

// The current child is stopped first so it is not left unreaped; the self check keeps a self move
// from killing its own child.
Process& Process::operator=(Process&& other) noexcept {
    if (this != &other) {
        stop();
        pid_ = other.pid_;
        other.pid_ = -1;
    }
    return *this;
}

// A reaped child clears pid_ so no later call waits on a PID the system may reuse; 0 means still
// running; an error gives false but keeps pid_.
bool Process::running() {
    if (pid_ <= 0) return false;
    int status = 0;
    pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
        pid_ = -1;
        return false;
    }
    return r == 0;
}

// Polls every 20 ms for up to grace; a zero grace goes straight to SIGKILL and a blocking wait.
void Process::stop(std::chrono::milliseconds grace) {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    auto until = std::chrono::steady_clock::now() + grace;
    int status = 0;
    while (std::chrono::steady_clock::now() < until) {
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
}

ProgramResult run_program(const std::string& program, const std::vector<std::string>& args, const RunOptions& options) {
    ProgramResult result;
    ExecImage image(program, args, options.env);
    int in_pipe[2], out_pipe[2], err_pipe[2];
    // O_CLOEXEC closes the child's spare pipe ends at exec. If a write end stayed open there, the
    // parent would never see end of file on that stream.
    if (::pipe2(in_pipe, O_CLOEXEC) || ::pipe2(out_pipe, O_CLOEXEC) || ::pipe2(err_pipe, O_CLOEXEC)) {
        result.err = std::string("pipe failed: ") + std::strerror(errno);
        return result;
    }
    pid_t pid = ::fork();
    if (pid < 0) {
        result.err = std::string("fork failed: ") + std::strerror(errno);
        return result;
    }
    if (pid == 0) {
        ::dup2(in_pipe[0], 0);
        ::dup2(out_pipe[1], 1);
        ::dup2(err_pipe[1], 2);
        ::execve(image.argv[0], image.argv.data(), image.envp.data());
        ::_exit(127);
    }
    ::close(in_pipe[0]);
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);
    int in_fd = in_pipe[1];
    ::fcntl(in_fd, F_SETFL, O_NONBLOCK);
    std::size_t written = 0;
    // Empty input is closed at once so the child reads end of file straight away.
    if (options.stdin_text.empty()) {
        ::close(in_fd);
        in_fd = -1;
    }
    int fds[2] = {out_pipe[0], err_pipe[0]};
    std::string* sinks[2] = {&result.out, &result.err};
    auto deadline = std::chrono::steady_clock::now() + options.timeout;
    char buf[4096];
    // Runs until both output streams end. At the deadline the child gets SIGKILL, and waitpid
    // below then reaps it, giving exit_status -9.
    while (fds[0] >= 0 || fds[1] >= 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            result.timed_out = true;
            ::kill(pid, SIGKILL);
            break;
        }
        pollfd p[3];
        int n = 0;
        for (int i = 0; i < 2; ++i)
            if (fds[i] >= 0) p[n++] = {fds[i], POLLIN, 0};
        if (in_fd >= 0) p[n++] = {in_fd, POLLOUT, 0};
        // Waits at most one second or the time left, whichever is shorter.
        if (::poll(p, static_cast<nfds_t>(n), static_cast<int>(std::min<long long>(left.count(), 1000))) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int k = 0; k < n; ++k) {
            if (!p[k].revents) continue;
            if (p[k].fd == in_fd) {
                ssize_t w = ::write(in_fd, options.stdin_text.data() + written, options.stdin_text.size() - written);
                if (w > 0) written += static_cast<std::size_t>(w);
                // A failed write, such as a child that closed its input, or the last byte written
                // closes the pipe, which also drops it from later polls.
                if (w < 0 || written == options.stdin_text.size()) {
                    ::close(in_fd);
                    in_fd = -1;
                }
                continue;
            }
            for (int i = 0; i < 2; ++i) {
                if (p[k].fd != fds[i]) continue;
                // A hangup also sets revents; the read then returns 0 and the stream is closed.
                ssize_t r = ::read(fds[i], buf, sizeof buf);
                if (r > 0) sinks[i]->append(buf, static_cast<std::size_t>(r));
                else {
                    ::close(fds[i]);
                    fds[i] = -1;
                }
            }
        }
    }
    for (int fd : fds)
        if (fd >= 0) ::close(fd);
    if (in_fd >= 0) ::close(in_fd);
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.exit_status = decode_status(status);
    return result;
}

// Only the first "ready " is used, and only once its line ends. "ready 40123\n" gives 40123;
// "ready 0\n", "ready 70000\n" or trailing text give nothing at once, without waiting further.
std::optional<std::uint16_t> wait_for_ready(Process& process, const std::filesystem::path& out,
                                            std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until && process.running()) {
        const std::string text = read_text(out);
        const auto at = text.find("ready ");
        const auto end = at == std::string::npos ? std::string::npos : text.find('\n', at);
        if (end != std::string::npos) {
            unsigned port = 0;
            const char* last = text.data() + end;
            auto [next, error] = std::from_chars(text.data() + at + 6, last, port);
            if (error != std::errc() || next != last || port == 0 || port > 65535) return std::nullopt;
            return static_cast<std::uint16_t>(port);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
}

ProgramResult run_in_script(std::string_view script, const std::string& program, std::vector<std::string> args) {
    // In "sh -c SCRIPT sh PROGRAM ARGS...", "sh" becomes $0, so "$@" in the script expands to the
    // program and then its arguments.
    std::vector<std::string> all = {"-c", std::string(script), "sh", program};
    all.insert(all.end(), std::make_move_iterator(args.begin()), std::make_move_iterator(args.end()));
    return run_program("/bin/sh", all);
}

std::filesystem::path built_program(const std::string& relative) {
    return std::filesystem::path(SUITE_BINARY_DIR) / relative;
}

// Binding port 0 makes the system choose; getsockname then reports it. On any failure port_ stays
// 0.
SilentUdpPort::SilentUdpPort() {
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = 0;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &size) == 0)
        port_ = ntohs(a.sin_port);
}

SilentUdpPort::~SilentUdpPort() {
    if (fd_ >= 0) ::close(fd_);
}

std::size_t SilentUdpPort::datagrams() {
    // The buffer holds any UDP datagram, and each successful recv counts one; the loop stops when
    // the queue is empty and recv fails.
    char buf[70000];
    while (fd_ >= 0 && ::recv(fd_, buf, sizeof buf, MSG_DONTWAIT) >= 0) ++count_;
    return count_;
}

// Splits on '\n'. A final newline adds no empty last line, "a\n\nb" gives {"a","","b"}, and an
// empty or unreadable file gives none.
std::vector<std::string> config_lines(const std::string& name) {
    std::string text = e2e::read_text(std::filesystem::path(SUITE_SOURCE_DIR) / "tests/e2e/config" / name);
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

}  // namespace e2e
