#include "app/platform/win32/main_window.h"

#include <commctrl.h>
#include <shellapi.h>

#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "app/ids.h"
#include "app/platform/win32/common_controls.h"
#include "app/platform/win32/voice_editor_dialog.h"
#include "app/platform/win32/wide_text.h"
#include "app/platform/win32/win32_dialogs.h"

namespace korvane::win32 {

namespace {

using Notification = Application::Notification;

// Posted by the MIDI backend's thread when a send has been played out.
constexpr UINT kSendDoneMessage = WM_APP + 1;
constexpr UINT kSendProgressPollMilliseconds = 100;
// The send's progress bar, made when the first send is under way: x, y, width and height in
// dialog units, in free space to the right of the device list.
constexpr RECT kSendProgressPlace{318, 253, 100, 10};

// A dropped file's path: at most 1023 characters, as the drop buffer holds. An empty path
// stands for one that could not be had.
std::filesystem::path DroppedPath(HDROP drop, UINT index) {
    constexpr UINT kBufferLength = 1024;
    const UINT length = DragQueryFileW(drop, index, nullptr, 0);
    if (length == 0 || length >= kBufferLength)
        return {};
    std::wstring path(length + 1, L'\0');
    if (DragQueryFileW(drop, index, path.data(), length + 1) != length)
        return {};
    path.resize(length);
    return std::filesystem::path(path);
}

}  // namespace

MainWindow::~MainWindow() {
    if (window_ != nullptr)
        DestroyWindow(window_);
    if (menu_ != nullptr)
        DestroyMenu(menu_);
    if (bigIcon_ != nullptr)
        DestroyIcon(bigIcon_);
    if (smallIcon_ != nullptr)
        DestroyIcon(smallIcon_);
}

bool MainWindow::Create(Application& application) {
    application_ = &application;
    accelerators_ = LoadAcceleratorsW(instance_, MAKEINTRESOURCEW(kAcceleratorResource));
    // WM_INITDIALOG runs the initialisation before this returns.
    return CreateDialogParamW(instance_, MAKEINTRESOURCEW(kMainWindowTemplate), nullptr, DialogProc,
                              reinterpret_cast<LPARAM>(this)) != nullptr;
}

int MainWindow::RunMessageLoop() {
    MSG message;
    for (;;) {
        // The device list and the icons come once the window has been shown and painted,
        // when no message waits: the system's MIDI set-up does not hold up the first sight of
        // the window.
        if (afterShownPending_ && !PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE)) {
            afterShownPending_ = false;
            if (!destroyed_)
                FinishAfterShown();
        }
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0)
            return 0;
        if (got == -1)
            return -1;
        if (IsRepeatedClick(message))
            continue;
        // The menu's keys first (Ctrl+A is Save As, Ctrl+X is Exit, wherever the focus is
        // in the window), then the dialog keys (Tab, arrows, Enter on a focused button).
        if (window_ != nullptr && accelerators_ != nullptr &&
            TranslateAcceleratorW(window_, accelerators_, &message))
            continue;
        if (window_ != nullptr && IsDialogMessageW(window_, &message))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

bool MainWindow::IsRepeatedClick(const MSG& message) const {
    // Bit 30 of a key press: the key was already down, the press is the keyboard's repeat.
    constexpr LPARAM kRepeatBit = LPARAM{1} << 30;
    if (message.message != WM_KEYDOWN || (message.lParam & kRepeatBit) == 0 ||
        (message.wParam != VK_RETURN && message.wParam != VK_SPACE) || window_ == nullptr ||
        (message.hwnd != window_ && !IsChild(window_, message.hwnd)))
        return false;
    // A held key repeats its press; a button is clicked once per press all the same.
    wchar_t className[16] = {};
    GetClassNameW(message.hwnd, className, 16);
    if (lstrcmpiW(className, L"Button") == 0)
        return true;
    // Enter elsewhere goes to the window's default button, unless the control takes it.
    if (message.wParam != VK_RETURN)
        return false;
    const LRESULT wanted = SendMessageW(message.hwnd, WM_GETDLGCODE, message.wParam,
                                        reinterpret_cast<LPARAM>(const_cast<MSG*>(&message)));
    return (wanted & (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE)) == 0;
}

void MainWindow::PostSendDone() {
    PostMessageW(window_, kSendDoneMessage, 0, 0);
}

INT_PTR CALLBACK MainWindow::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(window, DWLP_USER, lParam);
        auto* self = reinterpret_cast<MainWindow*>(lParam);
        self->Initialise(window);
        return TRUE;
    }
    auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(window, DWLP_USER));
    return self != nullptr ? self->OnMessage(message, wParam, lParam) : FALSE;
}

