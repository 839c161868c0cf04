#include "app/application.h"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <utility>

#include "app/control_states.h"
#include "app/dx9_marks.h"
#include "app/ids.h"
#include "app/preview.h"
#include "app/receive_session.h"
#include "app/settings_file.h"
#include "app/user_commands.h"
#include "library/dx9_selection.h"
#include "library/find_entries.h"
#include "library/fit_entries.h"
#include "library/import.h"
#include "report/text.h"

namespace korvane {

namespace {

constexpr std::string_view kUntitled = "Untitled";
constexpr const char* kTitleFormat = "%s - Korvane";
constexpr std::size_t kMaxTitleNameCharacters = 63;

}  // namespace

Application::Application(Platform& platform, PatchList& availableList, PatchList& setList,
                         OutputPane& pane, MidiBackend& midi, AudioOutput& audio,
                         std::filesystem::path startDirectory, std::function<void()> notifySendDone,
                         MidiOutput::Wait wait)
    : platform_(platform),
      startDirectory_(std::move(startDirectory)),
      settingsPath_(SettingsPath(startDirectory_)),
      lastOpenFolder_(startDirectory_),
      output_(pane),
      library_(std::make_unique<PatchLibrary>(availableList, setList, output_)),
      midi_(midi, output_, std::move(notifySendDone), std::move(wait)),
      audio_(audio) {
    library_->settings = LoadSettings(settingsPath_);
    library_->refreshControlStates = [this] { RefreshControlStates(); };
}

Application::~Application() = default;

void Application::SetMidiInput(MidiInputBackend* input, ReceiveServices services) {
    midiInput_ = input;
    receiveServices_ = std::move(services);
}

void Application::Initialise() {
    titleName_ = kUntitled;
    library_->currentPatchFile.displayName = kUntitled;
    library_->currentPatchFile.known = false;
    // The windows make their buttons disabled and their menu items enabled: the items the
    // rules govern start as two empty lists have them.
    for (const auto& [id, enabled] : ComputeControlStates({})) {
        if (KindOf(id) == IdKind::MenuItem)
            platform_.SetControlEnabled(id, enabled);
    }
    SetWindowTitle();
    output_.OpenLog(startDirectory_ / "Korvane.log");
}

void Application::ListDevices() {
    const std::vector<DeviceEntry> devices = midi_.ListMidiDevices();
    platform_.SetDeviceEntries(devices);
    if (devices.empty()) {
        output_.AppendOutput(
            "No MIDI output device was found: connect a MIDI interface and restart Korvane\r\n");
    }
}

void Application::Command(MainWindowId id, Notification notification) {
    // What each id does: the two lists act only on what they report, every other id whatever
    // the notification.
    using Action = void (*)(Application & app, PatchLibrary & lib, Notification notification);
    static constexpr struct {
        MainWindowId id;
        Action run;
    } kCommands[] = {
        {MainWindowId::MenuAbout,
         [](Application& app, PatchLibrary&, Notification) { app.platform_.ShowAboutBox(); }},
        {MainWindowId::MenuOpen,
         [](Application& app, PatchLibrary&, Notification) { app.OpenDumpFiles(); }},
        {MainWindowId::MenuReceive,
         [](Application& app, PatchLibrary&, Notification) { app.ReceiveFromDx9(); }},
        {MainWindowId::MenuExit,
         [](Application& app, PatchLibrary&, Notification) { app.RequestClose(); }},
        {MainWindowId::AvailableList,
         [](Application& app, PatchLibrary& lib, Notification notification) {
             if (notification == Notification::SelectionChanged)
                 app.RefreshControlStates();
             if (notification == Notification::DoubleClick) {
                 ask::TransferToSet(lib, app.platform_);
                 app.ShowLastSetEntry();
             }
         }},
        {MainWindowId::SetList,
         [](Application& app, PatchLibrary& lib, Notification notification) {
             if (notification == Notification::SelectionChanged)
                 app.RefreshControlStates();
             if (notification == Notification::DoubleClick)
                 ask::RenameSetEntry(lib, app.platform_);
         }},
        {MainWindowId::AvailableSelectAll,
         [](Application&, PatchLibrary& lib, Notification) {
             SelectAllEntries(lib, lib.available);
         }},
        {MainWindowId::AvailableRemove,
         [](Application& app, PatchLibrary& lib, Notification) {
             ask::RemoveSelectedEntries(lib, lib.AvailableStore(), app.platform_);
         }},
        {MainWindowId::SetSend, [](Application& app, PatchLibrary&,
                                   Notification) { app.SendSelection(MainWindowId::SetList); }},
        {MainWindowId::AvailableClearList,
         [](Application& app, PatchLibrary& lib, Notification) {
             ask::ClearAvailableList(lib, app.platform_);
         }},
        {MainWindowId::AvailableSelectNone,
         [](Application&, PatchLibrary& lib, Notification) {
             SelectNoEntries(lib, lib.available);
         }},
        {MainWindowId::ClearOutput,
         [](Application& app, PatchLibrary&, Notification) { app.output_.ClearOutput(); }},
        {MainWindowId::AvailableSend,
         [](Application& app, PatchLibrary&, Notification) {
             app.SendSelection(MainWindowId::AvailableList);
         }},
        {MainWindowId::Transfer,
         [](Application& app, PatchLibrary& lib, Notification) {
             ask::TransferToSet(lib, app.platform_);
             app.ShowLastSetEntry();
         }},
        {MainWindowId::SetSelectAll,
         [](Application&, PatchLibrary& lib, Notification) { SelectAllEntries(lib, lib.set); }},
        {MainWindowId::SetRemove,
         [](Application& app, PatchLibrary& lib, Notification) {
             ask::RemoveSelectedSetEntries(lib, app.platform_);
         }},
        {MainWindowId::MoveUp,
         [](Application&, PatchLibrary& lib, Notification) { MoveSetEntryUp(lib); }},
        {MainWindowId::MoveDown,
         [](Application&, PatchLibrary& lib, Notification) { MoveSetEntryDown(lib); }},
        {MainWindowId::SetClearList,
         [](Application& app, PatchLibrary&, Notification) { app.ClearSetAndReset(); }},
        {MainWindowId::MenuNew,
         [](Application& app, PatchLibrary&, Notification) { app.ClearSetAndReset(); }},
        {MainWindowId::SetSelectNone,
         [](Application&, PatchLibrary& lib, Notification) { SelectNoEntries(lib, lib.set); }},
        {MainWindowId::Rename, [](Application& app, PatchLibrary& lib,
                                  Notification) { ask::RenameSetEntry(lib, app.platform_); }},
        {MainWindowId::PlayNote,
         [](Application& app, PatchLibrary& lib, Notification) {
             ask::PlayNote(app.midi_, lib.settings, app.platform_);
         }},
        {MainWindowId::MenuSave,
         [](Application& app, PatchLibrary&, Notification) { app.Save(SaveMode::KnownFileOrAsk); }},
        {MainWindowId::MenuSaveAs,
         [](Application& app, PatchLibrary&, Notification) { app.Save(SaveMode::AskForName); }},
        {MainWindowId::MenuSettings,
         [](Application& app, PatchLibrary&, Notification) { app.EditSettings(); }},
        {MainWindowId::MenuSelectDx9Ready,
         [](Application& app, PatchLibrary&, Notification) {
             app.SelectInFocusedList(Selecting::Dx9Ready);
         }},
        {MainWindowId::MenuSelectDuplicates,
         [](Application& app, PatchLibrary&, Notification) {
             app.SelectInFocusedList(Selecting::Duplicates);
         }},
        {MainWindowId::Preview, [](Application& app, PatchLibrary&,
                                   Notification) { app.Preview(sound::Playback::AsDx9); }},
        {MainWindowId::MenuPreviewAsDx9, [](Application& app, PatchLibrary&,
                                            Notification) { app.Preview(sound::Playback::AsDx9); }},
        {MainWindowId::MenuPreviewOriginal,
         [](Application& app, PatchLibrary&, Notification) {
             app.Preview(sound::Playback::Original);
         }},
        {MainWindowId::MenuFitToDx9,
         [](Application& app, PatchLibrary&, Notification) {
             const MainWindowId list = app.platform_.FocusedListId();
             app.StartFit(list, app.StoreOf(list).list.SelectedPositions(), AfterFit::Stop);
         }},
    };
    const auto command = std::find_if(std::begin(kCommands), std::end(kCommands),
                                      [id](const auto& entry) { return entry.id == id; });
    // A new command ends a fit under way first: the command may move or replace the entries
    // the fit holds positions of. What does nothing (the output pane's own notifications
    // among them, which the fit's lines cause) and a list's selection change leave it going.
    const bool isList = id == MainWindowId::AvailableList || id == MainWindowId::SetList;
    if (command != std::end(kCommands) && notification != Notification::SelectionChanged &&
        !(isList && notification == Notification::None)) {
        StopFit();
    }
    if (command != std::end(kCommands))
        command->run(*this, *library_, notification);
    platform_.ShowSetModified(library_->setModified);
    // A selection change leaves every entry as it was; any other command may have changed
    // the lists.
    if (notification != Notification::SelectionChanged)
        ShowDx9Marks();
}

void Application::DeviceChosen(std::optional<int> deviceNumber) {
    midi_.SetSelectedDevice(deviceNumber.value_or(-1));
    RefreshControlStates();
}

void Application::RequestClose() {
    // The questions below run an event loop of their own, which would carry on fitting.
    StopFit();
    if (library_->setModified) {
        const BoxAnswer answer =
            platform_.ShowMessageBox(BoxOwner::MainWindow, "Save Changes to Patch File ?",
                                     "Korvane", BoxIcon::Question, BoxButtons::YesNoCancel);
        if (answer == BoxAnswer::Yes) {
            if (!ask::SavePatchFile(*library_, platform_, SaveMode::KnownFileOrAsk))
                return;
        } else if (answer != BoxAnswer::No) {
            return;
        }
    }
    platform_.DestroyMainWindow();
}

void Application::Destroy() {
    if (destroyed_)
        return;
    destroyed_ = true;
    fit_.reset();
    audio_.Stop();
    midi_.FinishBeforeClose();
    output_.CloseLog();
    SaveSettings(settingsPath_, library_->settings);
}

void Application::ImportDroppedFiles(const std::vector<std::filesystem::path>& paths) {
    const int countBefore = library_->available.Count();
    const bool single = paths.size() == 1;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (!paths[i].empty()) {
            ImportDumpFile(*library_, paths[i]);
        } else if (single) {
            output_.AppendOutput(Format("Unable to get drag file details %d\r\n", 0));
        } else {
            // The second number is always 0, as the message has always been written.
            output_.AppendOutput(Format("Unable to get drag file detailsfor item %d :: %d\r\n",
                                        static_cast<int>(i), 0));
        }
    }
    ShowImported(countBefore);
    RefreshControlStates();
    ShowDx9Marks();
}

