#include "app/platform/win32/win32_dialogs.h"

#include <commctrl.h>
#include <objbase.h>
#include <shobjidl.h>

#include <utility>

#include "app/ids.h"
#include "app/platform/win32/common_controls.h"
#include "app/platform/win32/wide_text.h"
#include "app/user_commands.h"
#include "korvane_version.h"

namespace korvane::win32 {

namespace {

// What a dialog procedure keeps: handed over as the LPARAM of DialogBoxParam and kept in the
// dialog's user data from WM_INITDIALOG on.
template <typename Data>
Data* DialogData(HWND dialog, UINT message, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        return reinterpret_cast<Data*>(lParam);
    }
    return reinterpret_cast<Data*>(GetWindowLongPtrW(dialog, DWLP_USER));
}

std::wstring WindowText(HWND window) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

// A COM interface pointer released when it goes.
template <typename Interface>
class ComPtr {
  public:
    ComPtr() = default;
    ~ComPtr() {
        if (pointer_ != nullptr)
            pointer_->Release();
    }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;

    Interface* operator->() const { return pointer_; }
    Interface& operator*() const { return *pointer_; }
    Interface** Out() { return &pointer_; }
    void** OutVoid() { return reinterpret_cast<void**>(&pointer_); }

  private:
    Interface* pointer_ = nullptr;
};

// The component system for the calling thread, around one file dialog.
class ComApartment {
  public:
    ComApartment()
        : ok_(SUCCEEDED(
              CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))) {}
    ~ComApartment() {
        if (ok_)
            CoUninitialize();
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
    bool Ok() const { return ok_; }

  private:
    bool ok_;
};

// A string the shell allocated.
class ShellString {
  public:
    ShellString() = default;
    ~ShellString() { CoTaskMemFree(text_); }
    ShellString(const ShellString&) = delete;
    ShellString& operator=(const ShellString&) = delete;
    PWSTR* Out() { return &text_; }
    const wchar_t* Get() const { return text_; }

