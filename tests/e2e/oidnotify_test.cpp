// oidnotify run as a process: what Debian's snmptrapd received and logged,
// what an independent listener decoded from the datagram, and the program's
// own output and exit status.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "support/agents.hpp"
#include "support/process.hpp"
#include "support/v3_agents.hpp"
#include "testdata/catalog_fixture.hpp"

namespace {

using namespace std::chrono_literals;
using e2e::ProgramResult;

// Every run gets COMPUTERNAME=e2e-host unless a test passes another environment; the v3 test with
// another name shows that the receiver then logs nothing.
const e2e::Environment host_e2e{{"COMPUTERNAME", "e2e-host"}};

// stdin_text feeds the program's standard input, which -vbf:- reads.
ProgramResult notify(std::vector<std::string> args, const e2e::Environment& env = host_e2e,
                     std::string stdin_text = "") {
    e2e::RunOptions options;
    options.env = env;
    options.stdin_text = std::move(stdin_text);
    return e2e::run_program(e2e::built_program("oidnotify-cmd/oidnotify").string(), e2e::with_peer_timeout(args),
                            options);
}

using e2e::expect_run;

// The log lines of one kind ("V1 " or "V2 "), in order.
std::vector<std::string> lines_of(const std::string& log, const std::string& kind) {
    // The log is split at newlines; a last line without a newline is still examined, and pos = end
    // + 1 moves past the end to stop the loop.
    std::vector<std::string> out;
    std::size_t pos = 0;
    while (pos < log.size()) {
        auto end = log.find('\n', pos);
        if (end == std::string::npos) end = log.size();
        std::string line = log.substr(pos, end - pos);
        if (line.starts_with(kind)) out.push_back(line);
        pos = end + 1;
    }
    return out;
}

// A logged SNMPv2 line without sysUpTime.0's changing value.
std::string without_uptime(const std::string& line) {
    // The Timeticks value is everything up to the next "|" that separates variables in a log line;
    // the regex is static, so it is compiled only once.
    static const std::regex uptime(R"(\.1\.3\.6\.1\.2\.1\.1\.3\.0 = Timeticks: \(\d+\) [^|]*)");
    return std::regex_replace(line, uptime, "UPTIME");
}

class Oidnotify : public ::testing::Test {
protected:
    // Each test starts its own receiver, so a log holds only that test's traps and the expected
    // line counts are exact.
    void SetUp() override {
        e2e::ReceiverOptions options;
        options.extra_config = e2e::config_lines("snmptrapd-notify.conf");
        auto started = e2e::TrapReceiver::start(options);
        ASSERT_TRUE(started) << started.error();
        receiver_ = std::move(*started);
    }

    std::string port() const { return "-p:" + std::to_string(receiver_->port()); }
    std::vector<std::string> to_receiver(std::vector<std::string> more) const {
        // Host and port always come first, so every test's own options follow them.
        std::vector<std::string> args{"-r:127.0.0.1", port()};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }
    // Waits for `count` lines of the kind and returns them.
    std::vector<std::string> received(const std::string& kind, std::size_t count = 1) const {
        auto until = std::chrono::steady_clock::now() + e2e::peer_timeout;
        for (;;) {
            auto lines = lines_of(receiver_->log(), kind);
            if (lines.size() >= count || std::chrono::steady_clock::now() >= until) return lines;
            std::this_thread::sleep_for(50ms);
        }
    }

