// Edit > Undo and Edit > Redo after every command that changes a list, through the
// application as the window drives it.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/ids.h"
#include "app/preview.h"
#include "app_parts.h"
#include "sound/engine.h"
#include "support/import_fixture.h"
#include "support/store_entries.h"
#include "voice/dx9.h"

namespace korvane {
namespace {

using enum MainWindowId;

// Equality covers the id and the kept original as well as the record, so an undo that put back an
// equal voice as a new entry would fail the comparison.
struct EntryState {
    EntryId id;
    std::string label;
    PackedVoice record;
    std::optional<OriginalVoice> original;
    bool operator==(const EntryState&) const = default;
};
// The vectors compare in order, so two lists with the same entries in another order differ. That
// is how a Move Up or Move Down shows as a change. The selection is part of the state, so Undo has
// to bring back what was picked too.
struct State {
    std::vector<EntryState> available;
    std::vector<EntryState> set;
    std::vector<int> availableSelected;
    std::vector<int> setSelected;
    bool setModified;
    bool operator==(const State&) const = default;
};

// 'R' the DX9 refuses (algorithm 18): Fit to DX9 changes it.
PackedVoice Voice(int seed, bool refused) {
    PackedVoice voice = import_test::TestVoice(seed, "V" + std::to_string(seed));
    // The byte counts algorithms from 0: 17 is algorithm 18, and 0 is algorithm 1, which the DX9
    // has.
    voice[packed::kAlgorithm] = refused ? 17 : 0;
    return voice;
}

// Starts each test with ids 1 to 4 in the available list, of which 1 and 2 are refused by the DX9,
// and ids 11 to 13 in the set, of which 12 is refused. The positions picked in the tests rely on
// this. The parts the application is built on come from a base class, so they outlive app, which
// is a member here.
class Undo : public ::testing::Test, public testing::AppParts {
  public:
    void SetUp() override {
        app = std::make_unique<Application>(platform, available, set, pane, midi, audio,
                                            folder.path, [] {});
        app->Initialise();
        PatchLibrary& lib = app->library();
        // With confirmation off, Remove and Clear List go through without an answer having to be
        // queued for them.
        lib.settings.confirmRemove = false;
        lib.settings.confirmListClear = false;
        // The entries go straight into the stores and not through a command, so filling the lists
        // is not itself a step that Undo could take back.
        for (int i = 1; i <= 4; ++i)
            testing::AddEntry(lib.AvailableStore(), i, "AVAIL " + std::to_string(i),
                              Voice(i, i <= 2));
        for (int i = 1; i <= 3; ++i)
            testing::AddEntry(lib.SetStore(), 10 + i, "SET " + std::to_string(i),
                              Voice(10 + i, i == 2));
        // The stores were filled without the application taking part, so the menu states are
        // brought up to date before a test reads them as its starting point.
        app->RefreshControlStates();
    }
    // Copies the values out, because a snapshot that referred to the store would change along with
    // it and equal itself after any command.
    static std::vector<EntryState> EntriesOf(const PatchStore& store) {
        std::vector<EntryState> entries;
        for (const Entry& e : store.Entries())
            entries.push_back({e.id, EntryLabel(e), e.record, e.original});
        return entries;
    }
    State Now() {
        PatchLibrary& lib = app->library();
        return {EntriesOf(lib.AvailableStore()), EntriesOf(lib.SetStore()),
                available.SelectedPositions(), set.SelectedPositions(), lib.setModified};
    }
    // A fit goes on in steps after its command returns. The loop drives it to the end, so the
    // caller sees finished lists; after other commands no fit is running and the loop does
    // nothing.
    void Run(MainWindowId id, Application::Notification n = Application::Notification::None) {
        app->Command(id, n);
        while (app->fitRunning())
            app->FitStep();
    }
    std::string MenuText(MainWindowId id) { return platform.menuTexts[id]; }

    std::unique_ptr<Application> app;
};

struct CommandCase {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits or
    // underscores.
    const char* name;
    std::function<void(Undo&)> prepare;  // selections, answers, the focus
    MainWindowId id;
    Application::Notification notification;
    // Must begin with "Undo": the test cuts off those four letters to work out the text of the
    // Redo item.
    const char* undoText;
};

class UndoCommand : public Undo, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(UndoCommand, UndoGivesBackTheListsAndRedoTheChange) {
    const CommandCase& c = GetParam();
    // Runs before the snapshot, because the selection it makes belongs to the state that Undo must
    // restore. It may also run commands of its own, so the history is not empty in every case.
    c.prepare(*this);
    const State before = Now();
    const std::string undoBefore = MenuText(MenuUndo);
    const std::optional<bool> undoEnabledBefore = platform.Enabled(MenuUndo);
    Run(c.id, c.notification);
    const State after = Now();
    // Without a real change, the comparison after Undo would pass even if Undo did nothing.
    ASSERT_NE(after, before);
    EXPECT_EQ(MenuText(MenuUndo), c.undoText);
    EXPECT_EQ(platform.Enabled(MenuUndo), true);
    EXPECT_EQ(MenuText(MenuRedo), "Redo");
    EXPECT_EQ(platform.Enabled(MenuRedo), false);

