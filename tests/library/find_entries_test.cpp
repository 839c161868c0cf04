#include "library/find_entries.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/patch_list.h"
#include "support/store_entries.h"

namespace korvane {
namespace {

// Names as imports make them, with brackets in one.
struct Entries {
    Entries() {
        for (const char* name :
             {"BRASS   1 ", "E.PIANO 1", "brass 2", "[Pad] Bras", "a BRASS]", "Cr\xC3\xA8me"}) {
            testing::AddEntry(store, store.Count() + 1, name);
        }
    }
    MemoryPatchList list;
    EntryId lastId = 0;
    PatchStore store{list, 1024, lastId};
};

struct FindCase {
    const char* name;
    const char* text;
    std::vector<int> found;
};

class FindEntries : public ::testing::TestWithParam<FindCase> {};

TEST_P(FindEntries, MatchesNamesIgnoringTheCaseOfLetters) {
    const FindCase& c = GetParam();
    const Entries entries;
    EXPECT_EQ(FindEntriesByName(entries.store, c.text), c.found);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FindEntries,
    ::testing::Values(FindCase{"EitherCase", "brass", {0, 2, 4}},
                      FindCase{"BracketsAreName", "ss]", {4}}, FindCase{"NotTheNumber", "[00", {}},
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
    Entries entries;
    MemoryPatchList& list = entries.list;
    list.Select(1);

    EXPECT_EQ(SelectEntriesByName(entries.store, "BRASS"), 0);
    EXPECT_EQ(list.SelectedPositions(), (std::vector<int>{0, 2, 4}));
    EXPECT_EQ(list.ShownEntries(), std::vector<int>{0});
}

TEST(SelectEntriesByName, NoMatchLeavesTheSelectionAndTheView) {
    Entries entries;
    MemoryPatchList& list = entries.list;
    list.Select(1);

    EXPECT_EQ(SelectEntriesByName(entries.store, "TUBA"), std::nullopt);
    EXPECT_EQ(list.SelectedPositions(), std::vector<int>{1});
    EXPECT_TRUE(list.ShownEntries().empty());
}

}  // namespace
}  // namespace korvane
