#include "library/find_entries.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/patch_list.h"

namespace korvane {
namespace {

// Labels as imports make them, with one that has no "[nnn]" prefix.
MemoryPatchList MakeList() {
    MemoryPatchList list;
    for (const char* label : {"[001] BRASS   1 ", "[002] E.PIANO 1", "[003] brass 2",
                              "[004] [Pad] Bras", "no prefix BRASS", "[006] Cr\xC3\xA8me"}) {
        list.Append(label);
    }
    return list;
}

struct FindCase {
    const char* name;
    const char* text;
    std::vector<int> found;
};

class FindEntries : public ::testing::TestWithParam<FindCase> {};

TEST_P(FindEntries, MatchesNamesIgnoringTheCaseOfLetters) {
    const FindCase& c = GetParam();
    const MemoryPatchList list = MakeList();
    EXPECT_EQ(FindEntriesByName(list, c.text), c.found);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FindEntries,
    ::testing::Values(FindCase{"EitherCase", "brass", {0, 2, 4}},
                      FindCase{"InsideTheName", "PIAN", {1}}, FindCase{"SpacesCount", "S   1", {0}},
                      // The prefix is no part of the name; a bracket inside the name is.
                      FindCase{"PrefixIsNotSearched", "[001]", {}},
                      FindCase{"DigitsOfThePrefixAreNotSearched", "00", {}},
                      FindCase{"BracketInsideTheName", "[pad", {3}},
                      FindCase{"NonAsciiMatchesExactly", "cr\xC3\xA8me", {5}},
                      FindCase{"NonAsciiOtherCaseDoesNot", "CR\xC3\x88ME", {}},
                      FindCase{"NothingMatches", "TUBA", {}},
                      FindCase{"EmptyTextFindsNothing", "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SelectEntriesByName, SelectsExactlyTheMatchesAndShowsTheFirst) {
    MemoryPatchList list = MakeList();
    list.Select(1);

    EXPECT_EQ(SelectEntriesByName(list, "BRASS"), 0);
    EXPECT_EQ(list.SelectedPositions(), (std::vector<int>{0, 2, 4}));
    EXPECT_EQ(list.ShownEntries(), std::vector<int>{0});
}

TEST(SelectEntriesByName, NoMatchLeavesTheSelectionAndTheView) {
    MemoryPatchList list = MakeList();
    list.Select(1);

    EXPECT_EQ(SelectEntriesByName(list, "TUBA"), std::nullopt);
    EXPECT_EQ(list.SelectedPositions(), std::vector<int>{1});
    EXPECT_TRUE(list.ShownEntries().empty());
}

}  // namespace
}  // namespace korvane