    std::unique_ptr<e2e::TrapReceiver> receiver_;
};

TEST_F(Oidnotify, V1EnterpriseSpecificTrap) {
    expect_run(notify(to_receiver({"-to:.1.3.6.1.4.1.32473.0.7", "-vb:.1.3.6.1.2.1.1.5.0=router"})), 0, "OK\n", "");
    auto lines = received("V1 ");
    ASSERT_EQ(lines.size(), 1u) << receiver_->log();
    // The enterprise is the trap OID without its last two arcs, and the last number, 7, becomes
    // the specific trap with generic 6.
    EXPECT_TRUE(std::regex_match(
        lines[0], std::regex(R"(V1 enterprise=\.1\.3\.6\.1\.4\.1\.32473 agent=127\.0\.0\.1 generic=6 specific=\.7 )"
                             R"(stamp=\d+ from=TRAP, SNMP v1, community wexlon vars=\.1\.3\.6\.1\.2\.1\.1\.5\.0 = )"
                             R"(STRING: "router")")))
        << lines[0];
}

TEST_F(Oidnotify, V1ColdStartWithAndWithoutEnterprise) {
    // Without -eo the enterprise is the coldStart OID without its last arc; with -eo it is the OID
    // that -eo gives.
    expect_run(notify(to_receiver({"-to:.1.3.6.1.6.3.1.1.5.1"})), 0, "OK\n", "");
    expect_run(notify(to_receiver({"-q", "-to:.1.3.6.1.6.3.1.1.5.1", "-eo:.1.3.6.1.4.1.32473"})), 0, "", "");
    auto lines = received("V1 ", 2);
    ASSERT_EQ(lines.size(), 2u) << receiver_->log();
    EXPECT_TRUE(lines[0].starts_with("V1 enterprise=.1.3.6.1.6.3.1.1.5 agent=127.0.0.1 generic=0 specific=0 "))
        << lines[0];
    // -eo is the v1 enterprise, and no snmpTrapEnterprise.0 is sent in v1.
    EXPECT_TRUE(lines[1].starts_with("V1 enterprise=.1.3.6.1.4.1.32473 agent=127.0.0.1 generic=0 specific=0 "))
        << lines[1];
    for (const auto& line : lines) EXPECT_TRUE(line.ends_with(" vars=")) << line;
}

TEST_F(Oidnotify, V2cTrapWithoutVariables) {
    expect_run(notify(to_receiver({"-v:2c", "-c:public", "-to:.1.3.6.1.4.1.32473.0.7"})), 0, "OK\n", "");
    auto lines = received("V2 ");
    ASSERT_EQ(lines.size(), 1u) << receiver_->log();
    // A v2c trap always starts with sysUpTime.0 and snmpTrapOID.0, even when no variables are
    // given.
    EXPECT_EQ(without_uptime(lines[0]),
              "V2 from=TRAP2, SNMP v2c, community public vars=UPTIME|.1.3.6.1.6.3.1.1.4.1.0 = OID: "
              ".1.3.6.1.4.1.32473.0.7");
}

TEST_F(Oidnotify, V2cVariablesFromListsVarbindsAndAFileAlike) {
    testdata::TempFolder dir;
    const auto file = (dir.path() / "vars.txt").string();
    // The file includes a comment line, leading spaces and an OID with no leading dot, which must
    // all give the same three variables.
    e2e::write_text(file,
                    "# the three variables\n.1.3.6.1.2.1.1.5.0=router\n  1.3.6.1.2.1.2.2.1.1.1:int=1\n"
                    ".1.3.6.1.2.1.1.8.0:ticks=1d 10:17:36.78\n");
    const std::vector<std::string> base{"-v:2c", "-to:.1.3.6.1.4.1.32473.0.7"};
    auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> args = base;
        args.insert(args.end(), more.begin(), more.end());
        return to_receiver(args);
    };
    expect_run(notify(with({"-del:;", "-vid:.1.3.6.1.2.1.1.5.0;1.3.6.1.2.1.2.2.1.1.1;.1.3.6.1.2.1.1.8.0",
                            "-vtp:str;int;ticks", "-val:router;1;1d 10:17:36.78"})),
               0, "OK\n", "");
    expect_run(notify(with({"-vb:.1.3.6.1.2.1.1.5.0=router", "-vb:1.3.6.1.2.1.2.2.1.1.1:int=1",
                            "-vb:.1.3.6.1.2.1.1.8.0:ticks=1d 10:17:36.78"})),
               0, "OK\n", "");
    expect_run(notify(with({"-vbf:" + file})), 0, "OK\n", "");
    // -vbf:- reads the same file's text from standard input.
    expect_run(notify(with({"-vbf:-"}), host_e2e, e2e::read_text(file)), 0, "OK\n", "");
    auto lines = received("V2 ", 4);
    ASSERT_EQ(lines.size(), 4u) << receiver_->log();
    // The ticks text is one day and 10:17:36.78 in hundredths: 8640000 + 3600000 + 102000 + 3678 =
    // 12345678.
    const std::string expected =
        "V2 from=TRAP2, SNMP v2c, community wexlon vars=UPTIME|.1.3.6.1.6.3.1.1.4.1.0 = OID: .1.3.6.1.4.1.32473.0.7|"
        ".1.3.6.1.2.1.1.5.0 = STRING: \"router\"|.1.3.6.1.2.1.2.2.1.1.1 = INTEGER: 1|"
        ".1.3.6.1.2.1.1.8.0 = Timeticks: (12345678) 1 day, 10:17:36.78";
    for (const auto& line : lines) EXPECT_EQ(without_uptime(line), expected);
}

