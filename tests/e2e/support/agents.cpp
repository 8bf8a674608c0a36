#include "support/agents.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "snmp/pdu.hpp"

namespace e2e {

namespace {

// The missing final newline is added before the extra lines so the first one is not joined onto
// the file's last line. An unreadable file reads as empty, leaving only the extra lines.
std::string config_with(const std::string& name, const std::vector<std::string>& extra) {
    std::string text = read_text(std::filesystem::path(SUITE_SOURCE_DIR) / "tests/e2e/config" / name);
    if (!text.empty() && text.back() != '\n') text += '\n';
    for (const auto& line : extra) text += line + "\n";
    return text;
}

// One v2c GET of sysUpTime.0; true when any answer comes back in time.
bool agent_answers(std::uint16_t port, const std::string& community, std::chrono::milliseconds wait) {
    // Request id 4242, error status and index 0, and one varbind whose value is Null, as a GET
    // request carries.
    snmp::CommunityMessage m{snmp::Version::V2c, snmp::Bytes(community.begin(), community.end()),
                             snmp::Pdu{snmp::PduType::Get, 4242, 0, 0, {{{1, 3, 6, 1, 2, 1, 1, 3, 0}, snmp::Null{}}}}};
    auto bytes = snmp::encode_message(m);
    if (!bytes) return false;
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = false;
    if (::sendto(fd, bytes->data(), bytes->size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a) >= 0) {
        pollfd p{fd, POLLIN, 0};
        // poll gives 1 only when the one descriptor is readable; 0 on timeout and -1 on error both
        // leave ok false. Any reply counts, so a community the agent ignores makes this false only
        // after the full wait.
        if (::poll(&p, 1, static_cast<int>(wait.count())) == 1) {
            char buf[2048];
            ok = ::recv(fd, buf, sizeof buf, 0) > 0;
        }
    }
    ::close(fd);
    return ok;
}

}  // namespace

// The two folders are created here so that every path handed to the tools exists; HOME points at
// the folder as well, so per-user files are looked for there.
Environment netsnmp_environment(const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir / "persist");
    std::filesystem::create_directories(dir / "mibs");
    return {{"SNMP_PERSISTENT_DIR", (dir / "persist").string()},
            {"SNMPCONFPATH", dir.string()},
            {"MIBDIRS", (dir / "mibs").string()},
            {"MIBS", ""},
            {"HOME", dir.string()}};
}

