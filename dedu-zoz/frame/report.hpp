// Warning and error lines on standard error, and the exit statuses.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dedu {

struct MibCatalog;

enum class ExitStatus : std::uint8_t {
    Success = 0,  // also after help, version and a dry run
    Failure = 1,  // the runtime did not start or the operation failed at run time
    Usage = 2,    // a usage error found before anything was sent
};

inline int exit_code(ExitStatus status) { return static_cast<int>(status); }

// "{program}: warning: {text}\n"
std::string warning_text(std::string_view program, std::string_view text);
// "{program}: {message}\n"
std::string error_text(std::string_view program, std::string_view message);

// Each writes its one line to standard error in a single write.
void warning_line(std::string_view program, std::string_view text);
void error_line(std::string_view program, std::string_view message);

// Writes every warning in order and leaves the list empty.
void print_warnings(std::string_view program, std::vector<std::string>& warnings);

// Takes the catalog's warnings out and prints them; does nothing without a catalog.
void print_warnings(std::string_view program, MibCatalog* catalog);

}  // namespace dedu