TEST_F(Oidnotify, V2cColdStartSendsTheEnterpriseLast) {
    expect_run(notify(to_receiver({"-v:2c", "-to:.1.3.6.1.6.3.1.1.5.1", "-eo:.1.3.6.1.4.1.32473",
                                   "-vb:.1.3.6.1.2.1.1.5.0=a", "-vb:.1.3.6.1.2.1.1.6.0=b"})),
               0, "OK\n", "");
    // An enterprise-specific trap sends no -eo, and says so.
    expect_run(notify(to_receiver({"-v:2c", "-to:.1.3.6.1.4.1.32473.0.7", "-eo:.1.3.6.1.4.1.9"})), 0, "OK\n",
               "oidnotify: warning: -eo .1.3.6.1.4.1.9 is not sent: it is for the standard traps, such as "
               "coldStart, and the enterprise of .1.3.6.1.4.1.32473.0.7 is .1.3.6.1.4.1.32473\n");
    auto lines = received("V2 ", 2);
    ASSERT_EQ(lines.size(), 2u) << receiver_->log();
    // In v2c, -eo of a standard trap is sent last, as snmpTrapEnterprise.0, after the user's
    // variables.
    EXPECT_EQ(without_uptime(lines[0]),
              "V2 from=TRAP2, SNMP v2c, community wexlon vars=UPTIME|.1.3.6.1.6.3.1.1.4.1.0 = OID: "
              ".1.3.6.1.6.3.1.1.5.1|.1.3.6.1.2.1.1.5.0 = STRING: \"a\"|.1.3.6.1.2.1.1.6.0 = STRING: \"b\"|"
              ".1.3.6.1.6.3.1.1.4.3.0 = OID: .1.3.6.1.4.1.32473");
    // With the enterprise-specific trap the -eo value is dropped with a warning and the trap is
    // sent anyway, with status 0.
    EXPECT_EQ(without_uptime(lines[1]),
              "V2 from=TRAP2, SNMP v2c, community wexlon vars=UPTIME|.1.3.6.1.6.3.1.1.4.1.0 = OID: "
              ".1.3.6.1.4.1.32473.0.7");
}

