/*
 * Checks a notification against the MIB catalog. notification_info finds the module that owns the
 * trap OID, loads it, and takes the trap whose OID matches exactly, gathering its OBJECTS through
 * next_trap_object. catalog_checks adds one warning when there is no such notification. Otherwise
 * it adds one warning for each variable whose OID lies under none of those objects.
 * enterprise_warning separately compares an -eo with the enterprise derived for an
 * enterprise-specific v1 trap. Findings are only appended as text; nothing here stops the run.
 */
#include "oidnotify-cmd/checks.hpp"

#include <algorithm>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "dedu-zoz/catalog/render.hpp"
#include "dedu-zoz/text/parse.hpp"
#include "snmp/oid.hpp"

namespace oidnotify {

std::optional<NotificationInfo> notification_info(dedu::MibCatalog& catalog, const snmp::Oid& trap_oid) {
    auto module_name = dedu::module_of_oid(catalog.index, trap_oid);
    if (!module_name) return std::nullopt;
    auto module = dedu::load_module(catalog, std::string(*module_name));
    if (!module) return std::nullopt;
    auto found = dedu::longest_prefix(module->oid_map, trap_oid);
    if (!found || found->entry.kind != dedu::NameEntry::Kind::Trap) return std::nullopt;
    // The index must fall inside the module's trap list, and the longest matching prefix must be
    // the whole OID. So an OID one arc below a trap gives no notification rather than its parent.
    if (found->entry.index >= module->info.traps.size() || found->length != trap_oid.size()) return std::nullopt;
    const dedu::Trap& trap = module->info.traps[found->entry.index];
    NotificationInfo info;
    info.name = fmt::format("{}::{}", module->name, trap.name);
    std::size_t position = 0;
    while (auto object = next_trap_object(trap.variables, position)) info.objects.push_back(std::move(*object));
    return info;
}

std::optional<std::pair<std::string, snmp::Oid>> next_trap_object(const std::vector<dedu::Object>& objects,
                                                                  std::size_t& position) {
    while (position < objects.size()) {
        // position moves past every object it looks at, including those whose OID text does not
        // parse. Those are skipped, so a loop calling this ends once the list is used up.
        const dedu::Object& object = objects[position++];
        if (auto arcs = dedu::parse_dotted(object.oid)) return std::make_pair(object.name, snmp::Oid(std::move(*arcs)));
    }
    return std::nullopt;
}

std::vector<std::string> object_names(const NotificationInfo& info) {
    std::vector<std::string> names;
    names.reserve(info.objects.size());
    for (const auto& object : info.objects) names.push_back(object.first);
    return names;
}

bool in_objects(const std::vector<std::pair<std::string, snmp::Oid>>& objects, const snmp::Oid& oid) {
    // This is a prefix match: a variable such as ifIndex.3 counts as one of the OBJECTS because
    // its OID starts with the object's OID ifIndex.
    return std::any_of(objects.begin(), objects.end(),
                       [&](const auto& object) { return snmp::oid_starts_with(oid, object.second); });
}

std::optional<std::string> enterprise_warning(const snmp::Oid& enterprise_oid, const snmp::Oid& trap_oid,
                                              const V1Trap& derived) {
    if (enterprise_oid == derived.enterprise) return std::nullopt;
    return fmt::format(
        "-eo {} is not sent: it is for the standard traps, such as coldStart, and the enterprise of "
        "{} is {}",
        snmp::with_dot(enterprise_oid), snmp::with_dot(trap_oid), snmp::with_dot(derived.enterprise));
}

void catalog_checks(dedu::MibCatalog& catalog, const snmp::Oid& trap_oid, const std::vector<snmp::VarBind>& varbinds,
                    std::vector<std::string>& warnings) {
    auto info = notification_info(catalog, trap_oid);
    if (!info) {
        warnings.push_back(fmt::format("the MIB catalog has no notification at {}", snmp::with_dot(trap_oid)));
        return;
    }
    const std::string list = fmt::format("{}", fmt::join(object_names(*info), ", "));
    for (const auto& vb : varbinds) {
        if (in_objects(info->objects, vb.oid)) continue;
        auto rendered = dedu::render_varbind(catalog, vb.oid, vb.value);
        // When the catalog gives no name, the numeric text is used instead, so every warning still
        // identifies the variable.
        std::string name = rendered.name ? *rendered.name : dedu::oid_text(vb.oid);
        warnings.push_back(fmt::format("{} is not one of the OBJECTS of {} ({})", name, info->name, list));
    }
}

}  // namespace oidnotify
