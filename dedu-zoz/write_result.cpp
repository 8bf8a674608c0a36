/*
 * Writes a writing program's result to standard output, keeping its status when the write succeeds
 * or meets only a broken pipe, and otherwise reporting the failure.
 */
#include "dedu-zoz/write_result.hpp"

#include <fmt/format.h>

#include "dedu-zoz/report.hpp"
#include "sys/sys.hpp"

namespace dedu {

int write_result(std::string_view program, std::string_view text, int status) {
    auto written = sys::out(text);
    if (written || written.error().broken_pipe) return status;
    error_line(program, fmt::format("failed to write output: {}", written.error().text));
    return exit_code(ExitStatus::Failure);
}

}  // namespace dedu
