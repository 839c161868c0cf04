#include "library/set_editing.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/user_commands.h"
#include "library/entry_label.h"
#include "support/set_fixture.h"

namespace korvane::set_test {
namespace {

using Strings = std::vector<std::string>;

constexpr const char* kAddedOnlyTwo =
    "Reached Maximum of 20 DX9 Patches\r\nAdded only 2 selected patches";
constexpr const char* kAddedOnlyOne =
    "Reached Maximum of 20 DX9 Patches\r\nAdded only 1 selected patch";
constexpr const char* kAddedOnlyNone =
    "Reached Maximum of 20 DX9 Patches\r\nAdded only 0 selected patches";
constexpr const char* kReachedMaximum = "Reached Maximum of 20 DX9 Patches";

// ---- Transfer ------------------------------------------------------------------------------

struct TransferCase {
    const char* name;
    int setBefore;
    int selected;
    int added;
    const char* boxText;  // null: no box
    friend void PrintTo(const TransferCase& c, std::ostream* os) { *os << c.name; }
};

class SetTransferLimit : public ::testing::TestWithParam<TransferCase> {};

TEST_P(SetTransferLimit, TakesEntriesInOrderUntilTheSetIsFull) {
    const TransferCase& c = GetParam();
    auto t = MakeLibrary();
    t->AddSet(c.setBefore);
    t->AddAvailable(c.selected);
    t->available.SetAllSelected(true);
    const Strings setBefore = t->Labels(t->set);

    ask::TransferToSet(t->lib, t->dialogs);

    ASSERT_EQ(t->set.Count(), c.setBefore + c.added);
    const Strings setAfter = t->Labels(t->set);
    for (int k = 0; k < c.added; ++k) {
        const int p = c.setBefore + k;
        EXPECT_EQ(t->set.Label(p), t->available.Label(k));
        EXPECT_EQ(t->lib.SetStore().Record(p), Tagged(k + 1));
        EXPECT_FALSE(t->set.IsSelected(p));
    }
    EXPECT_EQ(Strings(setAfter.begin(), setAfter.begin() + c.setBefore), setBefore);
    EXPECT_EQ(t->available.SelectedPositions().size(), static_cast<std::size_t>(c.selected));
    EXPECT_TRUE(t->lib.setModified);
    EXPECT_EQ(t->refreshes, 1);
    if (c.boxText == nullptr) {
        EXPECT_TRUE(t->dialogs.boxes.empty());
    } else {
        ASSERT_EQ(t->dialogs.boxes.size(), 1u);
        const testing::ShownBox& box = t->dialogs.boxes[0];
        EXPECT_EQ(box.text, c.boxText);
        EXPECT_EQ(box.title, "Max DX9 Patches Reached");
        EXPECT_EQ(box.icon, BoxIcon::Warning);
        EXPECT_EQ(box.buttons, BoxButtons::Ok);
        EXPECT_EQ(box.owner, BoxOwner::MainWindow);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SetTransferLimit,
    ::testing::Values(TransferCase{"ThreeIntoEmpty", 0, 3, 3, nullptr},
                      TransferCase{"FiveIntoEighteenAddsTwo", 18, 5, 2, kAddedOnlyTwo},
                      TransferCase{"TwoIntoNineteenAddsOne", 19, 2, 1, kAddedOnlyOne},
                      TransferCase{"TwentyFiveIntoEmptyAddsTwenty", 0, 25, 20, kReachedMaximum},
                      TransferCase{"TwentyIntoEmptyNeedsNoBox", 0, 20, 20, nullptr},
                      TransferCase{"OneIntoFullAddsNothing", 20, 1, 0, kAddedOnlyNone}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SetTransfer, CopiesScatteredSelectionInAscendingOrderWithLabelsWhole) {
    auto t = MakeLibrary();
    t->AddSet(3);
    t->AddAvailable(45);
    t->available.Select(41);  // [042] V42
    t->available.Select(4);

    ask::TransferToSet(t->lib, t->dialogs);

    EXPECT_EQ(t->Labels(t->set),
              (Strings{"[101] V101", "[102] V102", "[103] V103", "[005] V5", "[042] V42"}));
    EXPECT_EQ(t->lib.SetStore().Record(3), Tagged(5));
    EXPECT_EQ(t->lib.SetStore().Record(4), Tagged(42));
}

TEST(SetTransfer, NothingSelectedOnlyRefreshes) {
    auto t = MakeLibrary();
    t->AddAvailable(3);

    ask::TransferToSet(t->lib, t->dialogs);

    EXPECT_EQ(t->set.Count(), 0);
    EXPECT_FALSE(t->lib.setModified);
    EXPECT_EQ(t->refreshes, 1);
}

TEST(SetTransfer, LabelRefusedByTheListIsSkippedAndTheRestGoOn) {
    auto t = MakeLibrary(/*setListCapacity=*/2);
    t->AddAvailable(3);
    t->available.SetAllSelected(true);

    ask::TransferToSet(t->lib, t->dialogs);

    EXPECT_EQ(t->Labels(t->set), (Strings{"[001] V1", "[002] V2"}));
    EXPECT_EQ(t->lib.SetStore().Count(), 2);
    EXPECT_TRUE(t->dialogs.boxes.empty());
}

// ---- Remove --------------------------------------------------------------------------------

struct RemoveCase {
    const char* name;
    bool fromSet;
    bool confirm;
    std::optional<BoxAnswer> answer;  // queued when the box is expected
    bool removed;
    friend void PrintTo(const RemoveCase& c, std::ostream* os) { *os << c.name; }
};

class StoreRemove : public ::testing::TestWithParam<RemoveCase> {};

TEST_P(StoreRemove, SecondAndFourthOfFiveLeaveTheOthersWithTheirRecords) {
    const RemoveCase& c = GetParam();
    auto t = MakeLibrary();
    t->lib.settings.confirmRemove = c.confirm;
    if (c.answer)
        t->dialogs.answers.push_back(*c.answer);
    if (c.fromSet) {
        t->AddSet(5);
    } else {
        t->AddAvailable(5);
    }
    PatchStore& store = c.fromSet ? t->lib.SetStore() : t->lib.AvailableStore();
    const int base = c.fromSet ? 100 : 0;
    const Strings before = t->Labels(store.list);
    store.list.Select(1);
    store.list.Select(3);
    t->lib.setModified = true;

    ask::RemoveSelectedEntries(t->lib, store, t->dialogs);

    if (c.removed) {
        EXPECT_EQ(t->Labels(store.list), (Strings{before[0], before[2], before[4]}));
        EXPECT_EQ(store.Record(0), Tagged(base + 1));
        EXPECT_EQ(store.Record(1), Tagged(base + 3));
        EXPECT_EQ(store.Record(2), Tagged(base + 5));
    } else {
        EXPECT_EQ(t->Labels(store.list), before);
        EXPECT_EQ(store.Record(1), Tagged(base + 2));
        EXPECT_EQ(store.list.SelectedPositions(), (std::vector<int>{1, 3}));
    }
    EXPECT_TRUE(t->lib.setModified);
    EXPECT_EQ(t->refreshes, 1);
    if (c.confirm) {
        ASSERT_EQ(t->dialogs.boxes.size(), 1u);
        const testing::ShownBox& box = t->dialogs.boxes[0];
        EXPECT_EQ(box.text, "Remove Selected Item(s) from List ?");
        EXPECT_EQ(box.title, "Remove Items");
        EXPECT_EQ(box.icon, BoxIcon::Question);
        EXPECT_EQ(box.buttons, BoxButtons::YesNo);
        EXPECT_EQ(box.owner, BoxOwner::MainWindow);
    } else {
        EXPECT_TRUE(t->dialogs.boxes.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StoreRemove,
    ::testing::Values(RemoveCase{"AvailableAnsweredYes", false, true, BoxAnswer::Yes, true},
                      RemoveCase{"SetAnsweredYes", true, true, BoxAnswer::Yes, true},
                      RemoveCase{"AnsweredNo", false, true, BoxAnswer::No, false},
                      RemoveCase{"SetAnsweredNo", true, true, BoxAnswer::No, false},
                      RemoveCase{"ConfirmRemoveOffAsksNothing", false, false, std::nullopt, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SetRemove, MarksModifiedUntilTheSetIsLeftEmpty) {
    auto t = MakeLibrary();
    t->lib.settings.confirmRemove = false;
    t->AddSet(2);

    t->set.Select(0);
    ask::RemoveSelectedSetEntries(t->lib, t->dialogs);
    EXPECT_EQ(t->set.Count(), 1);
    EXPECT_TRUE(t->lib.setModified);

    t->set.Select(0);
    ask::RemoveSelectedSetEntries(t->lib, t->dialogs);
    EXPECT_EQ(t->set.Count(), 0);
    EXPECT_FALSE(t->lib.setModified);
}

// ---- Move ----------------------------------------------------------------------------------

TEST(SetMove, MovingKeepsLabelRecordAndSelectionTogether) {
    auto t = MakeLibrary();
    t->AddSet(3);

    t->set.Select(0);
    MoveSetEntryDown(t->lib);
    EXPECT_EQ(t->Labels(t->set), (Strings{"[102] V102", "[101] V101", "[103] V103"}));
    EXPECT_EQ(t->lib.SetStore().Record(0), Tagged(102));
    EXPECT_EQ(t->lib.SetStore().Record(1), Tagged(101));
    EXPECT_EQ(t->set.SelectedPositions(), std::vector<int>{1});

    MoveSetEntryDown(t->lib);
    EXPECT_EQ(t->Labels(t->set), (Strings{"[102] V102", "[103] V103", "[101] V101"}));
    EXPECT_EQ(t->lib.SetStore().Record(2), Tagged(101));
    EXPECT_EQ(t->set.SelectedPositions(), std::vector<int>{2});

    MoveSetEntryUp(t->lib);
    MoveSetEntryUp(t->lib);
    EXPECT_EQ(t->Labels(t->set), (Strings{"[101] V101", "[102] V102", "[103] V103"}));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(t->lib.SetStore().Record(i), Tagged(101 + i));
    EXPECT_EQ(t->set.SelectedPositions(), std::vector<int>{0});
    EXPECT_EQ(t->refreshes, 4);
}

struct RefusedMoveCase {
    const char* name;
    std::vector<int> selected;
    bool up;
    friend void PrintTo(const RefusedMoveCase& c, std::ostream* os) { *os << c.name; }
};

class SetMoveRefused : public ::testing::TestWithParam<RefusedMoveCase> {};

TEST_P(SetMoveRefused, ChangesNothing) {
    const RefusedMoveCase& c = GetParam();
    auto t = MakeLibrary();
    t->AddSet(3);
    for (const int p : c.selected)
        t->set.Select(p);
    const Strings before = t->Labels(t->set);

    if (c.up) {
        MoveSetEntryUp(t->lib);
    } else {
        MoveSetEntryDown(t->lib);
    }

    EXPECT_EQ(t->Labels(t->set), before);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(t->lib.SetStore().Record(i), Tagged(101 + i));
    EXPECT_EQ(t->set.SelectedPositions(), c.selected);
    EXPECT_EQ(t->refreshes, 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, SetMoveRefused,
                         ::testing::Values(RefusedMoveCase{"UpFromTheTop", {0}, true},
                                           RefusedMoveCase{"DownFromTheBottom", {2}, false},
                                           RefusedMoveCase{"UpWithTwoSelected", {1, 2}, true},
                                           RefusedMoveCase{"DownWithTwoSelected", {0, 1}, false},
                                           RefusedMoveCase{"UpWithNoneSelected", {}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Rename --------------------------------------------------------------------------------

struct RenameCase {
    const char* name;
    std::optional<std::string> typed;  // nothing: the dialog was cancelled
    std::string label;
    std::string entryName;
    std::string nameField;  // the record's 10 name bytes, zero-padded here
    friend void PrintTo(const RenameCase& c, std::ostream* os) { *os << c.name; }
};

class SetRename : public ::testing::TestWithParam<RenameCase> {};

TEST_P(SetRename, KeepsTheNumberAndStoresTheNameWhenItFits) {
    const RenameCase& c = GetParam();
    auto t = MakeLibrary();
    PackedVoice record = Tagged(55);
    std::copy_n("BRASS 1   ", kNameLength, record.begin() + packed::kName);
    testing::AddEntry(t->lib.SetStore(), 101, "FIRST");
    testing::AddEntry(t->lib.SetStore(), 7, "BRASS 1", record);
    testing::AddEntry(t->lib.SetStore(), 103, "LAST");
    t->set.Select(1);
    t->dialogs.renameAnswers.push_back(c.typed);

    ask::RenameSetEntry(t->lib, t->dialogs);

    EXPECT_EQ(t->dialogs.renameDialogNames, Strings{"BRASS 1"});
    EXPECT_EQ(t->Labels(t->set), (Strings{"[101] FIRST", c.label, "[103] LAST"}));
    EXPECT_EQ(t->lib.SetStore()[1].name, c.entryName);
    std::string field(c.nameField);
    field.resize(kNameLength, '\0');
    EXPECT_EQ(std::string(t->lib.SetStore().Record(1).begin() + packed::kName,
                          t->lib.SetStore().Record(1).end()),
              field);
    EXPECT_TRUE(std::equal(record.begin(), record.begin() + packed::kName,
                           t->lib.SetStore().Record(1).begin()));
    EXPECT_EQ(t->set.SelectedPositions(), std::vector<int>{1});
    EXPECT_EQ(t->lib.setModified, c.typed.has_value()) << "a rename is a change to save";
    EXPECT_EQ(t->refreshes, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SetRename,
    ::testing::Values(
        RenameCase{"Horn", "HORN", "[007] HORN", "HORN", "HORN"},
        RenameCase{"TwelveCharactersKeepTen", "ABCDEFGHIJKL", "[007] ABCDEFGHIJ", "ABCDEFGHIJ",
                   "ABCDEFGHIJ"},
        // A full voice name comes back whole when OK is pressed without an edit.
        RenameCase{"TenCharactersKeptWhole", "AnlgFunkBS", "[007] AnlgFunkBS", "AnlgFunkBS",
                   "AnlgFunkBS"},
        RenameCase{"BracketKept", "A]B", "[007] A]B", "A]B", "A]B"},
        RenameCase{"EmptyNameLeavesPrefixAndBlank", "", "[007] ", "", ""},
        RenameCase{"CancelChangesNothing", std::nullopt, "[007] BRASS 1", "BRASS 1", "BRASS 1   "},
        // Five two-byte characters fill the name field exactly.
        RenameCase{"MultiByteFitsTenBytes", "\u00c4\u00d6\u00dc\u00c4\u00d6",
                   "[007] \u00c4\u00d6\u00dc\u00c4\u00d6", "\u00c4\u00d6\u00dc\u00c4\u00d6",
                   "\u00c4\u00d6\u00dc\u00c4\u00d6"},
        RenameCase{"MultiByteOverTenBytesLeavesFieldZero", "\u00c4\u00d6\u00dc\u00c4\u00d6\u00dc",
                   "[007] \u00c4\u00d6\u00dc\u00c4\u00d6\u00dc",
                   "\u00c4\u00d6\u00dc\u00c4\u00d6\u00dc", ""},
        // Ten characters are kept, not ten bytes.
        RenameCase{"ElevenMultiByteCharactersKeepTen",
                   "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e8\u00ea",
                   "[007] \u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e8",
                   "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e8", ""},
        // Characters outside the Basic Multilingual Plane count two units each, and the one
        // whose second unit would be the eleventh is left out whole.
        RenameCase{"SixSupplementaryCharactersKeepFive",
                   "\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600",
                   "[007] \U0001F600\U0001F600\U0001F600\U0001F600\U0001F600",
                   "\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600", ""},
        RenameCase{"OneAndFiveSupplementaryCharactersKeepNineUnits",
                   "A\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600",
                   "[007] A\U0001F600\U0001F600\U0001F600\U0001F600",
                   "A\U0001F600\U0001F600\U0001F600\U0001F600", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SetRenameRefused, NeedsExactlyOneSelectedEntry) {
    for (const std::vector<int>& selected : {std::vector<int>{}, std::vector<int>{0, 1}}) {
        auto t = MakeLibrary();
        t->AddSet(2);
        for (const int p : selected)
            t->set.Select(p);
        t->dialogs.renameAnswers.push_back("HORN");

        ask::RenameSetEntry(t->lib, t->dialogs);

        EXPECT_TRUE(t->dialogs.renameDialogNames.empty());
        EXPECT_EQ(t->Labels(t->set), (Strings{"[101] V101", "[102] V102"}));
    }
}

// ---- Clear and select ----------------------------------------------------------------------

void ExpectClearBox(const testing::ScriptedDialogs& dialogs) {
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    const testing::ShownBox& box = dialogs.boxes[0];
    EXPECT_EQ(box.text, "Clear the list ?");
    EXPECT_EQ(box.title, "Clear");
    EXPECT_EQ(box.icon, BoxIcon::Question);
    EXPECT_EQ(box.buttons, BoxButtons::YesNo);
    EXPECT_EQ(box.owner, BoxOwner::MainWindow);
}

struct ClearCase {
    const char* name;
    int entries;
    bool confirmListClear;
    std::optional<BoxAnswer> answer;  // none: no question expected
    bool cleared;
    friend void PrintTo(const ClearCase& c, std::ostream* os) { *os << c.name; }
};

class SetClear : public ::testing::TestWithParam<ClearCase> {};

// Clearing keeps the records: only the list forgets its entries.
TEST_P(SetClear, EmptiesTheListWhenAllowed) {
    const ClearCase& c = GetParam();
    auto t = MakeLibrary();
    t->lib.settings.confirmListClear = c.confirmListClear;
    t->AddSet(c.entries);
    t->lib.setModified = true;
    if (c.answer)
        t->dialogs.answers.push_back(*c.answer);

    EXPECT_EQ(ask::ClearPatchSet(t->lib, t->dialogs), c.cleared);

    if (c.answer)
        ExpectClearBox(t->dialogs);
    else
        EXPECT_TRUE(t->dialogs.boxes.empty());
    EXPECT_EQ(t->set.Count(), c.cleared ? 0 : c.entries);
    EXPECT_EQ(t->lib.setModified, !c.cleared);
    if (c.entries > 0) {
        EXPECT_EQ(t->lib.SetStore().Record(1), Tagged(102));
        EXPECT_EQ(t->refreshes, c.cleared ? 1 : 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SetClear,
    ::testing::Values(ClearCase{"EmptySetAsksNothing", 0, true, std::nullopt, true},
                      ClearCase{"AnswerNoKeepsEverything", 2, true, BoxAnswer::No, false},
                      ClearCase{"AnswerYesEmpties", 2, true, BoxAnswer::Yes, true},
                      ClearCase{"ConfirmOffAsksNothing", 2, false, std::nullopt, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AvailableClear, ClearsOnlyOnYesAndNeverTouchesTheSet) {
    for (const BoxAnswer answer : {BoxAnswer::No, BoxAnswer::Yes}) {
        auto t = MakeLibrary();
        t->AddAvailable(3);
        t->AddSet(1);
        t->lib.setModified = true;
        t->dialogs.answers.push_back(answer);

        ask::ClearAvailableList(t->lib, t->dialogs);

        ExpectClearBox(t->dialogs);
        EXPECT_EQ(t->available.Count(), answer == BoxAnswer::Yes ? 0 : 3);
        EXPECT_EQ(t->set.Count(), 1);
        EXPECT_TRUE(t->lib.setModified);
        EXPECT_EQ(t->refreshes, answer == BoxAnswer::Yes ? 1 : 0);
    }
}

TEST(ListSelect, AllAndNoneCoverEveryEntryAndRefresh) {
    auto t = MakeLibrary();
    t->AddAvailable(4);
    t->available.Select(2);

    SelectAllEntries(t->lib, t->available);
    EXPECT_EQ(t->available.SelectedPositions(), (std::vector<int>{0, 1, 2, 3}));
    SelectNoEntries(t->lib, t->available);
    EXPECT_TRUE(t->available.SelectedPositions().empty());
    EXPECT_EQ(t->refreshes, 2);
}

// ---- The modified flag through every operation ---------------------------------------------

struct ModifiedCase {
    const char* name;
    std::function<void(TestLibrary&)> operation;
    bool afterClean;     // setModified after the operation when it was false
    bool afterModified;  // ... when it was true
    friend void PrintTo(const ModifiedCase& c, std::ostream* os) { *os << c.name; }
};

class SetModifiedFlag : public ::testing::TestWithParam<ModifiedCase> {};

TEST_P(SetModifiedFlag, ChangesOnlyWhereTheOperationSays) {
    const ModifiedCase& c = GetParam();
    for (const bool before : {false, true}) {
        auto t = MakeLibrary();
        t->lib.settings.confirmRemove = false;
        t->lib.settings.confirmListClear = false;
        t->AddAvailable(3);
        t->AddSet(3);
        t->lib.setModified = before;

        c.operation(*t);

        EXPECT_EQ(t->lib.setModified, before ? c.afterModified : c.afterClean)
            << "modified before: " << before;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SetModifiedFlag,
    ::testing::Values(
        ModifiedCase{"Transfer",
                     [](TestLibrary& t) {
                         t.available.Select(0);
                         ask::TransferToSet(t.lib, t.dialogs);
                     },
                     true, true},
        ModifiedCase{"TransferOfNothing",
                     [](TestLibrary& t) { ask::TransferToSet(t.lib, t.dialogs); }, false, true},
        ModifiedCase{"RemoveSomeOfTheSet",
                     [](TestLibrary& t) {
                         t.set.Select(1);
                         ask::RemoveSelectedSetEntries(t.lib, t.dialogs);
                     },
                     true, true},
        ModifiedCase{"RemoveNothingFromTheSet",
                     [](TestLibrary& t) { ask::RemoveSelectedSetEntries(t.lib, t.dialogs); }, false,
                     true},
        ModifiedCase{"RemoveAllOfTheSet",
                     [](TestLibrary& t) {
                         t.set.SetAllSelected(true);
                         ask::RemoveSelectedSetEntries(t.lib, t.dialogs);
                     },
                     false, false},
        ModifiedCase{"RemoveFromAvailable",
                     [](TestLibrary& t) {
                         t.available.SetAllSelected(true);
                         ask::RemoveSelectedEntries(t.lib, t.lib.AvailableStore(), t.dialogs);
                     },
                     false, true},
        ModifiedCase{"MoveUp",
                     [](TestLibrary& t) {
                         t.set.Select(1);
                         MoveSetEntryUp(t.lib);
                     },
                     true, true},
        ModifiedCase{"MoveDown",
                     [](TestLibrary& t) {
                         t.set.Select(1);
                         MoveSetEntryDown(t.lib);
                     },
                     true, true},
        ModifiedCase{"MoveUpOfTheFirstEntry",
                     [](TestLibrary& t) {
                         t.set.Select(0);
                         MoveSetEntryUp(t.lib);
                     },
                     false, true},
        ModifiedCase{"Rename",
                     [](TestLibrary& t) {
                         t.set.Select(1);
                         t.dialogs.renameAnswers.push_back("HORN");
                         ask::RenameSetEntry(t.lib, t.dialogs);
                     },
                     true, true},
        ModifiedCase{"RenameCancelled",
                     [](TestLibrary& t) {
                         t.set.Select(1);
                         ask::RenameSetEntry(t.lib, t.dialogs);
                     },
                     false, true},
        ModifiedCase{"RenameToWhatItWas",
                     [](TestLibrary& t) {
                         t.set.Select(1);
                         t.dialogs.renameAnswers.push_back("HORN");
                         ask::RenameSetEntry(t.lib, t.dialogs);
                         t.lib.setModified = false;
                         t.dialogs.renameAnswers.push_back("HORN");
                         ask::RenameSetEntry(t.lib, t.dialogs);
                     },
                     false, false},
        ModifiedCase{"ClearSet", [](TestLibrary& t) { ask::ClearPatchSet(t.lib, t.dialogs); },
                     false, false},
        ModifiedCase{"ClearAvailable",
                     [](TestLibrary& t) { ask::ClearAvailableList(t.lib, t.dialogs); }, false,
                     true},
        ModifiedCase{"SelectAllInTheSet", [](TestLibrary& t) { SelectAllEntries(t.lib, t.set); },
                     false, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvane::set_test