void MainWindow::Initialise(HWND window) {
    window_ = window;
    menu_ = LoadMenuW(instance_, MAKEINTRESOURCEW(kMenuResource));
    SetMenu(window_, menu_);

    available_.Attach(GetDlgItem(window_, ToInt(MainWindowId::AvailableList)));
    set_.Attach(GetDlgItem(window_, ToInt(MainWindowId::SetList)));
    pane_.Attach(GetDlgItem(window_, ToInt(MainWindowId::OutputPane)));
    // Only the available list takes dropped files (its template style says so); the drop
    // arrives at the list itself.
    available_.TakeDrops([this](HDROP drop) { OnDrop(drop); });

    application_->Initialise();
    afterShownPending_ = true;
}

void MainWindow::FinishAfterShown() {
    // The icons: decoding them and handing them to the window system waits until the window
    // is on the screen.
    bigIcon_ =
        static_cast<HICON>(LoadImageW(instance_, MAKEINTRESOURCEW(kIconResource), IMAGE_ICON,
                                      GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), 0));
    smallIcon_ = static_cast<HICON>(LoadImageW(instance_, MAKEINTRESOURCEW(kIconResource),
                                               IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                               GetSystemMetrics(SM_CYSMICON), 0));
    SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon_));
    SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_));
    // The system's MIDI set-up.
    application_->ListDevices();
}

INT_PTR MainWindow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
            OnCommand(LOWORD(wParam), HIWORD(wParam));
            return TRUE;
        case WM_CLOSE:
            // The application decides: it ends the window through DestroyMainWindow.
            if (!destroyed_)
                application_->RequestClose();
            return TRUE;
        case WM_DESTROY:
            available_.TakeDrops(nullptr);
            SetMenu(window_, nullptr);
            if (menu_ != nullptr)
                DestroyMenu(menu_);
            menu_ = nullptr;
            destroyed_ = true;
            application_->Destroy();
            PostQuitMessage(0);
            return TRUE;
        case WM_NCDESTROY:
            window_ = nullptr;
            return FALSE;
        case WM_DRAWITEM: {
            // The lists draw their own rows, each with its DX9 mark.
            const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            const std::optional<MainWindowId> list =
                IdFrom<MainWindowId>(static_cast<int>(item.CtlID));
            if (list == MainWindowId::AvailableList)
                available_.Draw(item);
            else if (list == MainWindowId::SetList)
                set_.Draw(item);
            else
                return FALSE;
            return TRUE;
        }
        case kSendDoneMessage:
            if (!destroyed_)
                application_->SendDone();
            RefreshSendProgress();
            return TRUE;
        case WM_TIMER:
            if (wParam == kFitStepTimer) {
                StepFit();
                return TRUE;
            }
            if (wParam != kSendProgressTimer)
                return FALSE;
            RefreshSendProgress();
            return TRUE;
        default:
            return FALSE;
    }
}

void MainWindow::OnCommand(int number, int code) {
    const std::optional<MainWindowId> id = IdFrom<MainWindowId>(number);
    if (destroyed_ || !id)
        return;
    switch (*id) {
        case MainWindowId::AvailableList:
        case MainWindowId::SetList: {
            if (code == LBN_SETFOCUS) {
                // The Edit menu and Preview act on the list that had the focus last.
                const bool moved = focusedListId_ != *id;
                focusedListId_ = *id;
                if (moved)
                    application_->RefreshControlStates();
                return;
            }
            const Notification notification = code == LBN_SELCHANGE ? Notification::SelectionChanged
                                              : code == LBN_DBLCLK  ? Notification::DoubleClick
                                                                    : Notification::None;
            application_->Command(*id, notification);
            return;
        }
        case MainWindowId::DeviceList: {
            if (code != CBN_SELCHANGE)
                return;
            HWND devices = GetDlgItem(window_, ToInt(MainWindowId::DeviceList));
            const LRESULT chosen = SendMessageW(devices, CB_GETCURSEL, 0, 0);
            std::optional<int> device;
            if (chosen != CB_ERR)
                device = static_cast<int>(
                    SendMessageW(devices, CB_GETITEMDATA, static_cast<WPARAM>(chosen), 0));
            application_->DeviceChosen(device);
            return;
        }
        case MainWindowId::MenuFind:
            Find();
            return;
        default:
            application_->Command(*id);
            WatchSendProgress();
            return;
    }
}