void Application::DropPointFailed() {
    output_.AppendOutput("*** - Failed to get mouse position at time of file drop\r\n");
    RefreshControlStates();
}

void Application::SendDone() {
    midi_.CompleteSend();
}

void Application::FindEntries(FindIn list, std::string_view text) {
    PatchList& target = list == FindIn::Set ? library_->set : library_->available;
    if (!SelectEntriesByName(target, text)) {
        output_.AppendOutput(Format("No patch name contains \"%.*s\"\r\n",
                                    static_cast<int>(text.size()), text.data()));
    }
    RefreshControlStates();
}

void Application::RefreshControlStates() {
    ApplyControlStates(platform_, library_->available, library_->set, midi_.SelectedDevice(),
                       fit_.has_value());
    platform_.ShowSetModified(library_->setModified);
}

std::string Application::windowTitle() const {
    return Format(kTitleFormat, titleName_.c_str());
}

void Application::OpenDumpFiles() {
    output_.ClearOutput();
    const int countBefore = library_->available.Count();
    const std::vector<std::filesystem::path> paths = platform_.RunOpenDialog();
    for (const auto& path : paths)
        ImportDumpFile(*library_, path);
    if (!paths.empty() && paths.back().has_parent_path())
        lastOpenFolder_ = paths.back().parent_path();
    ShowImported(countBefore);
    RefreshControlStates();
}

