#include "dedu-zoz/frame/output.hpp"

#include <fmt/format.h>

#include "sys/sys.hpp"

namespace dedu {

namespace {

std::mutex& stdout_mutex() {
    static std::mutex m;
    return m;
}

}  // namespace

StdoutLock::StdoutLock() : lock_(stdout_mutex()) {}

bool StdoutLock::write(std::string_view text) {
    if (ended()) return false;
    auto written = sys::out(text);
    if (written) return true;
    if (written.error().broken_pipe) reader_gone_ = true;
    else failure_ = fmt::format("failed to write output: {}", written.error().text);
    return false;
}

bool StdoutLock::line(std::string_view text) {
    std::string whole;
    whole.reserve(text.size() + 1);
    whole.append(text).push_back('\n');
    return write(whole);
}

std::optional<std::string> write_result_line(std::string_view text) {
    StdoutLock out;
    out.line(text);
    return out.failure();
}

std::optional<std::string> write_result_text(std::string_view text) {
    StdoutLock out;
    out.write(text);
    return out.failure();
}

}  // namespace dedu
