#include "dedu-zoz/colon.hpp"

#include <fmt/format.h>

#include "sys/unicode.hpp"

namespace dedu {

namespace {

bool is_blank(char16_t c) { return c == u' ' || c == u'\t'; }

}  // namespace

std::vector<std::u16string> split_command_line(std::optional<std::u16string_view> line,
                                               std::u16string_view executable_path) {
    std::vector<std::u16string> args;
    if (!line || line->empty()) {
        args.emplace_back(executable_path);
        return args;
    }
    std::u16string_view s = *line;
    std::size_t i = 0;
    const std::size_t n = s.size();

    // The program name: quotes only group, backslashes are literal.
    {
        std::u16string name;
        bool quoted = false;
        for (; i < n; ++i) {
            char16_t c = s[i];
            if (c == u'"') {
                quoted = !quoted;
            } else if (!quoted && is_blank(c)) {
                break;
            } else {
                name.push_back(c);
            }
        }
        args.push_back(std::move(name));
        while (i < n && is_blank(s[i])) ++i;
    }

    std::u16string current;
    bool quoted = false;
    while (i < n) {
        char16_t c = s[i];
        if (!quoted && is_blank(c)) {
            args.push_back(std::move(current));
            current.clear();
            while (i < n && is_blank(s[i])) ++i;
        } else if (c == u'\\') {
            std::size_t run = 0;
            while (i < n && s[i] == u'\\') {
                ++run;
                ++i;
            }
            if (i < n && s[i] == u'"') {
                current.append(run / 2, u'\\');
                if (run % 2 == 1) {
                    current.push_back(u'"');
                    ++i;
                }
            } else {
                current.append(run, u'\\');
            }
        } else if (c == u'"' && !quoted) {
            quoted = true;
            ++i;
        } else if (c == u'"') {
            if (i + 1 < n && s[i + 1] == u'"') {
                current.push_back(u'"');
                i += 2;
            } else if (i + 1 == n) {
                args.push_back(std::move(current));
                return args;
            } else {
                quoted = false;
                ++i;
            }
        } else {
            current.push_back(c);
            ++i;
        }
    }
    if (!current.empty() || quoted) args.push_back(std::move(current));
    return args;
}

std::expected<std::vector<std::string>, std::string> rewrite_colon_options(std::vector<std::string> args,
                                                                          std::span<const ColonAlias> table) {
    bool after_double_dash = false;
    for (std::size_t k = 1; k < args.size(); ++k) {
        std::string& arg = args[k];
        if (after_double_dash) continue;
        if (!sys::valid_utf8(arg)) continue;
        // a lone dash or an empty argument
        if (arg.size() < 2) continue;
        if (arg == "--") {
            after_double_dash = true;
            continue;
        }
        if (arg.starts_with("--") || !arg.starts_with('-')) continue;

        std::string_view rest = std::string_view(arg).substr(1);
        const ColonAlias* best = nullptr;
        for (const ColonAlias& row : table) {
            if (row.short_name.empty() || !rest.starts_with(row.short_name)) continue;
            if (rest.size() > row.short_name.size()) {
                char next = rest[row.short_name.size()];
                if (next != ':' && next != '=') continue;
            }
            if (!best || row.short_name.size() >= best->short_name.size()) best = &row;
        }
        if (!best) continue;

        if (rest.size() == best->short_name.size()) {
            arg = fmt::format("--{}", best->long_name);
            continue;
        }
        if (!best->takes_value) return std::unexpected(fmt::format("option -{} does not take a value", best->short_name));
        std::string_view value = rest.substr(best->short_name.size() + 1);
        if (value.empty()) return std::unexpected(fmt::format("option -{} requires a value", best->short_name));
        arg = fmt::format("--{}={}", best->long_name, value);
    }
    return args;
}

}  // namespace dedu
