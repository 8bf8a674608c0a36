// The operating-system layer: everything the suite needs from the platform.
#pragma once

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

// The process's arguments, program name first. On POSIX argv is already split.
std::vector<OsString> arguments(int argc, char** argv);

// Full path of the running executable, when the platform can tell.
std::optional<std::filesystem::path> executable_path();

// An environment variable, or none when unset.
std::optional<std::string> env(const char* name);

enum class Stream { Out, Err };

// Writes the text and flushes at once, so a pipe sees each line as it is written.
// Failures are ignored: callers have no better place to report them.
void write(Stream stream, std::string_view text);
inline void out(std::string_view text) { write(Stream::Out, text); }
inline void err(std::string_view text) { write(Stream::Err, text); }

bool is_terminal(Stream stream);

// Fills the buffer from the system's random source.
std::expected<void, std::string> random_bytes(std::span<std::uint8_t> buffer);

// Milliseconds since the system started.
std::uint64_t uptime_ms();

// Reads a whole file; the error text is the platform's description.
std::expected<std::string, std::string> read_file(const std::filesystem::path& path);

// Reads standard input to its end.
std::expected<std::string, std::string> read_stdin();

}  // namespace sys
