/*
 * Checks oidpeek's host and OID through the shared dedu check, passing whether -m was given.
 */
#include "oidpeek-cmd/plan.hpp"

#include "dedu-zoz/frame/program.hpp"

namespace oidpeek {

std::expected<snmp::Oid, std::string> check_command_line(const Cli& cli, dedu::MibCatalog* catalog) {
    return dedu::check_host_and_oid(cli, cli.oid, cli.mib.has_value(), catalog);
}

}  // namespace oidpeek
