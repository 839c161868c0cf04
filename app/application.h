// The application state for the whole run and the main window's command dispatch. The window
// (app/platform/) owns the widgets and forwards its events here; everything it must show goes
// back through Platform.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/output/output_sink.h"
#include "app/platform/platform.h"
#include "library/patch_library.h"
#include "library/patch_list.h"
#include "midi/midi_backend.h"
#include "midi/midi_output.h"

namespace korvane {

class Application {
  public:
    // What a list control (109, 110) reports with its command; other ids ignore it.
    enum class Notification { None, SelectionChanged, DoubleClick };

    // Builds the settings path (startDirectory / "Korvane.ini") and loads the settings, so
    // this is made before the window shows. `notifySendDone` is called on the MIDI backend's
    // thread when a send has been played out; it must arrange for SendDone to run on the UI
    // thread. `wait` blocks the UI thread for Play Note's pause and while a send is finished
    // at the end. The references must outlive the application.
    Application(Platform& platform, PatchList& availableList, PatchList& setList, OutputPane& pane,
                MidiBackend& midi, std::filesystem::path startDirectory,
                std::function<void()> notifySendDone, MidiOutput::Wait wait = MidiOutput::SleepFor);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // When the device list is filled: during the initialisation, or by the window through
    // ListDevices once it has been shown (the system's MIDI set-up can take a while).
    enum class DeviceListing { AtInitialisation, Later };

    // The window's initialisation: title "Untitled - Korvane", Save and Save As greyed, the
    // log (startDirectory / "Korvane.log") opened, the device list filled. The buttons keep
    // the window's initial states (all disabled but "Clear Output").
    void Initialise(DeviceListing listing = DeviceListing::AtInitialisation);
    // Fills the device list (1028).
    void ListDevices();

    // A command of the main window by id (ids.h): menu items, accelerators, buttons and the
    // two lists. The lists act only on SelectionChanged and DoubleClick; every other id acts
    // whatever the notification. Unknown ids, 1 (Enter), 2 (Esc) and 1028 do nothing: a
    // device choice comes through DeviceChosen.
    void Command(int id, Notification notification = Notification::None);

    // The device list (1028) changed its choice: the chosen entry's device number, or
    // nothing when no entry is chosen.
    void DeviceChosen(std::optional<int> deviceNumber);

    // The close box, Alt+F4 and File > Exit. Asks to save a modified set; calls
    // Platform::DestroyMainWindow when the window may close.
    void RequestClose();

    // The window is being destroyed: finishes a MIDI send in flight, closes the log and
    // writes the settings (a failure there is ignored). Runs its steps once.
    void Destroy();

    // Files dropped on the available list, in drop order. An empty path stands for one whose
    // details could not be had.
    void ImportDroppedFiles(const std::vector<std::filesystem::path>& paths);
    // A drop whose point could not be read: nothing is imported.
    void DropPointFailed();

    // The send-done notification, on the UI thread.
    void SendDone();

    // Recomputes which buttons and menu items are enabled.
    void RefreshControlStates();

    const Settings& settings() const { return library_->settings; }
    PatchLibrary& library() { return *library_; }
    OutputSink& output() { return output_; }
    int selectedDevice() const { return midi_.SelectedDevice(); }
    std::string windowTitle() const;
    const std::filesystem::path& settingsPath() const { return settingsPath_; }

  private:
    void OpenDumpFiles();
    void ClearSetAndReset();
    void Save(bool saveAs);
    void EditSettings();
    void ResetToUntitled();
    void SetWindowTitle();

    Platform& platform_;
    std::filesystem::path startDirectory_;
    std::filesystem::path settingsPath_;
    OutputSink output_;
    std::unique_ptr<PatchLibrary> library_;  // large: kept on the heap
    MidiOutput midi_;
    std::string titleName_ = "Untitled";
    bool destroyed_ = false;
};

}  // namespace korvane
