#include "support/v3_agents.hpp"

#include <chrono>
#include <filesystem>

namespace e2e {

std::expected<std::unique_ptr<PysnmpAgent>, std::string> PysnmpAgent::start(const std::string& engine_id_hex) {
    std::unique_ptr<PysnmpAgent> agent(new PysnmpAgent());
    const auto& dir = agent->dir_.path();
    if (dir.empty()) return std::unexpected(std::string("cannot make a temporary folder"));
    const auto script = std::filesystem::path(SUITE_SOURCE_DIR) / "tests/e2e/agents/usm_agent.py";
    std::string last_log;
    for (int attempt = 0; attempt < 3; ++attempt) {
        auto port = free_udp_port();
        auto process = Process::start(system_python, {script.string(), std::to_string(port), engine_id_hex},
                                      {{"PYTHONDONTWRITEBYTECODE", "1"}}, dir / "agent.out", dir / "agent.err");
        if (!process) return std::unexpected(process.error());
        auto p = std::make_unique<Process>(std::move(*process));
        // Building 30 users' keys takes the interpreter a few seconds.
        if (wait_for_ready(*p, dir / "agent.out", std::chrono::seconds(30))) {
            agent->port_ = port;
            agent->process_ = std::move(p);
            return agent;
        }
        p->stop();
        last_log = read_text(dir / "agent.out") + read_text(dir / "agent.err");
    }
    return std::unexpected("the pysnmp agent did not start: " + last_log);
}

PysnmpAgent::~PysnmpAgent() { stop(); }

void PysnmpAgent::stop() {
    if (process_) process_->stop();
    process_.reset();
}

std::string PysnmpAgent::log() const {
    return read_text(dir_.path() / "agent.out") + read_text(dir_.path() / "agent.err");
}

}  // namespace e2e