void MainWindow::WatchSendProgress() {
    if (destroyed_)
        return;
    if (application_->sendPercent())
        SetTimer(window_, kSendProgressTimer, kSendProgressPollMilliseconds, nullptr);
    if (application_->fitRunning()) {
        // WM_TIMER comes only once no input, posted message or painting waits, which a
        // posted message would overtake: the window stays responsive between two entries.
        SetTimer(window_, kFitStepTimer, USER_TIMER_MINIMUM, nullptr);
        RefreshSendProgress();
    }
}

void MainWindow::StepFit() {
    if (!destroyed_)
        application_->FitStep();
    if (destroyed_ || !application_->fitRunning())
        KillTimer(window_, kFitStepTimer);
    RefreshSendProgress();
    // The last step sends when the send question asked for a fit first.
    WatchSendProgress();
}

HWND MainWindow::SendProgressBar() {
    if (HWND bar = GetDlgItem(window_, ToInt(MainWindowId::SendProgress)))
        return bar;
    EnsureCommonControls();
    RECT place = kSendProgressPlace;
    MapDialogRect(window_, &place);
    return CreateWindowExW(
        0, PROGRESS_CLASSW, nullptr, WS_CHILD | WS_BORDER, place.left, place.top, place.right,
        place.bottom, window_,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(ToInt(MainWindowId::SendProgress))), instance_,
        nullptr);
}

void MainWindow::RefreshSendProgress() {
    const std::optional<int> sending = destroyed_ ? std::nullopt : application_->sendPercent();
    const std::optional<int> percent = sending || destroyed_ ? sending : application_->fitPercent();
    if (!sending)
        KillTimer(window_, kSendProgressTimer);
    if (!percent) {
        if (HWND bar = GetDlgItem(window_, ToInt(MainWindowId::SendProgress)))
            ShowWindow(bar, SW_HIDE);
        return;
    }
    HWND bar = SendProgressBar();
    SendMessageW(bar, PBM_SETPOS, static_cast<WPARAM>(*percent), 0);
    ShowWindow(bar, SW_SHOWNA);
}

void MainWindow::Find() {
    const bool inSet = focusedListId_ == MainWindowId::SetList;
    const std::optional<std::string> text = RunFindDialog(instance_, window_, inSet);
    if (text && !destroyed_)
        application_->FindEntries(inSet ? Application::FindIn::Set : Application::FindIn::Available,
                                  *text);
}

void MainWindow::OnDrop(HDROP drop) {
    POINT point;
    if (destroyed_) {
        DragFinish(drop);
        return;
    }
    if (!DragQueryPoint(drop, &point)) {
        // The drop landed on the list's border or scroll bars.
        DragFinish(drop);
        application_->DropPointFailed();
        return;
    }
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    std::vector<std::filesystem::path> paths;
    for (UINT i = 0; i < count; ++i)
        paths.push_back(DroppedPath(drop, i));
    DragFinish(drop);
    application_->ImportDroppedFiles(paths);
}

ChoiceAnswer MainWindow::AskChoice(std::string_view text, std::string_view title,
                                   std::string_view first, std::string_view second) {
    return RunChoiceDialog(instance_, window_, text, title, first, second);
}

BoxAnswer MainWindow::ShowMessageBox(BoxOwner owner, std::string_view text, std::string_view title,
                                     BoxIcon icon, BoxButtons buttons) {
    return RunMessageBox(owner == BoxOwner::MainWindow ? window_ : nullptr, text, title, icon,
                         buttons);
}

std::optional<std::string> MainWindow::RunRenameDialog(std::string_view name) {
    return win32::RunRenameDialog(instance_, window_, name);
}

std::optional<SaveDialogChoice> MainWindow::RunSaveDialog(std::string_view initialName) {
    return RunSaveFileDialog(initialName);
}

std::vector<std::filesystem::path> MainWindow::RunOpenDialog() {
    return RunOpenFileDialog(window_);
}

