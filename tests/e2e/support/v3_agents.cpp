/*
 * Starts the Python USM agent with port 0 and the given engine ID, waits until it reports the port
 * it listens on, and keeps the process so that stop or the destructor can end it. Its output goes
 * to two files in its own temporary folder, which log() and a failed start's error message read
 * back.
 */
#include "support/v3_agents.hpp"

#include <chrono>
#include <filesystem>

namespace e2e {

std::expected<std::unique_ptr<PysnmpAgent>, std::string> PysnmpAgent::start(const std::string& engine_id_hex) {
    std::unique_ptr<PysnmpAgent> agent(new PysnmpAgent());
    const auto& dir = agent->dir_.path();
    if (dir.empty()) return std::unexpected(std::string("cannot make a temporary folder"));
    const auto script = std::filesystem::path(SUITE_SOURCE_DIR) / "tests/e2e/agents/usm_agent.py";
    // Port 0: the agent reports the port it was given.
    auto process = Process::start(system_python, {script.string(), "0", engine_id_hex},
                                  {{"PYTHONDONTWRITEBYTECODE", "1"}}, dir / "agent.out", dir / "agent.err");
    if (!process) return std::unexpected(process.error());
    auto p = std::make_unique<Process>(std::move(*process));
    // Building 30 users' keys takes the interpreter a few seconds, far more on a loaded machine.
    if (auto port = wait_for_ready(*p, dir / "agent.out")) {
        agent->port_ = *port;
        agent->process_ = std::move(p);
        return agent;
    }
    // The agent has not taken ownership yet, so the process is stopped here before the error is
    // returned.
    p->stop();
    return std::unexpected("the pysnmp agent did not start: " + read_text(dir / "agent.out") +
                           read_text(dir / "agent.err"));
}

PysnmpAgent::~PysnmpAgent() { stop(); }

void PysnmpAgent::stop() {
    if (process_) process_->stop();
    // Reset after stopping, so a later call, such as the destructor's, finds no process.
    process_.reset();
}

std::string PysnmpAgent::log() const {
    return read_text(dir_.path() / "agent.out") + read_text(dir_.path() / "agent.err");
}

}  // namespace e2e
