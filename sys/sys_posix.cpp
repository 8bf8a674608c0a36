// The POSIX side of sys/.
#include "sys/sys.hpp"

#if !defined(_WIN32)

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace sys {

std::vector<OsString> arguments(int argc, char** argv) {
    std::vector<OsString> args;
    args.reserve(argc > 0 ? static_cast<std::size_t>(argc) : 0);
    for (int i = 0; i < argc; ++i) args.emplace_back(argv[i] ? argv[i] : "");
    return args;
}

std::optional<std::filesystem::path> executable_path() {
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return std::nullopt;
    return p;
}

std::optional<std::string> env(const char* name) {
    const char* v = std::getenv(name);
    if (!v) return std::nullopt;
    return std::string(v);
}

std::expected<void, WriteFailure> write(Stream stream, std::string_view text) {
    int fd = stream == Stream::Out ? 1 : 2;
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(WriteFailure{errno == EPIPE, std::string(std::strerror(errno))});
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return {};
}

void hold_standard_streams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The wrong direction on purpose: the stream stays as unusable as a
        // closed one (EBADF), while the number is taken.
        const int flags = (fd == 0 ? O_WRONLY : O_RDONLY) | O_NOCTTY;
        int placeholder = -1;
        do placeholder = ::open("/dev/null", flags);
        while (placeholder < 0 && errno == EINTR);
        // Without /dev/null the stream stays closed: there is nowhere to say so.
        if (placeholder < 0 || placeholder == fd) continue;
        ::dup2(placeholder, fd);
        ::close(placeholder);
    }
}

void prepare_output() { std::signal(SIGPIPE, SIG_IGN); }

bool is_terminal(Stream stream) { return ::isatty(stream == Stream::Out ? 1 : 2) == 1; }

std::expected<void, std::string> random_bytes(std::span<std::uint8_t> buffer) {
    std::size_t done = 0;
    while (done < buffer.size()) {
        ssize_t n = ::getrandom(buffer.data() + done, buffer.size() - done, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(std::string(std::strerror(errno)));
        }
        done += static_cast<std::size_t>(n);
    }
    return {};
}

std::uint64_t uptime_ms() {
    timespec ts{};
    ::clock_gettime(CLOCK_BOOTTIME, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
}

std::uint64_t system_time_100ns() {
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    // 1601-01-01 lies 11644473600 s before 1970-01-01.
    const std::int64_t seconds = static_cast<std::int64_t>(ts.tv_sec) + 11644473600;
    if (seconds < 0) return 0;
    constexpr std::uint64_t per_second = 10000000;
    if (static_cast<std::uint64_t>(seconds) > UINT64_MAX / per_second - 1) return UINT64_MAX;
    return static_cast<std::uint64_t>(seconds) * per_second + static_cast<std::uint64_t>(ts.tv_nsec) / 100;
}

std::optional<std::string> host_name_file() {
    auto text = read_file("/proc/sys/kernel/hostname");
    if (!text) return std::nullopt;
    return std::move(*text);
}

namespace {

// Appends what the descriptor holds up to its end, refusing as soon as more
// than max_bytes would be held.
std::expected<void, ReadFileError> read_to_end(int fd, std::uintmax_t max_bytes, std::string& data) {
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(ReadFileError{false, std::strerror(errno)});
        }
        if (n == 0) return {};
        if (static_cast<std::uintmax_t>(n) > max_bytes - data.size()) return std::unexpected(ReadFileError{true, {}});
        data.append(buf, static_cast<std::size_t>(n));
    }
}

struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
};

}  // namespace

std::expected<std::string, std::string> read_file(const std::filesystem::path& path) {
    auto data = read_bounded(path, UINTMAX_MAX);
    if (!data) return std::unexpected(std::move(data.error().text));
    return std::move(*data);
}

std::expected<std::string, ReadFileError> read_regular_file(const std::filesystem::path& path,
                                                            std::uintmax_t max_bytes) {
    auto kind_problem = [](const struct stat& st) -> std::optional<ReadFileError> {
        if (S_ISDIR(st.st_mode)) return ReadFileError{false, std::strerror(EISDIR)};
        if (!S_ISREG(st.st_mode)) return ReadFileError{false, "not a regular file"};
        return std::nullopt;
    };
    // Checked before opening, since opening some devices has effects of its own.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::unexpected(ReadFileError{false, std::strerror(errno)});
    if (auto problem = kind_problem(st)) return std::unexpected(std::move(*problem));
    int fd = -1;
    do fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return std::unexpected(ReadFileError{false, std::strerror(errno)});
    Closer closer{fd};
    // The name may have been replaced between the two looks.
    if (::fstat(fd, &st) != 0) return std::unexpected(ReadFileError{false, std::strerror(errno)});
    if (auto problem = kind_problem(st)) return std::unexpected(std::move(*problem));
    if (st.st_size < 0 || static_cast<std::uintmax_t>(st.st_size) > max_bytes)
        return std::unexpected(ReadFileError{true, {}});
    std::string data;
    data.reserve(static_cast<std::size_t>(st.st_size));
    if (auto read = read_to_end(fd, max_bytes, data); !read) return std::unexpected(std::move(read.error()));
    return data;
}

std::expected<std::string, std::string> read_stdin() {
    auto data = read_bounded(std::nullopt, UINTMAX_MAX);
    if (!data) return std::unexpected(std::move(data.error().text));
    return std::move(*data);
}

std::expected<std::string, ReadFileError> read_bounded(const std::optional<std::filesystem::path>& path,
                                                       std::uintmax_t max_bytes) {
    int fd = 0;
    std::optional<Closer> closer;
    if (path) {
        do fd = ::open(path->c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
        while (fd < 0 && errno == EINTR);
        if (fd < 0) return std::unexpected(ReadFileError{false, std::strerror(errno)});
        closer.emplace(fd);
    }
    std::string data;
    // A regular file tells its size: a sparse or huge one is refused unread.
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        const off_t at = ::lseek(fd, 0, SEEK_CUR);
        const std::uintmax_t left = st.st_size > at && at >= 0 ? static_cast<std::uintmax_t>(st.st_size - at) : 0;
        if (left > max_bytes) return std::unexpected(ReadFileError{true, {}});
        data.reserve(static_cast<std::size_t>(left));
    }
    if (auto read = read_to_end(fd, max_bytes, data); !read) return std::unexpected(std::move(read.error()));
    return data;
}

}  // namespace sys

#endif  // !_WIN32