bool MainWindow::RunSettingsDialog(Settings& settings) {
    std::optional<Settings> chosen =
        win32::RunSettingsDialog(instance_, window_, settings, [this](MidiChannel channel) {
            if (application_)
                application_->PrepareDx9On(channel);
        });
    if (!chosen)
        return false;
    settings = *chosen;
    return true;
}

void MainWindow::ShowAboutBox() {
    win32::ShowAboutBox(instance_, window_);
}

bool MainWindow::RunVoiceEditor(VoiceEditorSession& session, const EditorStart& start) {
    return win32::RunVoiceEditorDialog(instance_, window_, session, start);
}

void MainWindow::RunReceiveDialog(ReceiveSession& session, std::optional<std::size_t> chosen) {
    win32::RunReceiveDialog(instance_, window_, session, chosen);
}

void MainWindow::SetWindowTitle(std::string_view title) {
    title_ = ToWide(title);
    ShowTitle();
}

void MainWindow::ShowSetModified(bool modified) {
    if (modified == modified_)
        return;
    modified_ = modified;
    ShowTitle();
}

void MainWindow::ShowTitle() {
    std::wstring shown = title_;
    if (modified_) {
        // The mark follows the file's name: "myset.syx* - Korvane" while the set has changes.
        constexpr std::wstring_view kProgramPart = L" - Korvane";
        const std::size_t end =
            shown.ends_with(kProgramPart) ? shown.size() - kProgramPart.size() : shown.size();
        shown.insert(end, L"*");
    }
    SetWindowTextW(window_, shown.c_str());
}

void MainWindow::SetMenuItemText(MainWindowId id, std::string_view text) {
    const UINT item = static_cast<UINT>(ToInt(id));
    // The accelerator's text after the tab stays as the resource gives it.
    wchar_t old[256] = {};
    GetMenuStringW(menu_, item, old, static_cast<int>(std::size(old)), MF_BYCOMMAND);
    const std::wstring_view oldText(old);
    const std::size_t tab = oldText.find(L'\t');
    std::wstring shown = ToWide(text);
    if (tab != std::wstring_view::npos)
        shown += oldText.substr(tab);
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_STRING;
    info.dwTypeData = shown.data();
    SetMenuItemInfoW(menu_, item, FALSE, &info);
}

void MainWindow::SetControlEnabled(MainWindowId id, bool enabled) {
    if (KindOf(id) == IdKind::MenuItem) {
        // A greyed item also stops its accelerator.
        EnableMenuItem(menu_, static_cast<UINT>(ToInt(id)),
                       MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
        return;
    }
    HWND control = GetDlgItem(window_, ToInt(id));
    if (control == nullptr)
        return;
    const bool hadFocus = GetFocus() == control;
    EnableWindow(control, enabled ? TRUE : FALSE);
    // A disabled control cannot keep the keyboard focus: it moves on to the next one.
    if (hadFocus && !enabled)
        SendMessageW(window_, WM_NEXTDLGCTL, 0, FALSE);
}

void MainWindow::SetDeviceEntries(const std::vector<DeviceEntry>& devices) {
    HWND box = GetDlgItem(window_, ToInt(MainWindowId::DeviceList));
    SendMessageW(box, CB_RESETCONTENT, 0, 0);
    SetControlEnabled(MainWindowId::DeviceList, !devices.empty());
    if (devices.empty()) {
        // With nothing to choose, the greyed box says why: its one entry, which the disabled
        // box never lets anyone choose.
        SendMessageW(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"No MIDI output device"));
        SendMessageW(box, CB_SETCURSEL, 0, 0);
        return;
    }
    // The box sorts its entries by name; each keeps its device number.
    for (const DeviceEntry& device : devices) {
        const std::wstring name = ToWide(device.name);
        const LRESULT index =
            SendMessageW(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
        if (index >= 0)
            SendMessageW(box, CB_SETITEMDATA, static_cast<WPARAM>(index),
                         static_cast<LPARAM>(device.deviceNumber));
    }
    SendMessageW(box, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
}

void MainWindow::ShowEntryMarks(MainWindowId listId, const std::vector<EntryMark>& marks) {
    (listId == MainWindowId::SetList ? set_ : available_).ShowMarks(marks);
}

void MainWindow::DestroyMainWindow() {
    if (window_ != nullptr && !destroyed_)
        DestroyWindow(window_);
}

}  // namespace korvane::win32
