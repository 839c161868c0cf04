#include "app/application.h"

#include <string_view>
#include <utility>

#include "app/control_states.h"
#include "app/ids.h"
#include "app/output/text.h"
#include "app/settings_file.h"
#include "library/import.h"
#include "library/patch_file.h"
#include "library/set_editing.h"

namespace korvane {

namespace {

constexpr std::string_view kUntitled = "Untitled";
constexpr const char* kTitleFormat = "%s - Korvane";
constexpr std::size_t kMaxTitleNameCharacters = 63;
constexpr int kMinChannel = 1;
constexpr int kMaxChannel = 16;

}  // namespace

Application::Application(Platform& platform, PatchList& availableList, PatchList& setList,
                         OutputPane& pane, MidiBackend& midi, std::filesystem::path startDirectory,
                         std::function<void()> notifySendDone, MidiOutput::Wait wait)
    : platform_(platform),
      startDirectory_(std::move(startDirectory)),
      settingsPath_(SettingsPath(startDirectory_)),
      output_(pane),
      library_(std::make_unique<PatchLibrary>(availableList, setList, output_)),
      midi_(midi, output_, platform, std::move(notifySendDone), std::move(wait)) {
    library_->settings = LoadSettings(settingsPath_);
    library_->refreshControlStates = [this] { RefreshControlStates(); };
}

Application::~Application() = default;

void Application::Initialise(DeviceListing listing) {
    titleName_ = kUntitled;
    library_->currentPatchFile.displayName = kUntitled;
    library_->currentPatchFile.known = false;
    platform_.SetControlEnabled(ids::kMenuSave, false);
    platform_.SetControlEnabled(ids::kMenuSaveAs, false);
    SetWindowTitle();
    output_.OpenLog(startDirectory_ / "Korvane.log");
    if (listing == DeviceListing::AtInitialisation)
        ListDevices();
}

void Application::ListDevices() {
    platform_.SetDeviceEntries(midi_.ListMidiDevices());
}

void Application::Command(int id, Notification notification) {
    PatchLibrary& lib = *library_;
    switch (id) {
        case ids::kMenuAbout:
            platform_.ShowAboutBox();
            break;
        case ids::kMenuOpen:
            OpenDumpFiles();
            break;
        case ids::kMenuExit:
            RequestClose();
            break;
        case ids::kAvailableList:
            if (notification == Notification::SelectionChanged)
                RefreshControlStates();
            if (notification == Notification::DoubleClick)
                TransferToSet(lib, platform_);
            break;
        case ids::kSetList:
            if (notification == Notification::SelectionChanged)
                RefreshControlStates();
            if (notification == Notification::DoubleClick)
                RenameSetEntry(lib, platform_);
            break;
        case ids::kAvailableSelectAll:
            SelectAllEntries(lib, lib.available);
            break;
        case ids::kAvailableRemove:
            RemoveSelectedEntries(lib, lib.AvailableStore(), platform_);
            break;
        case ids::kSetSend:
            midi_.SendSelection(lib.SetStore(), lib.settings);
            break;
        case ids::kAvailableClearList:
            ClearAvailableList(lib, platform_);
            break;
        case ids::kAvailableSelectNone:
            SelectNoEntries(lib, lib.available);
            break;
        case ids::kClearOutput:
            output_.ClearOutput();
            break;
        case ids::kAvailableSend:
            midi_.SendSelection(lib.AvailableStore(), lib.settings);
            break;
        case ids::kTransfer:
            TransferToSet(lib, platform_);
            break;
        case ids::kSetSelectAll:
            SelectAllEntries(lib, lib.set);
            break;
        case ids::kSetRemove:
            RemoveSelectedSetEntries(lib, platform_);
            break;
        case ids::kMoveUp:
            MoveSetEntryUp(lib);
            break;
        case ids::kMoveDown:
            MoveSetEntryDown(lib);
            break;
        case ids::kSetClearList:
        case ids::kMenuNew:
            ClearSetAndReset();
            break;
        case ids::kSetSelectNone:
            SelectNoEntries(lib, lib.set);
            break;
        case ids::kRename:
            RenameSetEntry(lib, platform_);
            break;
        case ids::kPlayNote:
            midi_.PlayNote(lib.settings);
            break;
        case ids::kMenuSave:
            Save(false);
            break;
        case ids::kMenuSaveAs:
            Save(true);
            break;
        case ids::kMenuSettings:
            EditSettings();
            break;
        default:
            break;
    }
}

void Application::DeviceChosen(std::optional<int> deviceNumber) {
    midi_.SetSelectedDevice(deviceNumber.value_or(-1));
    RefreshControlStates();
}

void Application::RequestClose() {
    if (library_->setModified) {
        const BoxAnswer answer =
            platform_.ShowMessageBox(BoxOwner::MainWindow, "Save Changes to Patch File ?",
                                     "Korvane", BoxIcon::Question, BoxButtons::YesNoCancel);
        if (answer == BoxAnswer::Yes) {
            if (!SavePatchFile(*library_, platform_, false))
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
    midi_.FinishBeforeClose();
    output_.CloseLog();
    SaveSettings(settingsPath_, library_->settings);
}

void Application::ImportDroppedFiles(const std::vector<std::filesystem::path>& paths) {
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
    RefreshControlStates();
}

void Application::DropPointFailed() {
    output_.AppendOutput("*** - Failed to get mouse position at time of file drop\r\n");
    RefreshControlStates();
}

void Application::SendDone() {
    midi_.CompleteSend();
}

void Application::RefreshControlStates() {
    korvane::RefreshControlStates(platform_, library_->available, library_->set,
                                  midi_.SelectedDevice());
}

std::string Application::windowTitle() const {
    return Format(kTitleFormat, titleName_.c_str());
}

void Application::OpenDumpFiles() {
    output_.ClearOutput();
    for (const auto& path : platform_.RunOpenDialog())
        ImportDumpFile(*library_, path);
    RefreshControlStates();
}

void Application::ClearSetAndReset() {
    if (ClearPatchSet(*library_, platform_))
        ResetToUntitled();
}

void Application::Save(bool saveAs) {
    if (!SavePatchFile(*library_, platform_, saveAs))
        return;
    titleName_ = Utf8Prefix(library_->currentPatchFile.displayName, kMaxTitleNameCharacters);
    SetWindowTitle();
}

void Application::EditSettings() {
    Settings edited = library_->settings;
    if (!platform_.RunSettingsDialog(edited))
        return;
    // The channel goes into MIDI status bytes: a dialog that chose none keeps the old one.
    if (edited.sendMidiChannel < kMinChannel || edited.sendMidiChannel > kMaxChannel) {
        edited.sendMidiChannel = library_->settings.sendMidiChannel;
    }
    library_->settings = edited;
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
