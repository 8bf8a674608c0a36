// The checks of oidpoke's command line that need no network.
#pragma once

#include <expected>
#include <string>

#include "dedu-zoz/catalog/mibs.hpp"
#include "oidpoke-cmd/cli.hpp"
#include "oidpoke-cmd/variables.hpp"

namespace oidpoke {

// Host, the variables as given, the session options and the security
// settings, then the variables typed: the variables to set, or the usage
// error's message.
std::expected<Variables, std::string> check_command_line(const Cli& cli, dedu::MibCatalog* catalog);

}  // namespace oidpoke
