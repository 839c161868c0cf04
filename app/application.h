// The application state for the whole run and the main window's command dispatch. The window
// (app/platform/) owns the widgets and forwards its events here; everything it must show goes
// back through Platform.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/dx9_marks.h"
#include "app/platform/platform.h"
#include "app/user_commands.h"
#include "audio/audio_output.h"
#include "library/fit_entries.h"
#include "library/history.h"
#include "library/patch_library.h"
#include "library/patch_list.h"
#include "midi/dump_receiver.h"
#include "midi/midi_backend.h"
#include "midi/midi_input.h"
#include "midi/midi_output.h"
#include "report/output_sink.h"
#include "sound/engine.h"

namespace korvane {

class Application {
  public:
    // What a list control (AvailableList, SetList) reports with its command; other ids
    // ignore it.
    enum class Notification { None, SelectionChanged, DoubleClick };

    // Builds the settings path (startDirectory / "Korvane.ini") and loads the settings, so
    // this is made before the window shows. `notifySendDone` is called on the MIDI backend's
    // thread when a send has been played out; it must arrange for SendDone to run on the UI
    // thread. `wait` blocks the UI thread for Play Note's pause and while a send is finished
    // at the end. Previews play through `audio`. The references must outlive the application.
    Application(Platform& platform, PatchList& availableList, PatchList& setList, OutputPane& pane,
                MidiBackend& midi, AudioOutput& audio, std::filesystem::path startDirectory,
                std::function<void()> notifySendDone, MidiOutput::Wait wait = MidiOutput::SleepFor);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The MIDI input that File > Receive from DX9 waits on (null: none on this system), and
    // what receiving uses besides; the input must outlive the application.
    void SetMidiInput(MidiInputBackend* input, ReceiveServices services = {});

    // The window's initialisation: title "Untitled - Korvane", Save, Save As and the Preview
    // items greyed, the log (startDirectory / "Korvane.log") opened. The buttons keep the
    // window's initial states (all disabled but "Clear Output").
    void Initialise();

    // Fills the device list, and says in the output pane when there is no MIDI output device.
    // Separate from Initialise so that the window can show before the MIDI system is asked
    // (reading its configuration takes a noticeable time); called once, after Initialise.
    void ListDevices();

    // A command of the main window: menu items, accelerators, buttons and the two lists. The
    // lists act only on SelectionChanged and DoubleClick; every other id acts whatever the
    // notification. Enter, Escape, the device list, the labels, the output pane, the send
    // progress bar and Edit > Find... do nothing (a device choice comes through DeviceChosen,
    // a search through FindEntries), and so does a number that is no id of the main window.
    void Command(MainWindowId id, Notification notification = Notification::None);

    // The device list changed its choice: the chosen entry's device number, or
    // nothing when no entry is chosen.
    void DeviceChosen(std::optional<int> deviceNumber);

    // The close box, Alt+F4 and File > Exit. Asks to save a modified set; calls
    // Platform::DestroyMainWindow when the window may close.
    void RequestClose();

    // File > Settings' "Prepare DX9", on the channel the dialog shows (not yet taken).
    void PrepareDx9On(MidiChannel channel);

    // The window is being destroyed: stops a preview, finishes a MIDI send in flight, closes
    // the log and writes the settings (a failure there is ignored). Runs its steps once.
    void Destroy();

    // Files dropped on the available list, in drop order. An empty path stands for one whose
    // details could not be had.
    void ImportDroppedFiles(const std::vector<std::filesystem::path>& paths);
    // A drop whose point could not be read: nothing is imported.
    void DropPointFailed();

    // The send-done notification, on the UI thread.
    void SendDone();

    // Edit > Find...: selects, in the chosen list, every entry whose name contains `text`
    // (letters in either case) and scrolls to the first; says so in the output pane when
    // none does, leaving the selection as it was.
    enum class FindIn { Available, Set };
    void FindEntries(FindIn list, std::string_view text);

    // Recomputes which buttons and menu items are enabled. The window calls it also when the
    // focus moves from one list to the other: Preview acts on the list that had it last.
    void RefreshControlStates();

    // Edit > Fit to DX9, Edit > Fit to DX9 (Thorough) and the send question's "Fit" fit one
    // entry per step, so that a long selection leaves the window responsive without a thread:
    // while fitRunning(), the window calls FitStep from its event loop, behind its pending input
    // and painting, and shows fitPercent() as it shows a send's progress. Any other command, and
    // closing the window, stops the fit between two entries.
    bool fitRunning() const { return fit_.has_value(); }
    // The share of the fit under way that is done, 0..100; nothing while none is.
    std::optional<int> fitPercent() const;
    // Fits the next entry of the fit under way: replaces its record in place, writes its line,
    // updates the marks; after the last one, sends the selection when the fit was asked for by
    // the send question. Does nothing while no fit is under way.
    void FitStep();

