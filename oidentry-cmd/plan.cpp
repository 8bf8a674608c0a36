/*
 * Turns oidentry's command line into a plan of SNMP SETs for one table row. check_command_line
 * checks the host, the OID and the flag pairings, then resolves the table OID. settle_target then
 * finds the row: the table from the catalog when there is one, the RowStatus column, the entry
 * OID, the index arcs and the RowStatus OID. plan_row builds the SETs from that target: one
 * destroy SET for a removal, otherwise the typed column values followed by the RowStatus binding.
 * ColumnNames maps column texts to numbers, and ColumnKeying plugs it into the typing step so each
 * value gets its OID in the row. dry_run_text renders a finished plan for -d.
 */
#include "oidentry-cmd/plan.hpp"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include <fmt/format.h>

#include "dedu-zoz/catalog/names.hpp"
#include "dedu-zoz/catalog/render.hpp"
#include "dedu-zoz/frame/oid_argument.hpp"
#include "dedu-zoz/frame/program.hpp"
#include "dedu-zoz/frame/session.hpp"
#include "dedu-zoz/text/parse.hpp"
#include "dedu-zoz/text/value_text.hpp"
#include "dedu-zoz/typing/variables.hpp"
#include "snmp/oid.hpp"
#include "sys/unicode.hpp"

namespace oidentry {

namespace {

std::string table_name(const dedu::TableRef& table) { return dedu::table_qualified_name(*table.module, table.table); }

// The separator goes before a text only once the output is non-empty, so leading empty texts add
// none: {"", "a"} gives "a".
std::string join(const std::vector<std::string>& texts, std::string_view separator) {
    std::string out;
    for (const std::string& t : texts) {
        if (!out.empty()) out += separator;
        out += t;
    }
    return out;
}

// RowStatus values travel as plain SNMP Integers bound to the row's RowStatus OID.
snmp::VarBind row_status(const snmp::Oid& oid, std::int32_t value) {
    return snmp::VarBind{oid, snmp::Value{snmp::Integer{value}}};
}

// The values, then the RowStatus binding, in one new list.
std::vector<snmp::VarBind> collect_chain(const std::vector<snmp::VarBind>& values, snmp::VarBind status) {
    std::vector<snmp::VarBind> set;
    // Room for every value plus the single RowStatus binding, so the list never grows twice.
    set.reserve(values.size() + 1);
    set.insert(set.end(), values.begin(), values.end());
    set.push_back(std::move(status));
    return set;
}

// Without a catalog the binding is printed numerically; with one, the rendered name is used,
// falling back to the numeric OID text when the catalog gives no name.
std::string binding_text(const snmp::VarBind& vb, dedu::MibCatalog* catalog) {
    if (!catalog) return dedu::varbind_line(vb.oid, vb.value);
    auto rendered = dedu::render_varbind(*catalog, vb.oid, vb.value);
    const std::string name = rendered.name ? *rendered.name : dedu::oid_text(vb.oid);
    return fmt::format("{} = {}", name, rendered.value_text.line);
}

// The table's column names, looked up once for all the values of a row.
class ColumnNames {
public:
    // Without a table the map stays empty, so number() accepts only decimal column numbers.
    explicit ColumnNames(const dedu::TableRef* table) : table_(table) {
        if (!table) return;
        // The first column of a name is the one it names.
        for (const dedu::ColumnInfo& column : dedu::table_columns(*table))
            numbers_.try_emplace(column.name, column.number);
    }

