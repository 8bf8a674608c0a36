/*
 * Tests the report helpers shared by the command-line tools. They cover the text of warning and
 * error lines, the numeric exit codes, and print_warnings writing a warnings list, or a catalog's
 * warnings, to standard error and then emptying it.
 */
#include "dedu-zoz/frame/report.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dedu-zoz/catalog/mibs.hpp"

namespace {

TEST(Report, LineTexts) {
    // Warnings get "warning:" after the program name; error lines have the program name only.
    EXPECT_EQ(dedu::warning_text("oidpeek", "cannot open folder"), "oidpeek: warning: cannot open folder\n");
    EXPECT_EQ(dedu::error_text("oidtrek", "host is required"), "oidtrek: host is required\n");
    EXPECT_EQ(dedu::error_text("oidnotify", ""), "oidnotify: \n");
}

TEST(Report, ExitStatusCodes) {
    EXPECT_EQ(dedu::exit_code(dedu::ExitStatus::Success), 0);
    EXPECT_EQ(dedu::exit_code(dedu::ExitStatus::Failure), 1);
    EXPECT_EQ(dedu::exit_code(dedu::ExitStatus::Usage), 2);
}

TEST(Report, PrintWarningsEmptiesTheList) {
    // The braces show the warning text is printed as it stands and is not treated as a format
    // string.
    std::vector<std::string> warnings = {"first", "second: with {} braces"};
    testing::internal::CaptureStderr();
    dedu::print_warnings("oidpoke", warnings);
    std::string written = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(written, "oidpoke: warning: first\noidpoke: warning: second: with {} braces\n");

    // a second call prints only what was added since
    warnings.push_back("third");
    testing::internal::CaptureStderr();
    dedu::print_warnings("oidpoke", warnings);
    // This call finds the list already emptied and writes nothing more.
    dedu::print_warnings("oidpoke", warnings);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "oidpoke: warning: third\n");
    EXPECT_TRUE(warnings.empty());
}

TEST(PrintWarnings, TakesTheCatalogWarningsOut) {
    dedu::MibCatalog catalog;
    catalog.warnings = {"first", "second"};
    ::testing::internal::CaptureStderr();
    dedu::print_warnings("oidpeek", &catalog);
    // A null catalog is accepted and adds no output.
    dedu::print_warnings("oidpeek", nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "oidpeek: warning: first\noidpeek: warning: second\n");
    EXPECT_TRUE(catalog.warnings.empty());
}

TEST(Report, ErrorLineGoesToStandardError) {
    testing::internal::CaptureStderr();
    dedu::error_line("oidgrid", "option -q does not take a value");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "oidgrid: option -q does not take a value\n");
}

}  // namespace