TEST_F(Oidnotify, V3TrapsFromTheLocalEngine) {
    const std::vector<std::vector<std::string>> users = {
        {"-sn:notify_sha_aes", "-ap:SHA", "-aw:notify-auth-pass", "-pp:AES", "-pw:notify-priv-pass"},
        {"-sn:notify_md5_des", "-ap:MD5", "-aw:notify-auth-pass", "-pp:DES", "-pw:notify-priv-pass"},
        {"-sn:notify_none"},
    };
    // Each user's trap OID ends in i + 1, so the log entries can be matched to the users.
    for (std::size_t i = 0; i < users.size(); ++i) {
        std::vector<std::string> args{"-v:3", "-to:.1.3.6.1.4.1.32473.0." + std::to_string(i + 1)};
        args.insert(args.end(), users[i].begin(), users[i].end());
        expect_run(notify(to_receiver(args)), 0, "OK\n", "");
    }
    auto lines = received("V2 ", users.size());
    ASSERT_EQ(lines.size(), users.size()) << receiver_->log();
    std::string log = receiver_->log();
    for (std::size_t i = 0; i < users.size(); ++i) {
        // substr(4) strips the "-sn:" prefix to get the user name.
        const std::string user = users[i][0].substr(4);
        EXPECT_NE(log.find("user " + user), std::string::npos) << log;
        EXPECT_NE(log.find(".1.3.6.1.6.3.1.1.4.1.0 = OID: .1.3.6.1.4.1.32473.0." + std::to_string(i + 1)),
                  std::string::npos)
            << log;
    }
}

TEST_F(Oidnotify, V3TrapUnderAnotherHostNameIsNotLogged) {
    expect_run(
        notify(to_receiver({"-v:3", "-to:.1.3.6.1.4.1.32473.0.9", "-sn:notify_none"}), {{"COMPUTERNAME", "elsewhere"}}),
        0, "OK\n", "");
    // wait_for is expected to time out after 1000 ms with the trap OID never logged.
    EXPECT_FALSE(receiver_->wait_for(".1.3.6.1.4.1.32473.0.9", 1000ms)) << receiver_->log();
}

TEST_F(Oidnotify, InformsAreAcknowledged) {
    // An inform is acknowledged, so "OK" follows its answer; -q still sends it but prints nothing.
    expect_run(notify(to_receiver({"-v:2c", "-c:public", "-inform", "-to:.1.3.6.1.4.1.32473.0.10"})), 0, "OK\n", "");
    expect_run(notify(to_receiver({"-q", "-v:2c", "-c:public", "-inform", "-to:.1.3.6.1.4.1.32473.0.11"})), 0, "", "");
    expect_run(
        notify(to_receiver({"-v:3", "-inform", "-sn:notify_inform", "-ap:SHA256", "-aw:notify-auth-pass", "-pp:AES128",
                            "-pw:notify-priv-pass", "-to:.1.3.6.1.4.1.32473.0.12", "-vb:.1.3.6.1.2.1.1.5.0=v3"})),
        0, "OK\n", "");
    auto lines = received("V2 ", 3);
    ASSERT_EQ(lines.size(), 3u) << receiver_->log();
    EXPECT_TRUE(lines[0].starts_with("V2 from=INFORM, SNMP v2c, community public vars=")) << lines[0];
    EXPECT_TRUE(lines[1].ends_with(".1.3.6.1.6.3.1.1.4.1.0 = OID: .1.3.6.1.4.1.32473.0.11")) << lines[1];
    EXPECT_NE(lines[2].find("INFORM, SNMP v3, user notify_inform"), std::string::npos) << lines[2];
    EXPECT_TRUE(lines[2].ends_with(".1.3.6.1.2.1.1.5.0 = STRING: \"v3\"")) << lines[2];
}

TEST_F(Oidnotify, InformWithAWrongPasswordFails) {
    auto r = notify(to_receiver({"-v:3", "-inform", "-sn:notify_inform", "-ap:SHA256", "-aw:not-the-password",
                                 "-pp:AES128", "-pw:notify-priv-pass", "-to:.1.3.6.1.4.1.32473.0.13"}));
    EXPECT_EQ(r.exit_status, 1) << r.err;
    EXPECT_EQ(r.out, "");
    // The receiver reports the wrong digest at once.
    EXPECT_TRUE(r.err.starts_with("oidnotify: SNMP inform failed: ")) << r.err;
    EXPECT_NE(r.err.find("wrong digest"), std::string::npos) << r.err;
    // The trap OID must not appear in the log within 500 ms.
    EXPECT_FALSE(receiver_->wait_for(".1.3.6.1.4.1.32473.0.13", 500ms)) << receiver_->log();
}

