#include "dedu-zoz/typing/variables.hpp"

#include <fmt/format.h>

namespace dedu {

std::vector<std::string> empty_value_step(std::vector<std::string> args, std::string_view value_option) {
    std::vector<std::string> out;
    out.reserve(args.size() + 1);
    bool after_dashes = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i > 0 && !after_dashes) {
            if (args[i] == "--") {
                after_dashes = true;
            } else if (args[i] == "-val:" || args[i] == "-val=") {
                out.emplace_back(value_option);
                out.emplace_back();
                continue;
            }
        }
        out.push_back(std::move(args[i]));
    }
    return out;
}

std::expected<std::vector<GivenVariable>, std::string> gather_variables(std::span<const std::string> vb_texts,
                                                                        const std::optional<std::string>& vbf_path) {
    auto lines = read_varbind_file(vb_texts, vbf_path);
    if (!lines) return std::unexpected(std::move(lines.error()));
    std::vector<GivenVariable> out;
    out.reserve(lines->size());
    for (VarbindLine& line : *lines) {
        out.push_back(GivenVariable{std::move(line.oid_text), std::move(line.value_text), line.value_type,
                                    std::move(line.source)});
    }
    return out;
}

std::string source_label(const std::optional<VarbindSource>& source) {
    if (!source) return "-o";
    return varbind_source_text(*source);
}

std::size_t ArcsHash::operator()(const std::vector<std::uint32_t>& arcs) const noexcept {
    // FNV-1a with a whole arc at a time, its high bits folded in at the end.
    std::uint64_t h = 14695981039346656037ull;
    for (std::uint32_t arc : arcs) {
        h ^= arc;
        h *= 1099511628211ull;
    }
    return static_cast<std::size_t>(h ^ (h >> 32));
}

std::string with_source(const std::optional<VarbindSource>& source, std::string_view message) {
    if (!source || !source->file) return std::string(message);
    return fmt::format("{}: {}", varbind_source_text(*source), message);
}

}  // namespace dedu
