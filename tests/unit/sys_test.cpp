#include "sys/sys.hpp"

#include <gtest/gtest.h>

#include <array>

TEST(Sys, ArgumentsKeepArgvOrderAndBytes) {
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
    EXPECT_NE(a, b);
}

TEST(Sys, ReadFileReportsMissingFile) {
    auto r = sys::read_file("/nonexistent/definitely/not/here");
    ASSERT_FALSE(r.has_value());
    EXPECT_FALSE(r.error().empty());
}
