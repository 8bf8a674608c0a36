// Results on standard output, with write failures told apart: when the
// reader of a pipe has gone, output ends quietly (success); any other
// failure is the error "failed to write output: {}" (status 1).
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace dedu {

// Writes standard output and remembers how it ended, for programs that
// print as they go (walk, table): main makes one before the operation, and
// every line goes through it.
//
//     dedu::StdoutWriter out;
//     for (...) if (!out.line(row)) break;     // the output has ended
//     if (auto failed = out.failure()) return std::unexpected(*failed);
class StdoutWriter {
public:
    StdoutWriter() = default;
    StdoutWriter(const StdoutWriter&) = delete;
    StdoutWriter& operator=(const StdoutWriter&) = delete;

    // Writes the text whole. False once the output has ended (the reader
    // left or a write failed); later writes then write nothing.
    bool write(std::string_view text);
    // The text and "\n" in one write.
    bool line(std::string_view text);

    bool ended() const { return reader_gone_ || failure_.has_value(); }
    // The reader of the pipe has gone: stop printing, end with success.
    bool reader_gone() const { return reader_gone_; }
    // "failed to write output: {}" after any other failure, else none.
    const std::optional<std::string>& failure() const { return failure_; }

private:
    bool reader_gone_ = false;
    std::optional<std::string> failure_;
};

// For programs that print one result: writes the text and "\n". Done when
// it was written or the reader has gone; else "failed to write output: {}".
std::expected<void, std::string> write_result_line(std::string_view text);

// The same for a text that ends with its own line feed.
std::expected<void, std::string> write_result_text(std::string_view text);

}  // namespace dedu
