// The Windows side of sys/.
#include "sys/sys.hpp"

#if defined(_WIN32)

#include <algorithm>
#include <cstring>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
// bcrypt.h needs windows.h before it.
// clang-format off
#include <windows.h>
#include <bcrypt.h>
// clang-format on

#include "sys/unicode.hpp"

#ifndef ENABLE_VIRTUAL_TERMINAL_PROCESSING
#define ENABLE_VIRTUAL_TERMINAL_PROCESSING 0x0004
#endif

namespace sys {

namespace {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide characters are UTF-16 code units");

std::u16string to_u16(std::wstring_view w) { return std::u16string(w.begin(), w.end()); }

// Invalid sequences become U+FFFD, one per byte, so nothing is silently lost.
std::wstring wide_from_utf8(std::string_view text) {
    std::wstring w;
    w.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t next = pos;
        auto cp = next_code_point(text, next);
        if (!cp) {
            w.push_back(L'\uFFFD');
            ++pos;
            continue;
        }
        pos = next;
        if (*cp < 0x10000) {
            w.push_back(static_cast<wchar_t>(*cp));
        } else {
            char32_t v = *cp - 0x10000;
            w.push_back(static_cast<wchar_t>(0xD800 + (v >> 10)));
            w.push_back(static_cast<wchar_t>(0xDC00 + (v & 0x3FF)));
        }
    }
    return w;
}

std::string utf8_from_wide(std::wstring_view w) { return utf16_to_utf8(to_u16(w)); }

// The system's text for an error code, without its line break.
std::string error_text(DWORD code) {
    wchar_t* buffer = nullptr;
    DWORD n =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text;
    if (n > 0 && buffer) text = utf8_from_wide(std::wstring_view(buffer, n));
    if (buffer) LocalFree(buffer);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    if (text.empty()) text = "system error " + std::to_string(code);
    return text;
}

HANDLE handle_of(Stream stream) { return GetStdHandle(stream == Stream::Out ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE); }

bool usable(HANDLE h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }

// A console handle with ANSI escape processing turned on, or false for
// anything else (pipe, file, or a console too old for escapes).
bool escape_console(HANDLE h) {
    DWORD mode = 0;
    if (!usable(h) || !GetConsoleMode(h, &mode)) return false;
    if (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) return true;
    return SetConsoleMode(h, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

}  // namespace

std::vector<OsString> arguments(int, char**) {
    const wchar_t* raw = GetCommandLineW();
    std::optional<std::u16string> line;
    if (raw) line = to_u16(raw);
    std::u16string exe;
    if (!line || line->empty()) {
        if (auto path = executable_path()) exe = to_u16(path->native());
    }
    auto parts = split_command_line(line ? std::optional<std::u16string_view>(*line) : std::nullopt, exe);
    std::vector<OsString> args;
    args.reserve(parts.size());
    for (const auto& part : parts) args.push_back(utf16_to_utf8(part));
    return args;
}

std::optional<std::filesystem::path> executable_path() {
    // Long paths can exceed MAX_PATH; the system truncates silently, so grow until it fits.
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return std::nullopt;
        if (n < buffer.size()) {
            buffer.resize(n);
            return std::filesystem::path(buffer);
        }
        if (buffer.size() >= 65536) return std::nullopt;
        buffer.resize(buffer.size() * 2);
    }
}

std::optional<std::string> env(const char* name) {
    std::wstring wname = wide_from_utf8(name);
    std::wstring value(64, L'\0');
    for (;;) {
        SetLastError(ERROR_SUCCESS);
        DWORD n = GetEnvironmentVariableW(wname.c_str(), value.data(), static_cast<DWORD>(value.size()));
        if (n == 0) {
            if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
            return std::string();
        }
        if (n < value.size()) {
            value.resize(n);
            return utf8_from_wide(value);
        }
        value.resize(n);  // n is the size needed, terminator included
    }
}

std::expected<void, WriteFailure> write(Stream stream, std::string_view text) {
    if (text.empty()) return {};
    HANDLE h = handle_of(stream);
    // Started without the stream, or it was forgotten at start: the text is lost.
    if (!usable(h)) return std::unexpected(WriteFailure{false, error_text(ERROR_INVALID_HANDLE)});
    auto failed = [] {
        DWORD code = GetLastError();
        // The reader has gone: ERROR_NO_DATA (the pipe is being closed),
        // ERROR_BROKEN_PIPE, WSAESHUTDOWN for a socket as standard output, and
        // ERROR_PIPE_NOT_CONNECTED, which Wine gives for a pipe whose reader ended.
        const bool gone = code == ERROR_BROKEN_PIPE || code == ERROR_NO_DATA || code == ERROR_PIPE_NOT_CONNECTED ||
                          code == 10058;  // WSAESHUTDOWN
        return std::unexpected(WriteFailure{gone, error_text(code)});
    };
    DWORD mode = 0;
    if (GetConsoleMode(h, &mode)) {
        escape_console(h);
        std::wstring w = wide_from_utf8(text);
        const wchar_t* p = w.data();
        std::size_t left = w.size();
        while (left > 0) {
            // Bounded chunks, never splitting a surrogate pair.
            DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(left, 8192));
            if (chunk < left && p[chunk - 1] >= 0xD800 && p[chunk - 1] <= 0xDBFF) --chunk;
            DWORD done = 0;
            if (!WriteConsoleW(h, p, chunk, &done, nullptr)) return failed();
            if (done == 0) return std::unexpected(WriteFailure{false, "the console took no characters"});
            p += done;
            left -= done;
        }
        return {};
    }
    // Pipes and files take the bytes as they are; the system's own cache
    // writes a file to disk, so nothing is flushed here.
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(left, 1u << 30));
        DWORD done = 0;
        if (!WriteFile(h, p, chunk, &done, nullptr)) return failed();
        if (done == 0) return std::unexpected(WriteFailure{false, "no bytes were written"});
        p += done;
        left -= done;
    }
    return {};
}