    // An edit applied from the voice editor to the entry `id` of a list (AvailableList or
    // SetList): it takes `record` and `name`, keeps its original, and can be undone. An edit
    // of a set entry marks the set modified. False when the list holds no such entry.
    bool ApplyEdit(MainWindowId list, EntryId id, const PackedVoice& record, std::string_view name);

    // The steps Edit > Undo and Edit > Redo go through; File > New clears them.
    const History& history() const { return history_; }

    const Settings& settings() const { return library_->settings; }
    PatchLibrary& library() { return *library_; }
    OutputSink& output() { return output_; }
    int selectedDevice() const { return midi_.SelectedDevice(); }
    // The share of the send in flight that has left, 0..100; nothing while none is.
    std::optional<int> sendPercent() const { return midi_.SendPercent(); }
    std::string windowTitle() const;
    const std::filesystem::path& settingsPath() const { return settingsPath_; }
    // Where received dumps are written: the folder of the last file opened, else the start
    // folder.
    const std::filesystem::path& receiveFolder() const { return lastOpenFolder_; }

  private:
    // What a fit does once its last entry is fitted.
    enum class AfterFit { Stop, SendSelection };
    // Which entries Edit > Select DX9-Ready and Edit > Select Duplicates select.
    enum class Selecting { Dx9Ready, Duplicates };

    void OpenDumpFiles();
    void ReceiveFromDx9();
    // The DX9 menu's commands (Dx9RemoteActions).
    void DriveDx9(MainWindowId id);
    // DX9 > Prepare DX9 and the send question's "Prepare DX9": true when it was done.
    bool PrepareDx9();
    // Clears the set (asking first where the settings say so) and makes the patch file
    // Untitled; false when the user declined.
    bool ClearSetAndReset();
    void Save(SaveMode mode);
    void EditSettings();
    // Sends the selected entries of a list, after asking when the DX9 refuses some of them.
    void SendSelection(MainWindowId list);
    PatchStore& StoreOf(MainWindowId list);
    Dx9MarkCache& MarksOf(MainWindowId list);
    // Starts fitting the entries at `positions` of the list, as deep as `depth` says; with
    // AfterFit::SendSelection, the list's selection is sent once all are fitted.
    void StartFit(MainWindowId list, std::vector<int> positions, AfterFit after,
                  FitDepth depth = FitDepth::Fast);
    // Ends a fit under way before its last entry, saying how far it came.
    void StopFit();
    // The store of the list that has, or last had, the focus: the one the Edit menu acts on.
    PatchStore& FocusedStore();
    void SelectInFocusedList(Selecting which);
    void Preview(sound::Playback playback);
    // Edit > Edit Voice...: the one selected entry of the focused list in the editor; OK puts
    // the edited voice in the entry under its label.
    void EditVoice();
    void ShowDx9Marks();
    void ResetToUntitled();
    void SetWindowTitle();
    // After an import that began with `countBefore` available entries: scrolls to the last
    // entry added, then, with AutoSelectLoaded, to the first selected one added.
    void ShowImported(int countBefore);
    // After a transfer: scrolls the set to its last entry.
    void ShowLastSetEntry();

    Platform& platform_;
    std::filesystem::path startDirectory_;
    std::filesystem::path settingsPath_;
    std::filesystem::path lastOpenFolder_;
    MidiInputBackend* midiInput_ = nullptr;
    ReceiveServices receiveServices_;
    OutputSink output_;
    bool settingsNotRegular_ = false;        // reported once the pane is up
    std::unique_ptr<PatchLibrary> library_;  // large: kept on the heap
    MidiOutput midi_;
    AudioOutput& audio_;
    MidiOutput::Wait wait_;  // also paces the DX9's button presses
    struct FitRun {
        MainWindowId list;
        std::vector<int> positions;
        std::size_t next = 0;
        AfterFit after = AfterFit::Stop;
        FitDepth depth = FitDepth::Fast;
        History::Before before;  // the stores as the fit found them: the fit is one step
    };
    // Records the change since `before` as one step of the history.
    void RecordStep(const History::Before& before, std::string name, bool counted = true);
    History history_;
    std::optional<FitRun> fit_;
    Dx9MarkCache availableMarks_;
    Dx9MarkCache setMarks_;
    std::string titleName_ = "Untitled";
    bool destroyed_ = false;
};

}  // namespace korvane
