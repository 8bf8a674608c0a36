/*
 * Formats warning and error lines prefixed with the program name and writes each to standard error
 * in one call. The print_warnings functions drain a list of warnings in order.
 */
#include "dedu-zoz/frame/report.hpp"

#include <fmt/format.h>

#include "dedu-zoz/catalog/mibs.hpp"
#include "sys/sys.hpp"

namespace dedu {

std::string warning_text(std::string_view program, std::string_view text) {
    return fmt::format("{}: warning: {}\n", program, text);
}

std::string error_text(std::string_view program, std::string_view message) {
    return fmt::format("{}: {}\n", program, message);
}

void warning_line(std::string_view program, std::string_view text) { sys::err(warning_text(program, text)); }

void error_line(std::string_view program, std::string_view message) { sys::err(error_text(program, message)); }

void print_warnings(std::string_view program, std::vector<std::string>& warnings) {
    std::vector<std::string> pending;
    // The swap empties the caller's list before printing, so each warning is printed once and a
    // second call prints only new ones.
    pending.swap(warnings);
    for (const std::string& text : pending) warning_line(program, text);
}

void print_warnings(std::string_view program, MibCatalog* catalog) {
    // A null catalog prints nothing.
    if (catalog) print_warnings(program, catalog->warnings);
}

}  // namespace dedu