    // A decimal text is taken before any name lookup: "3" gives 3, "0" is refused, and "ifDescr"
    // is looked up among the table's names only when a table is known.
    std::expected<std::uint32_t, std::string> number(std::string_view text) const {
        if (auto number = dedu::parse_decimal_u32(text)) {
            if (*number == 0) return std::unexpected(std::string("column 0 does not exist; columns start at 1"));
            return *number;
        }
        if (!table_)
            return std::unexpected(
                fmt::format("'{}' is not a column number; column names need the table in the MIB catalog (-m)", text));
        auto found = numbers_.find(std::string(text));
        if (found != numbers_.end()) return found->second;
        return std::unexpected(fmt::format("{} has no column {}", table_name(*table_), text));
    }

private:
    // Null when the table is not in the catalog; it then serves only in the unknown-name message.
    const dedu::TableRef* table_ = nullptr;
    std::unordered_map<std::string, std::uint32_t> numbers_;
};

}  // namespace

// Builds a fresh ColumnNames per call, so the table's columns are listed again on each use;
// type_columns keeps one instance for a whole row instead.
std::expected<std::uint32_t, std::string> column_number(std::string_view text, const dedu::TableRef* table) {
    return ColumnNames(table).number(text);
}

// Works in two modes. With both a table and a catalog, there must be one text per INDEX part, each
// encoded by that part's type. Otherwise there must be exactly one text of dotted decimal arcs.
std::expected<std::vector<std::uint32_t>, std::string> row_index(std::span<const std::string> texts,
                                                                 const dedu::TableRef* table,
                                                                 dedu::MibCatalog* catalog) {
    std::vector<std::uint32_t> arcs;
    if (table && catalog) {
        const dedu::Table& record = table->module->info.tables[table->table];
        if (texts.size() != record.index.size()) {
            return std::unexpected(fmt::format("{} has {} INDEX part(s) ({}), but {} -i option(s) were given",
                                               table_name(*table), record.index.size(),
                                               join(dedu::index_names(*table), ", "), texts.size()));
        }
        // Holds the first arc of an InetAddressType part for the next part's type lookup only; it
        // is reset after each part is encoded.
        std::optional<std::uint32_t> carried;
        for (std::size_t k = 0; k < texts.size(); ++k) {
            dedu::IndexPartType type = dedu::index_part_type(*catalog, *table->module, record, k, carried);
            auto part = dedu::encode_index_part(texts[k], type);
            if (!part) return std::unexpected(std::move(part.error()));
            carried.reset();
            // An empty encoded InetAddressType part carries nothing forward.
            if (type.type_name && *type.type_name == "InetAddressType" && !part->empty()) carried = part->front();
            dedu::append_arcs(arcs, *part);
        }
        return arcs;
    }
    if (texts.size() != 1)
        return std::unexpected(
            std::string("without the table in the MIB catalog, give the index as one -i with its numbers, such as "
                        "-i:1.4.10.0.0.1"));
    // Surrounding white space and one leading dot are dropped: " .1.4.10.0.0.1" gives arcs 1, 4,
    // 10, 0, 0, 1.
    std::string_view text = sys::trim_white_space(texts.front());
    if (text.starts_with('.')) text.remove_prefix(1);
    auto refuse = [&] {
        return std::unexpected(fmt::format(
            "-i '{}' is not an index as numbers, such as 1.4.10.0.0.1; names and addresses need the table in the "
            "MIB catalog (-m)",
            texts.front()));
    };
    if (text.empty()) return refuse();
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = text.find('.', start);
        // With no dot left, npos as the length takes the rest of the text as the last part.
        const std::string_view part = text.substr(start, dot == std::string_view::npos ? dot : dot - start);
        auto number = dedu::parse_decimal_u32(part);
        // Any part that does not parse as a decimal u32 refuses the whole index.
        if (!number) return refuse();
        arcs.push_back(*number);
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return arcs;
}

// Layout is entry, then column, then index: entry 1.3.6.1.2.1.2.2.1, column 2 and index 5 give
// 1.3.6.1.2.1.2.2.1.2.5.
snmp::Oid column_oid(std::span<const std::uint32_t> entry, std::span<const std::uint32_t> index, std::uint32_t column) {
    snmp::Oid oid(entry.begin(), entry.end());
    oid.push_back(column);
    oid.insert(oid.end(), index.begin(), index.end());
    return oid;
}

std::string invalid_row_oid_message(const snmp::Oid& oid, std::string_view oid_error) {
    return fmt::format("invalid row OID {}: {}", snmp::with_dot(oid), oid_error);
}

std::string no_row_status_message(const dedu::TableRef& table) {
    return fmt::format(
        "{} has no RowStatus column, so oidentry cannot add or delete its rows; use oidpoke to change it",
        table_name(table));
}

namespace {

using Columns = dedu::TypedVariables<std::optional<dedu::VarbindSource>>;

// The row's values keyed by their column numbers, typed by their OIDs in the row.
struct ColumnKeying : dedu::SourceOrigin {
    using Key = std::uint32_t;
    using Hash = std::hash<std::uint32_t>;
    // Held by reference, so the ColumnNames and RowTarget must outlive the typing call;
    // type_columns keeps both alive across it.
    const ColumnNames& names;
    const RowTarget& target;

