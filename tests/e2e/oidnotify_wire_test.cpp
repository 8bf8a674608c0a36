// The fields of oidnotify's datagrams that snmptrapd does not log, decoded by
// a listener of its own (tests/e2e/agents/notify_listener.py, raw BER in
// Python, independent of the suite's codec).
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/process.hpp"
#include "support/v3_agents.hpp"

namespace {

using namespace std::chrono_literals;
using Fields = std::map<std::string, std::string>;

// Runs notify_listener.py on a free port and reads the datagrams it decodes. The script writes
// each datagram as one line of tab-separated key=value pairs into a file in this object's
// temporary folder. The folder and the process last as long as the Listener.
class Listener {
public:
    // Returns nullptr if the script cannot be started or never reports a port. The IPv6 test
    // relies on this to skip when no IPv6 listener can start.
    static std::unique_ptr<Listener> start(const std::string& host = "127.0.0.1") {
        // Uses a plain `new` because the constructor is private, so std::make_unique cannot reach
        // it.
        auto listener = std::unique_ptr<Listener>(new Listener());
        const auto script = std::filesystem::path(SUITE_SOURCE_DIR) / "tests/e2e/agents/notify_listener.py";
        // Port 0: the listener reports the port it was given.
        auto process = e2e::Process::start(e2e::system_python, {script.string(), "0", listener->out().string(), host},
                                           {{"PYTHONDONTWRITEBYTECODE", "1"}}, listener->dir_.path() / "stdout",
                                           listener->dir_.path() / "stderr");
        if (!process) return nullptr;
        auto p = std::make_unique<e2e::Process>(std::move(*process));
        // Reads the port from the script's standard output. An empty result means no ready report,
        // and the listener is given up.
        auto port = e2e::wait_for_ready(*p, listener->dir_.path() / "stdout");
        if (!port) return nullptr;
        listener->port_ = *port;
        listener->process_ = std::move(p);
        return listener;
    }

    std::uint16_t port() const { return port_; }

    // The decoded datagrams once `count` have arrived (fewer after the time limit).
    std::vector<Fields> datagrams(std::size_t count = 1) const {
        // Rereads the whole output file on each pass, every 20 ms, until at least `count`
        // datagrams are there or peer_timeout has run out. The result can hold more than `count`,
        // so callers assert the exact size.
        auto until = std::chrono::steady_clock::now() + e2e::peer_timeout;
        for (;;) {
            auto all = parse(e2e::read_text(out()));
            if (all.size() >= count || std::chrono::steady_clock::now() >= until) return all;
            std::this_thread::sleep_for(20ms);
        }
    }

private:
    Listener() = default;
    std::filesystem::path out() const { return dir_.path() / "datagrams.txt"; }

    // Turns each complete line into one Fields map. Each tab-separated piece is split at its first
    // '=', so a value may itself hold '='. Pieces without '=' are dropped, and a repeated key
    // keeps its last value. For example, "version=0\tpdu=a4\n" gives {version: 0, pdu: a4}. An
    // empty line still adds an empty map.
    static std::vector<Fields> parse(const std::string& text) {
        std::vector<Fields> out;
        std::size_t pos = 0;
        while (pos < text.size()) {
            auto end = text.find('\n', pos);
            if (end == std::string::npos) break;  // a line still being written
            Fields fields;
            std::string line = text.substr(pos, end - pos);
            std::size_t start = 0;
            // Uses `<=` so the piece after a final tab is still looked at. It holds no '=', so
            // nothing is added from it.
            while (start <= line.size()) {
                auto tab = line.find('\t', start);
                std::string pair = line.substr(start, tab == std::string::npos ? std::string::npos : tab - start);
                auto eq = pair.find('=');
                if (eq != std::string::npos) fields[pair.substr(0, eq)] = pair.substr(eq + 1);
                if (tab == std::string::npos) break;
                start = tab + 1;
            }
            out.push_back(std::move(fields));
            pos = end + 1;
        }
        return out;
    }

