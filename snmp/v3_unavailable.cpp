// Stands in for the SNMPv3 processor until the USM code provides it; that
// code removes this file when it defines make_usm_processor.
#include "snmp/processor.hpp"

namespace snmp {

std::expected<std::unique_ptr<MessageProcessor>, Error> make_usm_processor(UsmSecurity, ProcessorContext) {
    return std::unexpected(Error::configuration("SNMPv3 is not available in this build"));
}

}  // namespace snmp