    // The RowStatus column is refused because plan_row appends its own RowStatus binding, and a
    // second one would clash with it.
    std::expected<dedu::KeyedVariable<Key, Origin>, std::string> key(dedu::GivenVariable& g) const {
        auto fail = [&](std::string_view message) { return std::unexpected(dedu::with_source(g.source, message)); };
        auto column = names.number(g.oid_text);
        if (!column) return fail(column.error());
        if (*column == target.row_status_column)
            return fail(fmt::format("column {} is the RowStatus column, which oidentry sets itself", g.oid_text));
        return dedu::KeyedVariable<Key, Origin>{*column,
                                                column_oid(target.entry, target.index, *column),
                                                std::move(g.oid_text),
                                                std::move(g.value_text),
                                                g.value_type,
                                                std::move(g.source)};
    }
    static std::string name(const dedu::KeyedVariable<Key, Origin>& v) { return fmt::format("column {}", v.key_text); }
    static std::string unchecked_name(const dedu::KeyedVariable<Key, Origin>& v) {
        return fmt::format("column {} of the table", v.key_text);
    }
};

// Values come from cli.varbind and cli.varbind_file. Access is checked, SNMPv1 rules apply for
// -v:1, and cli.strict is passed through.
std::expected<Columns, std::string> type_columns(const Cli& cli, dedu::MibCatalog* catalog, const RowTarget& target) {
    auto given = dedu::gather_variables(cli.varbind, cli.varbind_file);
    if (!given) return std::unexpected(std::move(given.error()));
    const dedu::TypingRules rules{
        .value = {.program = program, .check_access = true},
        .snmp_v1 = cli.snmp_version == dedu::SnmpVersion::V1,
        .strict = cli.strict,
    };
    // Lives on this frame because the ColumnKeying passed below refers to it for the whole typing
    // call.
    const ColumnNames names(target.table);
    return dedu::type_variables(std::move(*given), ColumnKeying{{}, names, target}, rules, catalog);
}

// The read-create columns that no value names, other than the RowStatus and
// the index columns, into `not_given`; those without a DEFVAL are problems too.
void columns_not_given(const RowTarget& target, const Columns& columns, std::vector<std::string>& not_given,
                       std::vector<std::string>& problems) {
    // Without a catalog table there is no column list, so nothing is reported.
    if (!target.table) return;
    std::unordered_set<std::uint32_t> given;
    // The column's arc follows the entry's in each OID.
    for (const auto& v : columns.list) given.insert(v.oid[target.entry.size()]);
    // Index columns are skipped because their values come from the row's index, not from SET
    // bindings.
    const std::vector<std::string> index_names = dedu::index_names(*target.table);
    for (const dedu::ColumnInfo& column : dedu::table_columns(*target.table)) {
        // Only read-create columns can need a value at creation; columns without access
        // information are skipped too.
        if (!column.access || *column.access != "read-create") continue;
        if (column.number == target.row_status_column) continue;
        if (given.contains(column.number)) continue;
        if (std::find(index_names.begin(), index_names.end(), column.name) != index_names.end()) continue;
        // A missing column with a DEFVAL is only listed. Without one it also becomes a problem,
        // which fails the plan under -strict.
        if (column.defval) {
            not_given.push_back(fmt::format("{} (DEFVAL {})", column.name, *column.defval));
        } else {
            not_given.push_back(fmt::format("{} (no DEFVAL)", column.name));
            problems.push_back(fmt::format("{}::{} is not given and has no DEFVAL; the agent may refuse the row",
                                           target.table->module->name, column.name));
        }
    }
}

// The SETs of an added row: the values with createAndGo, or createAndWait
// first and then the values with active (-wait).
std::vector<std::vector<snmp::VarBind>> add_sets(const Cli& cli, Columns columns, const snmp::Oid& row_status_oid) {
    // Takes the columns by value so that their OIDs and values can be moved into the bindings.
    std::vector<snmp::VarBind> values;
    values.reserve(columns.list.size());
    for (auto& v : columns.list) values.push_back(snmp::VarBind{std::move(v.oid), std::move(v.value)});
    std::vector<std::vector<snmp::VarBind>> sets;
    // The plan therefore holds one SET, or two with -wait; run_row and dry_run_text both rely on
    // this count.
    if (cli.wait) {
        sets.push_back({row_status(row_status_oid, row_create_and_wait)});
        sets.push_back(collect_chain(values, row_status(row_status_oid, row_active)));
    } else {
        sets.push_back(collect_chain(values, row_status(row_status_oid, row_create_and_go)));
    }
    return sets;
}

}  // namespace

// A removal reads no values at all; the plan is the single destroy SET.
std::expected<RowPlan, std::string> plan_row(const Cli& cli, dedu::MibCatalog* catalog, const RowTarget& target) {
    RowPlan plan;
    plan.row_status_oid = target.row_status_oid;
    if (cli.remove) {
        plan.sets.push_back({row_status(plan.row_status_oid, row_destroy)});
        return plan;
    }
    auto columns = type_columns(cli, catalog, target);
    if (!columns) return std::unexpected(std::move(columns.error()));

    // The notes are split by note_texts' flag into plain warnings and problems that -strict treats
    // as errors.
    plan.warnings = dedu::note_texts(columns->notes, false);
    std::vector<std::string> problems = dedu::note_texts(columns->notes, true);
    columns_not_given(target, *columns, plan.not_given, problems);
    // Under -strict any problem, including a missing column with no DEFVAL, ends the plan with an
    // error. Otherwise the problems follow the warnings.
    if (cli.strict) {
        if (auto checked = dedu::strict_check(problems); !checked) return std::unexpected(std::move(checked.error()));
    }
    for (std::string& p : problems) plan.warnings.push_back(std::move(p));
    // The columns are moved only now, because columns_not_given still read them above.
    plan.sets = add_sets(cli, std::move(*columns), plan.row_status_oid);
    return plan;
}

namespace {

// The table, its RowStatus column, the entry OID, the row's index and the
// RowStatus OID, settled from the table OID and the catalog.
std::expected<RowTarget, std::string> settle_target(const Cli& cli, dedu::MibCatalog* catalog,
                                                    const snmp::Oid& table_oid, std::optional<dedu::TableRef>& table) {
    // `table` is the caller's, so target.table, which points into it, stays valid after this
    // returns.
    RowTarget target;
    if (catalog) table = dedu::table_for_oid(*catalog, table_oid);
    if (table) {
        target.table = &*table;
        target.entry = dedu::entry_oid(table->oid);
        // A -rs column overrides the RowStatus column the catalog would pick.
        if (cli.row_status) {
            target.row_status_column = *cli.row_status;
        } else if (auto column = dedu::row_status_column(*table)) {
            target.row_status_column = *column;
        } else {
            return std::unexpected(no_row_status_message(*table));
        }
    } else {
        // With no catalog table, the entry OID is derived from the given OID alone and -rs is
        // mandatory.
        target.entry = dedu::entry_oid(table_oid);
        if (!cli.row_status) {
            // The message depends on what is loaded: a catalog without this table, -m with no
            // catalog loaded, or no -m at all.
            if (catalog)
                return std::unexpected(
                    fmt::format("the MIB catalog has no table at {}; give its RowStatus column with -rs",
                                snmp::with_dot(table_oid)));
            if (cli.mib)
                return std::unexpected(
                    std::string("no MIB catalog was loaded; give the table's RowStatus column with -rs"));
            return std::unexpected(
                std::string("-rs is required without -m: the number of the table's RowStatus column"));
        }
        target.row_status_column = *cli.row_status;
    }

    // With target.table null this takes the numeric index mode.
    auto index = row_index(cli.index, target.table, catalog);
    if (!index) return std::unexpected(std::move(index.error()));
    target.index = std::move(*index);

    target.row_status_oid = column_oid(target.entry, target.index, target.row_status_column);
    // The assembled RowStatus OID is validated once here, so a bad index or column is reported
    // before anything is sent.
    if (auto checked = snmp::make_oid(target.row_status_oid); !checked)
        return std::unexpected(invalid_row_oid_message(target.row_status_oid, checked.error()));

    return target;
}

}  // namespace

std::expected<RowPlan, std::string> check_command_line(const Cli& cli, dedu::MibCatalog* catalog) {
    // The order sets which error is seen first: required options and flag pairings, then OID
    // resolution, then the session options, then the row itself.
    if (auto host = dedu::require_host(cli.host); !host) return std::unexpected(std::move(host.error()));
    if (auto given = dedu::require_oid(cli.oid); !given) return std::unexpected(std::move(given.error()));
    if (cli.wait && !cli.add) return std::unexpected(std::string("-wait needs -add"));
    if (cli.keep && !cli.wait) return std::unexpected(std::string("-keep needs -wait"));

    auto table_oid = dedu::resolve_oid_argument(cli.oid, cli.mib.has_value(), catalog);
    if (!table_oid) return std::unexpected(std::move(table_oid.error()));

    if (auto session = dedu::check_session_options(dedu::session_options(cli)); !session)
        return std::unexpected(std::move(session.error()));

    // Declared here so that target.table, which points into it, stays valid through plan_row.
    std::optional<dedu::TableRef> table;
    auto target = settle_target(cli, catalog, *table_oid, table);
    if (!target) return std::unexpected(std::move(target.error()));
    return plan_row(cli, catalog, *target);
}

// n is 1 or 2. With two SETs each gets a "SET k:" heading and four-space indent. With -wait this
// reads "Would send 2 SETs to host:", then "  SET 1:" and the createAndWait binding.
std::string dry_run_text(const RowPlan& plan, std::string_view host, dedu::MibCatalog* catalog) {
    const std::size_t n = plan.sets.size();
    std::string text = fmt::format("Would send {} SET{} to {}:", n, n == 2 ? "s" : "", host);
    for (std::size_t k = 0; k < n; ++k) {
        if (n == 2) text += fmt::format("\n  SET {}:", k + 1);
        const std::string_view indent = n == 2 ? "    " : "  ";
        for (const snmp::VarBind& vb : plan.sets[k]) text += fmt::format("\n{}{}", indent, binding_text(vb, catalog));
    }
    if (!plan.not_given.empty()) {
        text += "\nNot given, so the agent or the DEFVAL decides:";
        for (const std::string& t : plan.not_given) text += "\n  " + t;
    }
    text += "\nNothing was sent (-d).";
    return text;
}

}  // namespace oidentry