    Run(MenuUndo);
    EXPECT_EQ(Now(), before);
    // The item goes back to what it said before the command: plain for an empty history, or the
    // step below. In the RevertToOriginal case that step is the fit made while preparing.
    EXPECT_EQ(MenuText(MenuUndo), undoBefore);
    EXPECT_EQ(platform.Enabled(MenuUndo), undoEnabledBefore);
    // "Undo Move Up" without its first four letters leaves " Move Up", which gives "Redo Move Up".
    EXPECT_EQ(MenuText(MenuRedo), "Redo" + std::string(c.undoText).substr(4));
    EXPECT_EQ(platform.Enabled(MenuRedo), true);
    EXPECT_EQ(platform.modifiedMark, before.setModified);

    Run(MenuRedo);
    EXPECT_EQ(Now(), after);
    EXPECT_EQ(MenuText(MenuUndo), c.undoText);
}

// Clears the selection first, so picks do not add up. Positions count from 0 and are not entry
// ids.
void Pick(MemoryPatchList& list, std::initializer_list<int> positions) {
    list.SetAllSelected(false);
    for (const int p : positions)
        list.Select(p);
}

using N = Application::Notification;

INSTANTIATE_TEST_SUITE_P(
    Commands, UndoCommand,
    ::testing::Values(
        CommandCase{"Open",
                    [](Undo& t) {
                        // Open reads a real file, so a dump is written to the test's own folder
                        // and its path queued as the dialog's answer.
                        const auto dump = testing::WriteBytes(
                            t.folder.path / "bank.syx",
                            import_test::Dx7BulkDump({Voice(7, false), Voice(8, false)}));
                        t.platform.openAnswers.push_back({dump});
                    },
                    MenuOpen, N::None, "Undo Import (2 voices)"},
        CommandCase{"Transfer",
                    [](Undo& t) {
                        // One voice the DX9 refuses and one it takes; the text counts both.
                        Pick(t.available, {0, 2});
                    },
                    Transfer, N::None, "Undo Transfer (2 voices)"},
        CommandCase{"DoubleClickTransfers", [](Undo& t) { Pick(t.available, {3}); }, AvailableList,
                    N::DoubleClick, "Undo Transfer (1 voice)"},
        CommandCase{"RemoveFromAvailable",
                    [](Undo& t) {
                        // The two positions are not adjacent, so Undo must put each entry back in
                        // its own place and not as one block.
                        Pick(t.available, {1, 3});
                    },
                    AvailableRemove, N::None, "Undo Remove (2 voices)"},
        CommandCase{"RemoveFromSet", [](Undo& t) { Pick(t.set, {0}); }, SetRemove, N::None,
                    "Undo Remove (1 voice)"},
        CommandCase{"ClearAvailable", [](Undo& t) { Pick(t.available, {2}); }, AvailableClearList,
                    N::None, "Undo Clear List (4 voices)"},
        CommandCase{"ClearSet", [](Undo& t) { Pick(t.set, {1}); }, SetClearList, N::None,
                    "Undo Clear List (3 voices)"},
        CommandCase{"MoveUp", [](Undo& t) { Pick(t.set, {2}); }, MoveUp, N::None, "Undo Move Up"},
        CommandCase{"MoveDown", [](Undo& t) { Pick(t.set, {0}); }, MoveDown, N::None,
                    "Undo Move Down"},
        CommandCase{"Rename",
                    [](Undo& t) {
                        Pick(t.set, {1});
                        // The name holds a closing bracket, like the one after the number in a
                        // label such as "[011] SET 1".
                        t.platform.dialogs.renameAnswers.push_back("HORN]2");
                    },
                    Rename, N::None, "Undo Rename"},
        CommandCase{"FitAvailable",
                    [](Undo& t) {
                        // Both refused voices, so the fit changes both and the text counts two.
                        Pick(t.available, {0, 1});
                    },
                    MenuFitToDx9, N::None, "Undo Fit to DX9 (2 voices)"},
        CommandCase{"FitSet",
                    [](Undo& t) {
                        Pick(t.set, {1});
                        // Fit to DX9 works on the list that has the focus, so picking in the set
                        // is not enough.
                        t.platform.focusedList = SetList;
                    },
                    MenuFitToDx9, N::None, "Undo Fit to DX9 (1 voice)"},
        CommandCase{"FitThorough",
                    [](Undo& t) {
                        Pick(t.available, {0, 1});
                    },
                    MenuFitToDx9Thorough, N::None, "Undo Fit to DX9 (Thorough) (2 voices)"},
        CommandCase{"RevertToOriginal",
                    [](Undo& t) {
                        Pick(t.available, {0, 1});
                        // Revert needs an entry with a kept original, and the fit provides it.
                        // Both voices are fitted but one is reverted, so the count must come from
                        // the selection.
                        t.Run(MenuFitToDx9);
                        Pick(t.available, {0});
                    },
                    MenuRevertToOriginal, N::None, "Undo Revert to Original (1 voice)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Undo, AnEditFromTheEditorKeepsTheOriginalAndIsUndone) {
    PatchStore& store = app->library().SetStore();
    // A copy, since the edit changes the entry in the store.
    const Entry before = store[0];
    ASSERT_TRUE(app->ApplyEdit(SetList, before.id, Voice(99, false), "EDITED"));
    EXPECT_EQ(store[0].id, before.id);
    EXPECT_EQ(EntryLabel(store[0]), "[011] EDITED");
    ASSERT_TRUE(store[0].original);
    EXPECT_EQ(store[0].original->record, before.record);
    EXPECT_TRUE(app->library().setModified);
    EXPECT_EQ(MenuText(MenuUndo), "Undo Edit (1 voice)");

    Pick(set, {0});
    platform.focusedList = SetList;
    // The selection and the focus were set directly, so the menu has to be refreshed before Revert
    // to Original is read.
    app->RefreshControlStates();
    EXPECT_EQ(platform.Enabled(MenuRevertToOriginal), true);
    Run(MenuUndo);
    EXPECT_EQ(EntryLabel(store[0]), "[011] SET 1");
    // The entry had no original before the edit, so Undo must take that away along with the new
    // record.
    EXPECT_FALSE(store[0].original);
    EXPECT_FALSE(app->ApplyEdit(SetList, 12345, Voice(1, false), "NONE"));
}

TEST_F(Undo, UndoingBackToTheSaveLeavesTheSetUnmodifiedAndNewClearsTheHistory) {
    Pick(available, {0});
    Run(Transfer);
    platform.dialogs.saveAnswers.push_back(SaveDialogChoice{folder.path / "set.syx", {}});
    Run(MenuSave);
    ASSERT_FALSE(app->library().setModified);
    Pick(available, {1});
    Run(Transfer);
    EXPECT_TRUE(platform.modifiedMark);
    Run(MenuUndo);
    EXPECT_FALSE(platform.modifiedMark) << "back to what was saved";
    Run(MenuUndo);
    // This undo goes back past the save, to a set without the first transferred voice. It differs
    // from the file, so the mark returns; Redo then reaches the saved state again.
    EXPECT_TRUE(platform.modifiedMark);
    Run(MenuRedo);
    EXPECT_FALSE(platform.modifiedMark);

    // At this point there is a step to undo and one to redo, so New has to drop both.
    Run(MenuNew);
    EXPECT_EQ(MenuText(MenuUndo), "Undo");
    EXPECT_EQ(platform.Enabled(MenuUndo), false);
    EXPECT_EQ(platform.Enabled(MenuRedo), false);
}

TEST_F(Undo, UndoingClearListBringsBackThePatchFileItMadeUntitled) {
    platform.dialogs.saveAnswers.push_back(SaveDialogChoice{folder.path / "set.syx", "set.syx"});
    Run(MenuSave);
    ASSERT_EQ(platform.Title(), "set.syx - Korvane");
    const CurrentPatchFile saved = app->library().currentPatchFile;

    Run(SetClearList);
    ASSERT_EQ(platform.Title(), "Untitled - Korvane");
    Run(MenuUndo);
    EXPECT_EQ(platform.Title(), "set.syx - Korvane");
    EXPECT_EQ(app->library().currentPatchFile, saved);
    EXPECT_FALSE(platform.modifiedMark) << "the set is what was saved";
    EXPECT_EQ(platform.Enabled(MenuSave), true);
    Run(MenuRedo);
    EXPECT_EQ(platform.Title(), "Untitled - Korvane");
    EXPECT_FALSE(app->library().currentPatchFile.known);

    // A file saved to after the clear is the one saves go to, whatever is undone.
    Pick(available, {0});
    Run(Transfer);
    platform.dialogs.saveAnswers.push_back(SaveDialogChoice{folder.path / "new.syx", "new.syx"});
    Run(MenuSaveAs);
    // The first undo takes back the transfer and the second the clear, so the three entries return
    // while the file stays new.syx.
    Run(MenuUndo);
    Run(MenuUndo);
    EXPECT_EQ(set.Count(), 3);
    EXPECT_EQ(platform.Title(), "new.syx - Korvane");
    EXPECT_EQ(app->library().currentPatchFile.path, folder.path / "new.syx");
}

TEST_F(Undo, PreviewOriginalPlaysTheVoiceAsItWasBeforeTheFit) {
    Pick(available, {0});
    const PackedVoice original = app->library().AvailableStore().Record(0);
    Run(MenuFitToDx9);
    ASSERT_NE(app->library().AvailableStore().Record(0), original);
    Run(MenuPreviewOriginal);
    audio.Pull(1u << 20);
    ASSERT_EQ(audio.played.size(), 1u);
    // The expected note is rendered from the record copied before the fit. Comparing inside
    // EXPECT_TRUE keeps a failure from printing long lists of samples.
    const std::vector<std::int16_t> expected =
        sound::RenderNote(sound::VoiceToRender(original, sound::Playback::Original), kPreviewNote);
    EXPECT_TRUE(audio.played[0].samples == expected) << "not the original's note";
}

}  // namespace
}  // namespace korvane
