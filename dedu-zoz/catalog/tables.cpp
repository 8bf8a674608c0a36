#include "dedu-zoz/catalog/tables.hpp"

#include <algorithm>
#include <limits>
#include <string_view>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "dedu-zoz/text/hint.hpp"
#include "dedu-zoz/text/parse.hpp"
#include "dedu-zoz/text/value_text.hpp"
#include "json/json.hpp"

namespace dedu {

namespace {

// The string a JSON value holds, or the empty text for any other value.
std::string_view text_of(const json::Value& value) {
    if (const auto* s = std::get_if<std::string>(&value.data)) return *s;
    return {};
}

std::optional<std::int64_t> signed_integer_of(const json::Value& value) {
    if (const auto* i = std::get_if<std::int64_t>(&value.data)) return *i;
    if (const auto* u = std::get_if<std::uint64_t>(&value.data)) {
        if (*u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return static_cast<std::int64_t>(*u);
    }
    return std::nullopt;
}

const Table* table_at(const LoadedModule& module, std::size_t table) {
    return table < module.info.tables.size() ? &module.info.tables[table] : nullptr;
}

}  // namespace

std::optional<TableRef> table_for_oid(MibCatalog& catalog, std::span<const std::uint32_t> oid) {
    auto found = module_of_oid(catalog.index, oid);
    if (!found) return std::nullopt;
    const std::string module_name(*found);
    auto module = load_module(catalog, module_name);
    if (!module) return std::nullopt;
    auto match = longest_prefix(module->oid_map, oid);
    if (!match || match->entry.kind != NameEntry::Kind::Table) return std::nullopt;
    if (!table_of(*module, match->entry)) return std::nullopt;
    const std::size_t p = match->length;
    const bool exact = oid.size() == p;
    const bool entry = oid.size() == p + 1 && oid[p] == 1;
    if (!exact && !entry) return std::nullopt;
    TableRef ref;
    ref.oid.assign(oid.begin(), oid.begin() + static_cast<std::ptrdiff_t>(p));
    ref.table = match->entry.index;
    ref.module = std::move(module);
    return ref;
}

snmp::Oid entry_oid(std::span<const std::uint32_t> table_oid) {
    snmp::Oid out(table_oid.begin(), table_oid.end());
    out.push_back(1);
    return out;
}

std::vector<std::string> index_names(const LoadedModule& module, std::size_t table) {
    std::vector<std::string> names;
    if (const Table* t = table_at(module, table)) {
        names.reserve(t->index.size());
        for (const IndexItem& item : t->index) names.push_back(item.name);
    }
    return names;
}

std::vector<std::string> index_names(const TableRef& table) {
    if (!table.module) return {};
    return index_names(*table.module, table.table);
}

std::string table_qualified_name(const LoadedModule& module, std::size_t table) {
    const Table* t = table_at(module, table);
    return fmt::format("{}::{}", module.name, t ? std::string_view(t->name) : std::string_view());
}

std::optional<ColumnInfo> next_column_info(const LoadedModule& module, const Table& table,
                                           std::span<const std::uint32_t> entry, std::size_t& position) {
    while (position < table.columns.size()) {
        const Object& column = table.columns[position++];
        auto arcs = parse_dotted(column.oid);
        if (!arcs || arcs->size() != entry.size() + 1 || !std::equal(entry.begin(), entry.end(), arcs->begin()))
            continue;
        std::optional<std::string_view> type_name;
        if (column.syntax) type_name = *column.syntax;
        const TypeDetails type = resolve_type(module, type_name, column.details);
        ColumnInfo info;
        info.name = column.name;
        info.access = column.access;
        info.type_name = column.syntax;
        if (column.defval) info.defval = defval_text(*column.defval, type);
        info.number = arcs->back();
        return info;
    }
    return std::nullopt;
}

void sort_columns(std::vector<ColumnInfo>& columns) {
    auto by_number = [](const ColumnInfo& a, const ColumnInfo& b) { return a.number < b.number; };
    if (columns.size() > 20) {
        std::stable_sort(columns.begin(), columns.end(), by_number);
        return;
    }
    for (std::size_t k = 1; k < columns.size(); ++k) {
        for (std::size_t j = k; j > 0 && by_number(columns[j], columns[j - 1]); --j)
            std::swap(columns[j], columns[j - 1]);
    }
}

std::vector<ColumnInfo> table_columns(const TableRef& table) {
    std::vector<ColumnInfo> columns;
    if (!table.module) return columns;
    const Table* t = table_at(*table.module, table.table);
    if (!t) return columns;
    const snmp::Oid entry = entry_oid(table.oid);
    std::size_t position = 0;
    while (auto column = next_column_info(*table.module, *t, entry, position)) columns.push_back(std::move(*column));
    sort_columns(columns);
    return columns;
}

std::optional<std::uint32_t> row_status_column(const TableRef& table) {
    for (const ColumnInfo& column : table_columns(table)) {
        if (column.type_name && *column.type_name == "RowStatus") return column.number;
    }
    return std::nullopt;
}

std::string defval_text(const DefVal& defval, const TypeDetails& type) {
    const std::string_view kind = defval.kind;
    if (kind == "enum") {
        if (defval.number) return fmt::format("{}({})", text_of(defval.value.get()), *defval.number);
        return std::string(text_of(defval.value.get()));
    }
    if (kind == "bits") {
        std::string names;
        bool first = true;
        if (const auto* items = std::get_if<json::Array>(&defval.value.get().data)) {
            for (const json::Value& item : *items) {
                const auto* name = std::get_if<std::string>(&item.data);
                if (!name) continue;
                if (!first) names += ", ";
                first = false;
                names += *name;
            }
        }
        return fmt::format("{{ {} }}", names);
    }
    if (kind == "bytes") return fmt::format("'{}'H", text_of(defval.value.get()));
    if (kind == "string") return quote_text(text_of(defval.value.get()));
    if (kind == "oid") {
        if (defval.alternate) return fmt::format("{} ({})", *defval.alternate, text_of(defval.value.get()));
        return std::string(text_of(defval.value.get()));
    }
    if (auto number = signed_integer_of(defval.value.get())) {
        if (type.hint) {
            if (auto text = format_integer_by_hint(*type.hint, *number)) return std::move(*text);
        }
    }
    return json::compact_text(defval.value.get());
}

}  // namespace dedu