  private:
    PWSTR text_ = nullptr;
};

constexpr COMDLG_FILTERSPEC kFileTypes[] = {
    {L"Sysex Files", L"*.syx"},
    {L"All Files", L"*.*"},
};

std::optional<std::filesystem::path> FileSystemPath(IShellItem& item) {
    ShellString path;
    if (FAILED(item.GetDisplayName(SIGDN_FILESYSPATH, path.Out())) || path.Get() == nullptr)
        return std::nullopt;
    return std::filesystem::path(path.Get());
}

// --- Rename Patch ---

struct RenameData {
    std::wstring name;  // shown at the start, then what OK took
    std::optional<std::wstring> chosen;
};

INT_PTR CALLBACK RenameProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    RenameData* data = DialogData<RenameData>(dialog, message, lParam);
    switch (message) {
        case WM_INITDIALOG: {
            HWND owner = GetWindow(dialog, GW_OWNER);
            if (owner != nullptr) {
                RECT place{300, 15, 0, 0};
                MapDialogRect(owner, &place);
                POINT origin{place.left, place.top};
                ClientToScreen(owner, &origin);
                SetWindowPos(dialog, nullptr, origin.x, origin.y, 0, 0,
                             SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            }
            SendMessageW(dialog, DM_SETDEFID, ToInt(RenameId::Ok), 0);
            SendDlgItemMessageW(dialog, ToInt(RenameId::Edit), EM_LIMITTEXT, kRenameMaxLength, 0);
            SetDlgItemTextW(dialog, ToInt(RenameId::Edit), data->name.c_str());
            return TRUE;
        }
        case WM_COMMAND: {
            const std::optional<RenameId> id = IdFrom<RenameId>(LOWORD(wParam));
            if (!id)
                return FALSE;
            switch (*id) {
                case RenameId::Ok:
                    data->chosen = WindowText(GetDlgItem(dialog, ToInt(RenameId::Edit)));
                    EndDialog(dialog, ToInt(RenameId::Ok));
                    return TRUE;
                case RenameId::Cancel:
                    EndDialog(dialog, ToInt(RenameId::Cancel));
                    return TRUE;
                case RenameId::Escape:
                    // A rename is given up only by Cancel or the close box.
                    return TRUE;
                default:
                    return FALSE;
            }
        }
        case WM_CLOSE:
            EndDialog(dialog, ToInt(RenameId::Cancel));
            return TRUE;
        default:
            return FALSE;
    }
}

// --- Korvane Settings ---

struct SettingsData {
    Settings settings;  // shown at the start, then what OK took
    bool accepted = false;
    const std::function<void(MidiChannel)>& prepareDx9;
};

// The channel the dialog's box shows, or the one it was opened with when none is chosen.
MidiChannel ShownChannel(HWND dialog, MidiChannel opened) {
    const LRESULT index =
        SendDlgItemMessageW(dialog, ToInt(SettingsId::Channel), CB_GETCURSEL, 0, 0);
    if (index == CB_ERR)
        return opened;
    return MidiChannel::FromNumber(static_cast<int>(index) + 1).value_or(opened);
}

struct CheckBox {
    SettingsId id;
    bool Settings::*value;
};

constexpr CheckBox kCheckBoxes[] = {
    {SettingsId::ConfirmListClear, &Settings::confirmListClear},
    {SettingsId::ConfirmRemove, &Settings::confirmRemove},
    {SettingsId::ConfirmSend, &Settings::confirmSend},
    {SettingsId::AutoSelect, &Settings::autoSelectLoaded},
    {SettingsId::WarnDx9Refusals, &Settings::warnDx9Refusals},
};

INT_PTR CALLBACK SettingsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    SettingsData* data = DialogData<SettingsData>(dialog, message, lParam);
    switch (message) {
        case WM_INITDIALOG: {
            HWND channels = GetDlgItem(dialog, ToInt(SettingsId::Channel));
            for (int channel = 1; channel <= 16; ++channel) {
                const std::wstring text = std::to_wstring(channel);
                SendMessageW(channels, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
            }
            SendMessageW(channels, CB_SETCURSEL,
                         static_cast<WPARAM>(data->settings.sendMidiChannel.Number() - 1), 0);
            for (const CheckBox& box : kCheckBoxes)
                CheckDlgButton(dialog, ToInt(box.id),
                               data->settings.*box.value ? BST_CHECKED : BST_UNCHECKED);
            return TRUE;
        }
        case WM_COMMAND: {
            const std::optional<SettingsId> id = IdFrom<SettingsId>(LOWORD(wParam));
            if (!id)
                return FALSE;
            switch (*id) {
                case SettingsId::Ok: {
                    for (const CheckBox& box : kCheckBoxes)
                        data->settings.*box.value =
                            IsDlgButtonChecked(dialog, ToInt(box.id)) == BST_CHECKED;
                    // A box with no entry chosen keeps the channel the dialog started with.
                    data->settings.sendMidiChannel =
                        ShownChannel(dialog, data->settings.sendMidiChannel);
                    data->accepted = true;
                    EndDialog(dialog, ToInt(SettingsId::Ok));
                    return TRUE;
                }
                case SettingsId::Cancel:
                    EndDialog(dialog, ToInt(SettingsId::Cancel));
                    return TRUE;
                case SettingsId::PrepareDx9:
                    if (HIWORD(wParam) == BN_CLICKED && data->prepareDx9)
                        data->prepareDx9(ShownChannel(dialog, data->settings.sendMidiChannel));
                    return TRUE;
                default:
                    return FALSE;
            }
        }
        default:
            return FALSE;
    }
}

// --- Find ---

struct FindData {
    bool inSet = false;
    std::wstring chosen;  // what OK took
};

INT_PTR CALLBACK FindProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    FindData* data = DialogData<FindData>(dialog, message, lParam);
    switch (message) {
        case WM_INITDIALOG:
            SetDlgItemTextW(dialog, ToInt(FindId::Label),
                            data->inSet ? L"Select the set's patches whose name contains:"
                                        : L"Select the available patches whose name contains:");
            // A name is found by a part of it: no longer than a whole one.
            SendDlgItemMessageW(dialog, ToInt(FindId::Edit), EM_LIMITTEXT, kRenameMaxLength, 0);
            return TRUE;  // the focus goes to the edit field, the first that takes it
        case WM_COMMAND: {
            const std::optional<FindId> id = IdFrom<FindId>(LOWORD(wParam));
            if (!id)
                return FALSE;
            switch (*id) {
                case FindId::Ok:
                    data->chosen = WindowText(GetDlgItem(dialog, ToInt(FindId::Edit)));
                    EndDialog(dialog, ToInt(FindId::Ok));
                    return TRUE;
                case FindId::Cancel:
                    EndDialog(dialog, ToInt(FindId::Cancel));
                    return TRUE;
                default:
                    return FALSE;
            }
        }
        default:
            return FALSE;
    }
}

