// Names that the programs print for table rows, given back to them: the same
// variable comes back.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/process.hpp"
#include "support/scripted_agent.hpp"
#include "testdata/catalog_fixture.hpp"

namespace {

using e2e::ProgramResult;
using e2e::ScriptedAgent;

class IndexNames : public ::testing::Test {
protected:
    // Each test builds the fixture catalog in a new temporary folder, which is removed with the
    // fixture.
    void SetUp() override { testdata::make_fixture_catalog(catalog_.path()); }

    void start(const ScriptedAgent::Script& s) {
        auto a = ScriptedAgent::start(s);
        ASSERT_TRUE(a.has_value()) << a.error();
        agent_ = std::move(*a);
    }
    ProgramResult run(const std::string& program, std::vector<std::string> args) {
        // The common options are inserted first and a test's own arguments follow them; -m makes
        // the programs name OIDs through the fixture catalog.
        args.insert(args.begin(), {"-r:127.0.0.1", "-p:" + std::to_string(agent_->port()), "-v:2c",
                                   "-m:" + catalog_.path().string()});
        return e2e::run_program(e2e::built_program(program).string(), e2e::with_peer_timeout(std::move(args)));
    }

    testdata::TempFolder catalog_;
    std::unique_ptr<ScriptedAgent> agent_;
};

TEST_F(IndexNames, NetworkAddressRowNameReadsBack) {
    // RFC1213-MIB::atTable, INDEX { atIfIndex, atNetAddress }: 60, then 1 and 10.204.88.1.
    const std::string row = ".1.3.6.1.2.1.3.1.1.2.60.1.10.204.88.1";
    ScriptedAgent::Script s;
    // The second row differs from the first only in its last address octet, so a walk of the
    // column returns two lines while the name of the first row picks out only one.
    s.add(row, e2e::hex("0050568A0001")).add(".1.3.6.1.2.1.3.1.1.2.60.1.10.204.88.2", e2e::hex("0050568A0002"));
    start(s);
    const std::string name = "RFC1213-MIB::atPhysAddress.60.1.10.204.88.1";
    const std::string line = name + " = Hex-STRING: 00 50 56 8A 00 01\n";

    auto walked = run("oidtrek-cmd/oidtrek", {"-os:.1.3.6.1.2.1.3.1.1.2"});
    EXPECT_EQ(walked.exit_status, 0) << walked.err;
    // The summary after the blank line counts the variables per module: two rows give "RFC1213-MIB
    // (2)".
    EXPECT_EQ(walked.out, line +
                              "RFC1213-MIB::atPhysAddress.60.1.10.204.88.2 = Hex-STRING: 00 50 56 8A 00 02\n\n"
                              "MIBs:\n  RFC1213-MIB (2)\n");

    // The printed name, given back, names the same row.
    auto got = run("oidpeek-cmd/oidpeek", {"-o:" + name});
    EXPECT_EQ(got.exit_status, 0) << got.err;
    EXPECT_EQ(got.out, line);
    EXPECT_EQ(got.err, "");

    // A walk rooted at the full row name covers only that row's subtree, which excludes the .88.2
    // row, so the count drops to 1.
    auto again = run("oidtrek-cmd/oidtrek", {"-os:" + name});
    EXPECT_EQ(again.exit_status, 0) << again.err;
    EXPECT_EQ(again.out, line + "\nMIBs:\n  RFC1213-MIB (1)\n");
}

}  // namespace
