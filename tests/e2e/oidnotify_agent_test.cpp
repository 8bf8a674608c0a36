// oidnotify's informs against the scripted agent: answers with an
// error-status, and informs with more variables than a GET or SET may carry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/process.hpp"
#include "support/scripted_agent.hpp"

namespace {

using e2e::ScriptedAgent;

// Every run goes through with_peer_timeout, so a receiver that never answers cannot hold up the
// test indefinitely.
e2e::ProgramResult notify(const std::vector<std::string>& args) {
    return e2e::run_program(e2e::built_program("oidnotify-cmd/oidnotify").string(), e2e::with_peer_timeout(args));
}

// The rule makes the scripted agent answer every inform with error-status genErr instead of an
// acknowledgment.
TEST(OidnotifyAgent, AnInformAnsweredWithAnErrorStatusFails) {
    ScriptedAgent::Script s;
    ScriptedAgent::Rule r;
    r.pdu = {"inform"};
    r.error = "genErr";
    s.rule(r);
    auto agent = ScriptedAgent::start(s);
    ASSERT_TRUE(agent.has_value()) << agent.error();
    auto result = notify(
        {"-r:127.0.0.1", "-p:" + std::to_string((*agent)->port()), "-v:2c", "-inform", "-to:.1.3.6.1.4.1.32473.0.7"});
    EXPECT_EQ(result.exit_status, 1) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(result.err.starts_with("oidnotify: SNMP inform failed: ")) << result.err;
    EXPECT_NE(result.err.find("genErr"), std::string::npos) << result.err;
    // Exactly one request was received: an answer that carries an error status ends the run
    // without a resend.
    EXPECT_EQ((*agent)->requests().size(), 1u);
}

TEST(OidnotifyAgent, AnInformCarriesAllItsVariablesInOneRequest) {
    auto agent = ScriptedAgent::start(ScriptedAgent::Script{});
    ASSERT_TRUE(agent.has_value()) << agent.error();
    std::string oids, values;
    // The 30 OIDs and values are joined with ";", which -del:; below makes the list separator for
    // -vid and -val.
    for (int i = 1; i <= 30; ++i) {
        oids += (i > 1 ? ";" : "") + std::string(".1.3.6.1.4.1.32473.9.") + std::to_string(i);
        values += (i > 1 ? ";" : "") + std::to_string(i);
    }
    auto result = notify({"-r:127.0.0.1", "-p:" + std::to_string((*agent)->port()), "-v:2c", "-inform",
                          "-to:.1.3.6.1.4.1.32473.0.7", "-del:;", "-vid:" + oids, "-val:" + values});
    EXPECT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(result.out, "OK\n");
    auto seen = (*agent)->requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].pdu, "inform");
    // 32 variables are 30 given ones plus sysUpTime.0 and snmpTrapOID.0, which come first, all in
    // one inform.
    ASSERT_EQ(seen[0].oids.size(), 32u);
    EXPECT_EQ(seen[0].oids[0], ".1.3.6.1.2.1.1.3.0");
    EXPECT_EQ(seen[0].oids[1], ".1.3.6.1.6.3.1.1.4.1.0");
    EXPECT_EQ(seen[0].oids[31], ".1.3.6.1.4.1.32473.9.30");
    // No -vtp is given, so the value "30" arrives as an octet string.
    EXPECT_EQ(seen[0].values[31], e2e::octets("30"));
}

TEST(OidnotifyAgent, ATrapOfSnmpV1ReachesTheAgentWithItsFields) {
    auto agent = ScriptedAgent::start(ScriptedAgent::Script{});
    ASSERT_TRUE(agent.has_value()) << agent.error();
    // -q suppresses the "OK", and no -v means v1; the -vb OID is written without a leading dot.
    auto result = notify({"-q", "-r:127.0.0.1", "-p:" + std::to_string((*agent)->port()), "-to:.1.3.6.1.6.3.1.1.5.4",
                          "-eo:.1.3.6.1.4.1.32473", "-vb:1.3.6.1.2.1.2.2.1.1.2:int=2"});
    EXPECT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(result.out, "");
    // A v1 trap gets no answer, so the program can exit before the agent has recorded it; the wait
    // avoids reading requests() too early.
    ASSERT_TRUE((*agent)->wait_for_requests(1));
    auto seen = (*agent)->requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].pdu, "trapv1");
    // No -c is given, so wexlon is the community used when none is set.
    EXPECT_EQ(seen[0].community, "wexlon");
    EXPECT_EQ(seen[0].enterprise, ".1.3.6.1.4.1.32473");
    EXPECT_EQ(seen[0].agent_address, "127.0.0.1");
    EXPECT_EQ(seen[0].generic_trap, 3);
    EXPECT_EQ(seen[0].specific_trap, 0);
    // The varbind OID given without a leading dot is recorded with one.
    EXPECT_EQ(seen[0].oids, (std::vector<std::string>{".1.3.6.1.2.1.2.2.1.1.2"}));
}

}  // namespace
