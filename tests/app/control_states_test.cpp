#include "app/control_states.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/ids.h"
#include "fake_platform.h"
#include "library/patch_list.h"

namespace korvane {
namespace {

using enum MainWindowId;

struct ControlRow {
    const char* name;
    // A, As, S, Ss, F, SelectedDevice, the focused list, fitting, can undo, can redo, a selected
    // entry of the focused list keeps its original
    ControlInputs in;
    std::set<MainWindowId> enabled;
};

constexpr int kNoDevice = -1;
constexpr int kNone = -1;

const std::set<MainWindowId> kSetFilled = {MenuSave, MenuSaveAs, SetClearList};
const std::set<MainWindowId> kPreview = {Preview, MenuPreviewAsDx9, MenuPreviewOriginal};
// Fit to DX9, fast or thorough, acts on every selected entry of the focused list; Preview and Edit
// Voice on exactly one.
const std::set<MainWindowId> kPreviewAndFit = {
    Preview,      MenuPreviewAsDx9,     MenuPreviewOriginal,
    MenuFitToDx9, MenuFitToDx9Thorough, MenuEditVoice};

std::set<MainWindowId> Join(std::set<MainWindowId> a, const std::set<MainWindowId>& b) {
    a.insert(b.begin(), b.end());
    return a;
}

const ControlRow kRows[] = {
    {"both lists empty and no device", {0, 0, 0, 0, kNone, kNoDevice}, {}},
    {"a device alone enables only Play Note", {0, 0, 0, 0, kNone, 0}, {PlayNote}},
    {"available entries, none selected",
     {5, 0, 0, 0, kNone, kNoDevice},
     {AvailableClearList, AvailableSelectAll}},
    {"some available entries selected, no device",
     {5, 2, 0, 0, kNone, kNoDevice},
     {AvailableClearList, AvailableSelectAll, AvailableSelectNone, AvailableRemove, Transfer,
      MenuFitToDx9, MenuFitToDx9Thorough}},
    {"all available entries selected, device chosen",
     {5, 5, 0, 0, kNone, 3},
     {PlayNote, AvailableClearList, AvailableSelectNone, AvailableRemove, AvailableSend, Transfer,
      MenuFitToDx9, MenuFitToDx9Thorough}},
    {"a list count of -1 counts as empty", {-1, -1, -1, -1, kNone, kNoDevice}, {}},
    {"set of 19 still takes a transfer",
     {5, 1, 19, 0, kNone, kNoDevice},
     Join(Join(kSetFilled, kPreviewAndFit),
          {AvailableClearList, AvailableSelectAll, AvailableSelectNone, AvailableRemove, Transfer,
           SetSelectAll})},
    {"set of 20 disables the transfer",
     {5, 1, 20, 0, kNone, kNoDevice},
     Join(Join(kSetFilled, kPreviewAndFit), {AvailableClearList, AvailableSelectAll,
                                             AvailableSelectNone, AvailableRemove, SetSelectAll})},
    {"set entries, none selected (F is -1)",
     {0, 0, 3, 0, kNone, 0},
     Join(kSetFilled, {PlayNote, SetSelectAll})},
    {"the one entry of a set of one selected",
     {0, 0, 1, 1, 0, kNoDevice},
     Join(kSetFilled, {SetSelectNone, SetRemove, Rename})},
    {"first of three selected",
     {0, 0, 3, 1, 0, kNoDevice},
     Join(kSetFilled, {SetSelectAll, SetSelectNone, SetRemove, Rename, MoveDown})},
    {"middle of three selected",
     {0, 0, 3, 1, 1, kNoDevice},
     Join(kSetFilled, {SetSelectAll, SetSelectNone, SetRemove, Rename, MoveUp, MoveDown})},
    {"last of three selected",
     {0, 0, 3, 1, 2, kNoDevice},
     Join(kSetFilled, {SetSelectAll, SetSelectNone, SetRemove, Rename, MoveUp})},
    {"two of three selected, device chosen",
     {0, 0, 3, 2, 0, 0},
     Join(kSetFilled, {PlayNote, SetSelectAll, SetSelectNone, SetRemove, SetSend})},
    {"whole set selected, no device",
     {0, 0, 3, 3, 0, kNoDevice},
     Join(kSetFilled, {SetSelectNone, SetRemove})},
    {"one available entry selected previews without a device",
     {5, 1, 0, 0, kNone, kNoDevice},
     Join(kPreviewAndFit, {AvailableClearList, AvailableSelectAll, AvailableSelectNone,
                           AvailableRemove, Transfer})},
    {"one set entry selected previews only while the set has the focus",
     {5, 2, 3, 1, 1, kNoDevice, SetList},
     Join(Join(kSetFilled, kPreviewAndFit),
          {AvailableClearList, AvailableSelectAll, AvailableSelectNone, AvailableRemove, Transfer,
           SetSelectAll, SetSelectNone, SetRemove, Rename, MoveUp, MoveDown})},
    {"two available selected and the focus there: no preview of the set's one",
     {5, 2, 3, 1, 1, kNoDevice, AvailableList},
     Join(kSetFilled, {AvailableClearList, AvailableSelectAll, AvailableSelectNone, AvailableRemove,
                       Transfer, SetSelectAll, SetSelectNone, SetRemove, Rename, MoveUp, MoveDown,
                       MenuFitToDx9, MenuFitToDx9Thorough})},
    {"the set has the focus but none of its entries is selected",
     {5, 1, 3, 0, kNone, 0, SetList},
     Join(kSetFilled, {PlayNote, AvailableClearList, AvailableSelectAll, AvailableSelectNone,
                       AvailableRemove, AvailableSend, Transfer, SetSelectAll})},
    {"a fit under way greys both fits, Revert to Original and Edit Voice and nothing else",
     {5, 1, 0, 0, kNone, kNoDevice, AvailableList, true, true, false, true},
     Join(kPreview, {AvailableClearList, AvailableSelectAll, AvailableSelectNone, AvailableRemove,
                     Transfer, MenuUndo})},
    {"Undo and Redo follow the history alone",
     {0, 0, 0, 0, kNone, kNoDevice, AvailableList, false, true, true},
     {MenuUndo, MenuRedo}},
    {"Revert needs a selected entry of the focused list with its original",
     {5, 1, 3, 0, kNone, kNoDevice, AvailableList, false, false, false, true},
     Join(kSetFilled,
          Join(kPreviewAndFit, {AvailableClearList, AvailableSelectAll, AvailableSelectNone,
                                AvailableRemove, Transfer, SetSelectAll, MenuRevertToOriginal}))},
    {"an original in the other list is not enough",
     {5, 0, 3, 1, 0, kNoDevice, AvailableList, false, false, false, false},
     Join(kSetFilled, {AvailableClearList, AvailableSelectAll, SetSelectAll, SetSelectNone,
                       SetRemove, Rename, MoveDown})},
};

const std::set<MainWindowId> kGoverned = {PlayNote,
                                          AvailableClearList,
                                          AvailableSelectAll,
                                          AvailableSelectNone,
                                          AvailableRemove,
                                          AvailableSend,
                                          Transfer,
                                          MenuSave,
                                          MenuSaveAs,
                                          SetClearList,
                                          SetSelectAll,
                                          SetSelectNone,
                                          SetRemove,
                                          SetSend,
                                          Rename,
                                          MoveUp,
                                          MoveDown,
                                          Preview,
                                          MenuPreviewAsDx9,
                                          MenuPreviewOriginal,
                                          MenuFitToDx9,
                                          MenuFitToDx9Thorough,
                                          MenuUndo,
                                          MenuRedo,
                                          MenuRevertToOriginal,
                                          MenuEditVoice};

TEST(ControlStates, TableOfCases) {
    for (const ControlRow& row : kRows) {
        SCOPED_TRACE(row.name);
        std::set<MainWindowId> seen;
        std::set<MainWindowId> enabled;
        for (const auto& [id, on] : ComputeControlStates(row.in)) {
            EXPECT_TRUE(seen.insert(id).second) << NameOf(id) << " given twice";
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

    ApplyControlStates(platform, available, set, 0);
    EXPECT_EQ(platform.enabledStates.size(), kGoverned.size());
    EXPECT_FALSE(platform.Enabled(ClearOutput).has_value());
    EXPECT_EQ(platform.Enabled(MoveUp), true);  // F read as 2, the last of three
    EXPECT_EQ(platform.Enabled(MoveDown), false);
    EXPECT_EQ(platform.Enabled(SetSend), true);
    EXPECT_EQ(platform.Enabled(AvailableSelectNone), false);

    available.SetAllSelected(true);
    set.SetAllSelected(false);
    ApplyControlStates(platform, available, set, -1);
    EXPECT_EQ(platform.Enabled(AvailableSelectAll), false);
    EXPECT_EQ(platform.Enabled(AvailableSelectNone), true);
    EXPECT_EQ(platform.Enabled(MoveUp), false);
    EXPECT_EQ(platform.Enabled(SetSend), false);
    EXPECT_EQ(platform.Enabled(PlayNote), false);
}

}  // namespace
}  // namespace korvane
