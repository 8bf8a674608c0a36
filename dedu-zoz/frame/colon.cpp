/*
 * Walks the arguments after the program path and replaces each short option found in the alias
 * table with its long spelling. A short option is rewritten when it stands alone or carries a
 * value after ':' or '='. The list is taken by value and edited in place, so its length and order
 * never change. Arguments after "--", arguments that are not valid UTF-8, long options and words
 * without a leading dash pass unchanged.
 */
#include "dedu-zoz/frame/colon.hpp"

#include <fmt/format.h>

#include "sys/unicode.hpp"

namespace dedu {

std::expected<std::vector<std::string>, std::string> rewrite_colon_options(std::vector<std::string> args,
                                                                           std::span<const ColonAlias> table) {
    bool after_double_dash = false;
    // Starts at 1 so the program path is never rewritten.
    for (std::size_t k = 1; k < args.size(); ++k) {
        std::string& arg = args[k];
        // Everything after "--" is an operand, even when it starts with a dash.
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
            // A row matches only when its short name is followed by nothing, ':' or '='. So with a
            // row "r", "-rc" does not match and is left alone.
            if (row.short_name.empty() || !rest.starts_with(row.short_name)) continue;
            if (rest.size() > row.short_name.size()) {
                char next = rest[row.short_name.size()];
                if (next != ':' && next != '=') continue;
            }
            // Among matching rows the longest short name wins, and of equal lengths the later row
            // wins.
            if (!best || row.short_name.size() >= best->short_name.size()) best = &row;
        }
        if (!best) continue;

        // An exact match such as "-q" becomes "--" plus the long name, whether or not the option
        // takes a value.
        if (rest.size() == best->short_name.size()) {
            arg = fmt::format("--{}", best->long_name);
            continue;
        }
        if (!best->takes_value)
            return std::unexpected(fmt::format("option -{} does not take a value", best->short_name));
        // The value starts after the one separator character. With short "r" and long "remote",
        // "-r:host" gives "--remote=host".
        std::string_view value = rest.substr(best->short_name.size() + 1);
        // "-r:" or "-r=" is rejected rather than passed on as an empty value.
        if (value.empty()) return std::unexpected(fmt::format("option -{} requires a value", best->short_name));
        arg = fmt::format("--{}={}", best->long_name, value);
    }
    return args;
}

}  // namespace dedu
