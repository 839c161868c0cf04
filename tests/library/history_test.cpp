/*
 * Runs library operations between History::Take and History::Record, then undoes and redoes them
 * and compares full snapshots of the library. The order matters: Take has to come before the
 * change and Record after it, since a step is the difference between the two. A parameterised test
 * puts each kind of operation through the same undo, redo, undo round. The separate tests cover
 * what is not a step, how new steps drop redoable ones, the limit on stored steps, and how the
 * modified flag follows the saved state.
 */
#include "library/history.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "library/fit_entries.h"
#include "library/import.h"
#include "library/patch_file.h"
#include "library/set_editing.h"
#include "report/output_sink.h"
#include "support/import_fixture.h"
#include "support/store_entries.h"
#include "support/temp_folder.h"

namespace korvane {
namespace {

// Everything a step must give back, entry for entry.
struct EntryState {
    EntryId id;
    int number;
    std::string name;
    PackedVoice record;
    std::optional<OriginalVoice> original;
    bool fitted;
    bool operator==(const EntryState&) const = default;
};
// Holds what the stores contain and, separately, what the lists show, so a step that restores a
// store but leaves its list stale makes the comparison fail. Selections and the modified flag
// count as part of the state too.
struct State {
    std::vector<EntryState> available;
    std::vector<EntryState> set;
    std::vector<int> availableSelected;
    std::vector<int> setSelected;
    std::vector<std::string> availableLabels;
    std::vector<std::string> setLabels;
    bool setModified;
    bool operator==(const State&) const = default;
};

std::vector<EntryState> EntriesOf(const PatchStore& store) {
    std::vector<EntryState> entries;
    for (const Entry& e : store.Entries())
        entries.push_back({e.id, e.number, e.name, e.record, e.original, e.fit.has_value()});
    return entries;
}

std::vector<std::string> LabelsOf(const PatchList& list) {
    std::vector<std::string> labels;
    for (int i = 0; i < list.Count(); ++i)
        labels.push_back(list.Label(i));
    return labels;
}

// Two entries the DX9 refuses (algorithm 18), so that a fit changes them, and ones it loads.
PackedVoice Voice(int seed, bool refused) {
    // The algorithm byte counts from 0, so 17 stands for algorithm 18 and 0 for algorithm 1.
    PackedVoice voice = import_test::TestVoice(seed, "V" + std::to_string(seed));
    voice[packed::kAlgorithm] = refused ? 17 : 0;
    return voice;
}

// A small library with known contents: V1 to V5 in the available list and S1 to S3 in the set, of
// which V1, V2 and S1 are refused by the DX9. Positions in the tests count from 0, so position 1
// of the available list is V2.
struct Library {
    Library() {
        for (int i = 1; i <= 5; ++i)
            testing::AddEntry(lib.AvailableStore(), i, "V" + std::to_string(i), Voice(i, i <= 2));
        for (int i = 1; i <= 3; ++i)
            testing::AddEntry(lib.SetStore(), 100 + i, "S" + std::to_string(i),
                              Voice(100 + i, i == 1));
        lib.settings.confirmRemove = false;
        lib.settings.confirmListClear = false;
        // Starts as modified, so that undoing a clear, which leaves the flag false, has to bring
        // back true.
        lib.setModified = true;
    }
    State Now() const {
        return {EntriesOf(lib.AvailableStore()),
                EntriesOf(lib.SetStore()),
                available.SelectedPositions(),
                set.SelectedPositions(),
                LabelsOf(available),
                LabelsOf(set),
                lib.setModified};
    }
    // Members are built in the order written here. The lists, the pane and the sink must stay
    // above lib, which is constructed from them.
    MemoryPatchList available;
    MemoryPatchList set;
    TextPane pane;
    OutputSink out{pane};
    PatchLibrary lib{available, set, out};
    testing::TempFolder folder;
};

struct StepCase {
    // Used twice: as the step name that appears in the undo text, and without its spaces as the
    // name of the test.
    const char* name;
    std::function<void(Library&)> select;  // before the operation
    std::function<void(Library&)> run;
    std::string undoText;  // once the operation was recorded
};

class HistoryStep : public ::testing::TestWithParam<StepCase> {};

TEST_P(HistoryStep, UndoGivesTheStateBeforeAndRedoTheStateAfter) {
    const StepCase& c = GetParam();
    auto t = std::make_unique<Library>();
    History history;
    if (c.select)
        c.select(*t);
    // Both snapshots are taken after the selection is made, so undo must give back that selection
    // and not an empty one.
    const State before = t->Now();
    const History::Before taken = History::Take(t->lib);
    c.run(*t);
    const State after = t->Now();
    // Without this check an operation that did nothing would make the comparisons below pass
    // without proving anything.
    ASSERT_NE(after, before) << "the operation changed nothing";
    ASSERT_TRUE(history.Record(t->lib, taken, c.name));
    EXPECT_EQ(history.UndoText(), c.undoText);
    EXPECT_EQ(history.RedoText(), "Redo");

    ASSERT_TRUE(history.Undo(t->lib));
    EXPECT_EQ(t->Now(), before);
    // Cutting the first four characters removes "Undo", so "Undo Import (2 voices)" must become
    // "Redo Import (2 voices)".
    EXPECT_EQ(history.RedoText(), "Redo" + c.undoText.substr(4));
    EXPECT_FALSE(history.CanUndo());
    ASSERT_TRUE(history.Redo(t->lib));
    EXPECT_EQ(t->Now(), after);
    // The second undo shows that Redo left the step usable and did not use up or alter its stored
    // before state.
    ASSERT_TRUE(history.Undo(t->lib));
    EXPECT_EQ(t->Now(), before) << "a second undo after a redo";
}

// Clears the selection first, because Select adds to what is already selected.
void Pick(PatchList& list, std::initializer_list<int> positions) {
    list.SetAllSelected(false);
    for (const int p : positions)
        list.Select(p);
}

// The expected texts also fix how voices are counted: operations that add, remove or change voices
// give a number, while the two moves give none.
INSTANTIATE_TEST_SUITE_P(
    Operations, HistoryStep,
    ::testing::Values(
        StepCase{"Import", nullptr,
                 [](Library& t) {
                     // New entries become selected, so this step changes the selection along with
                     // the entries and undo has to reverse both.
                     t.lib.settings.autoSelectLoaded = true;
                     const auto dump = testing::WriteBytes(
                         t.folder.path / "bank.syx",
                         import_test::Dx7BulkDump({Voice(7, false), Voice(8, false)}));
                     ImportDumpFile(t.lib, dump);
                 },
                 "Undo Import (2 voices)"},
        StepCase{"Transfer",
                 [](Library& t) {
                     Pick(t.available, {1, 3});
                 },
                 [](Library& t) { TransferToSet(t.lib); }, "Undo Transfer (2 voices)"},
        StepCase{"Remove",
                 [](Library& t) {
                     // These positions are not neighbours, so undo has to put each entry back into
                     // its own gap and not simply append the three at the end.
                     Pick(t.available, {0, 2, 4});
                 },
                 [](Library& t) {
                     RemoveSelectedEntries(t.lib, t.lib.AvailableStore(), Consent::Given);
                 },
                 "Undo Remove (3 voices)"},
        StepCase{"RemoveTheWholeSet", [](Library& t) { t.set.SetAllSelected(true); },
                 [](Library& t) { RemoveSelectedSetEntries(t.lib, Consent::Given); },
                 "Undo RemoveTheWholeSet (3 voices)"},
        StepCase{"Clear List", nullptr, [](Library& t) { ClearPatchSet(t.lib, Consent::Given); },
                 "Undo Clear List (3 voices)"},
        StepCase{"ClearAvailable", [](Library& t) { Pick(t.available, {1}); },
                 [](Library& t) { ClearAvailableList(t.lib, Consent::Given); },
                 "Undo ClearAvailable (5 voices)"},
        StepCase{"Move Up", [](Library& t) { Pick(t.set, {2}); },
                 [](Library& t) { MoveSetEntryUp(t.lib); }, "Undo Move Up"},
        StepCase{"Move Down", [](Library& t) { Pick(t.set, {0}); },
                 [](Library& t) { MoveSetEntryDown(t.lib); }, "Undo Move Down"},
        StepCase{"Rename", [](Library& t) { Pick(t.set, {1}); },
                 [](Library& t) { FinishRename(t.lib, BeginRename(t.lib), "NEW]NAME"); },
                 "Undo Rename (1 voice)"},
        StepCase{"Fit to DX9",
                 [](Library& t) {
                     // V1 and V2 are refused by the DX9 and V3 is not, yet the expected text
                     // counts three voices.
                     Pick(t.available, {0, 1, 2});
                 },
                 [](Library& t) {
                     const std::vector<int> positions = t.available.SelectedPositions();
                     FitEntries(t.lib.AvailableStore(), positions, t.out);
                 },
                 "Undo Fit to DX9 (3 voices)"},
        StepCase{"Edit", nullptr,
                 [](Library& t) {
                     // Names its entry by id and needs no selection; position 2 is S3.
                     ApplyEntryEdit(t.lib.SetStore(), t.lib.SetStore()[2].id, Voice(50, false),
                                    "EDITED");
                 },
                 "Undo Edit (1 voice)"},
        StepCase{"Revert to Original",
                 [](Library& t) {
                     // The fit belongs to the preparation, before Take, so undo must return to the
                     // fitted V1 and not to the voice before the fit. V4 is selected as well but
                     // was not fitted, hence "1 voice" for two selected entries.
                     const std::vector<int> first{0};
                     FitEntries(t.lib.AvailableStore(), first, t.out);
                     Pick(t.available, {0, 3});
                 },
                 [](Library& t) { RevertToOriginal(t.lib.AvailableStore()); },
                 "Undo Revert to Original (1 voice)"}),
    [](const auto& info) {
        std::string name = info.param.name;
        // GoogleTest does not accept spaces in parameter names, so "Move Up" becomes "MoveUp".
        std::erase(name, ' ');
        return name;
    });

// A step restores selections, but a changed selection by itself makes Record return false and
// store nothing. The undo text then stays the bare "Undo".
TEST(History, ASelectionAloneIsNoStep) {
    auto t = std::make_unique<Library>();
    History history;
    const History::Before taken = History::Take(t->lib);
    SelectAllEntries(t->lib, t->available);
    EXPECT_FALSE(history.Record(t->lib, taken, "Select All"));
    EXPECT_FALSE(history.CanUndo());
    EXPECT_EQ(history.UndoText(), "Undo");
}

TEST(History, StepsGoBackInTurnAndANewChangeDropsWhatCouldBeRedone) {
    auto t = std::make_unique<Library>();
    History history;
    // The last argument of Record is false here, and the texts expected below carry no voice
    // count. A failed ASSERT inside the lambda leaves the lambda but not the test.
    const auto step = [&](const char* name, const std::function<void()>& run) {
        const History::Before taken = History::Take(t->lib);
        run();
        ASSERT_TRUE(history.Record(t->lib, taken, name, false));
    };
    const State start = t->Now();
    Pick(t->available, {0});
    step("Transfer", [&] { TransferToSet(t->lib); });
    // The transferred voice is the fourth set entry, at position 3. Selecting it before the
    // snapshot makes the selection part of the state that undoing Move Up must restore.
    Pick(t->set, {3});
    const State one = t->Now();
    step("Move Up", [&] { MoveSetEntryUp(t->lib); });
    ASSERT_TRUE(history.Undo(t->lib));
    EXPECT_EQ(t->Now(), one);
    ASSERT_TRUE(history.Undo(t->lib));
    // Compares the set entries alone, because the selection was changed after start was taken.
    EXPECT_EQ(t->Now().set, start.set);
    ASSERT_TRUE(history.Redo(t->lib));
    // Recorded while Transfer is redone and Move Up is still waiting to be redone. The steps left
    // are Transfer and Clear List, which the texts below confirm.
    step("Clear List", [&] { ClearPatchSet(t->lib, Consent::Given); });
    EXPECT_FALSE(history.CanRedo()) << "Move Up can no longer be redone";
    EXPECT_EQ(history.UndoText(), "Undo Clear List");
    ASSERT_TRUE(history.Undo(t->lib));
    EXPECT_EQ(history.UndoText(), "Undo Transfer");
}

TEST(History, KeepsTheLast100Steps) {
    auto t = std::make_unique<Library>();
    History history;
    for (int i = 0; i < 130; ++i) {
        // Alternates between positions 2 and 1 so that each of the 130 moves really changes the
        // order. Position 0 could not move up and would give no step.
        Pick(t->set, {i % 2 == 0 ? 2 : 1});
        const History::Before taken = History::Take(t->lib);
        MoveSetEntryUp(t->lib);
        history.Record(t->lib, taken, "Move Up", false);
    }
    EXPECT_EQ(history.Size(), kHistorySteps);
    int undone = 0;
    // Undo returns false once nothing is left, which ends the loop. Of 130 recorded steps the 30
    // oldest are gone.
    while (history.Undo(t->lib))
        ++undone;
    EXPECT_EQ(undone, 100);
}

// Saved after the second step: that state is unmodified, states with other set entries are
// modified, and the one with an empty set is not.
TEST(History, TheSavedStateIsTheUnmodifiedOne) {
    auto t = std::make_unique<Library>();
    History history;
    const auto step = [&](const std::function<void()>& run) {
        const History::Before taken = History::Take(t->lib);
        run();
        ASSERT_TRUE(history.Record(t->lib, taken, "Step"));
    };
    // State 1 has an empty set, which counts as unmodified although it was not saved.
    step([&] { ClearPatchSet(t->lib, Consent::Given); });
    EXPECT_FALSE(t->lib.setModified);
    Pick(t->available, {0, 1});
    step([&] { TransferToSet(t->lib); });
    ASSERT_TRUE(WritePatchFile(t->lib, t->folder.path / "set.syx"));
    t->lib.setModified = false;  // as File > Save leaves it
    // Must be called while the saved state is the current one; it ties the unmodified flag to
    // state 2.
    history.MarkSaved();
    Pick(t->available, {2});
    step([&] { TransferToSet(t->lib); });
    Pick(t->available, {4});
    // State 4 changes the available list alone. The set still differs from the saved one, so the
    // flag stays true.
    step([&] { RemoveSelectedEntries(t->lib, t->lib.AvailableStore(), Consent::Given); });

    const std::vector<bool> expected = {true, true, false, false, true};  // states 4, 3, 2, 1, 0
    // Starts with the flag of state 4, before the first undo; each undo then adds the flag of the
    // state it reaches, down to state 0.
    std::vector<bool> seen = {t->lib.setModified};
    while (history.Undo(t->lib))
        seen.push_back(t->lib.setModified);
    EXPECT_EQ(seen, expected) << "undoing back to the save leaves the set unmodified";
    // The loop ended at state 0, so two redos reach state 2, the saved one, and the third reaches
    // state 3, which is modified again.
    ASSERT_TRUE(history.Redo(t->lib));
    ASSERT_TRUE(history.Redo(t->lib));
    EXPECT_FALSE(t->lib.setModified) << "redone up to the save";
    ASSERT_TRUE(history.Redo(t->lib));
    EXPECT_TRUE(t->lib.setModified);
}

}  // namespace
}  // namespace korvane
