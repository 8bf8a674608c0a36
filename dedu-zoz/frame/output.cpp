/*
 * Writes standard output through sys::out and sorts failures into two kinds. A broken pipe sets
 * reader_gone_, and any other failure stores its message. Once either is set, every later write is
 * skipped. The one-shot helpers make a fresh writer each time and report only the stored failure
 * as an error.
 */
#include "dedu-zoz/frame/output.hpp"

#include <fmt/format.h>

#include "sys/sys.hpp"

namespace dedu {

bool StdoutWriter::write(std::string_view text) {
    // Once the output has ended, nothing more is written, so one failure is recorded at most once.
    if (ended()) return false;
    auto written = sys::out(text);
    if (written) return true;
    if (written.error().broken_pipe) reader_gone_ = true;
    else failure_ = fmt::format("failed to write output: {}", written.error().text);
    return false;
}

bool StdoutWriter::line(std::string_view text) {
    std::string whole;
    whole.reserve(text.size() + 1);
    // Text and line feed are joined in one buffer so they go out in a single write.
    whole.append(text).push_back('\n');
    return write(whole);
}

namespace {

std::expected<void, std::string> outcome(const StdoutWriter& out) {
    if (out.failure()) return std::unexpected(*out.failure());
    return {};
}

}  // namespace

std::expected<void, std::string> write_result_line(std::string_view text) {
    StdoutWriter out;
    out.line(text);
    // A reader that has gone leaves failure() empty, so this still succeeds.
    return outcome(out);
}

std::expected<void, std::string> write_result_text(std::string_view text) {
    StdoutWriter out;
    out.write(text);
    return outcome(out);
}

}  // namespace dedu
