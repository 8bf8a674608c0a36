// Splitting a Windows command line. Pure, so it is built and tested on every
// platform although only the Windows side calls it for its own arguments.
#include "sys/sys.hpp"

namespace sys {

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

}  // namespace sys