// Nothing reaches the receiver of these (the listener test checks the wire).
TEST_F(Oidnotify, UsageErrorsEndWithStatusTwo) {
    const std::string p = port();
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    // An expected message ending in a newline is compared in full; otherwise only its prefix is
    // checked.
    const std::vector<Case> cases = {
        {{"--host=", "--trap-oid="}, "oidnotify: host is required\n"},
        {{"-r:127.0.0.1", p, "-to:1.3", "-inform"},
         "oidnotify: SNMP v1 has no informs; use -v:2c or -v:3 with -inform\n"},
        {{"-r:127.0.0.1", p, "-to:.1.3.6.1.4.1.32473.2147483648"},
         "oidnotify: -to .1.3.6.1.4.1.32473.2147483648 cannot be sent as a v1 trap: its last number is above "
         "2147483647, the largest specific-trap\n"},
        {{"-r:127.0.0.1", p, "-v:3", "-sn:u", "-ei:0000000000", "-to:1.3"}, "oidnotify: invalid engine ID: "},
        {{"-r:127.0.0.1", p, "-vid:1.3.6.1.9", "-vtp:cnt64", "-val:5", "-to:1.3.6.1.4.1.32473.0.7"},
         "oidnotify: Counter64 values need SNMP v2c or v3 (-v:2c); nothing sent\n"},
        {{"-r:127.0.0.1", p, "-r:again", "-to:1.3"}, "error: "},
        {{"-r:127.0.0.1", p, "-r:", "-to:1.3"}, "oidnotify: option -r requires a value\n"},
        {{"-r:127.0.0.1", p, "-to:1.3", "-m:/nonexistent/folder", "-strict"}, "oidnotify: warning: "},
    };
    for (const auto& c : cases) {
        auto r = notify(c.args);
        EXPECT_EQ(r.exit_status, 2) << r.err;
        EXPECT_EQ(r.out, "");
        if (c.err.ends_with("\n")) EXPECT_EQ(r.err, c.err);
        else EXPECT_TRUE(r.err.starts_with(c.err)) << r.err;
    }
    // The strict run with a missing catalog warns first, so its last line is checked separately.
    const auto strict = notify({"-r:127.0.0.1", p, "-to:1.3", "-m:/nonexistent/folder", "-strict"});
    EXPECT_TRUE(strict.err.ends_with(
        "\noidnotify: no MIB catalog was loaded, so the trap cannot be checked; nothing sent (--strict)\n"))
        << strict.err;
    // No "from=" in the log means none of the cases reached the receiver.
    EXPECT_EQ(receiver_->log().find("from="), std::string::npos) << receiver_->log();

    expect_run(notify({"-V"}), 0, "oidnotify 2.0.0\n", "");
    // No arguments at all prints the usage text and exits with 2.
    auto empty = notify({});
    EXPECT_EQ(empty.exit_status, 2);
    EXPECT_TRUE(empty.err.starts_with("Send an SNMP trap or inform to a receiver\n")) << empty.err;
}

class OidnotifyCatalog : public Oidnotify {
protected:
    // The fixture catalog is built after the receiver started, in a folder owned by each test.
    void SetUp() override {
        Oidnotify::SetUp();
        testdata::make_fixture_catalog(catalog_.path());
    }
    std::string mib() const { return "-m:" + catalog_.path().string(); }
    testdata::TempFolder catalog_;
};

