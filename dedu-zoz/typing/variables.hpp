// The variables a writing program (oidpoke, oidentry, oidnotify) is given: the
// empty-value step of its command line, the -vb and -vbf lists, and the labels
// and prefixes that name where a variable came from in messages.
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

#include "dedu-zoz/typing/varbinds.hpp"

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
    // An entry still in the list (holds(slot)).
    const Item& at(std::size_t slot) const { return entries_[slot]; }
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

// Texts in the order they were made, each tied to a slot of a
// LastOccurrenceList or to none; the texts of entries that left the list
// are left out when they are taken.
class TiedTexts {
public:
    struct Text {
        std::optional<std::size_t> slot;
        std::string text;
    };
    void add(std::optional<std::size_t> slot, std::string text) { texts_.push_back({slot, std::move(text)}); }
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

}  // namespace dedu
