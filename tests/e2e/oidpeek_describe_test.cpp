// -d descriptions against snmpd, with a catalog whose system scalars carry a
// DEFVAL of every kind and a range that the agent's value does not fit.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/agents.hpp"
#include "support/process.hpp"
#include "testdata/catalog_fixture.hpp"

namespace {

// Finds the object's entry by its "n" key and inserts `fields` just before that entry's "a" key,
// so they become members of the same JSON object.
void add_before_access(std::string& json, const std::string& name, const std::string& fields) {
    auto at = json.find("{\"n\": \"" + name + "\"");
    ASSERT_NE(at, std::string::npos) << name;
    auto access = json.find("\"a\":", at);
    json.insert(access, fields + ", ");
}

class OidpeekDescribe : public ::testing::Test {
protected:
    // Starts one agent and builds one fixture catalog for the whole suite, then edits
    // SNMPv2-MIB.json. A DEFVAL of a different kind goes on several system scalars, and the first
    // "0..127" range becomes "0..10". The agent's sysServices value of 72 then falls outside that
    // range.
    static void SetUpTestSuite() {
        e2e::AgentOptions options;
        options.extra_config = {"rocommunity wexlon 127.0.0.1"};
        auto started = e2e::SnmpAgent::start(options);
        ASSERT_TRUE(started.has_value()) << started.error();
        agent_ = std::move(*started);

        catalog_ = std::make_unique<testdata::TempFolder>();
        const auto dir = catalog_->path();
        testdata::make_fixture_catalog(dir);
        std::string json = e2e::read_text(dir / "SNMPv2-MIB.json");
        add_before_access(json, "sysServices", R"("dv": {"k": "integer", "v": 72})");
        auto range = json.find(R"("r": ["0..127"])");
        ASSERT_NE(range, std::string::npos);
        // 15 is the length of `"r": ["0..127"]`, so exactly that text is replaced.
        json.replace(range, 15, R"("r": ["0..10"])");
        // The escaped quotes test that a string default is printed with its quotes escaped.
        add_before_access(json, "sysContact", R"("dv": {"k": "string", "v": "noc \"team\""})");
        add_before_access(json, "sysName", R"("dv": {"k": "bytes", "v": "0A1B"})");
        add_before_access(json, "sysObjectID", R"("dv": {"k": "oid", "v": "1.3.6.1.4.1", "r": "enterprises"})");
        add_before_access(json, "sysLocation", R"("dv": {"k": "bits", "v": ["a", "b"]})");
        add_before_access(json, "sysUpTime", R"("dv": {"k": "enum", "v": "up", "n": 1})");
        e2e::write_text(dir / "SNMPv2-MIB.json", json);
    }
    static void TearDownTestSuite() {
        agent_.reset();
        catalog_.reset();
    }
    // Runs oidpeek -d for one object against the suite's agent and the edited catalog.
    static e2e::ProgramResult describe(const std::string& name) {
        return e2e::run_program(e2e::built_program("oidpeek-cmd/oidpeek").string(),
                                {"-r:127.0.0.1", "-p:" + std::to_string(agent_->port()), e2e::peer_timeout_option(),
                                 "-o:" + name, "-m:" + catalog_->path().string(), "-d"});
    }
    // Shared by all tests of the suite and released in TearDownTestSuite.
    static inline std::unique_ptr<e2e::SnmpAgent> agent_;
    static inline std::unique_ptr<testdata::TempFolder> catalog_;
};

// The Check line appears because 72 is outside 0..10. The loop then checks that every line, the
// wrapped description included, is at most 78 characters.
TEST_F(OidpeekDescribe, ScalarWithCheckLineAndWrappedDescription) {
    auto r = describe("SNMPv2-MIB::sysServices.0");
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out,
              "SNMPv2-MIB::sysServices.0 = INTEGER: 72\n"
              "\n"
              "SNMPv2-MIB::sysServices\n"
              "  OID:        .1.3.6.1.2.1.1.7\n"
              "  Syntax:     INTEGER\n"
              "  Range:      0..10\n"
              "  Access:     read-only\n"
              "  Default:    72\n"
              "  Check:      72 is outside 0..10\n"
              "  Module:     SNMPv2-MIB, last updated 200210160000Z\n"
              "\n"
              "  A value which indicates the set of services that this entity may potentially\n"
              "  offer.\n");
    std::size_t start = 0;
    while (start < r.out.size()) {
        auto end = r.out.find('\n', start);
        EXPECT_LE(end - start, 78u) << r.out.substr(start, end - start);
        start = end + 1;
    }
}

// Each case must print its default in its kind's own form. None of these objects has a range the
// value breaks, so no Check line may appear.
TEST_F(OidpeekDescribe, DefaultOfEachKind) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"SNMPv2-MIB::sysContact.0", "  Default:    \"noc \\\"team\\\"\"\n"},
        {"SNMPv2-MIB::sysName.0", "  Default:    '0A1B'H\n"},
        {"SNMPv2-MIB::sysObjectID.0", "  Default:    enterprises (1.3.6.1.4.1)\n"},
        {"SNMPv2-MIB::sysLocation.0", "  Default:    { a, b }\n"},
        {"SNMPv2-MIB::sysUpTime.0", "  Default:    up(1)\n"},
    };
    for (const auto& [name, line] : cases) {
        auto r = describe(name);
        EXPECT_EQ(r.exit_status, 0) << name << ": " << r.err;
        EXPECT_NE(r.out.find(line), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("  Check:"), std::string::npos) << r.out;
    }
}

TEST_F(OidpeekDescribe, ObjectTheCatalogDoesNotHave) {
    // hrSystemUptime: no module of the catalog covers it.
    auto r = e2e::run_program(e2e::built_program("oidpeek-cmd/oidpeek").string(),
                              {"-r:127.0.0.1", "-p:" + std::to_string(agent_->port()), e2e::peer_timeout_option(),
                               "-o:.1.3.6.1.2.1.25.1.1.0", "-m:" + catalog_->path().string(), "-d"});
    EXPECT_EQ(r.exit_status, 0) << r.err;
    // Without a module the value keeps its numeric OID, and the description ends with "MIB:
    // unknown".
    EXPECT_TRUE(r.out.starts_with(".1.3.6.1.2.1.25.1.1.0 = Timeticks: (")) << r.out;
    EXPECT_TRUE(r.out.ends_with("\nMIB: unknown\n\nNo MIB details for this OID.\n")) << r.out;
}

}  // namespace
