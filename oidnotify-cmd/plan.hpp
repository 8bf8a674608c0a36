// Everything main checks before the network: the options, -to and -eo, the
// trap's form, the variables and the catalog checks, into the plan to send.
#pragma once

#include <expected>
#include <string>

#include "dedu-zoz/catalog/mibs.hpp"
#include "oidnotify-cmd/cli.hpp"
#include "oidnotify-cmd/trap.hpp"

namespace oidnotify {

// The plan, or the usage error that ends the run.
std::expected<NotificationPlan, std::string> build_plan(const Cli& cli, dedu::MibCatalog* catalog);

}  // namespace oidnotify