// --- A question with two named answers ---

struct ChoiceData {
    std::wstring text;
    std::wstring title;
    std::wstring first;
    std::wstring second;
    ChoiceAnswer chosen = ChoiceAnswer::Cancel;
};

INT_PTR CALLBACK ChoiceProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    ChoiceData* data = DialogData<ChoiceData>(dialog, message, lParam);
    switch (message) {
        case WM_INITDIALOG:
            SetWindowTextW(dialog, data->title.c_str());
            SetDlgItemTextW(dialog, ToInt(ChoiceId::Text), data->text.c_str());
            SetDlgItemTextW(dialog, ToInt(ChoiceId::First), data->first.c_str());
            SetDlgItemTextW(dialog, ToInt(ChoiceId::Second), data->second.c_str());
            MessageBeep(MB_ICONQUESTION);
            return TRUE;  // the focus goes to the first answer, the default button
        case WM_COMMAND: {
            const std::optional<ChoiceId> id = IdFrom<ChoiceId>(LOWORD(wParam));
            if (!id || *id == ChoiceId::Text)
                return FALSE;
            data->chosen = *id == ChoiceId::First    ? ChoiceAnswer::First
                           : *id == ChoiceId::Second ? ChoiceAnswer::Second
                                                     : ChoiceAnswer::Cancel;
            EndDialog(dialog, ToInt(*id));
            return TRUE;
        }
        default:
            return FALSE;
    }
}

// --- Receive from DX9 ---

struct ReceiveData {
    ReceiveSession& session;
    std::optional<std::size_t> chosen;
};

// Posted once the dialog is up: the wait starts then.
constexpr UINT kReceiveStartMessage = WM_APP + 1;
constexpr UINT_PTR kReceivePollTimer = 1;
constexpr UINT kReceivePollMilliseconds = 100;

void ShowReceiveProgress(HWND dialog, const ReceiveSession& session) {
    const ReceiveProgress progress = session.Progress();
    HWND bar = GetDlgItem(dialog, ToInt(ReceiveId::Progress));
    SendMessageW(bar, PBM_SETRANGE32, 0, static_cast<LPARAM>(progress.total));
    SendMessageW(bar, PBM_SETPOS, static_cast<WPARAM>(progress.received), 0);
    const std::wstring bytes =
        std::to_wstring(progress.received) + L" of " + std::to_wstring(progress.total) + L" bytes";
    SetDlgItemTextW(dialog, ToInt(ReceiveId::Bytes), bytes.c_str());
}

