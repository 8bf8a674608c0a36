// From the raw command line to the argument list the option parser reads.
#pragma once

#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dedu {

// One row of a program's colon alias table: -short_name[:VALUE] stands for
// --long_name[=VALUE].
struct ColonAlias {
    std::string_view short_name;
    std::string_view long_name;
    bool takes_value;
};

// Rewrites colon options (-r:host, -v=2c, -q) into long options. The list
// keeps its length and order; arguments that are not valid UTF-8 are copied.
std::expected<std::vector<std::string>, std::string> rewrite_colon_options(std::vector<std::string> args,
                                                                           std::span<const ColonAlias> table);

}  // namespace dedu
