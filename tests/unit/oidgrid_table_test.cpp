/*
 * Checks the order in which table_outcome ranks the ends of a table run: the write's outcome, a
 * walk error, the count of genErr skips and the no-column flag. The helper outcome builds a
 * WriteOutcome, pairs it with a WalkResult and the fixed walked OID, and turns a success into the
 * text "success", so each row compares as one plain string.
 */
#include "oidgrid-cmd/table.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using oidgrid::WalkResult;
using oidgrid::WriteOutcome;
using Kind = WriteOutcome::Kind;

const std::vector<std::uint32_t> walked{1, 3, 6, 1, 2, 1, 2, 2};

std::string outcome(Kind kind, std::optional<std::string> walk_error, std::uint64_t skips, bool no_column) {
    // Only a Failed write carries a message, so the other kinds show that table_outcome goes by
    // the kind and not by the text.
    WriteOutcome written{kind, kind == Kind::Failed ? "failed to write output: No space left on device" : ""};
    auto r = oidgrid::table_outcome(written, WalkResult{std::move(walk_error), skips}, no_column, walked);
    return r ? "success" : r.error();
}

TEST(OidgridOutcome, Precedence) {
    const std::string walk_failed = "SNMP walk failed: timeout";
    const std::string no_column =
        "none of the variables under .1.3.6.1.2.1.2.2 is a column of a table entry; give the table or its entry";
    struct Case {
        Kind kind;
        std::optional<std::string> walk_error;
        std::uint64_t skips;
        bool no_column;
        std::string result;
    };
    const std::vector<Case> cases = {
        {Kind::ReaderGone, walk_failed, 3, true, "success"},  // the reader left: nothing else counts
        {Kind::Failed, walk_failed, 3, true, walk_failed},    // the walk's error before the write failure
        {Kind::Failed, std::nullopt, 3, true, "failed to write output: No space left on device"},
        {Kind::Written, std::nullopt, 3, true, no_column},
        {Kind::Written, std::nullopt, 1, false, "the table is incomplete: the agent returned genErr once"},
        {Kind::Written, std::nullopt, 4, false, "the table is incomplete: the agent returned genErr in 4 places"},
        {Kind::Written, walk_failed, 0, false, walk_failed},
        {Kind::Written, std::nullopt, 0, false, "success"},
    };
    // The expected text also labels the failure, so a wrong row is named by the result it
    // expected.
    for (const auto& c : cases) EXPECT_EQ(outcome(c.kind, c.walk_error, c.skips, c.no_column), c.result) << c.result;
}

}  // namespace