// "Start the dump from Korvane": Korvane presses the DX9's buttons, then waits as Start does.
void StartDumpFromKorvane(HWND dialog, ReceiveSession& session) {
    const LRESULT position =
        SendDlgItemMessageW(dialog, ToInt(ReceiveId::Device), CB_GETCURSEL, 0, 0);
    if (position == CB_ERR)
        return;
    SetDlgItemTextW(dialog, ToInt(ReceiveId::Status), L"Pressing the DX9's buttons...");
    UpdateWindow(dialog);
    const ReceiveState state = session.StartFromKorvane(static_cast<std::size_t>(position), {});
    SetDlgItemTextW(dialog, ToInt(ReceiveId::Status),
                    state == ReceiveState::Waiting
                        ? L"Waiting for the DX9..."
                        : L"The dump could not be started (see the output); choose another "
                          L"device or Cancel.");
    ShowReceiveProgress(dialog, session);
}

void StartReceiving(HWND dialog, ReceiveSession& session) {
    const LRESULT position =
        SendDlgItemMessageW(dialog, ToInt(ReceiveId::Device), CB_GETCURSEL, 0, 0);
    if (position == CB_ERR)
        return;
    // Arrivals are found by the poll: the input's thread is left alone.
    const ReceiveState state = session.Start(static_cast<std::size_t>(position), {});
    SetDlgItemTextW(dialog, ToInt(ReceiveId::Status),
                    state == ReceiveState::Waiting
                        ? L"Waiting for the DX9..."
                        : L"This device cannot be opened (see the output); choose another or "
                          L"Cancel.");
    ShowReceiveProgress(dialog, session);
}

INT_PTR CALLBACK ReceiveProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    ReceiveData* data = DialogData<ReceiveData>(dialog, message, lParam);
    switch (message) {
        case WM_INITDIALOG: {
            ReceiveSession& session = data->session;
            HWND devices = GetDlgItem(dialog, ToInt(ReceiveId::Device));
            for (const DeviceEntry& device : session.Devices())
                SendMessageW(devices, CB_ADDSTRING, 0,
                             reinterpret_cast<LPARAM>(ToWide(device.name).c_str()));
            const std::size_t chosen = data->chosen.value_or(0);
            SendMessageW(devices, CB_SETCURSEL,
                         chosen < session.Devices().size() ? static_cast<WPARAM>(chosen) : 0, 0);
            SetDlgItemTextW(dialog, ToInt(ReceiveId::Steps), ToWide(kDx9SendSteps).c_str());
            EnableWindow(GetDlgItem(dialog, ToInt(ReceiveId::StartFromKorvane)),
                         session.CanStartDump() ? TRUE : FALSE);
            if (session.Devices().empty()) {
                EnableWindow(devices, FALSE);
                EnableWindow(GetDlgItem(dialog, ToInt(ReceiveId::Progress)), FALSE);
                SetDlgItemTextW(dialog, ToInt(ReceiveId::Status),
                                L"There is no MIDI input device: connect the DX9's MIDI OUT to a "
                                L"MIDI input of this computer, then open this dialog again.");
            } else {
                PostMessageW(dialog, kReceiveStartMessage, 0, 0);
            }
            ShowReceiveProgress(dialog, session);
            SetTimer(dialog, kReceivePollTimer, kReceivePollMilliseconds, nullptr);
            return TRUE;
        }
        case kReceiveStartMessage:
            StartReceiving(dialog, data->session);
            return TRUE;
        case WM_TIMER: {
            if (wParam != kReceivePollTimer)
                return FALSE;
            const ReceiveState state = data->session.Poll();
            ShowReceiveProgress(dialog, data->session);
            // Whatever became of the dump, the output pane tells; the wait is over.
            if (state != ReceiveState::Waiting && state != ReceiveState::Idle) {
                KillTimer(dialog, kReceivePollTimer);
                EndDialog(dialog, 0);
            }
            return TRUE;
        }
        case WM_COMMAND: {
            const std::optional<ReceiveId> id = IdFrom<ReceiveId>(LOWORD(wParam));
            if (!id)
                return FALSE;
            switch (*id) {
                case ReceiveId::Device:
                    if (HIWORD(wParam) == CBN_SELCHANGE)
                        StartReceiving(dialog, data->session);
                    return TRUE;
                case ReceiveId::StartFromKorvane:
                    if (HIWORD(wParam) == BN_CLICKED)
                        StartDumpFromKorvane(dialog, data->session);
                    return TRUE;
                case ReceiveId::Cancel:  // Cancel, Esc and the close box
                    KillTimer(dialog, kReceivePollTimer);
                    data->session.Cancel();
                    EndDialog(dialog, ToInt(ReceiveId::Cancel));
                    return TRUE;
                default:
                    return FALSE;
            }
        }
        default:
            return FALSE;
    }
}

