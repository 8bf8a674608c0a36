// The SNMPv3 message processor of the user-based security model: engine
// discovery, time synchronisation, Report PDUs as errors, and the checks of
// every incoming message. make_usm_processor (snmp/processor.hpp) builds it.
#pragma once

#include <optional>
#include <string>

#include "snmp/value.hpp"

namespace snmp::usm {

// usmStats counters (RFC 3414 section 5), each with .0 appended in a Report.
inline const Oid usm_stats_unsupported_sec_levels{1, 3, 6, 1, 6, 3, 15, 1, 1, 1, 0};
inline const Oid usm_stats_not_in_time_windows{1, 3, 6, 1, 6, 3, 15, 1, 1, 2, 0};
inline const Oid usm_stats_unknown_user_names{1, 3, 6, 1, 6, 3, 15, 1, 1, 3, 0};
inline const Oid usm_stats_unknown_engine_ids{1, 3, 6, 1, 6, 3, 15, 1, 1, 4, 0};
inline const Oid usm_stats_wrong_digests{1, 3, 6, 1, 6, 3, 15, 1, 1, 5, 0};
inline const Oid usm_stats_decryption_errors{1, 3, 6, 1, 6, 3, 15, 1, 1, 6, 0};

// What a Report's first variable says, as one line; none for an OID this
// client does not know.
std::optional<std::string> report_text(const Oid& oid);

}  // namespace snmp::usm
