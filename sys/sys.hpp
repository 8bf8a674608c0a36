// The operating-system layer: everything the suite needs from the platform.
// The interface is the same everywhere; sys_posix.cpp and sys_windows.cpp
// hold the two implementations.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sys {

// One command-line argument as the platform hands it over: bytes that are
// UTF-8 when the argument is valid Unicode (on Windows, the UTF-16 argument
// converted with unpaired surrogates kept as invalid sequences).
using OsString = std::string;

// The process's arguments, program name first. On POSIX argv is already
// split. On Windows argc and argv are not used: the raw wide command line is
// split by split_command_line, with the executable's path for an empty line.
std::vector<OsString> arguments(int argc, char** argv);

// Splits a raw UTF-16 command line into arguments, program name first, by
// the usual Windows rules for quotes and backslashes. An absent or empty line
// gives the executable's path alone (empty when the platform cannot tell).
// Pure: the same on every platform.
std::vector<std::u16string> split_command_line(std::optional<std::u16string_view> line,
                                               std::u16string_view executable_path);

// A path from UTF-8 text, such as an argument. Use it in place of
// std::filesystem::path(std::string): on Windows that reads the bytes in the
// C library's locale and garbles every non-ASCII name.
inline std::filesystem::path path_from_utf8(std::string_view text) {
#if defined(_WIN32)
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
#else
    return std::filesystem::path(std::string(text));  // bytes as given, valid UTF-8 or not
#endif
}

// Full path of the running executable, when the platform can tell.
std::optional<std::filesystem::path> executable_path();

// An environment variable as UTF-8, or none when unset.
std::optional<std::string> env(const char* name);

enum class Stream { Out, Err };

// Why a write did not go through: the reader of a pipe has gone (its end
// was closed), or any other failure with the platform's description.
struct WriteFailure {
    bool broken_pipe = false;
    std::string text;
};

// Writes the whole UTF-8 text at once, unbuffered, so a pipe sees each line
// as it is written. A pipe or file gets the bytes unchanged; a Windows
// console gets the text as UTF-16 (invalid sequences shown as U+FFFD) with
// ANSI escape sequences turned on. A stream that was closed when the program
// started fails, as any other write that does not go through.
std::expected<void, WriteFailure> write(Stream stream, std::string_view text);
inline std::expected<void, WriteFailure> out(std::string_view text) { return write(Stream::Out, text); }
inline std::expected<void, WriteFailure> err(std::string_view text) { return write(Stream::Err, text); }

// Keeps a stream that the program was started without closed for good:
// POSIX gives each closed descriptor 0, 1 and 2 a placeholder on /dev/null
// that no later open can take and that fails every write (standard output
// and error) or read (standard input) with EBADF; Windows forgets a standard
// handle that is not open in this process, so a later handle that happens to
// get its value is never written to. Called first thing, before anything
// opens a descriptor.
void hold_standard_streams();

// Makes a write to a closed pipe fail with a broken-pipe error instead of
// ending the process (SIGPIPE ignored on POSIX; nothing to do on Windows).
// Called once at program start.
void prepare_output();

// True for a terminal, or a Windows console that takes ANSI escape sequences.
bool is_terminal(Stream stream);

// Fills the buffer from the system's random source.
std::expected<void, std::string> random_bytes(std::span<std::uint8_t> buffer);

// Four octets of the random source read as one big-endian number.
std::expected<std::uint32_t, std::string> random_u32();

// Milliseconds since the system started.
std::uint64_t uptime_ms();

// The system clock (UTC) in 100-nanosecond intervals since 1601-01-01; 0 for
// a clock before that day.
std::uint64_t system_time_100ns();

// The text of /proc/sys/kernel/hostname, or none when it cannot be read.
std::optional<std::string> host_name_file();

// Reads a whole file; the error text is the platform's description.
std::expected<std::string, std::string> read_file(const std::filesystem::path& path);

// Why read_regular_file refused or failed: too_large when the file holds
// more than the bytes allowed, else the text says why.
struct ReadFileError {
    bool too_large = false;
    std::string text;
};

// Reads a whole regular file of at most max_bytes bytes. Opening never waits
// (a FIFO does not block); a folder fails with the platform's text, any other
// kind of file with "not a regular file". What is read stays within the bound
// even when the file is a device or grows while it is read.
std::expected<std::string, ReadFileError> read_regular_file(const std::filesystem::path& path,
                                                            std::uintmax_t max_bytes);

// Reads standard input to its end (text typed at a Windows console as UTF-8).
std::expected<std::string, std::string> read_stdin();

// Reads at most max_bytes of a file, a pipe, a FIFO or a device (read_file's
// opening and errors), or of standard input when there is no path. A regular
// file is refused by its size before it is read; anything else is read until
// it ends or passes the bound, so an endless device such as /dev/zero ends at
// once. A FIFO that no one opens for writing waits, as any reader of it does.
std::expected<std::string, ReadFileError> read_bounded(const std::optional<std::filesystem::path>& path,
                                                       std::uintmax_t max_bytes);

}  // namespace sys
