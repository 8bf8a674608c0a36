// Debian's snmpd and snmptrapd as test peers on 127.0.0.1, each in a
// temporary folder of its own, on a port the system picked, stopped by its PID.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/process.hpp"

namespace e2e {

inline const char* const snmpd_path = "/usr/sbin/snmpd";
inline const char* const snmptrapd_path = "/usr/sbin/snmptrapd";

struct AgentOptions {
    // Appended to tests/e2e/config/snmpd.conf.
    std::vector<std::string> extra_config;
    // The community used to check that the agent answers.
    std::string probe_community = "public";
};

class SnmpAgent {
public:
    static std::expected<std::unique_ptr<SnmpAgent>, std::string> start(const AgentOptions& options = {});
    ~SnmpAgent();

    std::uint16_t port() const { return port_; }
    const std::filesystem::path& dir() const { return dir_.path(); }
    std::string log() const;
    int pid() const { return process_ ? process_->pid() : -1; }
    void stop();

private:
    SnmpAgent() = default;
    testdata::TempFolder dir_;
    std::uint16_t port_ = 0;
    std::unique_ptr<Process> process_;
};

struct ReceiverOptions {
    // Appended to tests/e2e/config/snmptrapd.conf.
    std::vector<std::string> extra_config;
};

class TrapReceiver {
public:
    static std::expected<std::unique_ptr<TrapReceiver>, std::string> start(const ReceiverOptions& options = {});
    ~TrapReceiver();

    std::uint16_t port() const { return port_; }
    const std::filesystem::path& dir() const { return dir_.path(); }
    // What snmptrapd logged so far (numeric OIDs).
    std::string log() const;
    // Waits until the log holds the text; false after the time limit.
    bool wait_for(const std::string& text, std::chrono::milliseconds limit = peer_timeout) const;
    int pid() const { return process_ ? process_->pid() : -1; }
    void stop();

private:
    TrapReceiver() = default;
    testdata::TempFolder dir_;
    std::uint16_t port_ = 0;
    std::unique_ptr<Process> process_;
};

// Environment that keeps Net-SNMP tools away from the host's MIBs, configuration and persistent state.
Environment netsnmp_environment(const std::filesystem::path& dir);

}  // namespace e2e
