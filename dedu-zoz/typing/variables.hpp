// The variables a writing program (oidpoke, oidentry, oidnotify) is given: the
// empty-value step of its command line, the -vb and -vbf lists, the labels
// and prefixes that name where a variable came from in messages, and the one
// step that keys, types and checks them all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "dedu-zoz/catalog/mibs.hpp"
#include "dedu-zoz/typing/one_variable.hpp"
#include "dedu-zoz/typing/varbinds.hpp"
#include "snmp/value.hpp"

namespace dedu {

// Before the colon rewriting: up to the first "--", an argument that is exactly
// "-val:" or "-val=" becomes `value_option` (such as "--value") and an empty
// argument, so that "-val:" gives an empty value. The program path passes as it is.
std::vector<std::string> empty_value_step(std::vector<std::string> args, std::string_view value_option);

// One variable as the user wrote it. No source: the program's own single-variable
// option (oidpoke's -o).
struct GivenVariable {
    std::string oid_text;
    std::string value_text;
    std::optional<ValueType> value_type;
    std::optional<VarbindSource> source;
};

// The -vbf file's variables (path "-": standard input) in line order, then the -vb
// texts in order; the error is read_varbind_file's finished text.
std::expected<std::vector<GivenVariable>, std::string> gather_variables(std::span<const std::string> vb_texts,
                                                                        const std::optional<std::string>& vbf_path);

// "-o" without a source, "-vb" for a -vb text, "{} line {}" for a file line.
std::string source_label(const std::optional<VarbindSource>& source);

// "{} line {}: {message}" for a file line; the message alone otherwise.
std::string with_source(const std::optional<VarbindSource>& source, std::string_view message);

// A hash of an OID's arcs, for keying variables by OID.
struct ArcsHash {
    std::size_t operator()(const std::vector<std::uint32_t>& arcs) const noexcept;
};

// The variables of a writing program in request order, where a key (an OID,
// a column) given again takes the place of its last occurrence: the earlier
// entry leaves the list, together with the texts tied to it. Removing leaves
// a gap that take() closes once, so every step is constant time on average
// and a list of a million variables costs what it holds.
template <class Key, class Item, class Hash = std::hash<Key>>
class LastOccurrenceList {
public:
    // The earlier entry of `key`, now out of the list; none for a new key.
    std::optional<Item> remove(const Key& key) {
        auto found = slots_.find(key);
        if (found == slots_.end()) return std::nullopt;
        const std::size_t slot = found->second;
        slots_.erase(found);
        held_[slot] = false;
        return std::optional<Item>(std::move(entries_[slot]));
    }
    // The slot that the next append takes, so texts can be tied to it first.
    std::size_t next_slot() const { return entries_.size(); }
    // Appends the entry of a key that has none in the list now.
    void append(Key key, Item item) {
        slots_.insert_or_assign(std::move(key), entries_.size());
        entries_.push_back(std::move(item));
        held_.push_back(true);
    }
    bool contains(const Key& key) const { return slots_.contains(key); }
    bool holds(std::size_t slot) const { return slot < held_.size() && held_[slot]; }
    std::size_t size() const { return slots_.size(); }
    // Every entry still in the list, in list order, closed up in place; the
    // list is empty afterwards.
    std::vector<Item> take() {
        std::size_t kept = 0;
        for (std::size_t k = 0; k < entries_.size(); ++k) {
            if (!held_[k]) continue;
            if (kept != k) entries_[kept] = std::move(entries_[k]);
            ++kept;
        }
        entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(kept), entries_.end());
        std::vector<Item> out = std::move(entries_);
        entries_.clear();
        held_.clear();
        slots_.clear();
        return out;
    }

private:
    std::vector<Item> entries_;  // a removed one stays, moved from, until take()
    std::vector<bool> held_;
    std::unordered_map<Key, std::size_t, Hash> slots_;
};

// What a note on the variables tells: a variable given again, a warning of
// typing, or a problem found against the object's definition (-strict refuses).
enum class NoteKind : std::uint8_t { Repeat, Warning, Problem };

// Texts in the order they were made, each tied to a slot of a
// LastOccurrenceList or to none; the texts of entries that left the list
// are left out when they are taken.
class TiedTexts {
public:
    struct Text {
        std::optional<std::size_t> slot;
        std::string text;
        NoteKind kind = NoteKind::Warning;
    };
    void add(std::optional<std::size_t> slot, std::string text, NoteKind kind = NoteKind::Warning) {
        texts_.push_back({slot, std::move(text), kind});
    }
    // The texts of entries still in `list` and those tied to none, in order;
    // called before the list's own take().
    template <class List>
    std::vector<Text> take(const List& list) {
        std::vector<Text> out;
        out.reserve(texts_.size());
        for (Text& t : texts_)
            if (!t.slot || list.holds(*t.slot)) out.push_back(std::move(t));
        texts_.clear();
        return out;
    }

private:
    std::vector<Text> texts_;
};

// A note on the variables kept: of a variable still in the list, or of a repeat.
struct VariableNote {
    NoteKind kind = NoteKind::Warning;
    std::string text;
};