void Application::ReceiveFromDx9() {
    ReceiveSession session(*library_, midiInput_, lastOpenFolder_, receiveServices_);
    platform_.RunReceiveDialog(session, session.PositionOf(library_->settings.receiveMidiDevice));
    if (!session.DeviceName().empty())
        library_->settings.receiveMidiDevice = session.DeviceName();
    RefreshControlStates();
}

void Application::ShowImported(int countBefore) {
    PatchList& list = library_->available;
    const int count = list.Count();
    if (count <= countBefore)
        return;
    list.ShowEntry(count - 1);
    // Auto-selected voices are what the user acts on next: the first of them wins the view.
    if (library_->settings.autoSelectLoaded) {
        for (const int position : list.SelectedPositions()) {
            if (position >= countBefore) {
                list.ShowEntry(position);
                break;
            }
        }
    }
}

void Application::ShowLastSetEntry() {
    if (library_->set.Count() > 0)
        library_->set.ShowEntry(library_->set.Count() - 1);
}

void Application::ClearSetAndReset() {
    if (ask::ClearPatchSet(*library_, platform_))
        ResetToUntitled();
}

void Application::Save(SaveMode mode) {
    if (!ask::SavePatchFile(*library_, platform_, mode))
        return;
    titleName_ = Utf8Prefix(library_->currentPatchFile.displayName, kMaxTitleNameCharacters);
    SetWindowTitle();
}

