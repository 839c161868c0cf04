#include "app/control_states.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/ids.h"
#include "fake_platform.h"
#include "library/patch_list.h"

namespace korvane {
namespace {

using namespace ids;

struct ControlRow {
    const char* name;
    ControlInputs in;  // A, As, S, Ss, F, SelectedDevice
    std::set<int> enabled;
};

constexpr int kNoDevice = -1;
constexpr int kNone = -1;

const std::set<int> kSetFilled = {kMenuSave, kMenuSaveAs, kSetClearList};

std::set<int> Join(std::set<int> a, const std::set<int>& b) {
    a.insert(b.begin(), b.end());
    return a;
}

const ControlRow kRows[] = {
    {"both lists empty and no device", {0, 0, 0, 0, kNone, kNoDevice}, {}},
    {"a device alone enables only Play Note", {0, 0, 0, 0, kNone, 0}, {kPlayNote}},
    {"available entries, none selected",
     {5, 0, 0, 0, kNone, kNoDevice},
     {kAvailableClearList, kAvailableSelectAll}},
    {"some available entries selected, no device",
     {5, 2, 0, 0, kNone, kNoDevice},
     {kAvailableClearList, kAvailableSelectAll, kAvailableSelectNone, kAvailableRemove, kTransfer}},
    {"all available entries selected, device chosen",
     {5, 5, 0, 0, kNone, 3},
     {kPlayNote, kAvailableClearList, kAvailableSelectNone, kAvailableRemove, kAvailableSend,
      kTransfer}},
    {"a list count of -1 counts as empty", {-1, -1, -1, -1, kNone, kNoDevice}, {}},
    {"set of 19 still takes a transfer",
     {5, 1, 19, 0, kNone, kNoDevice},
     Join(kSetFilled, {kAvailableClearList, kAvailableSelectAll, kAvailableSelectNone,
                       kAvailableRemove, kTransfer, kSetSelectAll})},
    {"set of 20 disables the transfer",
     {5, 1, 20, 0, kNone, kNoDevice},
     Join(kSetFilled, {kAvailableClearList, kAvailableSelectAll, kAvailableSelectNone,
                       kAvailableRemove, kSetSelectAll})},
    {"set entries, none selected (F is -1)",
     {0, 0, 3, 0, kNone, 0},
     Join(kSetFilled, {kPlayNote, kSetSelectAll})},
    {"the one entry of a set of one selected",
     {0, 0, 1, 1, 0, kNoDevice},
     Join(kSetFilled, {kSetSelectNone, kSetRemove, kRename})},
    {"first of three selected",
     {0, 0, 3, 1, 0, kNoDevice},
     Join(kSetFilled, {kSetSelectAll, kSetSelectNone, kSetRemove, kRename, kMoveDown})},
    {"middle of three selected",
     {0, 0, 3, 1, 1, kNoDevice},
     Join(kSetFilled, {kSetSelectAll, kSetSelectNone, kSetRemove, kRename, kMoveUp, kMoveDown})},
    {"last of three selected",
     {0, 0, 3, 1, 2, kNoDevice},
     Join(kSetFilled, {kSetSelectAll, kSetSelectNone, kSetRemove, kRename, kMoveUp})},
    {"two of three selected, device chosen",
     {0, 0, 3, 2, 0, 0},
     Join(kSetFilled, {kPlayNote, kSetSelectAll, kSetSelectNone, kSetRemove, kSetSend})},
    {"whole set selected, no device",
     {0, 0, 3, 3, 0, kNoDevice},
     Join(kSetFilled, {kSetSelectNone, kSetRemove})},
};

const std::set<int> kGoverned = {kPlayNote,
                                 kAvailableClearList,
                                 kAvailableSelectAll,
                                 kAvailableSelectNone,
                                 kAvailableRemove,
                                 kAvailableSend,
                                 kTransfer,
                                 kMenuSave,
                                 kMenuSaveAs,
                                 kSetClearList,
                                 kSetSelectAll,
                                 kSetSelectNone,
                                 kSetRemove,
                                 kSetSend,
                                 kRename,
                                 kMoveUp,
                                 kMoveDown};

TEST(ControlStates, TableOfCases) {
    for (const ControlRow& row : kRows) {
        SCOPED_TRACE(row.name);
        std::set<int> seen;
        std::set<int> enabled;
        for (const auto& [id, on] : ComputeControlStates(row.in)) {
            EXPECT_TRUE(seen.insert(id).second) << "id " << id << " given twice";
            if (on)
                enabled.insert(id);
        }
        EXPECT_EQ(seen, kGoverned);
        EXPECT_EQ(enabled, row.enabled);
    }
}

TEST(ControlStates, RefreshReadsTheListsAndSetsEveryGovernedControl) {
    MemoryPatchList available;
    MemoryPatchList set;
    testing::FakePlatform platform;
    for (int i = 0; i < 3; ++i) {
        available.Append("[001] A");
        set.Append("[001] B");
    }
    set.Select(2);

    RefreshControlStates(platform, available, set, 0);
    EXPECT_EQ(platform.enabledStates.size(), kGoverned.size());
    EXPECT_FALSE(platform.Enabled(kClearOutput).has_value());
    EXPECT_EQ(platform.Enabled(kMoveUp), true);  // F read as 2, the last of three
    EXPECT_EQ(platform.Enabled(kMoveDown), false);
    EXPECT_EQ(platform.Enabled(kSetSend), true);
    EXPECT_EQ(platform.Enabled(kAvailableSelectNone), false);

    available.SetAllSelected(true);
    set.SetAllSelected(false);
    RefreshControlStates(platform, available, set, -1);
    EXPECT_EQ(platform.Enabled(kAvailableSelectAll), false);
    EXPECT_EQ(platform.Enabled(kAvailableSelectNone), true);
    EXPECT_EQ(platform.Enabled(kMoveUp), false);
    EXPECT_EQ(platform.Enabled(kSetSend), false);
    EXPECT_EQ(platform.Enabled(kPlayNote), false);
}

}  // namespace
}  // namespace korvane
