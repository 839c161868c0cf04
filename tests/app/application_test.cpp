#include "app/application.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "app/dx9_remote_actions.h"
#include "app/ids.h"
#include "app/settings_file.h"
#include "app/voice_editor.h"
#include "app_parts.h"
#include "audio/backends/scripted/scripted_audio_output.h"
#include "library/entry_label.h"
#include "midi/backends/scripted/scripted_midi_backend.h"
#include "midi/backends/scripted/scripted_midi_input_backend.h"
#include "midi/dx9_remote.h"
#include "midi/keep_alive.h"
#include "support/parameters_fingerprint.h"
#include "support/store_entries.h"
#include "support/temp_folder.h"
#include "voice/dump_builder.h"
#include "voice/dx9.h"
#include "voice/parameters.h"
#include "voice/voice.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;
using Notification = Application::Notification;
using testing::ReadText;

constexpr const char* kUntitledTitle = "Untitled - Korvane";

std::vector<std::string> Labels(const PatchList& list) {
    std::vector<std::string> labels;
    for (int i = 0; i < list.Count(); ++i)
        labels.push_back(list.Label(i));
    return labels;
}

// The label an imported voice gets: its name is the record's, blank-padded to ten bytes.
std::string ImportedLabel(int number, std::string name) {
    name.resize(kNameLength, ' ');
    return EntryLabel(number, name);
}

// A single-voice dump file whose voice is named `name`.
void WriteSingleVoiceDump(const fs::path& path, std::string_view name) {
    const DumpVoice voice{PackedVoice{}, std::string(name)};
    std::vector<std::uint8_t> dump(kDumpBufferSize);
    const BuiltDump built = BuildVoiceDump(std::span(&voice, 1), MidiChannel(), dump);
    ASSERT_EQ(built.result, DumpBuild::Built);
    testing::WriteBytes(path, std::span(dump).first(built.length));
}

// A 32-voice bulk dump file.
void WriteBulkDump(const fs::path& path) {
    const std::vector<DumpVoice> voices(32, DumpVoice{PackedVoice{}, "BANK"});
    std::vector<std::uint8_t> dump(kDumpBufferSize);
    const BuiltDump built = BuildVoiceDump(voices, MidiChannel(), dump);
    ASSERT_EQ(built.result, DumpBuild::Built);
    testing::WriteBytes(path, std::span(dump).first(built.length));
}

class ApplicationTest : public ::testing::Test, protected testing::AppParts {
  protected:
    void SetUp() override {
        midi.devices = {
            {"Zeta Port", true, true}, {"Alpha Synth", false, true}, {"Mid Port", true, true}};
    }

    // Made on demand, so a test can write a settings file first.
    Application& App() {
        if (!app) {
            app = std::make_unique<Application>(
                platform, available, set, pane, midi, audio, folder.path,
                [this] { ++notifications; },
                [this](std::chrono::milliseconds time) {
                    waits.push_back(time);
                    midi.FireCompletion();  // the device plays the message out meanwhile
                });
            app->Initialise();
            app->ListDevices();
        }
        return *app;
    }
    PatchLibrary& Lib() { return App().library(); }
    // Runs a fit under way to its end, as the window's loop does.
    void FinishFit() {
        while (App().fitRunning())
            App().FitStep();
    }

    void AddAvailable(std::initializer_list<const char*> names) {
        PatchStore& store = Lib().AvailableStore();
        for (const char* name : names)
            testing::AddEntry(store, store.Count() + 1, name);
    }

    // Fills the set through the transfer command with `count` new available entries.
    void FillSet(int count) {
        App();
        available.SetAllSelected(false);
        const int first = available.Count();
        for (int i = 0; i < count; ++i)
            AddAvailable({"VOICE"});
        available.SelectRange(first, first + count - 1);
        App().Command(MainWindowId::Transfer);
        available.SetAllSelected(false);
    }

    void KnowPatchFile(const fs::path& path, const std::string& displayName) {
        Lib().currentPatchFile = {path, displayName, true};
    }

    SaveDialogChoice Choice(const std::string& fileName) {
        return {folder.path / fileName, fileName};
    }

    int notifications = 0;
    std::vector<std::chrono::milliseconds> waits;
    std::unique_ptr<Application> app;  // last: gone before what it refers to
};

TEST_F(ApplicationTest, StartsUntitledWithSaveGreyedTheLogOpenAndTheDevicesListed) {
    testing::WriteText(SettingsPath(folder.path), "[GENERAL]\r\nConfirmSend=no\r\n");
    App();
    EXPECT_FALSE(App().settings().confirmSend) << "settings are read before the window shows";
    EXPECT_EQ(App().settingsPath(), folder.path / "Korvane.ini");

    EXPECT_EQ(platform.titles, std::vector<std::string>{kUntitledTitle});
    EXPECT_EQ(App().windowTitle(), kUntitledTitle);
    EXPECT_EQ(platform.enabledStates,
              (std::map<MainWindowId, bool>{{MainWindowId::MenuSave, false},
                                            {MainWindowId::MenuSaveAs, false},
                                            {MainWindowId::MenuPreviewAsDx9, false},
                                            {MainWindowId::MenuPreviewOriginal, false},
                                            {MainWindowId::MenuFitToDx9, false},
                                            {MainWindowId::MenuFitToDx9Thorough, false},
                                            {MainWindowId::MenuUndo, false},
                                            {MainWindowId::MenuRedo, false},
                                            {MainWindowId::MenuRevertToOriginal, false},
                                            {MainWindowId::MenuEditVoice, false}}))
        << "the buttons keep the window's initial states";
    EXPECT_FALSE(Lib().currentPatchFile.known);
    EXPECT_EQ(Lib().currentPatchFile.displayName, "Untitled");
    EXPECT_TRUE(App().output().LogIsOpen());
    EXPECT_NE(ReadText(folder.path / "Korvane.log").find("Log Opened"), std::string::npos);

    ASSERT_EQ(platform.devices.size(), 3u);
    EXPECT_EQ(platform.devices[0].name, "Alpha Synth");
    EXPECT_EQ(platform.devices[0].deviceNumber, 1);
    EXPECT_EQ(platform.devices[2].name, "Zeta Port");
    EXPECT_EQ(platform.devices[2].deviceNumber, 0);
    EXPECT_EQ(App().selectedDevice(), -1);
}

TEST_F(ApplicationTest, DevicesAreListedApartFromTheStartAndTheirAbsenceIsSaidOnce) {
    midi.devices.clear();
    app = std::make_unique<Application>(platform, available, set, pane, midi, audio, folder.path,
                                        [] {});
    app->Initialise();
    EXPECT_EQ(platform.deviceListings, 0) << "the window shows before the MIDI system is asked";
    EXPECT_EQ(pane.Text(), "");

    app->ListDevices();
    EXPECT_EQ(platform.deviceListings, 1);
    EXPECT_TRUE(platform.devices.empty());
    EXPECT_EQ(pane.Text(),
              "No MIDI output device was found: connect a MIDI interface and restart Korvane\r\n");
    EXPECT_NE(ReadText(folder.path / "Korvane.log").find("No MIDI output device"),
              std::string::npos);
}

TEST_F(ApplicationTest, DevicesPresentAreListedWithoutAWord) {
    App();
    EXPECT_EQ(platform.deviceListings, 1);
    EXPECT_EQ(pane.Text(), "");
}

TEST_F(ApplicationTest, TheModifiedMarkFollowsTheSet) {
    App();
    AddAvailable({"A", "B"});
    EXPECT_FALSE(platform.modifiedMark);
    available.Select(0);
    App().Command(MainWindowId::Transfer);
    EXPECT_TRUE(platform.modifiedMark);

    platform.dialogs.saveAnswers.push_back(Choice("set.syx"));
    App().Command(MainWindowId::MenuSaveAs);
    EXPECT_FALSE(platform.modifiedMark) << "saved";

    App().Command(MainWindowId::Transfer);
    EXPECT_TRUE(platform.modifiedMark);
    set.SetAllSelected(true);
    Lib().settings.confirmRemove = false;
    App().Command(MainWindowId::SetRemove);
    EXPECT_FALSE(platform.modifiedMark) << "an emptied set has nothing to save";
}

