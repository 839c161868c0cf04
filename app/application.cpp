#include "app/application.h"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <utility>

#include "app/control_states.h"
#include "app/dx9_marks.h"
#include "app/dx9_remote_actions.h"
#include "app/ids.h"
#include "app/preview.h"
#include "app/receive_session.h"
#include "app/settings_file.h"
#include "app/user_commands.h"
#include "files/file_system.h"
#include "library/dx9_selection.h"
#include "library/find_entries.h"
#include "library/fit_entries.h"
#include "library/import.h"
#include "library/set_editing.h"
#include "report/text.h"

namespace korvane {

namespace {

constexpr std::string_view kUntitled = "Untitled";
constexpr const char* kTitleFormat = "%s - Korvane";
constexpr std::size_t kMaxTitleNameCharacters = 63;

// The step a command of the main window makes in the history, when it may change a list.
struct StepName {
    const char* name;
    bool counted = true;  // the voices it changed are counted in its name
};

std::optional<StepName> StepOf(MainWindowId id, Application::Notification notification) {
    switch (id) {
        case MainWindowId::AvailableList:
            return notification == Application::Notification::DoubleClick
                       ? std::optional<StepName>(StepName{"Transfer"})
                       : std::nullopt;
        case MainWindowId::SetList:
            return notification == Application::Notification::DoubleClick
                       ? std::optional<StepName>(StepName{"Rename", false})
                       : std::nullopt;
        case MainWindowId::MenuOpen:
            return StepName{"Import"};
        case MainWindowId::MenuReceive:
            return StepName{"Receive from DX9"};
        case MainWindowId::SetClearList:
        case MainWindowId::AvailableClearList:
            return StepName{"Clear List"};
        case MainWindowId::Transfer:
            return StepName{"Transfer"};
        case MainWindowId::AvailableRemove:
        case MainWindowId::SetRemove:
            return StepName{"Remove"};
        case MainWindowId::MoveUp:
            return StepName{"Move Up", false};
        case MainWindowId::MoveDown:
            return StepName{"Move Down", false};
        case MainWindowId::Rename:
            return StepName{"Rename", false};
        case MainWindowId::MenuRevertToOriginal:
            return StepName{"Revert to Original"};
        default:
            return std::nullopt;
    }
}

// The fit's name in the history and in the line that says it was stopped.
const char* FitStepName(FitDepth depth) {
    return depth == FitDepth::Thorough ? "Fit to DX9 (Thorough)" : "Fit to DX9";
}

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
      midi_(midi, output_, std::move(notifySendDone), wait),
      audio_(audio),
      wait_(std::move(wait)) {
    library_->settings = LoadSettings(settingsPath_, &settingsNotRegular_);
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
    if (settingsNotRegular_) {
        output_.AppendOutput(
            Format("**** %s is not a regular file: the settings are the defaults\r\n",
                   files::PathText(settingsPath_).c_str()));
    }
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
    PatchLibrary& lib = *library_;
    // A command that may change a list becomes one step of the history, taken after a fit
    // under way has ended (and become a step of its own).
    const std::optional<StepName> step = StepOf(id, notification);
    std::optional<History::Before> before;
    if (step) {
        StopFit();
        before = History::Take(lib);
    }
    // A new command ends a fit under way first: the command may move or replace the entries
    // the fit holds positions of. What does nothing and a list's selection change leave it
    // going.
    switch (id) {
        // Keys and controls that give nothing to do: the output pane tells of every line a
        // fit writes, and a device choice comes through DeviceChosen.
        case MainWindowId::Enter:
        case MainWindowId::Escape:
        case MainWindowId::TitleText:
        case MainWindowId::SetLabel:
        case MainWindowId::AvailableLabel:
        case MainWindowId::OutputLabel:
        case MainWindowId::OutputPane:
        case MainWindowId::DeviceList:
        case MainWindowId::SendProgress:
            break;
        // The lists act only on what they report.
        case MainWindowId::AvailableList:
        case MainWindowId::SetList:
            if (notification == Notification::SelectionChanged) {
                RefreshControlStates();
            } else if (notification == Notification::DoubleClick) {
                StopFit();
                if (id == MainWindowId::SetList) {
                    ask::RenameSetEntry(lib, platform_);
                } else {
                    ask::TransferToSet(lib, platform_);
                    ShowLastSetEntry();
                }
            }
            break;
        case MainWindowId::MenuAbout:
            StopFit();
            platform_.ShowAboutBox();
            break;
        case MainWindowId::MenuOpen:
            StopFit();
            OpenDumpFiles();
            break;
        case MainWindowId::MenuReceive:
            StopFit();
            ReceiveFromDx9();
            break;
        case MainWindowId::MenuExit:
            StopFit();
            RequestClose();
            break;
        case MainWindowId::MenuPrepareDx9:
        case MainWindowId::MenuStoreOnDx9:
        case MainWindowId::MenuSelectOnDx9:
            StopFit();
            DriveDx9(id);
            break;
        case MainWindowId::MenuSave:
            StopFit();
            Save(SaveMode::KnownFileOrAsk);
            break;
        case MainWindowId::MenuSaveAs:
            StopFit();
            Save(SaveMode::AskForName);
            break;
        case MainWindowId::MenuSettings:
            StopFit();
            EditSettings();
            break;
        case MainWindowId::MenuNew:
            StopFit();
            if (ClearSetAndReset()) {
                history_.Clear();
                RefreshControlStates();
            }
            break;
        case MainWindowId::SetClearList:
            StopFit();
            ClearSetAndReset();
            break;
        case MainWindowId::MenuUndo:
        case MainWindowId::MenuRedo: {
            StopFit();
            const CurrentPatchFile file = lib.currentPatchFile;
            if (id == MainWindowId::MenuUndo) {
                history_.Undo(lib);
            } else {
                history_.Redo(lib);
            }
            // Undoing Clear List brings back the patch file it had made "Untitled".
            if (lib.currentPatchFile != file) {
                titleName_ = Utf8Prefix(lib.currentPatchFile.displayName, kMaxTitleNameCharacters);
                SetWindowTitle();
            }
            RefreshControlStates();
            break;
        }
        case MainWindowId::MenuRevertToOriginal: {
            const MainWindowId list = platform_.FocusedListId();
            if (RevertToOriginal(StoreOf(list)) > 0 && list == MainWindowId::SetList)
                lib.setModified = true;
            RefreshControlStates();
            break;
        }
        case MainWindowId::MenuSelectDx9Ready:
            StopFit();
            SelectInFocusedList(Selecting::Dx9Ready);
            break;
        case MainWindowId::MenuSelectDuplicates:
            StopFit();
            SelectInFocusedList(Selecting::Duplicates);
            break;
        case MainWindowId::MenuFind:
            // The window asks for the text and calls FindEntries.
            break;
        case MainWindowId::Preview:
        case MainWindowId::MenuPreviewAsDx9:
            StopFit();
            Preview(sound::Playback::AsDx9);
            break;
        case MainWindowId::MenuPreviewOriginal:
            StopFit();
            Preview(sound::Playback::Original);
            break;
        case MainWindowId::MenuEditVoice:
            StopFit();
            EditVoice();
            break;
        case MainWindowId::MenuFitToDx9:
        case MainWindowId::MenuFitToDx9Thorough: {
            StopFit();
            const MainWindowId list = platform_.FocusedListId();
            StartFit(
                list, StoreOf(list).list.SelectedPositions(), AfterFit::Stop,
                id == MainWindowId::MenuFitToDx9Thorough ? FitDepth::Thorough : FitDepth::Fast);
            break;
        }
        case MainWindowId::Transfer:
            StopFit();
            ask::TransferToSet(lib, platform_);
            ShowLastSetEntry();
            break;
        case MainWindowId::AvailableSelectAll:
            StopFit();
            SelectAllEntries(lib, lib.available);
            break;
        case MainWindowId::AvailableSelectNone:
            StopFit();
            SelectNoEntries(lib, lib.available);
            break;
        case MainWindowId::AvailableRemove:
            StopFit();
            ask::RemoveSelectedEntries(lib, lib.AvailableStore(), platform_);
            break;
        case MainWindowId::AvailableClearList:
            StopFit();
            ask::ClearAvailableList(lib, platform_);
            break;
        case MainWindowId::AvailableSend:
            StopFit();
            SendSelection(MainWindowId::AvailableList);
            break;
        case MainWindowId::SetSelectAll:
            StopFit();
            SelectAllEntries(lib, lib.set);
            break;
        case MainWindowId::SetSelectNone:
            StopFit();
            SelectNoEntries(lib, lib.set);
            break;
        case MainWindowId::SetRemove:
            StopFit();
            ask::RemoveSelectedSetEntries(lib, platform_);
            break;
        case MainWindowId::MoveUp:
            StopFit();
            MoveSetEntryUp(lib);
            break;
        case MainWindowId::MoveDown:
            StopFit();
            MoveSetEntryDown(lib);
            break;
        case MainWindowId::Rename:
            StopFit();
            ask::RenameSetEntry(lib, platform_);
            break;
        case MainWindowId::SetSend:
            StopFit();
            SendSelection(MainWindowId::SetList);
            break;
        case MainWindowId::PlayNote:
            StopFit();
            ask::PlayNote(midi_, lib.settings, platform_);
            break;
        case MainWindowId::ClearOutput:
            StopFit();
            output_.ClearOutput();
            break;
    }
    if (before)
        RecordStep(*before, step->name, step->counted);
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
    StopFit();
    const History::Before before = History::Take(*library_);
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
    RecordStep(before, "Import");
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
    PatchStore& target = list == FindIn::Set ? library_->SetStore() : library_->AvailableStore();
    if (!SelectEntriesByName(target, text)) {
        output_.AppendOutput(Format("No patch name contains \"%.*s\"\r\n",
                                    static_cast<int>(text.size()), text.data()));
    }
    RefreshControlStates();
}

void Application::RefreshControlStates() {
    EditFacts facts{history_.CanUndo(), history_.CanRedo(), false};
    const PatchStore& focused = StoreOf(platform_.FocusedListId());
    for (const int position : focused.list.SelectedPositions()) {
        if (position < focused.Count() && focused[position].original) {
            facts.focusedPickedHasOriginal = true;
            break;
        }
    }
    ApplyControlStates(platform_, library_->available, library_->set, midi_.SelectedDevice(),
                       fit_.has_value(), facts);
    platform_.SetMenuItemText(MainWindowId::MenuUndo, history_.UndoText());
    platform_.SetMenuItemText(MainWindowId::MenuRedo, history_.RedoText());
    platform_.ShowSetModified(library_->setModified);
}

bool Application::ApplyEdit(MainWindowId list, EntryId id, const PackedVoice& record,
                            std::string_view name) {
    StopFit();
    const History::Before before = History::Take(*library_);
    if (!ApplyEntryEdit(StoreOf(list), id, record, name))
        return false;
    if (list == MainWindowId::SetList)
        library_->setModified = true;
    RecordStep(before, "Edit");
    RefreshControlStates();
    ShowDx9Marks();
    return true;
}

void Application::RecordStep(const History::Before& before, std::string name, bool counted) {
    // Undo and Redo name the new step at once.
    if (history_.Record(*library_, before, std::move(name), counted))
        RefreshControlStates();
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
    session.SetDumpStarter([this](int inputDevice, const std::function<bool()>& wait) {
        Dx9RemoteActions(*library_, platform_, midi_, wait_, midiInput_)
            .StartDump(inputDevice, wait);
    });
    platform_.RunReceiveDialog(session, session.PositionOf(library_->settings.receiveMidiDevice));
    if (!session.DeviceName().empty())
        library_->settings.receiveMidiDevice = session.DeviceName();
    RefreshControlStates();
}

void Application::DriveDx9(MainWindowId id) {
    Dx9RemoteActions actions(*library_, platform_, midi_, wait_, midiInput_);
    if (id == MainWindowId::MenuPrepareDx9)
        PrepareDx9();
    else if (id == MainWindowId::MenuStoreOnDx9)
        actions.StoreSelectedSetEntry();
    else
        actions.SelectSelectedSetEntry();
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

bool Application::ClearSetAndReset() {
    if (!ask::ClearPatchSet(*library_, platform_))
        return false;
    ResetToUntitled();
    return true;
}

void Application::Save(SaveMode mode) {
    if (!ask::SavePatchFile(*library_, platform_, mode))
        return;
    history_.MarkSaved();
    titleName_ = Utf8Prefix(library_->currentPatchFile.displayName, kMaxTitleNameCharacters);
    SetWindowTitle();
}

void Application::EditSettings() {
    Settings edited = library_->settings;
    if (platform_.RunSettingsDialog(edited))
        library_->settings = edited;
}

void Application::SendSelection(MainWindowId list) {
    PatchStore& store = StoreOf(list);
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
    ask::SendSelection(midi_, store, settings, platform_, [this] { return PrepareDx9(); });
}

void Application::PrepareDx9On(MidiChannel channel) {
    Dx9RemoteActions(*library_, platform_, midi_, wait_, midiInput_).Prepare(channel);
}

bool Application::PrepareDx9() {
    const auto result = Dx9RemoteActions(*library_, platform_, midi_, wait_, midiInput_).Prepare();
    return result && RemoteDone(*result);
}

PatchStore& Application::StoreOf(MainWindowId list) {
    return list == MainWindowId::SetList ? library_->SetStore() : library_->AvailableStore();
}

Dx9MarkCache& Application::MarksOf(MainWindowId list) {
    return list == MainWindowId::SetList ? setMarks_ : availableMarks_;
}

PatchStore& Application::FocusedStore() {
    return StoreOf(platform_.FocusedListId());
}

void Application::StartFit(MainWindowId list, std::vector<int> positions, AfterFit after,
                           FitDepth depth) {
    if (positions.empty())
        return;
    fit_ = FitRun{list, std::move(positions), 0, after, depth, History::Take(*library_)};
    RefreshControlStates();
}

void Application::StopFit() {
    if (!fit_)
        return;
    output_.AppendOutput(Format("%s stopped after %d of %d entries%s\r\n", FitStepName(fit_->depth),
                                static_cast<int>(fit_->next),
                                static_cast<int>(fit_->positions.size()),
                                fit_->after == AfterFit::SendSelection ? ", nothing sent" : ""));
    const History::Before before = std::move(fit_->before);
    const FitDepth depth = fit_->depth;
    fit_.reset();
    RecordStep(before, FitStepName(depth));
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
    PatchStore& store = StoreOf(run.list);
    const int position = run.positions[run.next++];
    if (position < store.Count()) {
        const PackedVoice before = store.Record(position);
        FitEntries(store, std::span<const int>(&position, 1), output_, run.depth);
        if (store.Record(position) != before && run.list == MainWindowId::SetList)
            library_->setModified = true;
    }
    const bool done = run.next == run.positions.size();
    const AfterFit after = run.after;
    const MainWindowId list = run.list;
    if (done) {
        const History::Before before = std::move(run.before);
        const FitDepth depth = run.depth;
        fit_.reset();
        RecordStep(before, FitStepName(depth));
        RefreshControlStates();
    }
    platform_.ShowSetModified(library_->setModified);
    ShowDx9Marks();
    if (done && after == AfterFit::SendSelection)
        ask::SendSelection(midi_, StoreOf(list), library_->settings, platform_,
                           [this] { return PrepareDx9(); });
}

void Application::SelectInFocusedList(Selecting which) {
    PatchStore& store = FocusedStore();
    SelectExactly(
        *library_, store.list,
        which == Selecting::Duplicates ? DuplicatePositions(store) : Dx9ReadyPositions(store));
}

void Application::Preview(sound::Playback playback) {
    PreviewSelectedEntry(audio_, FocusedStore(), playback, output_);
}

void Application::EditVoice() {
    const MainWindowId list = platform_.FocusedListId();
    const PatchStore& store = StoreOf(list);
    const std::vector<int> selected = store.list.SelectedPositions();
    if (selected.size() != 1 || selected.front() >= store.Count())
        return;
    const Entry entry = store[selected.front()];
    const EditorStart start = StartEditing(entry.record, [this](std::string_view q) {
        const BoxAnswer answer = platform_.ShowMessageBox(BoxOwner::MainWindow, q, kEditVoiceTitle,
                                                          BoxIcon::Question, BoxButtons::YesNo);
        return std::string(answer == BoxAnswer::Yes ? kEditFitAnswer : kEditCancelAnswer);
    });
    if (!start.voice)
        return;
    VoiceEditorSession session(*start.voice);
    // A set entry within the DX9's voices offers its own position; anything else voice 1.
    const int position = selected.front();
    const bool dx9Position = list == MainWindowId::SetList && position < dx9remote::kLastVoice;
    session.SetStoreOnDx9(
        [this](const PackedVoice& voice, int dx9Voice) {
            const std::optional<RemoteResult> result =
                Dx9RemoteActions(*library_, platform_, midi_, wait_, midiInput_)
                    .Store(voice, dx9Voice);
            return result && RemoteDone(*result);
        },
        dx9Position ? position + 1 : dx9remote::kFirstVoice);
    if (!platform_.RunVoiceEditor(session, start))
        return;
    // The entry keeps the name its list shows unless the editor's name field was changed.
    const std::string openedName = VoiceEditorSession(*start.voice).Name();
    const std::string name = session.Name() == openedName ? entry.name : session.Name();
    const PackedVoice result = session.Result();
    if (result == entry.record && name == entry.name)
        return;
    if (ApplyEdit(list, entry.id, result, name)) {
        const std::optional<int> position = StoreOf(list).PositionOf(entry.id);
        if (position)
            output_.AppendOutput(EntryLabel(StoreOf(list)[*position]) + " : edited\r\n");
    }
    platform_.ShowSetModified(library_->setModified);
}

void Application::ShowDx9Marks() {
    for (const MainWindowId list : {MainWindowId::AvailableList, MainWindowId::SetList}) {
        platform_.ShowEntryMarks(list, MarksOf(list).Marks(StoreOf(list)));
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
