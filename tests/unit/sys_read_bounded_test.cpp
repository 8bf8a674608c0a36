#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "sys/sys.hpp"
#include "testdata/catalog_fixture.hpp"

namespace {

// Files, devices, FIFOs and standard input alike: what fits is read whole,
// anything past the bound is refused with too_large, and a folder or a
// missing file keep the system's own reasons.
TEST(SysReadBounded, EveryKindOfInputKeepsToTheBound) {
    testdata::TempFolder dir;
    testdata::write_file(dir / "four", "abcd");
    // Sparse: refused by its size, never read.
    {
        testdata::write_file(dir / "huge", "x");
        std::filesystem::resize_file(dir / "huge", std::uintmax_t{1} << 40);
    }
    const struct {
        std::filesystem::path path;
        std::uintmax_t bound;
        std::optional<std::string> content;  // none: refused
        bool too_large;
        const char* reason;
    } cases[] = {
        {dir / "four", 4, "abcd", false, ""},
        {"/dev/null", 0, "", false, ""},
        {dir / "four", 3, std::nullopt, true, ""},
        {dir / "huge", 1024, std::nullopt, true, ""},
        {"/dev/zero", 1 << 20, std::nullopt, true, ""},
        {dir / "absent", 1024, std::nullopt, false, "No such file or directory"},
        {dir.path(), 1024, std::nullopt, false, "Is a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.string() + " " + std::to_string(c.bound));
        auto got = sys::read_bounded(c.path, c.bound);
        if (c.content) {
            ASSERT_TRUE(got.has_value()) << got.error().text;
            EXPECT_EQ(*got, *c.content);
            continue;
        }
        ASSERT_FALSE(got.has_value());
        EXPECT_EQ(got.error().too_large, c.too_large);
        EXPECT_EQ(got.error().text, c.reason);
    }
}

TEST(SysReadBounded, AFifoIsReadUntilItsWriterCloses) {
    testdata::TempFolder dir;
    const std::filesystem::path fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    sys::prepare_output();  // the writer's end fails, rather than ending the test, once the reader stops
    for (const std::size_t bound : {std::size_t{100000}, std::size_t{99999}}) {
        std::thread writer([&] {
            const int fd = ::open(fifo.c_str(), O_WRONLY);
            const std::string chunk(1000, 'a');
            // The reader may stop early and close its end: the rest then fails.
            for (int k = 0; k < 100 && fd >= 0; ++k)
                if (::write(fd, chunk.data(), chunk.size()) < 0) break;
            if (fd >= 0) ::close(fd);
        });
        auto got = sys::read_bounded(fifo, bound);
        writer.join();
        if (bound == 100000) {
            ASSERT_TRUE(got.has_value()) << got.error().text;
            EXPECT_EQ(got->size(), 100000u);
        } else {
            ASSERT_FALSE(got.has_value());
            EXPECT_TRUE(got.error().too_large);
        }
    }
}

}  // namespace
