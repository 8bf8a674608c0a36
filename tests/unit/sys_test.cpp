/*
 * Checks the system helpers one by one: argv copying, the executable's path, random bytes, and
 * whole-file reads with and without a size bound.
 */
#include "sys/sys.hpp"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>

#include "testdata/catalog_fixture.hpp"

TEST(Sys, ArgumentsKeepArgvOrderAndBytes) {
    // The last argument holds two bytes above ASCII, to show arguments are copied byte for byte.
    char a0[] = "/usr/bin/oidpeek", a1[] = "-r:10.0.0.1", a2[] = "\xff\xfe";
    char* argv[] = {a0, a1, a2, nullptr};
    auto args = sys::arguments(3, argv);
    ASSERT_EQ(args.size(), 3u);
    EXPECT_EQ(args[0], "/usr/bin/oidpeek");
    EXPECT_EQ(args[2], "\xff\xfe");
}

TEST(Sys, ExecutablePathIsAbsolute) {
    auto p = sys::executable_path();
    ASSERT_TRUE(p.has_value());
    EXPECT_TRUE(p->is_absolute());
}

TEST(Sys, RandomBytesFillTheBuffer) {
    std::array<std::uint8_t, 64> a{}, b{};
    ASSERT_TRUE(sys::random_bytes(a).has_value());
    ASSERT_TRUE(sys::random_bytes(b).has_value());
    // Two 64-byte draws matching by chance is vanishingly unlikely, so equality means the buffers
    // were not filled.
    EXPECT_NE(a, b);
}

TEST(Sys, ReadFileReportsMissingFile) {
    auto r = sys::read_file("/nonexistent/definitely/not/here");
    ASSERT_FALSE(r.has_value());
    // Only that a reason is given is checked, not its wording.
    EXPECT_FALSE(r.error().empty());
}

// A file of the bound is read; one byte more, a missing file, a folder and a
// device are refused, each with its own reason.
TEST(Sys, ReadRegularFileKeepsToItsBound) {
    testdata::TempFolder dir;
    testdata::write_file(dir / "four", "abcd");
    auto exact = sys::read_regular_file(dir / "four", 4);
    ASSERT_TRUE(exact.has_value());
    EXPECT_EQ(*exact, "abcd");
    // Four bytes against a bound of three: one byte over is enough to refuse.
    auto over = sys::read_regular_file(dir / "four", 3);
    ASSERT_FALSE(over.has_value());
    EXPECT_TRUE(over.error().too_large);
    const struct {
        std::filesystem::path path;
        const char* text;
    } refused[] = {
        {dir / "absent", "No such file or directory"},
        {dir.path(), "Is a directory"},
        {"/dev/null", "not a regular file"},
    };
    // Unlike read_bounded, this reader refuses /dev/null even though it holds nothing, since a
    // device is not a regular file.
    for (const auto& r : refused) {
        auto got = sys::read_regular_file(r.path, 1024);
        ASSERT_FALSE(got.has_value()) << r.path;
        EXPECT_FALSE(got.error().too_large);
        EXPECT_EQ(got.error().text, r.text);
    }
}
