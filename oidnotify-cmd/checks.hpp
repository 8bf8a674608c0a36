// The checks of a notification against the MIB catalog: the notification at
// -to, its OBJECTS and the unused -eo.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dedu-zoz/catalog/mibs.hpp"
#include "oidnotify-cmd/trap.hpp"
#include "snmp/value.hpp"

namespace oidnotify {

struct NotificationInfo {
    std::string name;  // MODULE::notification
    std::vector<std::pair<std::string, snmp::Oid>> objects;
};

std::optional<NotificationInfo> notification_info(dedu::MibCatalog& catalog, const snmp::Oid& trap_oid);

// The next object from `position` on whose OID text reads as arcs; moves
// `position` past it.
std::optional<std::pair<std::string, snmp::Oid>> next_trap_object(const std::vector<dedu::Object>& objects,
                                                                  std::size_t& position);

std::vector<std::string> object_names(const NotificationInfo& info);

bool in_objects(const std::vector<std::pair<std::string, snmp::Oid>>& objects, const snmp::Oid& oid);

// The warning for an -eo that an enterprise-specific trap does not send.
std::optional<std::string> enterprise_warning(const snmp::Oid& enterprise_oid, const snmp::Oid& trap_oid,
                                              const V1Trap& derived);

// Appends the warnings about the notification and its variables.
void catalog_checks(dedu::MibCatalog& catalog, const snmp::Oid& trap_oid, const std::vector<snmp::VarBind>& varbinds,
                    std::vector<std::string>& warnings);

}  // namespace oidnotify
