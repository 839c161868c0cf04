// The native main window: dialog template 106 run as a modeless window, with menu and
// accelerators 122, over the same Application as every platform. It implements Platform
// (and so DialogHost) with the templates and system dialogs of win32_dialogs.h.
#pragma once

#include <windows.h>

#include <shellapi.h>

#include "app/application.h"
#include "app/ids.h"
#include "app/platform/platform.h"
#include "app/platform/win32/edit_output_pane.h"
#include "app/platform/win32/list_box_patch_list.h"

namespace korvane::win32 {

class MainWindow final : public Platform {
  public:
    explicit MainWindow(HINSTANCE instance) : instance_(instance) {}
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // The lists and the pane the application is made over; their controls are attached
    // when the window is created.
    PatchList& AvailableList() { return available_; }
    PatchList& SetList() { return set_; }
    OutputPane& Pane() { return pane_; }

    // Creates the window from its template (hidden) and runs the application's
    // initialisation inside it. False when the window could not be made.
    bool Create(Application& application);
    HWND Handle() const { return window_; }

    // Runs the message loop until the window has been destroyed: 0 then, -1 when reading a
    // message failed. The device list is filled at the loop's first idle moment.
    int RunMessageLoop();

    // From any thread: asks for Application::SendDone on the UI thread.
    void PostSendDone();

    // The timer (WM_TIMER id) that polls a send in flight for the progress bar (1047).
    static constexpr UINT_PTR kSendProgressTimer = 1;
    // The timer that fits one entry per tick while a fit is under way.
    static constexpr UINT_PTR kFitStepTimer = 2;

    // Platform.
    BoxAnswer ShowMessageBox(BoxOwner owner, std::string_view text, std::string_view title,
                             BoxIcon icon, BoxButtons buttons) override;
    ChoiceAnswer AskChoice(std::string_view text, std::string_view title, std::string_view first,
                           std::string_view second) override;
    std::optional<std::string> RunRenameDialog(std::string_view name) override;
    std::optional<SaveDialogChoice> RunSaveDialog(std::string_view initialName) override;
    std::vector<std::filesystem::path> RunOpenDialog() override;
    bool RunSettingsDialog(Settings& settings) override;
    void ShowAboutBox() override;
    void RunReceiveDialog(ReceiveSession& session, std::optional<std::size_t> chosen) override;
    bool RunVoiceEditor(VoiceEditorSession& session, const EditorStart& start) override;
    void SetWindowTitle(std::string_view title) override;
    void SetControlEnabled(MainWindowId id, bool enabled) override;
    void SetMenuItemText(MainWindowId id, std::string_view text) override;
    void SetDeviceEntries(const std::vector<DeviceEntry>& devices) override;
    void DestroyMainWindow() override;
    void ShowSetModified(bool modified) override;
    MainWindowId FocusedListId() const override { return focusedListId_; }
    void ShowEntryMarks(MainWindowId listId, const std::vector<EntryMark>& marks) override;

  private:
    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void Initialise(HWND window);
    // What waits until the window has been shown and painted: its icons and the device list.
    void FinishAfterShown();
    // A WM_COMMAND: the control or menu item by its number, and its notification code.
    void OnCommand(int number, int code);
    void OnDrop(HDROP drop);
    void ShowTitle();
    void Find();
    // Polls the send in flight while it lasts: the bar shows from the first poll (a note is
    // done before it) and hides with the send.
    // A fit under way shows on the same bar, and is stepped on a timer while it lasts.
    void WatchSendProgress();
    void RefreshSendProgress();
    void StepFit();
    // The progress bar, made (hidden) the first time.
    HWND SendProgressBar();
    // A key press of the message loop that only repeats Enter or Space held down on a button
    // (or Enter on its way to the default button): it is dropped.
    bool IsRepeatedClick(const MSG& message) const;

    HINSTANCE instance_;
    HWND window_ = nullptr;
    HMENU menu_ = nullptr;
    HACCEL accelerators_ = nullptr;
    HICON bigIcon_ = nullptr;
    HICON smallIcon_ = nullptr;
    Application* application_ = nullptr;
    ListBoxPatchList available_;
    ListBoxPatchList set_;
    EditOutputPane pane_;
    std::wstring title_;     // as the application gave it
    bool modified_ = false;  // the set has changes not yet saved: the title is marked
    MainWindowId focusedListId_ =
        MainWindowId::AvailableList;  // the list that has, or last had, the focus
    bool destroyed_ = false;
    bool afterShownPending_ = false;  // FinishAfterShown waits for the first idle moment
};

}  // namespace korvane::win32