// --- About ---

INT_PTR CALLBACK AboutProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            SetDlgItemTextW(dialog, static_cast<int>(AboutId::Version),
                            L"Korvane V" KORVANE_VERSION);
            return TRUE;  // the focus goes to "OK", the default button
        case WM_COMMAND:
            if (const auto id = IdFrom<AboutId>(LOWORD(wParam));
                id == AboutId::Ok || id == AboutId::Escape) {
                EndDialog(dialog, LOWORD(wParam));
                return TRUE;
            }
            return FALSE;
        default:
            return FALSE;
    }
}

UINT IconFlag(BoxIcon icon) {
    switch (icon) {
        case BoxIcon::Information:
            return MB_ICONINFORMATION;
        case BoxIcon::Warning:
            return MB_ICONWARNING;
        case BoxIcon::Error:
            return MB_ICONERROR;
        case BoxIcon::Question:
            return MB_ICONQUESTION;
    }
    return 0;
}

UINT ButtonsFlag(BoxButtons buttons) {
    switch (buttons) {
        case BoxButtons::Ok:
            return MB_OK;
        case BoxButtons::YesNo:
            return MB_YESNO;
        case BoxButtons::YesNoCancel:
            return MB_YESNOCANCEL;
    }
    return MB_OK;
}

}  // namespace

std::optional<std::string> RunRenameDialog(HINSTANCE instance, HWND owner, std::string_view name) {
    RenameData data{ToWide(name), std::nullopt};
    DialogBoxParamW(instance, MAKEINTRESOURCEW(kRenameTemplate), owner, RenameProc,
                    reinterpret_cast<LPARAM>(&data));
    if (!data.chosen)
        return std::nullopt;
    return ToUtf8(*data.chosen);
}

std::optional<std::string> RunFindDialog(HINSTANCE instance, HWND owner, bool inSet) {
    FindData data{inSet, {}};
    DialogBoxParamW(instance, MAKEINTRESOURCEW(kFindTemplate), owner, FindProc,
                    reinterpret_cast<LPARAM>(&data));
    if (data.chosen.empty())
        return std::nullopt;
    return ToUtf8(data.chosen);
}

std::optional<Settings> RunSettingsDialog(HINSTANCE instance, HWND owner, const Settings& settings,
                                          const std::function<void(MidiChannel)>& prepareDx9) {
    SettingsData data{settings, false, prepareDx9};
    DialogBoxParamW(instance, MAKEINTRESOURCEW(kSettingsTemplate), owner, SettingsProc,
                    reinterpret_cast<LPARAM>(&data));
    if (!data.accepted)
        return std::nullopt;
    return data.settings;
}

void RunReceiveDialog(HINSTANCE instance, HWND owner, ReceiveSession& session,
                      std::optional<std::size_t> chosen) {
    ReceiveData data{session, chosen};
    EnsureCommonControls();  // its progress bar
    DialogBoxParamW(instance, MAKEINTRESOURCEW(kReceiveTemplate), owner, ReceiveProc,
                    reinterpret_cast<LPARAM>(&data));
}