void hold_standard_streams() {
    for (DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
        HANDLE h = GetStdHandle(which);
        if (!usable(h)) continue;
        // A value the parent handed over without the handle itself: a handle
        // opened later could get that value and take the stream's text.
        SetLastError(NO_ERROR);
        if (GetFileType(h) == FILE_TYPE_UNKNOWN && GetLastError() == ERROR_INVALID_HANDLE) SetStdHandle(which, nullptr);
    }
}

// Windows has no SIGPIPE: a write to a closed pipe already fails with
// ERROR_NO_DATA or ERROR_BROKEN_PIPE.
void prepare_output() {}

bool is_terminal(Stream stream) { return escape_console(handle_of(stream)); }

std::expected<void, std::string> random_bytes(std::span<std::uint8_t> buffer) {
    std::size_t done = 0;
    while (done < buffer.size()) {
        ULONG chunk = static_cast<ULONG>(std::min<std::size_t>(buffer.size() - done, 1u << 30));
        NTSTATUS status = BCryptGenRandom(nullptr, buffer.data() + done, chunk, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
        if (status < 0)
            return std::unexpected("the system random source failed (status " + std::to_string(status) + ")");
        done += chunk;
    }
    return {};
}

std::uint64_t uptime_ms() { return GetTickCount64(); }

std::uint64_t system_time_100ns() {
    FILETIME ft{};
    GetSystemTimeAsFileTime(&ft);
    return (static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

std::optional<std::string> host_name_file() {
    auto text = read_file(std::filesystem::path(L"/proc/sys/kernel/hostname"));
    if (!text) return std::nullopt;
    return std::move(*text);
}

namespace {

// Appends what the handle holds up to its end (for a pipe: until its writer
// closes it), refusing as soon as more than max_bytes would be held.
std::expected<void, ReadFileError> read_to_end(HANDLE h, std::uintmax_t max_bytes, std::string& data) {
    char buf[65536];
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(h, buf, sizeof buf, &n, nullptr)) {
            DWORD code = GetLastError();
            if (code == ERROR_BROKEN_PIPE) return {};
            return std::unexpected(ReadFileError{false, error_text(code)});
        }
        if (n == 0) return {};
        if (n > max_bytes - data.size()) return std::unexpected(ReadFileError{true, {}});
        data.append(buf, n);
    }
}

HANDLE open_for_reading(const std::filesystem::path& path) {
    return CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

struct Closer {
    HANDLE h;
    ~Closer() { CloseHandle(h); }
};

// Typed text comes as UTF-16; Ctrl+Z at the start of a line ends it.
std::expected<std::string, ReadFileError> read_console(HANDLE h, std::uintmax_t max_bytes) {
    std::wstring typed;
    wchar_t buf[4096];
    for (;;) {
        DWORD n = 0;
        if (!ReadConsoleW(h, buf, static_cast<DWORD>(std::size(buf)), &n, nullptr))
            return std::unexpected(ReadFileError{false, error_text(GetLastError())});
        if (n == 0) break;
        std::wstring_view chunk(buf, n);
        std::size_t stop = chunk.find(L'\x1A');
        typed.append(chunk.substr(0, stop));
        // Every UTF-16 unit makes at least one byte.
        if (typed.size() > max_bytes) return std::unexpected(ReadFileError{true, {}});
        if (stop != std::wstring_view::npos) break;
    }
    std::string text = utf8_from_wide(typed);
    if (text.size() > max_bytes) return std::unexpected(ReadFileError{true, {}});
    return text;
}

}  // namespace

std::expected<std::string, std::string> read_file(const std::filesystem::path& path) {
    auto data = read_bounded(path, UINTMAX_MAX);
    if (!data) return std::unexpected(std::move(data.error().text));
    return std::move(*data);
}

std::expected<std::string, ReadFileError> read_regular_file(const std::filesystem::path& path,
                                                            std::uintmax_t max_bytes) {
    HANDLE h = open_for_reading(path);
    if (h == INVALID_HANDLE_VALUE) return std::unexpected(ReadFileError{false, error_text(GetLastError())});
    Closer closer{h};
    // A pipe or a device (CON, NUL, COM1) is not a file of the disk.
    if (GetFileType(h) != FILE_TYPE_DISK) return std::unexpected(ReadFileError{false, "not a regular file"});
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(h, &size)) return std::unexpected(ReadFileError{false, error_text(GetLastError())});
    if (size.QuadPart < 0 || static_cast<std::uintmax_t>(size.QuadPart) > max_bytes)
        return std::unexpected(ReadFileError{true, {}});
    std::string data;
    data.reserve(static_cast<std::size_t>(size.QuadPart));
    if (auto read = read_to_end(h, max_bytes, data); !read) return std::unexpected(std::move(read.error()));
    return data;
}

std::expected<std::string, std::string> read_stdin() {
    auto data = read_bounded(std::nullopt, UINTMAX_MAX);
    if (!data) return std::unexpected(std::move(data.error().text));
    return std::move(*data);
}

std::expected<std::string, ReadFileError> read_bounded(const std::optional<std::filesystem::path>& path,
                                                       std::uintmax_t max_bytes) {
    HANDLE h = INVALID_HANDLE_VALUE;
    std::optional<Closer> closer;
    if (path) {
        h = open_for_reading(*path);
        if (h == INVALID_HANDLE_VALUE) return std::unexpected(ReadFileError{false, error_text(GetLastError())});
        closer.emplace(h);
    } else {
        h = GetStdHandle(STD_INPUT_HANDLE);
        if (!usable(h)) return std::string();
        DWORD mode = 0;
        if (GetConsoleMode(h, &mode)) return read_console(h, max_bytes);
    }
    std::string data;
    // A file of the disk tells its size: a huge one is refused unread.
    LARGE_INTEGER size{};
    if (GetFileType(h) == FILE_TYPE_DISK && GetFileSizeEx(h, &size) && size.QuadPart >= 0) {
        if (static_cast<std::uintmax_t>(size.QuadPart) > max_bytes) return std::unexpected(ReadFileError{true, {}});
        data.reserve(static_cast<std::size_t>(size.QuadPart));
    }
    if (auto read = read_to_end(h, max_bytes, data); !read) return std::unexpected(std::move(read.error()));
    return data;
}

}  // namespace sys

#endif  // _WIN32
