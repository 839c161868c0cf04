// The main window (layout 106 with menu 122 and its accelerators), and the Platform the
// application drives it through. The window turns the user's actions into the
// application's commands; the application tells the window what to show.
#pragma once

#include <map>
#include <memory>

#include <QMainWindow>

#include "app/application.h"
#include "app/ids.h"
#include "app/platform/platform.h"
#include "app/platform/qt/dialog_units.h"
#include "app/platform/qt/qt_output_pane.h"
#include "app/platform/qt/qt_patch_list.h"

class QAction;
class QComboBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QTimer;

namespace korvane::qt {

class MainWindow final : public QMainWindow, public Platform {
    Q_OBJECT
  public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    PatchList& AvailableList() { return *availableList_; }
    PatchList& SetList() { return *setList_; }
    OutputPane& Pane() { return *pane_; }

    // Connects the window's commands to the application. Until then, and after the window
    // has been destroyed, the window gives no command.
    void Attach(Application& application);

    // Has the application finish a send on the window's thread; callable from any thread.
    void PostSendDone();

    // A control of the layout by its id (nullptr for an id without one), and a menu item.
    QWidget* Control(MainWindowId id) const;
    QAction* MenuItem(MainWindowId id) const;
    // True once the application has ended the window.
    bool Destroyed() const { return destroyed_; }
    // True once the device list has been filled: just after the window's first paint.
    bool DevicesListed() const { return devicesListed_; }

    // DialogHost
    BoxAnswer ShowMessageBox(BoxOwner owner, std::string_view text, std::string_view title,
                             BoxIcon icon, BoxButtons buttons) override;
    ChoiceAnswer AskChoice(std::string_view text, std::string_view title, std::string_view first,
                           std::string_view second) override;
    std::optional<std::string> RunRenameDialog(std::string_view name) override;
    std::optional<SaveDialogChoice> RunSaveDialog(std::string_view initialName) override;

    // Platform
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
    void ShowEntryMarks(MainWindowId listId, const std::vector<EntryMark>& marks) override;
    MainWindowId FocusedListId() const override { return focusedListId_; }

  signals:
    // Emitted once the application has ended the window and done its closing steps.
    void windowDestroyed();

  protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // The controls of layout 106 are made, then connected to the commands, then placed.
    void MakeControls(QWidget* client);
    void ConnectControls();
    void LayOutControls(QWidget* client);
    void BuildMenu();
    void BuildSendProgress(QWidget* client);
    void Command(MainWindowId id,
                 Application::Notification notification = Application::Notification::None);
    bool FilterKey(QWidget* target, QEvent* event);
    bool FilterDrop(QObject* watched, QEvent* event);
    void Find();
    // Polls the send in flight while it lasts: the bar shows from the first poll (a note is
    // done before it) and hides with the send. A fit under way shows on the same bar, and
    // is stepped from the loop while it lasts.
    void WatchSendProgress();
    void RefreshSendProgress();
    void StepFit();

    DialogUnits units_;
    Application* application_ = nullptr;
    bool destroyed_ = false;
    bool painted_ = false;
    bool devicesListed_ = false;
    MainWindowId focusedListId_ = MainWindowId::AvailableList;

    QListWidget* available_ = nullptr;
    QListWidget* set_ = nullptr;
    QLabel* deviceLabel_ = nullptr;  // "MIDI Out Device", which has no id
    QComboBox* devices_ = nullptr;
    QPlainTextEdit* output_ = nullptr;
    QProgressBar* sendProgress_ = nullptr;
    QTimer* sendProgressTimer_ = nullptr;
    QTimer* fitStepTimer_ = nullptr;
    std::map<MainWindowId, QWidget*> controls_;
    std::map<MainWindowId, QAction*> menuItems_;

    std::unique_ptr<QtPatchList> availableList_;
    std::unique_ptr<QtPatchList> setList_;
    std::unique_ptr<QtOutputPane> pane_;
};

}  // namespace korvane::qt