    // Members are destroyed in reverse order, so process_ goes before dir_, the folder its output
    // file lives in.
    testdata::TempFolder dir_;
    std::uint16_t port_ = 0;
    std::unique_ptr<e2e::Process> process_;
};

// Runs the built oidnotify binary with the given arguments and environment, empty by default, and
// returns its exit status and output.
e2e::ProgramResult notify(const std::vector<std::string>& args, const e2e::Environment& env = {}) {
    e2e::RunOptions options;
    options.env = env;
    return e2e::run_program(e2e::built_program("oidnotify-cmd/oidnotify").string(), args, options);
}

// The machine's uptime in hundredths of a second, as the boot clock counts it.
std::uint64_t uptime_hundredths() {
    // CLOCK_BOOTTIME also counts time spent suspended. Nanoseconds / 10,000,000 gives hundredths,
    // so 12 s and 345,000,000 ns gives 1200 + 34 = 1234.
    timespec ts{};
    ::clock_gettime(CLOCK_BOOTTIME, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 100 + static_cast<std::uint64_t>(ts.tv_nsec) / 10000000;
}

// Concatenates `text` `times` times; zero or a negative count gives an empty string.
std::string repeated(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

// Subtracts a fixed offset from the current Unix time, in seconds. The v3 tests use the value on
// both sides of a run as bounds for the engine's boots.
std::uint64_t seconds_since_2020() { return static_cast<std::uint64_t>(std::time(nullptr)) - 1577836800ull; }

// Runs oidnotify toward the listener; the hundredths before and after.
struct Timed {
    // Exit status and output of the run.
    e2e::ProgramResult result;
    // Uptime readings taken just before and just after the run. A timestamp the program puts in
    // the datagram must fall between them.
    std::uint64_t before = 0;
    std::uint64_t after = 0;
};

// Each test gets a listener of its own on a fresh port. The ASSERT in SetUp stops the test before
// any send if the listener did not start.
class OidnotifyWire : public ::testing::Test {
protected:
    void SetUp() override {
        listener_ = Listener::start();
        ASSERT_TRUE(listener_) << "the listener did not start";
    }
    // Prepends the receiver and port options, so callers pass only the rest. `args` is taken by
    // value, so the caller's vector is not changed. The status and "OK\n" checks do not stop the
    // test, so the datagram checks still run after a failed send.
    Timed send(std::vector<std::string> args, const e2e::Environment& env = {}) {
        args.insert(args.begin(), {"-r:127.0.0.1", "-p:" + std::to_string(listener_->port())});
        Timed t;
        t.before = uptime_hundredths();
        t.result = notify(args, env);
        t.after = uptime_hundredths();
        EXPECT_EQ(t.result.exit_status, 0) << t.result.err;
        EXPECT_EQ(t.result.out, "OK\n");
        return t;
    }
    std::unique_ptr<Listener> listener_;
};

// std::stoull throws on an empty or non-numeric value, such as a field the listener did not write.
// Indexing a Fields map with [] yields "" for that case, and gtest reports the exception as a
// failure.
void expect_between(const std::string& value, std::uint64_t low, std::uint64_t high) {
    const std::uint64_t v = std::stoull(value);
    EXPECT_GE(v, low);
    EXPECT_LE(v, high);
}

// Checks the SNMPv1 trap: generic 6 with specific 7 taken from the last arc of the trap OID. The
// enterprise is that OID without its ".0.7" tail. Each varbind is printed as its OID, its tag and
// its value bytes in hex.
TEST_F(OidnotifyWire, V1TimeStampAndAgentAddress) {
    auto t = send({"-to:.1.3.6.1.4.1.32473.0.7", "-vb:1.3.6.1.2.1.1.5.0=x"});
    // Indexing with [] inserts "" for a missing key, so a missing field shows up as a mismatch.
    // Absence is checked with count().
    auto got = listener_->datagrams();
    ASSERT_EQ(got.size(), 1u);
    auto& d = got[0];
    EXPECT_EQ(d["version"], "0");
    EXPECT_EQ(d["community"], "wexlon");
    EXPECT_EQ(d["pdu"], "a4");
    EXPECT_EQ(d["enterprise"], "1.3.6.1.4.1.32473");
    EXPECT_EQ(d["agent"], "127.0.0.1");
    EXPECT_EQ(d["generic"], "6");
    EXPECT_EQ(d["specific"], "7");
    expect_between(d["stamp"], t.before, t.after);
    EXPECT_EQ(d["vb0"], "1.3.6.1.2.1.1.5.0 04 78");
    EXPECT_EQ(d.count("vb1"), 0u);
}

// In a v2c trap the program adds two varbinds first: sysUpTime (tag 43), whose value must lie
// within the uptime bracket, and snmpTrapOID (tag 06). The -eo OID comes next as vb2.
TEST_F(OidnotifyWire, V2cSysUpTimeIsTheMachinesUptime) {
    auto t = send({"-v:2c", "-to:.1.3.6.1.6.3.1.1.5.1", "-eo:.1.3.6.1.4.1.32473"});
    auto got = listener_->datagrams();
    ASSERT_EQ(got.size(), 1u);
    auto& d = got[0];
    EXPECT_EQ(d["version"], "1");
    EXPECT_EQ(d["pdu"], "a7");
    const std::string prefix = "1.3.6.1.2.1.1.3.0 43 ";
    // Asserts rather than expects, because substr below throws if the value is shorter than the
    // prefix.
    ASSERT_TRUE(d["vb0"].starts_with(prefix)) << d["vb0"];
    expect_between(d["vb0"].substr(prefix.size()), t.before, t.after);
    EXPECT_EQ(d["vb1"], "1.3.6.1.6.3.1.1.4.1.0 06 1.3.6.1.6.3.1.1.5.1");
    EXPECT_EQ(d["vb2"], "1.3.6.1.6.3.1.1.4.3.0 06 1.3.6.1.4.1.32473");
    EXPECT_EQ(d.count("vb3"), 0u);
}

// Both runs set the same COMPUTERNAME, so both carry the same engine ID. Boots must lie between
// the two second counts taken around the runs, and the engine time must be 0 to 2 seconds.
TEST_F(OidnotifyWire, V3TrapFromTheLocalEngine) {
    const auto boots_before = seconds_since_2020();
    send({"-v:3", "-sn:nobody", "-to:.1.3.6.1.4.1.32473.0.7"}, {{"COMPUTERNAME", "HOST1"}});
    send({"-v:3", "-sn:somebody", "-ap:SHA", "-aw:auth-password", "-pp:DES", "-pw:priv-password",
          "-to:.1.3.6.1.4.1.32473.0.8"},
         {{"COMPUTERNAME", "HOST1"}});
    const auto boots_after = seconds_since_2020();
    // The noAuthNoPriv run is sent first and is read back as got[0].
    auto got = listener_->datagrams(2);
    ASSERT_EQ(got.size(), 2u);
    for (auto& d : got) {
        EXPECT_EQ(d["version"], "3");
        EXPECT_EQ(d["security_model"], "3");
        EXPECT_EQ(d["engine_id"], "8000d8f804484f535431");
        expect_between(d["boots"], boots_before, boots_after);
        expect_between(d["time"], 0, 2);
    }
    // noAuthNoPriv, and no reportable flag: a trap is not answered.
    EXPECT_EQ(got[0]["msg_flags"], "00");
    EXPECT_EQ(got[0]["user"], "nobody");
    EXPECT_EQ(got[0]["scoped"], "plain");
    EXPECT_EQ(got[0]["context_engine"], "8000d8f804484f535431");
    EXPECT_EQ(got[0]["pdu"], "a7");
    EXPECT_EQ(got[0]["vb1"], "1.3.6.1.6.3.1.1.4.1.0 06 1.3.6.1.4.1.32473.0.7");
    // authPriv; the DES salt begins with the engine's boots.
    EXPECT_EQ(got[1]["msg_flags"], "03");
    EXPECT_EQ(got[1]["user"], "somebody");
    EXPECT_EQ(got[1]["scoped"], "encrypted");
    // The 12 is checked as the listener reports it, as the length of the authentication
    // parameters.
    EXPECT_EQ(got[1]["auth_params_length"], "12");
    // 16 hex digits are 8 octets; the first 8 digits, the first 4 octets, must read as the boots
    // value. Boots of 255, for example, make priv_params begin with "000000ff".
    ASSERT_EQ(got[1]["priv_params"].size(), 16u);
    EXPECT_EQ(std::stoull(got[1]["priv_params"].substr(0, 8), nullptr, 16), std::stoull(got[1]["boots"]));
}

// The 1100 ms pause makes the second-based boots differ by at least one between the two runs. The
// second run's engine time must still be 0 to 2.
TEST_F(OidnotifyWire, EngineBootsGrowFromRunToRun) {
    send({"-v:3", "-sn:nobody", "-to:.1.3.6.1.4.1.32473.0.7"});
    std::this_thread::sleep_for(1100ms);
    send({"-v:3", "-sn:nobody", "-to:.1.3.6.1.4.1.32473.0.7"});
    auto got = listener_->datagrams(2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_LT(std::stoull(got[0]["boots"]), std::stoull(got[1]["boots"]));
    expect_between(got[1]["time"], 0, 2);
}

TEST_F(OidnotifyWire, EngineIdFromTheHostName) {
    struct Case {
        e2e::Environment env;
        std::string engine_id;
    };
    const std::string forty(40, 'a');
    const std::vector<Case> cases = {
        {{{"COMPUTERNAME", ""}, {"HOSTNAME", "other"}}, "8000d8f804"},
        {{{"COMPUTERNAME", "  HOST1 \t"}}, "8000d8f804484f535431"},
        // Only the first 27 bytes of a longer name: an engine ID of 32 octets.
        {{{"COMPUTERNAME", forty}}, "8000d8f804" + repeated("61", 27)},
    };
    // Each send waits for oidnotify to exit, so got[i] is matched to cases[i] by arrival order.
    for (const auto& c : cases) send({"-v:3", "-sn:nobody", "-to:.1.3.6.1.4.1.32473.0.7"}, c.env);
    // -ei names another engine.
    send({"-v:3", "-sn:nobody", "-ei:566F7274656C7175697374", "-to:.1.3.6.1.4.1.32473.0.7"});
    // The -ei value is given in upper-case hex and comes back in lower case.
    auto got = listener_->datagrams(cases.size() + 1);
    ASSERT_EQ(got.size(), cases.size() + 1);
    for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(got[i]["engine_id"], cases[i].engine_id) << i;
    EXPECT_EQ(got.back()["engine_id"], "566f7274656c7175697374");
}

// Counts only what carries this test's trap OID: a stray datagram of another
// test may reach any port.
std::size_t carrying(const std::vector<Fields>& datagrams, const std::string& trap_oid) {
    // vb1 holds snmpTrapOID.0 in v2c and v3 datagrams. A datagram without such a vb1 is not
    // counted.
    std::size_t n = 0;
    for (const auto& d : datagrams) {
        auto vb1 = d.find("vb1");
        if (vb1 != d.end() && vb1->second == "1.3.6.1.6.3.1.1.4.1.0 06 " + trap_oid) ++n;
    }
    return n;
}

// Nothing answers the inform, so oidnotify gives up after -t:2 with status 1 and the message
// naming the limit. The 1900 ms floor leaves a little slack below 2 s.
TEST_F(OidnotifyWire, InformWithoutAnAnswerIsSentOnceAndTimesOut) {
    const std::vector<std::string> args{"-r:127.0.0.1", "-p:" + std::to_string(listener_->port()),
                                        "-v:2c",        "-inform",
                                        "-t:2",         "-to:.1.3.6.1.4.1.32473.0.4242"};
    const auto started = std::chrono::steady_clock::now();
    auto r = notify(args);
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "oidnotify: the inform got no answer within 2 s (-t)\n");
    EXPECT_GE(took, 1900ms);
    // No request is retried.
    auto got = listener_->datagrams();
    // Exactly one datagram with this test's OID shows that the inform was sent once.
    EXPECT_EQ(carrying(got, "1.3.6.1.4.1.32473.0.4242"), 1u);
    for (const auto& d : got) {
        // Wraps one datagram in a vector to reuse the same filter; a nonzero count marks the
        // inform, which must have PDU tag a6.
        if (carrying({d}, "1.3.6.1.4.1.32473.0.4242")) {
            EXPECT_EQ(d.at("pdu"), "a6");
        }
    }
}

// Every case must fail with status 2 before anything goes out: an inform without -v:2c, a
// non-numeric value for -vtp:int, a missing catalog folder with -strict, and the given -ei value.
TEST_F(OidnotifyWire, UsageErrorsSendNothing) {
    const std::string p = "-p:" + std::to_string(listener_->port());
    const std::vector<std::vector<std::string>> cases = {
        {"-r:127.0.0.1", p, "-to:.1.3.6.1.4.1.32473.0.4343", "-inform"},
        {"-r:127.0.0.1", p, "-v:2c", "-to:.1.3.6.1.4.1.32473.0.4343", "-vid:1.3.6.1.9", "-vtp:int", "-val:x"},
        {"-r:127.0.0.1", p, "-v:2c", "-to:.1.3.6.1.4.1.32473.0.4343", "-m:/nonexistent/folder", "-strict"},
        {"-r:127.0.0.1", p, "-v:3", "-sn:u", "-ei:0000000000", "-to:.1.3.6.1.4.1.32473.0.4343"},
    };
    for (const auto& args : cases) EXPECT_EQ(notify(args).exit_status, 2);
    // A trap sent after them is the first datagram of this test that arrives.
    send({"-v:2c", "-to:.1.3.6.1.4.1.32473.0.4344"});
    auto got = listener_->datagrams();
    EXPECT_EQ(carrying(got, "1.3.6.1.4.1.32473.0.4343"), 0u);
    EXPECT_EQ(carrying(got, "1.3.6.1.4.1.32473.0.4344"), 1u);
}

// Uses a listener of its own bound to ::1 and skips if it cannot start. "-r:::1" is "-r:" followed
// by "::1". The v1 agent-address field holds IPv4, and toward an IPv6 receiver it must be 0.0.0.0.
TEST(OidnotifyWireIpv6, AgentAddressIsZeroTowardAnIpv6Receiver) {
    auto listener = Listener::start("::1");
    if (!listener) GTEST_SKIP() << "no IPv6 loopback";
    auto r = notify({"-r:::1", "-p:" + std::to_string(listener->port()), "-to:.1.3.6.1.4.1.32473.0.7"});
    EXPECT_EQ(r.exit_status, 0) << r.err;
    auto got = listener->datagrams();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0]["agent"], "0.0.0.0");
    EXPECT_EQ(got[0]["enterprise"], "1.3.6.1.4.1.32473");
}

}  // namespace