std::expected<std::unique_ptr<SnmpAgent>, std::string> SnmpAgent::start(const AgentOptions& options) {
    // The constructor is private, hence new rather than make_unique; the TempFolder member is made
    // with it, and an empty path means it could not be made.
    std::unique_ptr<SnmpAgent> agent(new SnmpAgent());
    const auto& dir = agent->dir();
    if (dir.empty()) return std::unexpected(std::string("cannot make a temporary folder"));
    auto conf = dir / "snmpd.conf";
    write_text(conf, config_with("snmpd.conf", options.extra_config));
    // Port 0: the system picks a free port as snmpd binds, so no other test can
    // take it in between; the port is then read from snmpd's own sockets.
    std::vector<std::string> args{"-f", "-Lo", "-C", "-c", conf.string(), "-p", (dir / "snmpd.pid").string(),
                                  // Keep the agent from the host's state: no modules that read or watch it.
                                  "-I", "-smux,mteTrigger,mteTriggerConf,hrSWRun,hrSWInstalled", "udp:127.0.0.1:0"};
    // -Lo sends snmpd's log to standard output, so snmpd.out and snmpd.log together hold
    // everything shown on failure.
    auto process = Process::start(snmpd_path, args, netsnmp_environment(dir), dir / "snmpd.out", dir / "snmpd.log");
    if (!process) return std::unexpected(process.error());
    auto p = std::make_unique<Process>(std::move(*process));
    // It binds once every SNMPv3 user's keys are made; it is up once it answers.
    const auto until = std::chrono::steady_clock::now() + peer_start_limit;
    // Ends at the deadline or when the child exits. With no port bound yet it sleeps 20 ms; once
    // ports exist, each probe's 500 ms wait paces the loop instead, and the first port that
    // answers is kept.
    while (std::chrono::steady_clock::now() < until && p->running()) {
        const auto ports = loopback_udp_ports(p->pid());
        if (ports.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        for (auto port : ports) {
            if (agent_answers(port, options.probe_community, std::chrono::milliseconds(500))) {
                agent->port_ = port;
                agent->process_ = std::move(p);
                return agent;
            }
        }
    }
    // Read before stop(), which clears the PID, after which running() would report false either
    // way.
    const bool ended = !p->running();
    p->stop();
    std::string log = read_text(dir / "snmpd.out") + read_text(dir / "snmpd.log");
    // Only the last 2000 characters are kept: a 5000-character log is cut from position 3000.
    return std::unexpected(std::string(ended ? "snmpd ended: " : "snmpd did not answer in time: ") +
                           log.substr(log.size() > 2000 ? log.size() - 2000 : 0));
}

// stop() on a receiver whose process_ is already null does nothing.
SnmpAgent::~SnmpAgent() { stop(); }

void SnmpAgent::stop() {
    if (process_) process_->stop();
    process_.reset();
}

std::string SnmpAgent::log() const { return read_text(dir() / "snmpd.out") + read_text(dir() / "snmpd.log"); }

// -Lf writes what snmptrapd logs to traps.log, which log() and wait_for() read; -On makes it print
// OIDs as numbers.
std::expected<std::unique_ptr<TrapReceiver>, std::string> TrapReceiver::start(const ReceiverOptions& options) {
    std::unique_ptr<TrapReceiver> receiver(new TrapReceiver());
    const auto& dir = receiver->dir();
    if (dir.empty()) return std::unexpected(std::string("cannot make a temporary folder"));
    auto conf = dir / "snmptrapd.conf";
    write_text(conf, config_with("snmptrapd.conf", options.extra_config));
    // Port 0, as for snmpd: the port is read from its socket.
    const auto traps = (dir / "traps.log").string();
    const auto pid_file = (dir / "snmptrapd.pid").string();
    const std::vector<std::string> args{"-f",  "-C",  "-c", conf.string(), "-Lf",
                                        traps, "-On", "-p", pid_file,      "udp:127.0.0.1:0"};
    auto process =
        Process::start(snmptrapd_path, args, netsnmp_environment(dir), dir / "snmptrapd.out", dir / "snmptrapd.err");
    if (!process) return std::unexpected(process.error());
    auto p = std::make_unique<Process>(std::move(*process));
    // It logs its version line once it listens; what it receives from then on is logged.
    const auto until = std::chrono::steady_clock::now() + peer_start_limit;
    // The ports are checked only after the version line appears. Two or more ports break out to
    // the failure path, since a test could not know which to send to.
    while (std::chrono::steady_clock::now() < until && p->running()) {
        if (read_text(dir / "traps.log").find("NET-SNMP version") != std::string::npos) {
            const auto ports = loopback_udp_ports(p->pid());
            if (ports.size() > 1) break;
            if (ports.size() == 1) {
                receiver->port_ = ports.front();
                receiver->process_ = std::move(p);
                return receiver;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const bool ended = !p->running();
    // Reread after the loop so the "more than one port" case is told apart from a timeout; when
    // the child ended, running() has already reaped it and cleared its PID, so there is nothing to
    // look up.
    const auto ports = ended ? std::vector<std::uint16_t>{} : loopback_udp_ports(p->pid());
    p->stop();
    const std::string log =
        read_text(dir / "traps.log") + read_text(dir / "snmptrapd.out") + read_text(dir / "snmptrapd.err");
    if (ports.size() > 1) return std::unexpected("snmptrapd listens on more than one port: " + log);
    return std::unexpected(std::string(ended ? "snmptrapd ended: " : "snmptrapd did not start in time: ") + log);
}

TrapReceiver::~TrapReceiver() { stop(); }

void TrapReceiver::stop() {
    if (process_) process_->stop();
    process_.reset();
}

std::string TrapReceiver::log() const { return read_text(dir() / "traps.log"); }

// The whole log is reread every 50 ms. The text is checked before the deadline, so a zero limit
// still checks once.
bool TrapReceiver::wait_for(const std::string& text, std::chrono::milliseconds limit) const {
    auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (log().find(text) != std::string::npos) return true;
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

}  // namespace e2e
