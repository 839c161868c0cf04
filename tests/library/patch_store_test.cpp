/*
 * Checks that a PatchStore and the PatchList it feeds stay in step: entries go in and out through
 * the store, and the results are read back from the list as labels. OwnStore supplies a store with
 * its list, while the last test builds a store by hand over a list that refuses its second entry.
 * Positions count from 0, whereas the number in a label belongs to the entry, so the two need not
 * agree.
 */
#include "library/patch_store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/store_entries.h"

namespace korvane {
namespace {

std::vector<std::string> Labels(const PatchList& list) {
    std::vector<std::string> labels;
    for (int i = 0; i < list.Count(); ++i)
        labels.push_back(list.Label(i));
    return labels;
}

TEST(PatchStore, TheListShowsTheEntriesAndEachNewEntryHasAnIdOfItsOwn) {
    testing::OwnStore own;
    PatchStore& store = own.store;
    testing::AddEntry(store, 1, "ONE");
    testing::AddEntry(store, 7, "A]B ");
    Entry kept;
    kept.id = 40;
    kept.number = 3;
    kept.name = "KEPT";
    ASSERT_TRUE(store.Insert(1, kept));
    EXPECT_EQ(Labels(own.list),
              (std::vector<std::string>{"[001] ONE", "[003] KEPT", "[007] A]B "}));
    EXPECT_EQ(store[2].name, "A]B ") << "a bracket is part of the name";
    EXPECT_EQ(store[1].id, 40u) << "an entry that has an id keeps it";
    EXPECT_NE(store[0].id, store[2].id);
    EXPECT_EQ(store.PositionOf(40), 1);
    EXPECT_EQ(store.PositionOf(41), std::nullopt);

    // Positions close up after a removal but numbers do not: [003] and [007] move to positions 0
    // and 1 unchanged.
    store.Remove(0);
    EXPECT_EQ(Labels(own.list), (std::vector<std::string>{"[003] KEPT", "[007] A]B "}));
    ASSERT_EQ(store.Count(), 2);
}

TEST(PatchStore, AReplacedEntryIsShownAnewAndKeepsItsSelection) {
    testing::OwnStore own;
    PatchStore& store = own.store;
    for (int i = 1; i <= 3; ++i)
        testing::AddEntry(store, i, "V" + std::to_string(i));
    own.list.Select(1);
    Entry renamed = store[1];
    renamed.name = "NEW";
    store.Replace(1, renamed);
    EXPECT_EQ(own.list.Label(1), "[002] NEW");
    EXPECT_EQ(own.list.SelectedPositions(), std::vector<int>{1});
    EXPECT_EQ(store.SelectedIds(), std::vector<EntryId>{renamed.id});

    store.SelectIds({store[2].id, 999});
    EXPECT_EQ(own.list.SelectedPositions(), std::vector<int>{2}) << "ids no entry has are left out";
}

TEST(PatchStore, AFullStoreOrARefusingListTakesNoEntry) {
    testing::OwnStore small(2);
    for (int i = 1; i <= 3; ++i)
        testing::AddEntry(small.store, i, "V");
    EXPECT_EQ(small.store.Count(), 2);
    EXPECT_EQ(small.list.Count(), 2);

    MemoryPatchList refusing(1);
    EntryId lastId = 0;
    // The store is given 10 here, so the refusal of "B" comes from the list, which takes one
    // entry. The store must then not count an entry that the list does not show.
    PatchStore store(refusing, 10, lastId);
    EXPECT_EQ(testing::AddEntry(store, 1, "A"), 0);
    EXPECT_EQ(testing::AddEntry(store, 2, "B"), std::nullopt);
    EXPECT_EQ(store.Count(), 1);
}

}  // namespace
}  // namespace korvane