TEST_F(OidnotifyCatalog, LinkDownWithItsObjects) {
    const std::vector<std::string> link_down{"-v:2c",
                                             mib(),
                                             "-to:IF-MIB::linkDown",
                                             "-vb:IF-MIB::ifIndex.3=3",
                                             "-vb:IF-MIB::ifAdminStatus.3=up",
                                             "-vb:IF-MIB::ifOperStatus.3=down"};
    expect_run(notify(to_receiver(link_down)), 0, "OK\n", "");
    auto extra = link_down;
    extra.push_back("-vb:SNMPv2-MIB::sysName.0=x");
    const std::string outside =
        "SNMPv2-MIB::sysName.0 is not one of the OBJECTS of IF-MIB::linkDown (ifIndex, ifAdminStatus, ifOperStatus)";
    expect_run(notify(to_receiver(extra)), 0, "OK\n", "oidnotify: warning: " + outside + "\n");
    extra.push_back("-strict");
    expect_run(notify(to_receiver(extra)), 2, "", "oidnotify: " + outside + "; nothing sent (--strict)\n");
    auto strict_clean = link_down;
    strict_clean.push_back("-strict");
    strict_clean.push_back("-q");
    expect_run(notify(to_receiver(strict_clean)), 0, "", "");

    // Three runs reach the receiver; the strict failure sends nothing, and the strict -q run
    // repeats the first trap.
    auto lines = received("V2 ", 3);
    ASSERT_EQ(lines.size(), 3u) << receiver_->log();
    EXPECT_EQ(without_uptime(lines[0]),
              "V2 from=TRAP2, SNMP v2c, community wexlon vars=UPTIME|.1.3.6.1.6.3.1.1.4.1.0 = OID: "
              ".1.3.6.1.6.3.1.1.5.3|.1.3.6.1.2.1.2.2.1.1.3 = INTEGER: 3|.1.3.6.1.2.1.2.2.1.7.3 = INTEGER: 1|"
              ".1.3.6.1.2.1.2.2.1.8.3 = INTEGER: 2");
    EXPECT_EQ(without_uptime(lines[2]), without_uptime(lines[0]));
}

TEST_F(OidnotifyCatalog, TheEnterpriseAndTheNotificationChecks) {
    // With -strict, both findings are joined by "; " into one error, before "nothing sent".
    expect_run(notify(to_receiver({"-v:2c", mib(), "-strict", "-to:.1.3.6.1.4.1.32473.0.7", "-eo:.1.3.6.1.4.1.9"})), 2,
               "",
               "oidnotify: -eo .1.3.6.1.4.1.9 is not sent: it is for the standard traps, such as coldStart, and the "
               "enterprise of .1.3.6.1.4.1.32473.0.7 is .1.3.6.1.4.1.32473; the MIB catalog has no notification at "
               ".1.3.6.1.4.1.32473.0.7; nothing sent (--strict)\n");
    // Without -strict, the value 0 outside 1..2147483647 and a -to that is no notification each
    // give a warning, and the trap is still sent.
    expect_run(notify(to_receiver({"-v:2c", mib(), "-to:IF-MIB::ifIndex", "-vb:IF-MIB::ifIndex.3=0"})), 0, "OK\n",
               "oidnotify: warning: 0 is outside 1..2147483647 for IF-MIB::ifIndex\n"
               "oidnotify: warning: the MIB catalog has no notification at .1.3.6.1.2.1.2.2.1.1\n");
    expect_run(notify(to_receiver({"-v:2c", mib(), "-strict", "-to:IF-MIB::linkDown", "-vb:.1.3.6.1.4.1.32473.5.1=x"})),
               2, "",
               "oidnotify: no MIB definition for .1.3.6.1.4.1.32473.5.1, so the value cannot be checked; nothing "
               "sent (--strict)\n");
    // Only the middle run was sent, so exactly one V2 line is expected.
    auto lines = received("V2 ", 1);
    ASSERT_EQ(lines.size(), 1u) << receiver_->log();
    EXPECT_TRUE(
        lines[0].ends_with(".1.3.6.1.6.3.1.1.4.1.0 = OID: .1.3.6.1.2.1.2.2.1.1|.1.3.6.1.2.1.2.2.1.1.3 = "
                           "INTEGER: 0"))
        << lines[0];
}

}  // namespace
