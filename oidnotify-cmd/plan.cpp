/*
 * Turns the command line into a NotificationPlan before any network work, in a fixed order. First
 * come cheap option checks, then -to and -eo resolved to OIDs, the session options, the v1 trap
 * form, the variables, and the catalog checks. Each step returns its error text at once, so the
 * first problem ends the run as a usage error. Warnings collect in plan.warnings and become an
 * error only under --strict, after every check has added its own.
 */
#include "oidnotify-cmd/plan.hpp"

#include "dedu-zoz/frame/oid_argument.hpp"
#include "dedu-zoz/typing/variables.hpp"
#include "oidnotify-cmd/checks.hpp"
#include "oidnotify-cmd/variables.hpp"
#include "sys/unicode.hpp"

namespace oidnotify {

std::expected<NotificationPlan, std::string> build_plan(const Cli& cli, dedu::MibCatalog* catalog) {
    auto fail = [](const char* text) { return std::unexpected(std::string(text)); };
    if (auto host = dedu::require_host(cli.host); !host) return std::unexpected(std::move(host.error()));
    if (sys::trim_white_space(cli.trap_oid).empty()) return fail("the trap OID is required (-to)");
    if (cli.inform && cli.snmp_version == dedu::SnmpVersion::V1)
        return fail("SNMP v1 has no informs; use -v:2c or -v:3 with -inform");
    if (cli.strict && !catalog)
        return fail("no MIB catalog was loaded, so the trap cannot be checked; nothing sent (--strict)");

    const bool mib_given = cli.mib.has_value();
    NotificationPlan plan;
    auto trap_oid = dedu::resolve_oid_argument(cli.trap_oid, mib_given, catalog);
    if (!trap_oid) return std::unexpected(std::move(trap_oid.error()));
    plan.trap_oid = std::move(*trap_oid);

    std::optional<snmp::Oid> enterprise;
    if (cli.enterprise_oid) {
        auto resolved = dedu::resolve_oid_argument(*cli.enterprise_oid, mib_given, catalog);
        if (!resolved) return std::unexpected(std::move(resolved.error()));
        enterprise = std::move(*resolved);
    }

    // The same notification_session_options that send_notification uses later, so the engine ID
    // filled in for a v3 trap is checked here.
    if (auto session = dedu::check_session_options(notification_session_options(cli)); !session)
        return std::unexpected(std::move(session.error()));

    std::optional<V1Trap> form;
    // A standard trap such as coldStart uses -eo, or else snmpTraps, as its v1 enterprise, with
    // specific-trap 0. It also sends -eo as snmpTrapEnterprise.0, but only when -eo was given.
    if (auto generic = standard_trap(plan.trap_oid)) {
        form = V1Trap{enterprise.value_or(snmp_traps), *generic, 0};
        if (enterprise) plan.trap_enterprise = snmp::VarBind{snmp_trap_enterprise_0, snmp::ObjectId{*enterprise}};
    } else {
        // Any other OID is split into an enterprise and a specific-trap. A failed split is an
        // error only for v1, since v2c and v3 send the OID itself.
        auto derived = enterprise_specific_trap(plan.trap_oid);
        if (derived) {
            if (enterprise) {
                if (auto warning = enterprise_warning(*enterprise, plan.trap_oid, *derived))
                    plan.warnings.push_back(std::move(*warning));
            }
            form = std::move(*derived);
        } else if (cli.snmp_version == dedu::SnmpVersion::V1) {
            return std::unexpected(std::move(derived.error()));
        }
    }
    // The form is kept only for v1, and send_notification takes the v1 path exactly when v1_trap
    // is set.
    if (cli.snmp_version == dedu::SnmpVersion::V1) plan.v1_trap = std::move(form);

    auto collected = collect_variables(cli, catalog);
    if (!collected) return std::unexpected(std::move(collected.error()));
    for (auto& note : collected->notes) plan.warnings.push_back(std::move(note));
    plan.varbinds.reserve(collected->variables.size());
    for (auto& v : collected->variables) plan.varbinds.push_back({std::move(v.oid), std::move(v.value)});

    // Catalog checks see the final varbinds, so variables from -vid and from -vb are checked
    // alike.
    if (catalog) catalog_checks(*catalog, plan.trap_oid, plan.varbinds, plan.warnings);

    if (cli.strict) {
        if (auto checked = dedu::strict_check(plan.warnings); !checked)
            return std::unexpected(std::move(checked.error()));
    }
    return plan;
}

}  // namespace oidnotify