ChoiceAnswer RunChoiceDialog(HINSTANCE instance, HWND owner, std::string_view text,
                             std::string_view title, std::string_view first,
                             std::string_view second) {
    ChoiceData data{ToWide(text), ToWide(title), ToWide(first), ToWide(second)};
    DialogBoxParamW(instance, MAKEINTRESOURCEW(kChoiceTemplate), owner, ChoiceProc,
                    reinterpret_cast<LPARAM>(&data));
    return data.chosen;
}

void ShowAboutBox(HINSTANCE instance, HWND owner) {
    DialogBoxParamW(instance, MAKEINTRESOURCEW(kAboutTemplate), owner, AboutProc, 0);
}

BoxAnswer RunMessageBox(HWND owner, std::string_view text, std::string_view title, BoxIcon icon,
                        BoxButtons buttons) {
    const int answer = MessageBoxW(owner, ToWide(text).c_str(), ToWide(title).c_str(),
                                   IconFlag(icon) | ButtonsFlag(buttons));
    switch (answer) {
        case IDYES:
            return BoxAnswer::Yes;
        case IDNO:
            return BoxAnswer::No;
        case IDOK:
            return BoxAnswer::Ok;
        default:
            return buttons == BoxButtons::Ok ? BoxAnswer::Ok : BoxAnswer::Cancel;
    }
}

std::vector<std::filesystem::path> RunOpenFileDialog(HWND owner) {
    std::vector<std::filesystem::path> paths;
    ComApartment apartment;
    if (!apartment.Ok())
        return paths;
    ComPtr<IFileOpenDialog> dialog;
    if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IFileOpenDialog, dialog.OutVoid())))
        return paths;
    dialog->SetFileTypes(static_cast<UINT>(std::size(kFileTypes)), kFileTypes);
    FILEOPENDIALOGOPTIONS options = 0;
    dialog->GetOptions(&options);
    dialog->SetOptions(options | FOS_ALLOWMULTISELECT);
    // The outcome is read from the results below: none when cancelled.
    dialog->Show(owner);

    ComPtr<IShellItem> single;
    if (SUCCEEDED(dialog->GetResult(single.Out()))) {
        if (std::optional<std::filesystem::path> path = FileSystemPath(*single))
            paths.push_back(std::move(*path));
        return paths;
    }
    ComPtr<IShellItemArray> items;
    if (FAILED(dialog->GetResults(items.Out())))
        return paths;
    DWORD count = 0;
    items->GetCount(&count);
    for (DWORD i = 0; i < count; ++i) {
        ComPtr<IShellItem> item;
        if (FAILED(items->GetItemAt(i, item.Out())))
            continue;
        if (std::optional<std::filesystem::path> path = FileSystemPath(*item))
            paths.push_back(std::move(*path));
    }
    return paths;
}

std::optional<SaveDialogChoice> RunSaveFileDialog(std::string_view initialName) {
    ComApartment apartment;
    if (!apartment.Ok())
        return std::nullopt;
    ComPtr<IFileSaveDialog> dialog;
    if (FAILED(CoCreateInstance(CLSID_FileSaveDialog, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IFileSaveDialog, dialog.OutVoid())))
        return std::nullopt;
    dialog->SetFileTypes(static_cast<UINT>(std::size(kFileTypes)), kFileTypes);
    dialog->SetFileTypeIndex(1);
    dialog->SetDefaultExtension(L"syx");
    dialog->SetFileName(ToWide(initialName).c_str());
    if (FAILED(dialog->Show(nullptr)))
        return std::nullopt;
    ComPtr<IShellItem> item;
    if (FAILED(dialog->GetResult(item.Out())))
        return std::nullopt;
    std::optional<std::filesystem::path> path = FileSystemPath(*item);
    if (!path)
        return std::nullopt;
    SaveDialogChoice choice;
    choice.path = std::move(*path);
    ShellString shown;
    if (SUCCEEDED(item->GetDisplayName(SIGDN_NORMALDISPLAY, shown.Out())) && shown.Get() != nullptr)
        choice.displayName = ToUtf8(shown.Get());
    return choice;
}

}  // namespace korvane::win32
