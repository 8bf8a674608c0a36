// The pysnmp agent of tests/e2e/agents/usm_agent.py on 127.0.0.1, for the
// SNMPv3 privacy protocols that Debian's snmpd lacks; stopped by its PID.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <string>

#include "support/process.hpp"

namespace e2e {

// Debian's interpreter, whatever PATH puts first: python3-pysnmp4 is installed for it.
inline const char* const system_python = "/usr/bin/python3";

class PysnmpAgent {
public:
    // The engine ID as hexadecimal digits.
    static std::expected<std::unique_ptr<PysnmpAgent>, std::string> start(const std::string& engine_id_hex);
    ~PysnmpAgent();

    std::uint16_t port() const { return port_; }
    std::string log() const;
    void stop();

private:
    PysnmpAgent() = default;
    testdata::TempFolder dir_;
    std::uint16_t port_ = 0;
    std::unique_ptr<Process> process_;
};

}  // namespace e2e
