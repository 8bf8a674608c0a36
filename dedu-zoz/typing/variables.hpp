// The variables a writing program (oidpoke, oidentry, oidnotify) is given: the
// empty-value step of its command line, the -vb and -vbf lists, and the labels
// and prefixes that name where a variable came from in messages.
#pragma once

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dedu-zoz/typing/varbinds.hpp"

namespace dedu {

// Before the colon rewriting: up to the first "--", an argument that is exactly
// "-val:" or "-val=" becomes `value_option` (such as "--value") and an empty
// argument, so that "-val:" gives an empty value. The program path passes as it is.
std::vector<std::string> empty_value_step(std::vector<std::string> args, std::string_view value_option);

// One variable as the user wrote it. No source: the program's own single-variable
// option (oidpoke's -o).
struct GivenVariable {
    std::string oid_text;
    std::string value_text;
    std::optional<ValueType> value_type;
    std::optional<VarbindSource> source;
};

// The -vbf file's variables (path "-": standard input) in line order, then the -vb
// texts in order; the error is read_varbind_file's finished text.
std::expected<std::vector<GivenVariable>, std::string> gather_variables(std::span<const std::string> vb_texts,
                                                                        const std::optional<std::string>& vbf_path);

// "-o" without a source, "-vb" for a -vb text, "{} line {}" for a file line.
std::string source_label(const std::optional<VarbindSource>& source);

// "{} line {}: {message}" for a file line; the message alone otherwise.
std::string with_source(const std::optional<VarbindSource>& source, std::string_view message);

}  // namespace dedu