TEST_F(ApplicationTest, TransfersScrollToTheSetsLastEntry) {
    FillSet(3);
    EXPECT_EQ(set.ShownEntries(), std::vector<int>{2});
    available.Select(0);
    App().Command(MainWindowId::AvailableList, Notification::DoubleClick);
    EXPECT_EQ(set.ShownEntries(), (std::vector<int>{2, 3}));
}

TEST_F(ApplicationTest, ImportsScrollToTheLastAddedEntryThenTheFirstAutoSelectedOne) {
    WriteSingleVoiceDump(folder.path / "A.syx", "A");
    WriteBulkDump(folder.path / "bank.syx");
    const std::vector<fs::path> files = {folder.path / "A.syx", folder.path / "bank.syx"};
    const struct {
        const char* name;
        bool autoSelect;
        bool drop;
    } rows[] = {
        {"opened without auto-selection", false, false},
        {"dropped without auto-selection", false, true},
        {"opened with auto-selection", true, false},
        {"dropped with auto-selection", true, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        app.reset();
        available = MemoryPatchList();
        AddAvailable({"FIRST"});
        Lib().settings.autoSelectLoaded = row.autoSelect;
        if (row.drop) {
            App().ImportDroppedFiles(files);
        } else {
            platform.openAnswers.push_back(files);
            App().Command(MainWindowId::MenuOpen);
        }
        // FIRST, then A, then the bank: auto-selection keeps only the last file's voices.
        const int last = available.Count() - 1;
        ASSERT_GT(last, 3);
        const std::vector<int> expected =
            row.autoSelect ? std::vector<int>{last, 2} : std::vector<int>{last};
        EXPECT_EQ(available.ShownEntries(), expected);

        // An import that adds nothing moves nothing.
        const std::vector<int> shown = available.ShownEntries();
        App().ImportDroppedFiles({folder.path / "missing.syx"});
        EXPECT_EQ(available.ShownEntries(), shown);
    }
}

#ifndef _WIN32
// A FIFO read would wait for a writer for ever: each window action refuses it at once.
TEST_F(ApplicationTest, OnlyRegularFilesAreOpenedDroppedOrReadAsSettings) {
    const fs::path fifo = folder.path / "fifo.syx";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    ASSERT_EQ(::mkfifo(SettingsPath(folder.path).c_str(), 0644), 0);
    const std::string refused = "***ERROR - " + fifo.string() + " is not a regular file\r\n";
    const struct {
        const char* name;
        std::function<void(const fs::path&)> act;
    } actions[] = {
        {"File > Open",
         [this](const fs::path& path) {
             platform.openAnswers.push_back({path});
             App().Command(MainWindowId::MenuOpen);
         }},
        {"drop", [this](const fs::path& path) { App().ImportDroppedFiles({path}); }},
    };
    App();
    EXPECT_NE(pane.Transcript().find(SettingsPath(folder.path).string() +
                                     " is not a regular file: the settings are "
                                     "the defaults\r\n"),
              std::string::npos);
    EXPECT_EQ(Lib().settings.confirmSend, Settings{}.confirmSend);
    for (const auto& action : actions) {
        SCOPED_TRACE(action.name);
        action.act(fifo);
        EXPECT_NE(pane.Text().find(refused), std::string::npos) << pane.Text();
        EXPECT_EQ(available.Count(), 0);
    }
}

// Save As onto a file the user may not write, or onto a folder's name file: refused in the
// pane, the old file left whole, no temporary file behind.
TEST_F(ApplicationTest, SaveAsReplacesOnlyARegularFileTheUserMayWrite) {
    FillSet(2);
    testing::WriteText(folder.path / "locked.syx", "old");
    fs::permissions(folder.path / "locked.syx", fs::perms::owner_read | fs::perms::group_read);
    fs::create_directory(folder.path / "named.txt");
    testing::WriteText(folder.path / "named.syx", "old");
    const struct {
        const char* file;
        std::string line;
    } rows[] = {
        {"locked.syx", (folder.path / "locked.syx").string() + " is read-only\r\n"},
        {"named.syx",
         "**** " + (folder.path / "named.txt").string() + " is not a regular file\r\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file);
        platform.dialogs.saveAnswers.push_back(Choice(row.file));
        App().Command(MainWindowId::MenuSaveAs);
        EXPECT_TRUE(pane.Text().ends_with(row.line)) << pane.Text();
        EXPECT_EQ(testing::ReadText(folder.path / row.file), "old");
        EXPECT_TRUE(platform.modifiedMark);
    }
    for (const auto& entry : fs::directory_iterator(folder.path))
        EXPECT_FALSE(entry.path().filename().string().starts_with("~korvane")) << entry.path();
}
#endif

TEST_F(ApplicationTest, FindSelectsInTheChosenListOrSaysNothingMatched) {
    App();
    AddAvailable({"BRASS 1", "PIANO", "brass 2"});
    FillSet(2);
    set.Select(0);

    App().FindEntries(Application::FindIn::Available, "Brass");
    EXPECT_EQ(available.SelectedPositions(), (std::vector<int>{0, 2}));
    EXPECT_EQ(set.SelectedPositions(), std::vector<int>{0}) << "the other list is left alone";
    EXPECT_EQ(platform.Enabled(MainWindowId::Transfer), true)
        << "the buttons follow the new selection";

    App().FindEntries(Application::FindIn::Set, "TUBA");
    EXPECT_EQ(set.SelectedPositions(), std::vector<int>{0});
    EXPECT_TRUE(pane.Text().ends_with("No patch name contains \"TUBA\"\r\n"));
}

TEST_F(ApplicationTest, EnterEscUnknownIdsAndTheDeviceListCommandDoNothing) {
    AddAvailable({"A", "B"});
    FillSet(2);
    available.Select(1);
    set.Select(0);
    App().output().AppendOutput("kept\r\n");
    const auto enabled = platform.enabledStates;
    const auto titles = platform.titles;
    const auto boxes = platform.dialogs.boxes.size();
    const auto calls = midi.calls.size();

    for (MainWindowId id :
         {MainWindowId::Enter, MainWindowId::Escape, static_cast<MainWindowId>(9999),
          MainWindowId::DeviceList, MainWindowId::TitleText, MainWindowId::OutputPane,
          MainWindowId::SendProgress, MainWindowId::MenuFind}) {
        for (auto n :
             {Notification::None, Notification::SelectionChanged, Notification::DoubleClick}) {
            App().Command(id, n);
        }
    }
    App().Command(MainWindowId::AvailableList, Notification::None);
    App().Command(MainWindowId::SetList, Notification::None);

    EXPECT_EQ(pane.Text(), "kept\r\n");
    EXPECT_EQ(available.Count(), 4);
    EXPECT_EQ(set.Count(), 2);
    EXPECT_EQ(available.SelectedPositions(), std::vector<int>{1});
    EXPECT_EQ(set.SelectedPositions(), std::vector<int>{0});
    EXPECT_EQ(platform.enabledStates, enabled);
    EXPECT_EQ(platform.titles, titles);
    EXPECT_EQ(platform.dialogs.boxes.size(), boxes);
    EXPECT_EQ(midi.calls.size(), calls);
    EXPECT_EQ(App().selectedDevice(), -1);
    EXPECT_EQ(platform.destroyCount + platform.aboutCount + platform.openDialogCount, 0);
}

TEST_F(ApplicationTest, ListNotificationsRefreshTransferAndRename) {
    App();
    AddAvailable({"BRASS 1", "PIANO", "BELLS"});
    available.Select(0);
    App().Command(MainWindowId::AvailableList, Notification::SelectionChanged);
    EXPECT_EQ(platform.Enabled(MainWindowId::AvailableSelectNone), true);
    EXPECT_EQ(platform.Enabled(MainWindowId::Transfer), true);

    // A double-click transfers every selected entry, the clicked one among them.
    available.Select(2);
    App().Command(MainWindowId::AvailableList, Notification::DoubleClick);
    EXPECT_EQ(Labels(set), (std::vector<std::string>{"[001] BRASS 1", "[003] BELLS"}));
    EXPECT_TRUE(Lib().setModified);
    EXPECT_EQ(platform.Enabled(MainWindowId::MenuSave), true);

    set.Select(1);
    App().Command(MainWindowId::SetList, Notification::SelectionChanged);
    EXPECT_EQ(platform.Enabled(MainWindowId::Rename), true);
    EXPECT_EQ(platform.Enabled(MainWindowId::MoveUp), true);

    platform.dialogs.renameAnswers.push_back("CHIMES");
    App().Command(MainWindowId::SetList, Notification::DoubleClick);
    EXPECT_EQ(platform.dialogs.renameDialogNames, std::vector<std::string>{"BELLS"});
    EXPECT_EQ(set.Label(1), "[003] CHIMES");
}

TEST_F(ApplicationTest, ButtonsOfTheAvailableList) {
    App();
    AddAvailable({"A", "B", "C"});
    App().Command(MainWindowId::AvailableSelectAll);
    EXPECT_EQ(available.SelectedPositions().size(), 3u);
    EXPECT_EQ(platform.Enabled(MainWindowId::AvailableSelectAll), false);

    App().Command(MainWindowId::AvailableSelectNone);
    EXPECT_TRUE(available.SelectedPositions().empty());

    available.Select(1);
    App().Command(MainWindowId::Transfer);
    EXPECT_EQ(Labels(set), std::vector<std::string>{"[002] B"});

    platform.dialogs.answers.push_back(BoxAnswer::Yes);
    App().Command(MainWindowId::AvailableRemove);
    EXPECT_EQ(Labels(available), (std::vector<std::string>{"[001] A", "[003] C"}));
    EXPECT_EQ(platform.dialogs.boxes.back().text, "Remove Selected Item(s) from List ?");

    platform.dialogs.answers.push_back(BoxAnswer::Yes);
    App().Command(MainWindowId::AvailableClearList);
    EXPECT_EQ(available.Count(), 0);
    EXPECT_EQ(set.Count(), 1) << "clearing the available list leaves the set alone";
    EXPECT_TRUE(Lib().setModified);
    EXPECT_EQ(platform.Enabled(MainWindowId::AvailableClearList), false);
}

TEST_F(ApplicationTest, ButtonsOfTheSetList) {
    FillSet(3);
    App().Command(MainWindowId::SetSelectAll);
    EXPECT_EQ(set.SelectedPositions().size(), 3u);
    App().Command(MainWindowId::SetSelectNone);
    EXPECT_TRUE(set.SelectedPositions().empty());
    EXPECT_EQ(platform.Enabled(MainWindowId::SetSelectNone), false);

    const auto before = Labels(set);
    set.Select(0);
    App().Command(MainWindowId::MoveDown);
    EXPECT_EQ(set.SelectedPositions(), std::vector<int>{1});
    App().Command(MainWindowId::MoveDown);
    App().Command(MainWindowId::MoveUp);
    EXPECT_EQ(set.SelectedPositions(), std::vector<int>{1});

    platform.dialogs.renameAnswers.push_back("HORN");
    App().Command(MainWindowId::Rename);
    EXPECT_EQ(set.Label(1), "[001] HORN");
    EXPECT_EQ(Labels(set)[0], before[1]);
}

TEST_F(ApplicationTest, RemovingTheLastSetEntryClearsModifiedButKeepsTitleAndPatchFile) {
    FillSet(2);
    platform.dialogs.saveAnswers.push_back(Choice("bank.syx"));
    App().Command(MainWindowId::MenuSaveAs);
    ASSERT_EQ(App().windowTitle(), "bank.syx - Korvane");

    FillSet(1);  // the set changes again after the save
    set.Select(0);
    platform.dialogs.answers.push_back(BoxAnswer::Yes);
    App().Command(MainWindowId::SetRemove);
    EXPECT_EQ(set.Count(), 2);
    EXPECT_TRUE(Lib().setModified);

    App().Command(MainWindowId::SetSelectAll);
    platform.dialogs.answers.push_back(BoxAnswer::Yes);
    App().Command(MainWindowId::SetRemove);
    EXPECT_EQ(set.Count(), 0);
    EXPECT_FALSE(Lib().setModified);
    EXPECT_EQ(App().windowTitle(), "bank.syx - Korvane");
    EXPECT_TRUE(Lib().currentPatchFile.known);

    App().Command(MainWindowId::MenuExit);
    EXPECT_EQ(platform.destroyCount, 1) << "nothing to ask about";
}

TEST_F(ApplicationTest, MovingRenamingOrRemovingSomeEntriesAfterASaveAsksToSaveAtClose) {
    Lib().settings.confirmRemove = false;
    FillSet(3);
    KnowPatchFile(folder.path / "bank.syx", "bank.syx");
    App().Command(MainWindowId::MenuSave);
    ASSERT_FALSE(Lib().setModified);

    for (const MainWindowId id : {MainWindowId::MoveUp, MainWindowId::MoveDown,
                                  MainWindowId::Rename, MainWindowId::SetRemove}) {
        SCOPED_TRACE(NameOf(id));
        set.SetAllSelected(false);
        set.Select(1);
        platform.dialogs.renameAnswers.push_back("HORN");
        App().Command(id);
        EXPECT_TRUE(platform.modifiedMark);

        const std::size_t boxes = platform.dialogs.boxes.size();
        platform.dialogs.answers.push_back(BoxAnswer::Cancel);
        App().RequestClose();
        ASSERT_EQ(platform.dialogs.boxes.size(), boxes + 1);
        EXPECT_EQ(platform.dialogs.boxes.back().text, "Save Changes to Patch File ?");
        EXPECT_EQ(platform.destroyCount, 0);

        App().Command(MainWindowId::MenuUndo);
        EXPECT_FALSE(platform.modifiedMark) << "undone back to what was saved";
        platform.dialogs.renameAnswers.clear();
    }
    App().Command(MainWindowId::MenuExit);
    EXPECT_EQ(platform.destroyCount, 1) << "nothing to ask about";
}

TEST_F(ApplicationTest, SetClearListAndNewResetToUntitledUnlessDeclined) {
    for (MainWindowId id : {MainWindowId::SetClearList, MainWindowId::MenuNew}) {
        SCOPED_TRACE(NameOf(id));
        FillSet(2);
        KnowPatchFile(folder.path / "bank.syx", "bank.syx");
        platform.dialogs.saveAnswers.clear();
        App().Command(MainWindowId::MenuSave);
        ASSERT_EQ(App().windowTitle(), "bank.syx - Korvane");
        FillSet(1);

        platform.dialogs.answers.push_back(BoxAnswer::No);
        App().Command(id);
        EXPECT_EQ(platform.dialogs.boxes.back().text, "Clear the list ?");
        EXPECT_EQ(set.Count(), 3);
        EXPECT_EQ(App().windowTitle(), "bank.syx - Korvane");
        EXPECT_TRUE(Lib().currentPatchFile.known);
        EXPECT_TRUE(Lib().setModified);

        platform.dialogs.answers.push_back(BoxAnswer::Yes);
        App().Command(id);
        EXPECT_EQ(set.Count(), 0);
        EXPECT_EQ(platform.Title(), kUntitledTitle);
        EXPECT_EQ(Lib().currentPatchFile.displayName, "Untitled");
        EXPECT_FALSE(Lib().currentPatchFile.known);
        EXPECT_EQ(Lib().currentPatchFile.path, folder.path / "bank.syx") << "the path stays";
        EXPECT_FALSE(Lib().setModified);
        EXPECT_EQ(platform.Enabled(MainWindowId::MenuSave), false);
    }
}

TEST_F(ApplicationTest, NewOnAnEmptySetAsksNothingAndForgetsThePatchFile) {
    App();
    KnowPatchFile(folder.path / "bank.syx", "bank.syx");
    const auto boxes = platform.dialogs.boxes.size();
    App().Command(MainWindowId::MenuNew);
    EXPECT_EQ(platform.dialogs.boxes.size(), boxes);
    EXPECT_EQ(platform.Title(), kUntitledTitle);
    EXPECT_FALSE(Lib().currentPatchFile.known);

    FillSet(1);
    App().Command(MainWindowId::MenuSave);
    EXPECT_EQ(platform.dialogs.saveDialogInitialNames, std::vector<std::string>{"*.syx"})
        << "the next Save asks for a name";
}

TEST_F(ApplicationTest, SaveWritesToTheKnownFileAndSaveAsAlwaysAsks) {
    FillSet(3);
    KnowPatchFile(folder.path / "bank.syx", "bank");
    App().Command(MainWindowId::MenuSave);
    EXPECT_TRUE(platform.dialogs.saveDialogInitialNames.empty());
    EXPECT_EQ(fs::file_size(folder.path / "bank.syx"), 4104u);
    EXPECT_TRUE(fs::exists(folder.path / "bank.txt"));
    EXPECT_FALSE(Lib().setModified);
    EXPECT_EQ(platform.Title(), "bank - Korvane");

    App().Command(MainWindowId::MenuSaveAs);  // cancelled
    EXPECT_EQ(platform.dialogs.saveDialogInitialNames, std::vector<std::string>{"bank"});
    EXPECT_EQ(platform.Title(), "bank - Korvane");

    platform.dialogs.saveAnswers.push_back(Choice("other.syx"));
    App().Command(MainWindowId::MenuSaveAs);
    EXPECT_TRUE(fs::exists(folder.path / "other.syx"));
    EXPECT_EQ(platform.Title(), "other.syx - Korvane");
    EXPECT_EQ(Lib().currentPatchFile.path, folder.path / "other.syx");
}

TEST_F(ApplicationTest, ACancelledOrFailedSaveLeavesTheTitle) {
    FillSet(1);
    App().Command(MainWindowId::MenuSave);  // no known file: the dialog, cancelled
    EXPECT_EQ(platform.dialogs.saveDialogInitialNames.size(), 1u);
    EXPECT_EQ(platform.Title(), kUntitledTitle);
    EXPECT_TRUE(Lib().setModified);

    platform.dialogs.saveAnswers.push_back(
        SaveDialogChoice{folder.path / "missing" / "bank.syx", "bank.syx"});
    App().Command(MainWindowId::MenuSave);
    EXPECT_EQ(platform.Title(), kUntitledTitle);
    EXPECT_TRUE(Lib().setModified);
    EXPECT_TRUE(Lib().currentPatchFile.known) << "a failed save keeps the chosen file";
}

TEST_F(ApplicationTest, ALongDisplayNameIsCutTo63CharactersForTheTitle) {
    FillSet(1);
    // 62 ASCII characters, then two-byte characters: the cut falls after the first of them.
    const std::string name = std::string(62, 'n') + "\xC3\xA9\xC3\xA9.syx";
    platform.dialogs.saveAnswers.push_back(SaveDialogChoice{folder.path / "x.syx", name});
    App().Command(MainWindowId::MenuSaveAs);
    EXPECT_EQ(platform.Title(), std::string(62, 'n') + "\xC3\xA9 - Korvane");
    EXPECT_EQ(Lib().currentPatchFile.displayName, name);
}

TEST_F(ApplicationTest, CloseRequestAsksOnlyWhenTheSetIsModified) {
    App().RequestClose();
    EXPECT_EQ(platform.destroyCount, 1);
    EXPECT_TRUE(platform.dialogs.boxes.empty());

    FillSet(1);
    platform.dialogs.answers.push_back(BoxAnswer::Cancel);
    App().RequestClose();
    EXPECT_EQ(platform.destroyCount, 1);
    const testing::ShownBox& box = platform.dialogs.boxes.back();
    EXPECT_EQ(box.text, "Save Changes to Patch File ?");
    EXPECT_EQ(box.title, "Korvane");
    EXPECT_EQ(box.icon, BoxIcon::Question);
    EXPECT_EQ(box.buttons, BoxButtons::YesNoCancel);
    EXPECT_EQ(box.owner, BoxOwner::MainWindow);
    EXPECT_EQ(set.Count(), 1);

    platform.dialogs.answers.push_back(BoxAnswer::No);
    App().Command(MainWindowId::MenuExit);
    EXPECT_EQ(platform.destroyCount, 2);
    EXPECT_FALSE(fs::exists(folder.path / "bank.syx"));
}

TEST_F(ApplicationTest, AnsweringYesSavesAndClosesOnlyWhenTheSaveSucceeds) {
    FillSet(2);
    platform.dialogs.answers.push_back(BoxAnswer::Yes);  // the save dialog is cancelled
    App().RequestClose();
    EXPECT_EQ(platform.destroyCount, 0);

    platform.dialogs.answers.push_back(BoxAnswer::Yes);
    platform.dialogs.saveAnswers.push_back(
        SaveDialogChoice{folder.path / "missing" / "bank.syx", "bank.syx"});
    App().RequestClose();
    EXPECT_EQ(platform.destroyCount, 0) << "a failed save keeps the window open";
    EXPECT_TRUE(Lib().setModified);

    fs::create_directory(folder.path / "missing");
    platform.dialogs.answers.push_back(BoxAnswer::Yes);
    App().RequestClose();  // the known file now, without a dialog
    EXPECT_EQ(platform.destroyCount, 1);
    EXPECT_EQ(platform.dialogs.saveDialogInitialNames.size(), 2u);
    EXPECT_EQ(fs::file_size(folder.path / "missing" / "bank.syx"), 4104u);
}

TEST_F(ApplicationTest, DestroyClosesTheLogAndWritesTheSettings) {
    App();
    platform.settingsAnswers.push_back(std::nullopt);  // Cancel
    App().Command(MainWindowId::MenuSettings);
    EXPECT_TRUE(App().settings().confirmRemove);

    Settings changed = App().settings();
    changed.confirmRemove = false;
    changed.sendMidiChannel = *MidiChannel::FromNumber(16);
    platform.settingsAnswers.push_back(changed);
    App().Command(MainWindowId::MenuSettings);
    ASSERT_EQ(platform.settingsShown.size(), 2u);
    EXPECT_TRUE(platform.settingsShown[1].confirmRemove) << "the dialog shows the settings";
    EXPECT_FALSE(App().settings().confirmRemove);
    EXPECT_EQ(App().settings().sendMidiChannel.Number(), 16);
    EXPECT_FALSE(fs::exists(App().settingsPath())) << "the dialog does not write the file";

    App().Destroy();
    App().Destroy();
    EXPECT_FALSE(App().output().LogIsOpen());
    const std::string log = ReadText(folder.path / "Korvane.log");
    EXPECT_EQ(log.find("Log Closed"), log.rfind("Log Closed")) << "closed once";
    EXPECT_NE(log.find("Log Closed"), std::string::npos);
    const Settings saved = LoadSettings(App().settingsPath());
    EXPECT_FALSE(saved.confirmRemove);
    EXPECT_EQ(saved.sendMidiChannel.Number(), 16);
}

TEST_F(ApplicationTest, DestroyFinishesASendInFlight) {
    FillSet(1);
    App().DeviceChosen(2);
    set.Select(0);
    App().Command(MainWindowId::SetSend);
    ASSERT_TRUE(midi.MessageQueued());

    App().Destroy();
    EXPECT_FALSE(midi.IsOpen());
    EXPECT_EQ(midi.DeviceCalls().back(), MidiCall::Close);
    EXPECT_EQ(midi.playedOut.size(), 1u);
}

// The bulk-send question's "Prepare DX9": the DX9's buttons first (after the one question
// whose answer the settings keep), then the dump; refused, nothing at all.
TEST_F(ApplicationTest, TheBulkSendQuestionCanPrepareTheDx9First) {
    FillSet(2);
    App().DeviceChosen(2);
    App().Command(MainWindowId::SetSelectAll);
    for (const BoxAnswer consent : {BoxAnswer::No, BoxAnswer::Yes}) {
        SCOPED_TRACE(consent == BoxAnswer::Yes ? "allowed" : "refused");
        Lib().settings.pressDx9Buttons = PressDx9Buttons::NotAsked;
        midi.sent.clear();
        platform.dialogs.choiceAnswers.push_back(ChoiceAnswer::Second);
        platform.dialogs.answers.push_back(consent);
        App().Command(MainWindowId::SetSend);
        const auto& question = platform.dialogs.choices.back();
        EXPECT_EQ(question.title, "Multiple Patches Selected");
        EXPECT_EQ(question.first, "Send");
        EXPECT_EQ(question.second, "Prepare DX9");
        EXPECT_EQ(platform.dialogs.boxes.back().title, kPressButtonsTitle);
        if (consent == BoxAnswer::No) {
            EXPECT_TRUE(midi.sent.empty());
            continue;
        }
        ASSERT_GT(midi.sent.size(), 16u) << "16 presses, then the dump";
        EXPECT_EQ(midi.sent.front(),
                  dx9remote::PressMessage(MidiChannel(), dx9remote::kStoreReleased));
        EXPECT_EQ(midi.sent.back().size(), 4104u) << "the dump goes last";
        midi.FireCompletion();
        App().SendDone();
    }
}

TEST_F(ApplicationTest, ChoosingADeviceEnablesPlayNoteAndSendsGoThere) {
    FillSet(2);
    AddAvailable({"SOLO"});
    App().DeviceChosen(2);
    EXPECT_EQ(App().selectedDevice(), 2);
    EXPECT_EQ(platform.Enabled(MainWindowId::PlayNote), true);

    available.Select(available.Count() - 1);
    App().Command(MainWindowId::AvailableSend);
    ASSERT_EQ(midi.sent.size(), 1u);
    EXPECT_EQ(midi.sent[0].size(), 163u) << "one entry: a single-voice dump";
    EXPECT_TRUE(platform.dialogs.boxes.empty());
    EXPECT_EQ(std::count(midi.calls.begin(), midi.calls.end(), RecordedMidiCall{MidiCall::Open, 2}),
              1);

    // The send-done notification comes from the backend; SendDone finishes the send.
    midi.FireCompletionFromThread();
    EXPECT_EQ(notifications, 1);
    EXPECT_TRUE(midi.IsOpen());
    App().SendDone();
    EXPECT_FALSE(midi.IsOpen());

    App().Command(MainWindowId::SetSelectAll);
    platform.dialogs.choiceAnswers.push_back(ChoiceAnswer::First);  // "Send"
    App().Command(MainWindowId::SetSend);
    ASSERT_EQ(midi.sent.size(), 2u);
    EXPECT_EQ(midi.sent[1].size(), 4104u);
    EXPECT_EQ(platform.dialogs.choices.back().title, "Multiple Patches Selected");

    midi.FireCompletion();
    App().Command(MainWindowId::PlayNote);
    ASSERT_EQ(midi.sent.size(), 4u);
    EXPECT_EQ(midi.sent[2], (std::vector<std::uint8_t>{0xF0, 0x43, 0xF7, 0x90, 36, 100}));
    EXPECT_EQ(midi.sent[3], (std::vector<std::uint8_t>{0x80, 36, 0}));
    EXPECT_EQ(waits.front(), std::chrono::milliseconds(300));

    App().DeviceChosen(std::nullopt);
    EXPECT_EQ(App().selectedDevice(), -1);
    EXPECT_EQ(platform.Enabled(MainWindowId::PlayNote), false);
    EXPECT_EQ(platform.Enabled(MainWindowId::SetSend), false);
}

TEST_F(ApplicationTest, AboutAndClearOutput) {
    App().output().AppendOutput("line\r\n");
    App().Command(MainWindowId::MenuAbout);
    EXPECT_EQ(platform.aboutCount, 1);
    App().Command(MainWindowId::ClearOutput);
    EXPECT_EQ(pane.Text(), "");
}

TEST_F(ApplicationTest, OpenClearsTheOutputImportsInOrderAndRefreshesEvenWhenCancelled) {
    App().output().AppendOutput("earlier\r\n");
    App().Command(MainWindowId::MenuOpen);  // cancelled
    EXPECT_EQ(platform.openDialogCount, 1);
    EXPECT_EQ(pane.Text(), "");
    EXPECT_EQ(platform.Enabled(MainWindowId::AvailableClearList), false) << "refreshed";

    for (const char* name : {"ONE", "TWO", "THREE"}) {
        WriteSingleVoiceDump(folder.path / (std::string(name) + ".syx"), name);
    }
    App().output().AppendOutput("earlier\r\n");
    platform.openAnswers.push_back(
        {folder.path / "THREE.syx", folder.path / "ONE.syx", folder.path / "TWO.syx"});
    App().Command(MainWindowId::MenuOpen);
    EXPECT_EQ(pane.Text().find("earlier"), std::string::npos);
    EXPECT_EQ(Labels(available),
              (std::vector<std::string>{ImportedLabel(1, "THREE"), ImportedLabel(2, "ONE"),
                                        ImportedLabel(3, "TWO")}));
    EXPECT_EQ(platform.Enabled(MainWindowId::AvailableClearList), true);
    EXPECT_FALSE(Lib().currentPatchFile.known);
}

TEST_F(ApplicationTest, DropsImportInOrderAndKeepTheOutput) {
    for (const char* name : {"A", "B", "C", "D"}) {
        WriteSingleVoiceDump(folder.path / (std::string(name) + ".syx"), name);
    }
    App().output().AppendOutput("earlier\r\n");
    App().ImportDroppedFiles({folder.path / "D.syx", folder.path / "B.syx", folder.path / "A.syx",
                              folder.path / "C.syx"});
    EXPECT_EQ(pane.Text().rfind("earlier\r\n", 0), 0u);
    EXPECT_EQ(Labels(available),
              (std::vector<std::string>{ImportedLabel(1, "D"), ImportedLabel(2, "B"),
                                        ImportedLabel(3, "A"), ImportedLabel(4, "C")}));
    EXPECT_EQ(platform.Enabled(MainWindowId::AvailableSelectAll), true);

    const std::string before = pane.Text();
    App().ImportDroppedFiles({fs::path()});
    App().ImportDroppedFiles({folder.path / "A.syx", fs::path(), folder.path / "B.syx"});
    App().DropPointFailed();
    const std::string added = pane.Text().substr(before.size());
    EXPECT_EQ(added.find("Unable to get drag file details 0\r\n"), 0u);
    EXPECT_NE(added.find("Unable to get drag file detailsfor item 1 :: 0\r\n"), std::string::npos);
    EXPECT_TRUE(added.ends_with("*** - Failed to get mouse position at time of file drop\r\n"));
    EXPECT_EQ(available.Count(), 6);
    EXPECT_EQ(available.Label(5), ImportedLabel(6, "B"));
}

// Records for the DX9 entries: 'L' a voice it loads, 'R' one it refuses (algorithm 18), 'D' a
// copy of the first 'L' under another name, 'O' another voice it loads. Each but 'R' is as the
// DX9 keeps it: nothing for Fit to DX9 to do.
PackedVoice Dx9Record(char kind) {
    PackedVoice voice = Dx9RoundTrip(PackedVoice{}, 1);
    voice[packed::kAlgorithm] = kind == 'R' ? 17 : 4;
    voice[packed::kOutputLevel] = kind == 'O' ? 50 : 90;
    voice[packed::kName] = static_cast<std::uint8_t>(kind);
    return voice;
}

// A voice the DX9 refuses (algorithm 18) with six sounding operators at several ratios: far
// enough from what four operators make for the thorough search to find moves.
PackedVoice SoundingRefusedVoice() {
    PackedVoice voice = Dx9Record('R');
    const int levels[] = {99, 70, 60, 75, 50, 47};
    const int coarse[] = {1, 3, 1, 2, 1, 5};
    for (int op = 1; op <= 6; ++op) {
        std::uint8_t* o =
            voice.data() + static_cast<std::size_t>(6 - op) * packed::kOperatorBlockSize;
        for (int i = 0; i < 4; ++i)
            o[packed::kEgRate1 + i] = 99;
        o[packed::kEgLevel1] = o[packed::kEgLevel1 + 1] = o[packed::kEgLevel1 + 2] = 99;
        o[packed::kBreakPoint] = dx9::kBreakPoint;
        o[packed::kCurves] = dx9::kCurves;
        o[packed::kRateScalingDetune] = 7 << 3;
        o[packed::kOutputLevel] = static_cast<std::uint8_t>(levels[op - 1]);
        o[packed::kModeCoarse] = static_cast<std::uint8_t>(coarse[op - 1] << 1);
    }
    voice[packed::kFeedbackKeySync] = 6;
    return voice;
}

void AddDx9Entries(PatchLibrary& lib, const std::string& kinds) {
    for (const char kind : kinds) {
        PatchStore& store = lib.AvailableStore();
        testing::AddEntry(store, store.Count() + 1, std::string(1, kind), Dx9Record(kind));
    }
}

struct SendQuestionCase {
    const char* name;
    bool warn;
    std::string kinds;
    std::vector<int> selected;
    // Answers to "DX9 Cannot Load" and then to "Multiple Patches Selected"; empty: never asked.
    std::vector<ChoiceAnswer> choices;
    std::vector<BoxAnswer> answers;      // to the boxes after it
    std::vector<std::string> boxTitles;  // the boxes', then the other questions' titles
    bool sent;
    bool fitted;  // entry 1, refused, was fitted in place before the send
    friend void PrintTo(const SendQuestionCase& c, std::ostream* os) { *os << c.name; }
};

class SendQuestion : public ApplicationTest,
                     public ::testing::WithParamInterface<SendQuestionCase> {};

TEST_P(SendQuestion, AsksBeforeRefusedVoices) {
    const SendQuestionCase& c = GetParam();
    AddDx9Entries(Lib(), c.kinds);
    Lib().settings.warnDx9Refusals = c.warn;
    App().DeviceChosen(2);
    for (const int position : c.selected)
        available.Select(position);
    platform.dialogs.choiceAnswers.assign(c.choices.begin(), c.choices.end());
    platform.dialogs.answers.assign(c.answers.begin(), c.answers.end());

    App().Command(MainWindowId::AvailableSend);
    EXPECT_TRUE(midi.sent.empty() || !App().fitRunning()) << "sent before the fit was done";
    FinishFit();

    ASSERT_EQ(platform.dialogs.choices.size(), c.choices.size());
    std::vector<std::string> titles;
    for (const auto& box : platform.dialogs.boxes)
        titles.push_back(box.title);
    for (const auto& choice : platform.dialogs.choices) {
        if (choice.title != "DX9 Cannot Load") {
            titles.push_back(choice.title);
            continue;
        }
        EXPECT_EQ(choice.first, "Fit");
        EXPECT_EQ(choice.second, "Send As Is");
        EXPECT_NE(choice.text.find("will ignore"), std::string::npos) << choice.text;
    }
    EXPECT_EQ(titles, c.boxTitles);
    EXPECT_EQ(midi.sent.size(), c.sent ? 1u : 0u);
    EXPECT_EQ(JudgeForDx9(Lib().AvailableStore().Record(1)).loads, c.fitted);
    EXPECT_EQ(platform.marks[MainWindowId::AvailableList][1].fitted, c.fitted);
    EXPECT_EQ(pane.Text().find(" : fitted: ") != std::string::npos, c.fitted) << pane.Text();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SendQuestion,
    ::testing::Values(
        SendQuestionCase{
            "FitFitsThenSends", true, "LR", {1}, {ChoiceAnswer::First}, {}, {}, true, true},
        SendQuestionCase{
            "SendAsIsSends", true, "LR", {1}, {ChoiceAnswer::Second}, {}, {}, true, false},
        SendQuestionCase{
            "CancelSendsNothing", true, "LR", {1}, {ChoiceAnswer::Cancel}, {}, {}, false, false},
        SendQuestionCase{"SeveralFitTheRefusedThenAsk",
                         true,
                         "LR",
                         {0, 1},
                         {ChoiceAnswer::First, ChoiceAnswer::First},
                         {},
                         {"Multiple Patches Selected"},
                         true,
                         true},
        SendQuestionCase{"SettingOffAsksNothing", false, "LR", {1}, {}, {}, {}, true, false},
        SendQuestionCase{"AllLoadAsksNothing", true, "LR", {0}, {}, {}, {}, true, false},
        SendQuestionCase{"TooManyIsRefusedBeforeAsking",
                         true,
                         std::string(21, 'R'),
                         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20},
                         {},
                         {},
                         {"Too Many Patches"},
                         false,
                         false}),
    [](const auto& info) { return std::string(info.param.name); });

// The lines Fit to DX9 writes after a pane's text `before`, one per entry.
std::vector<std::string> LinesAfter(const std::string& text, std::size_t before) {
    std::vector<std::string> lines;
    for (std::size_t at = before; at < text.size();) {
        const std::size_t end = text.find("\r\n", at);
        lines.push_back(text.substr(at, end - at));
        at = end == std::string::npos ? text.size() : end + 2;
    }
    return lines;
}

TEST_F(ApplicationTest, FitToDx9ReplacesTheFocusedListsSelectedEntriesInPlaceAStepAtATime) {
    AddDx9Entries(Lib(), "LRR");
    App().Command(MainWindowId::AvailableSelectAll);
    App().Command(MainWindowId::Transfer);
    const std::vector<std::string> labels = Labels(set);
    const PackedVoice loaded = Lib().SetStore().Record(0);
    Lib().setModified = false;
    platform.focusedList = MainWindowId::SetList;
    set.Select(0);
    set.Select(2);
    App().RefreshControlStates();
    EXPECT_EQ(platform.Enabled(MainWindowId::MenuFitToDx9), true);

    const std::size_t before = pane.Text().size();
    App().Command(MainWindowId::MenuFitToDx9);
    EXPECT_TRUE(App().fitRunning()) << "nothing is fitted before the window's loop asks";
    EXPECT_EQ(App().fitPercent(), 0);
    EXPECT_EQ(platform.Enabled(MainWindowId::MenuFitToDx9), false) << "greyed while it runs";
    App().FitStep();
    EXPECT_EQ(App().fitPercent(), 50);
    App().FitStep();
    EXPECT_FALSE(App().fitRunning());
    EXPECT_EQ(App().fitPercent(), std::nullopt);
    EXPECT_EQ(platform.Enabled(MainWindowId::MenuFitToDx9), true);

    const std::vector<std::string> lines = LinesAfter(pane.Text(), before);
    ASSERT_EQ(lines.size(), 2u) << pane.Text();
    EXPECT_EQ(lines[0], labels[0] + " : needs no fit: the DX9 plays it as the DX7 does");
    EXPECT_TRUE(
        lines[1].starts_with(labels[2] + " : fitted: DX7 algorithm 18 \u2192 DX9 algorithm "))
        << lines[1];
    EXPECT_EQ(Labels(set), labels) << "the labels stay";
    EXPECT_EQ(Lib().SetStore().Record(0), loaded) << "an entry that needs nothing is left alone";
    EXPECT_TRUE(JudgeForDx9(Lib().SetStore().Record(2)).loads);
    EXPECT_FALSE(JudgeForDx9(Lib().SetStore().Record(1)).loads) << "unselected entries stay";
    EXPECT_TRUE(platform.modifiedMark) << "a fitted set entry changes the set";
    EXPECT_FALSE(JudgeForDx9(Lib().AvailableStore().Record(2)).loads)
        << "the other list is left alone";

    const auto& marks = platform.marks[MainWindowId::SetList];
    ASSERT_EQ(marks.size(), 3u);
    EXPECT_FALSE(marks[0].fitted);
    EXPECT_TRUE(marks[1].refused);
    EXPECT_TRUE(marks[2].fitted);
    EXPECT_FALSE(marks[2].refused);
    EXPECT_TRUE(marks[2].tooltip.starts_with("Fitted to the DX9:\n- DX7 algorithm 18"))
        << marks[2].tooltip;
    App().Destroy();
    EXPECT_NE(ReadText(folder.path / "Korvane.log").find(lines[1]), std::string::npos)
        << "the log has the line too";
}

TEST_F(ApplicationTest, EditVoiceOkReplacesTheEntryUndoablyAndCancelLeavesIt) {
    AddDx9Entries(Lib(), "LR");
    App().Command(MainWindowId::AvailableSelectAll);
    App().Command(MainWindowId::Transfer);
    const std::vector<std::string> labels = Labels(set);
    const PackedVoice loaded = Lib().SetStore().Record(0);
    Lib().setModified = false;
    platform.focusedList = MainWindowId::SetList;
    set.Select(0);
    App().RefreshControlStates();
    EXPECT_EQ(platform.Enabled(MainWindowId::MenuEditVoice), true);

    const Parameter& level = *FindParameter("op2.level");
    platform.voiceEditorAnswer = [&](VoiceEditorSession& session) {
        session.SetValue(level, 42);
        return false;  // Cancel
    };
    App().Command(MainWindowId::MenuEditVoice);
    ASSERT_EQ(platform.voiceEditorStarts.size(), 1u);
    EXPECT_EQ(*platform.voiceEditorStarts[0].voice, Dx9KeptVoice(loaded));
    EXPECT_EQ(Lib().SetStore().Record(0), loaded);
    EXPECT_FALSE(Lib().setModified);

    platform.voiceEditorAnswer = [&](VoiceEditorSession& session) {
        session.SetValue(level, 42);
        return true;  // OK
    };
    const std::size_t before = pane.Text().size();
    App().Command(MainWindowId::MenuEditVoice);
    EXPECT_EQ(ReadParameter(Lib().SetStore().Record(0), level), 42);
    EXPECT_EQ(Lib().SetStore().Record(0), Dx9KeptVoice(Lib().SetStore().Record(0)));
    EXPECT_EQ(Labels(set), labels) << "the label stays";
    EXPECT_TRUE(platform.modifiedMark) << "an edited set entry changes the set";
    EXPECT_EQ(LinesAfter(pane.Text(), before), std::vector<std::string>{labels[0] + " : edited"});
    ASSERT_TRUE(Lib().SetStore()[0].original) << "the original is kept beside the edit";
    EXPECT_EQ(Lib().SetStore()[0].original->record, loaded);
    App().Command(MainWindowId::MenuUndo);
    EXPECT_EQ(Lib().SetStore().Record(0), loaded) << "an edit is one step of Undo";
    App().Command(MainWindowId::MenuRedo);
    EXPECT_EQ(ReadParameter(Lib().SetStore().Record(0), level), 42);

    // A voice the DX9 refuses: the question first; No (the default) opens nothing.
    set.SetAllSelected(false);
    set.Select(1);
    const std::size_t boxes = platform.dialogs.boxes.size();
    App().Command(MainWindowId::MenuEditVoice);
    ASSERT_EQ(platform.dialogs.boxes.size(), boxes + 1);
    EXPECT_EQ(platform.dialogs.boxes.back().title, "Edit Voice");
    EXPECT_NE(platform.dialogs.boxes.back().text.find("Fit it to the DX9 first?"),
              std::string::npos);
    EXPECT_EQ(platform.voiceEditorStarts.size(), 2u);
    platform.dialogs.answers.push_back(BoxAnswer::Yes);
    App().Command(MainWindowId::MenuEditVoice);
    ASSERT_EQ(platform.voiceEditorStarts.size(), 3u);
    EXPECT_TRUE(platform.voiceEditorStarts.back().fitted);
    EXPECT_TRUE(JudgeForDx9(Lib().SetStore().Record(1)).loads) << "OK kept the fitted voice";
}

TEST_F(ApplicationTest, ANewCommandOrClosingStopsAFitBetweenTwoEntries) {
    AddDx9Entries(Lib(), "RRR");
    App().Command(MainWindowId::AvailableSelectAll);
    App().Command(MainWindowId::MenuFitToDx9);
    App().FitStep();
    App().Command(MainWindowId::AvailableList, Notification::SelectionChanged);
    EXPECT_TRUE(App().fitRunning()) << "a selection change leaves the fit alone";
    // The native output pane tells its window of every line the fit writes.
    App().Command(MainWindowId::OutputPane);
    App().Command(MainWindowId::Enter);
    EXPECT_TRUE(App().fitRunning()) << "what does nothing leaves the fit alone";
    App().Command(MainWindowId::AvailableSelectNone);
    EXPECT_FALSE(App().fitRunning());
    EXPECT_TRUE(pane.Text().ends_with("Fit to DX9 stopped after 1 of 3 entries\r\n"))
        << pane.Text();
    EXPECT_FALSE(JudgeForDx9(Lib().AvailableStore().Record(1)).loads);
    App().FitStep();
    EXPECT_FALSE(JudgeForDx9(Lib().AvailableStore().Record(1)).loads)
        << "a step after the stop does nothing";

    App().Command(MainWindowId::AvailableSelectAll);
    App().Command(MainWindowId::MenuFitToDx9);
    App().RequestClose();
    App().Destroy();
    EXPECT_FALSE(App().fitRunning());
    EXPECT_EQ(platform.destroyCount, 1);
}

TEST_F(ApplicationTest, FitToDx9ThoroughSearchesOnAStepAtATimeAndIsOneStepOfUndo) {
    AddDx9Entries(Lib(), "R");
    testing::AddEntry(Lib().AvailableStore(), 2, "S", SoundingRefusedVoice());
    available.Select(1);
    App().RefreshControlStates();
    EXPECT_EQ(platform.Enabled(MainWindowId::MenuFitToDx9Thorough), true);
    const PackedVoice refused = Lib().AvailableStore().Record(1);
    const std::string label = Labels(available)[1];

    const std::size_t before = pane.Text().size();
    App().Command(MainWindowId::MenuFitToDx9Thorough);
    EXPECT_TRUE(App().fitRunning());
    EXPECT_EQ(App().fitPercent(), 0);
    EXPECT_EQ(platform.Enabled(MainWindowId::MenuFitToDx9), false) << "greyed while it runs";
    EXPECT_EQ(platform.Enabled(MainWindowId::MenuFitToDx9Thorough), false);
    App().FitStep();
    EXPECT_FALSE(App().fitRunning());
    std::vector<std::string> lines = LinesAfter(pane.Text(), before);
    ASSERT_EQ(lines.size(), 1u) << pane.Text();
    EXPECT_TRUE(lines[0].starts_with(label + " : fitted: ")) << lines[0];
    EXPECT_NE(lines[0].find("thorough search: "), std::string::npos) << lines[0];
    EXPECT_TRUE(JudgeForDx9(Lib().AvailableStore().Record(1)).loads);
    EXPECT_FALSE(JudgeForDx9(Lib().AvailableStore().Record(0)).loads) << "unselected stays";

    EXPECT_EQ(platform.menuTexts[MainWindowId::MenuUndo], "Undo Fit to DX9 (Thorough) (1 voice)");
    App().Command(MainWindowId::MenuUndo);
    EXPECT_EQ(Lib().AvailableStore().Record(1), refused);

    // The same entry through the fast fit: the depth is what the command asked for.
    const std::size_t fast = pane.Text().size();
    App().Command(MainWindowId::MenuFitToDx9);
    FinishFit();
    lines = LinesAfter(pane.Text(), fast);
    ASSERT_EQ(lines.size(), 1u) << pane.Text();
    EXPECT_EQ(lines[0].find("thorough search"), std::string::npos) << lines[0];

    App().Command(MainWindowId::AvailableSelectAll);
    App().Command(MainWindowId::MenuFitToDx9Thorough);
    App().Command(MainWindowId::AvailableSelectNone);
    EXPECT_FALSE(App().fitRunning());
    EXPECT_TRUE(pane.Text().ends_with("Fit to DX9 (Thorough) stopped after 0 of 2 entries\r\n"))
        << pane.Text();
}

TEST_F(ApplicationTest, TheFittedMarkGoesWithItsEntryAndAReloadedVoiceIsOrdinary) {
    AddDx9Entries(Lib(), "RR");
    Lib().settings.confirmRemove = false;
    Lib().settings.confirmListClear = false;
    App().Command(MainWindowId::AvailableSelectAll);
    App().Command(MainWindowId::MenuFitToDx9);
    FinishFit();
    const auto fitted = [&](MainWindowId list) {
        std::vector<bool> marks;
        for (const EntryMark& mark : platform.marks[list])
            marks.push_back(mark.fitted);
        return marks;
    };
    EXPECT_EQ(fitted(MainWindowId::AvailableList), (std::vector<bool>{true, true}));

    available.SetAllSelected(false);
    available.Select(0);
    App().Command(MainWindowId::AvailableRemove);
    EXPECT_EQ(fitted(MainWindowId::AvailableList), (std::vector<bool>{true}))
        << "the mark moves with its entry";
    App().Command(MainWindowId::AvailableSelectAll);
    App().Command(MainWindowId::Transfer);
    EXPECT_EQ(fitted(MainWindowId::SetList), (std::vector<bool>{true}))
        << "a copy carries the fit with its original";

    platform.dialogs.saveAnswers.push_back(Choice("fitted.syx"));
    App().Command(MainWindowId::MenuSave);
    App().Command(MainWindowId::AvailableClearList);
    EXPECT_TRUE(fitted(MainWindowId::AvailableList).empty());
    App().ImportDroppedFiles({folder.path / "fitted.syx"});
    ASSERT_EQ(available.Count(), 1);
    EXPECT_EQ(fitted(MainWindowId::AvailableList), (std::vector<bool>{false}));
    EXPECT_TRUE(JudgeForDx9(Lib().AvailableStore().Record(0)).loads)
        << "the fitted voice was saved";
}

using Bytes = std::vector<std::uint8_t>;

// Bytes sent, one message after another, without the keep-alives.
Bytes SentWithoutKeepAlives(const std::vector<Bytes>& sent) {
    Bytes all;
    for (const Bytes& message : sent) {
        if (message != Bytes(KeepAlive::kMessage.begin(), KeepAlive::kMessage.end()))
            all.insert(all.end(), message.begin(), message.end());
    }
    return all;
}

TEST_F(ApplicationTest, EditVoiceStoresTheEditedVoiceOnTheDx9AsTheChosenVoice) {
    AddDx9Entries(Lib(), "LLLLLLL");
    App().Command(MainWindowId::AvailableSelectAll);
    App().Command(MainWindowId::Transfer);
    App().DeviceChosen(2);
    const PackedVoice loaded = Lib().SetStore().Record(6);
    const Parameter& level = *FindParameter("op2.level");

    // An available entry offers voice 1; nothing is asked or sent before the store.
    platform.focusedList = MainWindowId::AvailableList;
    available.SetAllSelected(false);
    available.Select(2);
    int offered = 0;
    platform.voiceEditorAnswer = [&](VoiceEditorSession& session) {
        offered = session.StoreVoice();
        EXPECT_TRUE(session.States(false).storeEnabled);
        return false;
    };
    App().Command(MainWindowId::MenuEditVoice);
    EXPECT_EQ(offered, 1);
    EXPECT_TRUE(midi.sent.empty());

    // A set entry offers its position; the store asks the remote question first, then sends
    // the edited voice as the DX9 keeps it to the edit buffer and stores it as the voice chosen.
    platform.focusedList = MainWindowId::SetList;
    set.Select(6);
    Lib().settings.pressDx9Buttons = PressDx9Buttons::NotAsked;
    platform.dialogs.answers.push_back(BoxAnswer::Yes);
    PackedVoice stored{};
    platform.voiceEditorAnswer = [&](VoiceEditorSession& session) {
        offered = session.StoreVoice();
        session.SetValue(level, 42);
        session.SetStoreVoice(12);
        EXPECT_TRUE(session.StoreOnTheDx9());
        stored = session.Result();
        return false;  // Cancel: the entry stays as it was
    };
    App().Command(MainWindowId::MenuEditVoice);
    EXPECT_EQ(offered, 7);
    EXPECT_EQ(platform.dialogs.boxes.back().title, kPressButtonsTitle);
    EXPECT_EQ(ReadParameter(stored, level), 42);
    const Bytes sent = SentWithoutKeepAlives(midi.sent);
    const auto bytes = [](const std::vector<Dx9Step>& steps) {
        Bytes all;
        for (const Dx9Step& step : steps)
            all.insert(all.end(), step.bytes.begin(), step.bytes.end());
        return all;
    };
    const Bytes edit = bytes(dx9remote::EditBufferSteps(MidiChannel(), UnpackVoice(stored)));
    const Bytes store = bytes(dx9remote::StoreSteps(MidiChannel(), 12));
    ASSERT_GE(sent.size(), edit.size() + store.size());
    EXPECT_TRUE(std::equal(store.rbegin(), store.rend(), sent.rbegin())) << "ends storing voice 12";
    EXPECT_TRUE(std::equal(edit.rbegin(), edit.rend(), sent.rbegin() + store.size()))
        << "the edited voice goes to the edit buffer just before";
    EXPECT_EQ(Lib().SetStore().Record(6), loaded);

    // Refused consent: nothing is sent and the session says it was not stored.
    Lib().settings.pressDx9Buttons = PressDx9Buttons::Refused;
    midi.sent.clear();
    platform.voiceEditorAnswer = [&](VoiceEditorSession& session) {
        EXPECT_FALSE(session.StoreOnTheDx9());
        return false;
    };
    App().Command(MainWindowId::MenuEditVoice);
    EXPECT_TRUE(midi.sent.empty());
}

TEST_F(ApplicationTest, EditMenuSelectsInTheFocusedListAndMarksFollowTheLists) {
    AddDx9Entries(Lib(), "LRDRO");
    available.Select(1);
    App().Command(MainWindowId::MenuSelectDx9Ready);
    EXPECT_EQ(available.SelectedPositions(), (std::vector<int>{0, 2, 4}));
    EXPECT_EQ(platform.Enabled(MainWindowId::Transfer), true)
        << "the control states follow the selection";
    App().Command(MainWindowId::MenuSelectDuplicates);
    EXPECT_EQ(available.SelectedPositions(), (std::vector<int>{2, 3}));

    ASSERT_EQ(platform.marks[MainWindowId::AvailableList].size(), 5u);
    EXPECT_TRUE(platform.marks[MainWindowId::AvailableList][1].refused);
    EXPECT_FALSE(platform.marks[MainWindowId::AvailableList][2].refused);

    App().Command(MainWindowId::AvailableSelectAll);
    App().Command(MainWindowId::Transfer);
    ASSERT_EQ(platform.marks[MainWindowId::SetList].size(), 5u)
        << "a transfer marks the set's entries";
    EXPECT_TRUE(platform.marks[MainWindowId::SetList][3].refused);

    platform.focusedList = MainWindowId::SetList;
    App().Command(MainWindowId::MenuSelectDx9Ready);
    EXPECT_EQ(set.SelectedPositions(), (std::vector<int>{0, 2, 4}));
    EXPECT_EQ(available.SelectedPositions().size(), 5u) << "the other list is left alone";
}

TEST_F(ApplicationTest, ReceiveWritesIntoTheFolderOfTheLastOpenAndRemembersTheDevice) {
    ScriptedMidiInputBackend input;
    input.devices = {{"Zeta In", true}, {"DX9 In", true}};
    App().SetMidiInput(&input, {[] { return LocalTime{2026, 1, 2, 3, 4, 5}; },
                                CreateNewFileAtomically, testing::ParametersFingerprint});
    Lib().settings.receiveMidiDevice = "DX9 In";
    EXPECT_EQ(App().receiveFolder(), folder.path) << "the start folder until a file is opened";

    const fs::path opened = folder.path / "banks";
    fs::create_directories(opened);
    WriteSingleVoiceDump(opened / "ONE.syx", "ONE");
    platform.openAnswers.push_back({opened / "ONE.syx"});
    App().Command(MainWindowId::MenuOpen);

    std::vector<std::uint8_t> dump = testing::ReadBytes(opened / "ONE.syx");
    dump.pop_back();  // as the DX9 sends it
    platform.receiveAnswer = [&](ReceiveSession& session) {
        ASSERT_EQ(session.Devices().size(), 2u);
        EXPECT_EQ(session.Devices()[0].name, "DX9 In") << "sorted by name";
        ASSERT_EQ(session.Start(1, [] {}), ReceiveState::Waiting);
        input.Deliver(dump);
        EXPECT_EQ(session.Poll(), ReceiveState::Received);
    };
    App().Command(MainWindowId::MenuReceive);

    EXPECT_EQ(platform.receiveChoices, (std::vector<std::optional<std::size_t>>{0}));
    EXPECT_TRUE(fs::exists(opened / "DX9 2026-01-02 030405.syx"));
    EXPECT_EQ(Lib().settings.receiveMidiDevice, "Zeta In");
    EXPECT_EQ(available.Count(), 2);
    EXPECT_EQ(available.Label(1), ImportedLabel(2, "ONE")) << "named after the entry it matches";
    EXPECT_EQ(platform.Enabled(MainWindowId::AvailableClearList), true) << "refreshed";

    // The received voice is one step: undone, the list is as the open left it.
    EXPECT_EQ(platform.menuTexts[MainWindowId::MenuUndo], "Undo Receive from DX9 (1 voice)");
    App().Command(MainWindowId::MenuUndo);
    EXPECT_EQ(available.Count(), 1);
    EXPECT_EQ(platform.menuTexts[MainWindowId::MenuUndo], "Undo Import (1 voice)");
    App().Command(MainWindowId::MenuRedo);
    EXPECT_EQ(available.Label(1), ImportedLabel(2, "ONE"));
}

TEST_F(ApplicationTest, ReceiveWithoutMidiInputOffersNoDevice) {
    std::size_t devices = 1;
    platform.receiveAnswer = [&](ReceiveSession& session) { devices = session.Devices().size(); };
    App().Command(MainWindowId::MenuReceive);
    EXPECT_EQ(devices, 0u);
    EXPECT_EQ(Lib().settings.receiveMidiDevice, "");
}

}  // namespace
}  // namespace korvane