void Application::EditSettings() {
    Settings edited = library_->settings;
    if (platform_.RunSettingsDialog(edited))
        library_->settings = edited;
}

void Application::SendSelection(MainWindowId list) {
    const StoreRef store = StoreOf(list);
    const Settings& settings = library_->settings;
    const std::vector<int> positions = store.list.SelectedPositions();
    // A bigger selection is refused by the send itself, before anything is asked.
    if (settings.warnDx9Refusals && !positions.empty() &&
        positions.size() <= std::size_t{kMaxSendEntries}) {
        if (const auto question = Dx9RefusalQuestion(store, positions)) {
            const ChoiceAnswer answer =
                platform_.AskChoice(*question, kDx9RefusalTitle, kFitAnswer, kSendAsIsAnswer);
            if (answer == ChoiceAnswer::Cancel)
                return;
            if (answer == ChoiceAnswer::First) {
                StartFit(list, Dx9RefusedPositions(store, positions), AfterFit::SendSelection);
                return;
            }
        }
    }
    ask::SendSelection(midi_, store, settings, platform_);
}

StoreRef Application::StoreOf(MainWindowId list) {
    return list == MainWindowId::SetList ? library_->SetStore() : library_->AvailableStore();
}

FittedEntries& Application::FittedOf(MainWindowId list) {
    return list == MainWindowId::SetList ? setFitted_ : availableFitted_;
}

StoreRef Application::FocusedStore() {
    return StoreOf(platform_.FocusedListId());
}

void Application::StartFit(MainWindowId list, std::vector<int> positions, AfterFit after) {
    if (positions.empty())
        return;
    fit_ = FitRun{list, std::move(positions), 0, after};
    RefreshControlStates();
}

void Application::StopFit() {
    if (!fit_)
        return;
    output_.AppendOutput(Format("Fit to DX9 stopped after %d of %d entries%s\r\n",
                                static_cast<int>(fit_->next),
                                static_cast<int>(fit_->positions.size()),
                                fit_->after == AfterFit::SendSelection ? ", nothing sent" : ""));
    fit_.reset();
    RefreshControlStates();
}

std::optional<int> Application::fitPercent() const {
    if (!fit_)
        return std::nullopt;
    return static_cast<int>(fit_->next * 100 / fit_->positions.size());
}

void Application::FitStep() {
    if (!fit_ || destroyed_)
        return;
    FitRun& run = *fit_;
    const StoreRef store = StoreOf(run.list);
    const int position = run.positions[run.next++];
    if (position < store.list.Count() &&
        static_cast<std::size_t>(position) < store.records.size()) {
        PackedVoice& record = store.records[static_cast<std::size_t>(position)];
        const PackedVoice before = record;
        const std::vector<FitReport> reports =
            FitEntries(store, std::span<const int>(&position, 1), output_);
        if (record != before) {
            FittedOf(run.list).Remember(store.list.Label(position), record, reports.front());
            if (run.list == MainWindowId::SetList)
                library_->setModified = true;
        }
    }
    const bool done = run.next == run.positions.size();
    const AfterFit after = run.after;
    const MainWindowId list = run.list;
    if (done) {
        fit_.reset();
        RefreshControlStates();
    }
    platform_.ShowSetModified(library_->setModified);
    ShowDx9Marks();
    if (done && after == AfterFit::SendSelection)
        ask::SendSelection(midi_, StoreOf(list), library_->settings, platform_);
}

void Application::SelectInFocusedList(Selecting which) {
    const StoreRef store = FocusedStore();
    SelectExactly(
        *library_, store.list,
        which == Selecting::Duplicates ? DuplicatePositions(store) : Dx9ReadyPositions(store));
}

void Application::Preview(sound::Playback playback) {
    PreviewSelectedEntry(audio_, FocusedStore(), playback, output_);
}

void Application::ShowDx9Marks() {
    for (const MainWindowId list : {MainWindowId::AvailableList, MainWindowId::SetList}) {
        const StoreRef store = StoreOf(list);
        FittedOf(list).ForgetGone(store);
        platform_.ShowEntryMarks(list, Dx9Marks(store, FittedOf(list)));
    }
}

void Application::ResetToUntitled() {
    titleName_ = kUntitled;
    library_->currentPatchFile.displayName = kUntitled;
    library_->currentPatchFile.known = false;
    SetWindowTitle();
}

void Application::SetWindowTitle() {
    platform_.SetWindowTitle(windowTitle());
}

}  // namespace korvane