// The texts of the notes in order: all of them, or only the problems
// (`problems`) or only the others.
std::vector<std::string> note_texts(const std::vector<VariableNote>& notes);
std::vector<std::string> note_texts(const std::vector<VariableNote>& notes, bool problems);

// -strict over what the checks found: "{}; {}; nothing sent (--strict)".
std::expected<void, std::string> strict_check(std::span<const std::string> problems);

// What differs between the programs in typing their variables.
struct TypingRules {
    ValueRules value;
    bool snmp_v1 = false;  // Counter64 values are refused
    bool strict = false;   // a variable the catalog cannot check is refused
    // Without a catalog, values are typed by keyword and none counts as
    // unchecked; set, -strict refuses there once the first variable is keyed.
    bool strict_needs_catalog = false;
};

// One variable with its key settled: the key that a repeat is found by, the
// OID it is typed by, the key as written (for messages) and its origin.
template <class Key, class Origin>
struct KeyedVariable {
    Key key;
    snmp::Oid oid;
    std::string key_text;
    std::string value_text;
    std::optional<ValueType> value_type;
    Origin origin;
};

template <class Origin>
struct TypedVariable {
    snmp::Oid oid;
    snmp::Value value;
    Origin origin;
};

template <class Origin>
struct TypedVariables {
    std::vector<TypedVariable<Origin>> list;  // in request order, each key once
    std::vector<VariableNote> notes;          // in the order they were made
};

// The messages of the typing step; `name` as the key step names the variable.
std::string repeat_text(std::string_view name, std::string_view earlier, std::string_view now);
std::string unchecked_refusal(std::string_view name);
std::string_view no_catalog_refusal();
std::string_view counter64_refusal();

// The value of one keyed variable, without a catalog by its keyword (str
// when none); `unchecked` only when the catalog has no object for it.
std::expected<TypedValue, std::string> type_keyed_value(MibCatalog* catalog, std::span<const std::uint32_t> oid,
                                                        std::string_view text, std::optional<ValueType> keyword,
                                                        const ValueRules& rules);

// Where a variable came from when that is an optional VarbindSource (none:
// oidpoke's -o), for a keying's origin_text and with_origin.
struct SourceOrigin {
    using Origin = std::optional<VarbindSource>;
    static std::string origin_text(const Origin& origin) { return source_label(origin); }
    static std::string with_origin(const Origin& origin, std::string_view message) {
        return with_source(origin, message);
    }
};

// Keys, types and checks the given variables in order; the first failure
// is the finished error. A key given again takes the place of its last
// occurrence, with a Repeat note; the notes of the entry it replaces go.
// `Keying` tells the programs apart:
//     using Key, Hash, Origin;
//     std::expected<KeyedVariable<Key, Origin>, std::string> key(Given&)  (error finished)
//     std::string name(const KeyedVariable&)            in the repeat note
//     std::string unchecked_name(const KeyedVariable&)  in the -strict refusal
//     std::string origin_text(const Origin&)            in the repeat note
//     std::string with_origin(const Origin&, std::string_view)  in front of errors
template <class Keying, class Given>
std::expected<TypedVariables<typename Keying::Origin>, std::string> type_variables(std::vector<Given> given,
                                                                                   const Keying& keying,
                                                                                   const TypingRules& rules,
                                                                                   MibCatalog* catalog) {
    using Origin = typename Keying::Origin;
    LastOccurrenceList<typename Keying::Key, TypedVariable<Origin>, typename Keying::Hash> list;
    TiedTexts notes;
    for (Given& g : given) {
        auto keyed = keying.key(g);
        if (!keyed) return std::unexpected(std::move(keyed.error()));
        if (auto earlier = list.remove(keyed->key)) {
            notes.add(std::nullopt,
                      repeat_text(keying.name(*keyed), keying.origin_text(earlier->origin),
                                  keying.origin_text(keyed->origin)),
                      NoteKind::Repeat);
        }
        if (!catalog && rules.strict && rules.strict_needs_catalog)
            return std::unexpected(std::string(no_catalog_refusal()));
        auto fail = [&](std::string_view message) {
            return std::unexpected(keying.with_origin(keyed->origin, message));
        };
        auto typed = type_keyed_value(catalog, keyed->oid, keyed->value_text, keyed->value_type, rules.value);
        if (!typed) return fail(typed.error());
        if (typed->unchecked && rules.strict) return fail(unchecked_refusal(keying.unchecked_name(*keyed)));
        if (rules.snmp_v1 && std::holds_alternative<snmp::Counter64>(typed->value)) return fail(counter64_refusal());

        const std::size_t slot = list.next_slot();
        for (std::string& w : typed->warnings) notes.add(slot, std::move(w), NoteKind::Warning);
        for (std::string& p : typed->problems) notes.add(slot, std::move(p), NoteKind::Problem);
        list.append(std::move(keyed->key),
                    TypedVariable<Origin>{std::move(keyed->oid), std::move(typed->value), std::move(keyed->origin)});
    }
    TypedVariables<Origin> out;
    std::vector<TiedTexts::Text> kept = notes.take(list);
    out.notes.reserve(kept.size());
    for (TiedTexts::Text& t : kept) out.notes.push_back(VariableNote{t.kind, std::move(t.text)});
    out.list = list.take();
    return out;
}

}  // namespace dedu
