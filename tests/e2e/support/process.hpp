// Child processes, temporary folders and free ports for end-to-end tests.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

// A fresh folder under the system's temporary folder, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// A UDP port above 10000 on 127.0.0.1 that could be bound just now.
std::uint16_t free_udp_port();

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

struct ProgramResult {
    int exit_status = -1;  // the exit code, or -signal when killed
    bool timed_out = false;
    std::string out;
    std::string err;
};

struct RunOptions {
    std::string stdin_text;
    Environment env;  // added to (or replacing in) the test's own environment
    std::chrono::milliseconds timeout{30000};
};

// Runs a program to its end, capturing standard output and error.
ProgramResult run_program(const std::string& program, const std::vector<std::string>& args,
                          const RunOptions& options = {});

// The path of a program built in this tree, such as "oidpeek-cmd/oidpeek".
std::filesystem::path built_program(const std::string& relative);

// A bound UDP socket on 127.0.0.1 that never answers; counts what arrives.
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
