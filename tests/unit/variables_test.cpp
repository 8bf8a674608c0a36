#include "dedu-zoz/typing/variables.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Arcs = std::vector<std::uint32_t>;

struct Named {
    Arcs oid;
    std::string value;
};

std::vector<std::string> values(std::vector<Named> items) {
    std::vector<std::string> out;
    for (Named& n : items) out.push_back(std::move(n.value));
    return out;
}

std::vector<std::string> texts(std::vector<dedu::TiedTexts::Text> tied) {
    std::vector<std::string> out;
    for (auto& t : tied) out.push_back(std::move(t.text));
    return out;
}

// A key given again takes the place of its last occurrence; the texts of the
// entries it replaced go with them, the untied ones and those of the entries
// kept stay in their order.
TEST(LastOccurrenceList, TheLastOccurrenceWinsAndTakesItsTextsAlong) {
    dedu::LastOccurrenceList<Arcs, Named, dedu::ArcsHash> list;
    dedu::TiedTexts notes;
    const Arcs a{1, 3, 6, 1}, b{1, 3, 6, 2}, c{1, 3, 6, 1, 0};
    struct Step {
        Arcs key;
        std::string value;
        bool repeat;
    } steps[] = {{a, "a1", false}, {b, "b1", false}, {a, "a2", true}, {c, "c1", false}, {a, "a3", true}};
    for (const Step& s : steps) {
        auto earlier = list.remove(s.key);
        EXPECT_EQ(earlier.has_value(), s.repeat) << s.value;
        if (earlier) notes.add(std::nullopt, earlier->value + " replaced by " + s.value);
        notes.add(list.next_slot(), "note of " + s.value);
        list.append(s.key, Named{s.key, s.value});
    }
    EXPECT_EQ(list.size(), 3u);
    EXPECT_TRUE(list.contains(c));
    EXPECT_FALSE(list.contains(Arcs{1, 3, 6}));
    EXPECT_EQ(texts(notes.take(list)), (std::vector<std::string>{"note of b1", "a1 replaced by a2", "note of c1",
                                                                 "a2 replaced by a3", "note of a3"}));
    EXPECT_EQ(values(list.take()), (std::vector<std::string>{"b1", "c1", "a3"}));
    EXPECT_EQ(list.size(), 0u);
}

TEST(LastOccurrenceList, ManyRepeatsOfFewKeys) {
    // Only the last of each key's many occurrences stays, in the order of those last ones.
    dedu::LastOccurrenceList<std::uint32_t, std::uint32_t> list;
    for (std::uint32_t k = 0; k < 100000; ++k) {
        list.remove(k % 7);
        list.append(k % 7, k);
    }
    EXPECT_EQ(list.take(), (std::vector<std::uint32_t>{99993, 99994, 99995, 99996, 99997, 99998, 99999}));
}

TEST(ArcsHash, DependsOnEveryArcAndItsPlace) {
    const dedu::ArcsHash hash;
    EXPECT_EQ(hash({1, 3, 6}), hash({1, 3, 6}));
    EXPECT_NE(hash({1, 3, 6}), hash({1, 6, 3}));
    EXPECT_NE(hash({1, 3, 6}), hash({1, 3, 6, 0}));
    EXPECT_NE(hash({}), hash({0}));
}

}  // namespace
