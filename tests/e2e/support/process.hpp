// Child processes and free ports for end-to-end tests.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "testdata/temp_folder.hpp"

namespace e2e {

// How long a test lets a program or a client wait for each answer of a peer
// on loopback. A quiet machine answers within milliseconds; this covers one
// that other builds and test runs keep busy. A test about the timeout itself
// passes its own short one.
inline constexpr std::chrono::seconds peer_timeout{30};
// How long a peer may take to start listening (snmpd derives the keys of every
// SNMPv3 user first, the pysnmp agent those of 30 users in Python).
inline constexpr std::chrono::seconds peer_start_limit{120};

// peer_timeout as the programs' option: "-t:30".
std::string peer_timeout_option();

// A program's arguments with peer_timeout_option() after the host when the
// host is a loopback peer and the arguments give no timeout of their own.
std::vector<std::string> with_peer_timeout(std::vector<std::string> args);

// The UDP ports that the process has bound on 127.0.0.1, unconnected: the
// port of a daemon told to listen on port 0, where the system picks a free one
// (so that no other test can take it between a check and the daemon's bind).
std::vector<std::uint16_t> loopback_udp_ports(int pid);

// The whole text of a file, empty when it cannot be read.
std::string read_text(const std::filesystem::path& path);
void write_text(const std::filesystem::path& path, const std::string& text);

// The lines of a config file kept in tests/e2e/config, for AgentOptions::extra_config.
std::vector<std::string> config_lines(const std::string& name);

using Environment = std::map<std::string, std::string>;

// A background process (a daemon under test), stopped by its PID.
class Process {
public:
    // Standard output and error go to the two files.
    static std::expected<Process, std::string> start(const std::string& program, const std::vector<std::string>& args,
                                                     const Environment& env, const std::filesystem::path& out,
                                                     const std::filesystem::path& err);
    Process(Process&& other) noexcept : pid_(other.pid_) { other.pid_ = -1; }
    Process& operator=(Process&& other) noexcept;
    ~Process() { stop(); }

    int pid() const { return pid_; }
    bool running();
    // SIGTERM, then SIGKILL when it has not ended within the grace time.
    void stop(std::chrono::milliseconds grace = std::chrono::milliseconds(3000));

private:
    explicit Process(int pid) : pid_(pid) {}
    int pid_ = -1;
};

// Waits until a helper that prints "ready PORT" once it listens has written
// that line to `out`: its port, or nothing when the process ends or the time
// limit passes first. The helpers bind port 0 and report the port they got.
std::optional<std::uint16_t> wait_for_ready(Process& process, const std::filesystem::path& out,
                                            std::chrono::milliseconds limit = peer_start_limit);

struct ProgramResult {
    int exit_status = -1;  // the exit code, or -signal when killed
    bool timed_out = false;
    std::string out;
    std::string err;
};

// A run that ended by itself with this status and exactly these two streams.
void expect_run(const ProgramResult& r, int status, const std::string& out, const std::string& err);

struct RunOptions {
    std::string stdin_text;
    Environment env;  // added to (or replacing in) the test's own environment
    // Far above any run's need: a limit for a program that hangs, not a measure.
    std::chrono::milliseconds timeout{std::chrono::minutes(4)};
};

// Runs a program to its end, capturing standard output and error.
ProgramResult run_program(const std::string& program, const std::vector<std::string>& args,
                          const RunOptions& options = {});

// The path of a program built in this tree, such as "oidpeek-cmd/oidpeek".
std::filesystem::path built_program(const std::string& relative);

// Runs a built program from a /bin/sh script that sets up its surroundings
// and ends by running "$@" (the program, then its arguments).
ProgramResult run_in_script(std::string_view script, const std::string& program, std::vector<std::string> args);

// Scripts for run_in_script. Standard output on a full device:
inline constexpr std::string_view full_output = "exec \"$@\" >/dev/full";
// Standard output closed:
inline constexpr std::string_view out_closed = "exec \"$@\" >&-";
// Standard output on a pipe whose reader has gone before the program starts,
// with SIGPIPE back at its default, so only the program's own handling keeps
// it alive:
inline constexpr std::string_view reader_gone =
    "exec python3 -c 'import os, signal, sys\n"
    "r, w = os.pipe()\n"
    "os.close(r)\n"
    "os.dup2(w, 1)\n"
    "signal.signal(signal.SIGPIPE, signal.SIG_DFL)\n"
    "os.execv(sys.argv[1], sys.argv[1:])' \"$@\"";
// Four descriptors: standard input, output and error leave one, too few for
// the event loop:
inline constexpr std::string_view four_descriptors =
    "exec python3 -c 'import os, resource, sys\n"
    "os.closerange(3, 65536)\n"
    "resource.setrlimit(resource.RLIMIT_NOFILE, (4, 4))\n"
    "os.execv(sys.argv[1], sys.argv[1:])' \"$@\"";

// A bound UDP socket on 127.0.0.1 (a port the system picked) that never
// answers; counts what arrives.
class SilentUdpPort {
public:
    SilentUdpPort();
    ~SilentUdpPort();
    SilentUdpPort(const SilentUdpPort&) = delete;
    SilentUdpPort& operator=(const SilentUdpPort&) = delete;
    std::uint16_t port() const { return port_; }
    // Reads every datagram waiting now and returns how many came so far.
    std::size_t datagrams();

private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
    std::size_t count_ = 0;
};

}  // namespace e2e
