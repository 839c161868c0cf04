/*
 * Exercises the main window, its dialogs and its list and output controls as real Win32 windows,
 * driven by messages on the test's own thread. Window tests share a fixture that joins a
 * MainWindow to an Application over scripted MIDI and audio. Selections made by code send no
 * notification, so tests send the WM_COMMAND a user's action would cause and then read controls,
 * menus, lists and scripted backends. A modal dialog blocks the call that opens it, so a
 * DialogScript must exist beforehand: its timer fires inside the dialog's loop and plays one Step
 * per tick. The pane and list wrappers are also tested alone on bare controls.
 */
#include "app/platform/win32/main_window.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>
#include <shlobj.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "app/ids.h"
#include "app/platform/win32/edit_output_pane.h"
#include "app/platform/win32/list_box_patch_list.h"
#include "app/platform/win32/voice_editor_dialog.h"
#include "app/platform/win32/wide_text.h"
#include "app/platform/win32/win32_dialogs.h"
#include "audio/backends/scripted/scripted_audio_output.h"
#include "korvane_version.h"
#include "midi/backends/scripted/scripted_midi_backend.h"
#include "midi/backends/scripted/scripted_midi_input_backend.h"
#include "support/dx9_bank.h"
#include "support/store_entries.h"
#include "support/temp_folder.h"
#include "voice/dump.h"
#include "voice/dx9.h"
#include "voice/parameters.h"
#include "voice/voice.h"

namespace korvane::win32 {
namespace {

// Gives a window's text without its NUL. The buffer has one character more than the reported
// length because GetWindowTextW writes a terminator: "Fit" needs 4 and is cut back to 3. A window
// without text gives an empty string.
std::wstring Text(HWND window) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    // GetWindowTextW runs first, as the argument, and returns the count it copied. The reported
    // length may exceed that count, so the string is cut to what really arrived.
    text.resize(static_cast<std::size_t>(
        GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

// The zeroed buffer gives an empty string if the call fails, and a name beyond 63 characters is
// cut. The name comes back spelled as its class was registered, so comparisons are case-sensitive.
std::wstring ClassOf(HWND window) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

// The whole window over a scripted MIDI backend and audio output, its settings and log in a
// fresh folder.
class MainWindowTest : public ::testing::Test {
  protected:
    // The order matters: the Application is built on references to the window, its lists and its
    // pane, while the window's handle is made by Create, which in turn needs the Application. The
    // empty last lambda makes any pause the application asks for return at once.
    void SetUp() override {
        window = std::make_unique<MainWindow>(GetModuleHandleW(nullptr));
        application = std::make_unique<Application>(
            *window, window->AvailableList(), window->SetList(), window->Pane(), midi, audio,
            folder.path, [this] { window->PostSendDone(); }, [](std::chrono::milliseconds) {});
        // A fatal failure here makes GoogleTest skip the test body but still run TearDown, which
        // therefore has to cope with a window that has no handle.
        ASSERT_TRUE(window->Create(*application));
    }
    // Runs after tests that have already ended their window as well, such as those running the
    // message loop; the handle is null then and the destroy step is skipped.
    void TearDown() override {
        // The log is closed before its folder goes.
        if (window->Handle() != nullptr)
            window->DestroyMainWindow();
        // The application goes before the window because it was built on references to the window
        // and its parts.
        application.reset();
        window.reset();
        // The window's end posted the quit message that would end the next test's dialogs.
        MSG quit;
        // The filter takes WM_QUIT alone and leaves other messages in place. Tests in one process
        // share this thread and so its message queue.
        while (PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
    }

    // Looks the control up afresh on each call and gives null while there is none. The progress
    // bar tests rely on that to tell whether the bar has been made yet.
    HWND Control(MainWindowId id) const { return GetDlgItem(window->Handle(), ToInt(id)); }
    // A control stands where `units` (x, y, width, height in dialog units, each scaled on its
    // own as the dialog manager does) puts it; a list box's integral height is not checked.
    void ExpectPlacedAt(HWND control, RECT units, bool checkHeight = true) const {
        // Each of the four numbers is scaled separately, so right and bottom still hold a width
        // and a height afterwards. With a base width of 6 pixels, 48 horizontal units become 48 *
        // 6 / 4 = 72 pixels.
        MapDialogRect(window->Handle(), &units);
        RECT actual;
        GetWindowRect(control, &actual);
        // The RECT is passed as two points, its top left and bottom right corners, to turn screen
        // coordinates into the window's client coordinates in which the template places its
        // controls.
        MapWindowPoints(nullptr, window->Handle(), reinterpret_cast<POINT*>(&actual), 2);
        EXPECT_EQ(actual.left, units.left);
        EXPECT_EQ(actual.top, units.top);
        EXPECT_EQ(actual.right - actual.left, units.right);
        if (checkHeight) {
            EXPECT_EQ(actual.bottom - actual.top, units.bottom);
        }
    }
    // Sends what a control or menu item would send. A menu id has no control, so the lookup gives
    // null and lParam is 0, as in a real menu command. SendMessageW returns after the command is
    // handled, including any modal dialog it opens.
    void Command(MainWindowId id, int code = 0) {
        SendMessageW(window->Handle(), WM_COMMAND, MAKEWPARAM(ToInt(id), code),
                     reinterpret_cast<LPARAM>(Control(id)));
    }
    // The text comes back as UTF-8 with the edit control's CR LF line ends, which is why the
    // expected lines end in "\r\n".
    std::string PaneText() const { return ToUtf8(Text(Control(MainWindowId::OutputPane))); }
    // Imports a bank of one voice per letter of `kinds`, named after it ("LVOICE 1"...): L
    // loads on the DX9 as it is, R is refused (algorithm 18), C loads with changes, and D
    // is the L voice under another name.
    void ImportDx9Bank(const std::string& kinds);

    // Members are destroyed in reverse order, so the folder outlasts the backends below it, and
    // these outlast the application that was given references to them.
    testing::TempFolder folder;
    ScriptedMidiBackend midi;
    ScriptedAudioOutput audio;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<Application> application;
};

// Goes through the same import as dropped files, with the bank written into the test's folder. The
// list must then hold exactly one entry per letter, refused voices and duplicates included. A
// failed ASSERT here leaves this helper, not the test that called it.
void MainWindowTest::ImportDx9Bank(const std::string& kinds) {
    const std::vector<std::uint8_t> dump = testing::Dx9KindsBank(kinds);
    application->ImportDroppedFiles({testing::WriteBytes(folder.path / "dx9.syx", dump)});
    ASSERT_EQ(window->AvailableList().Count(), static_cast<int>(kinds.size()));
}

// What one control of a newly created window must look like. A null text means that the text is
// not compared, and enabled is the state before any entry or device is chosen.
struct TemplateControl {
    MainWindowId id;
    const wchar_t* className;
    const wchar_t* text;
    bool enabled;
    RECT units;  // x, y, width, height in dialog units, each scaled on its own as the
                 // dialog manager does
};

// Template 106: each control with its class, text, initial state and place.
constexpr TemplateControl kMainTemplate[] = {
    {MainWindowId::AvailableList, L"ListBox", L"", true, {12, 30, 204, 166}},
    {MainWindowId::Transfer, L"Button", L"-->", false, {229, 103, 48, 13}},
    {MainWindowId::SetList, L"ListBox", L"", true, {288, 30, 200, 165}},
    {MainWindowId::AvailableSelectAll, L"Button", L"Select All", false, {13, 205, 48, 13}},
    {MainWindowId::AvailableSelectNone, L"Button", L"Select None", false, {64, 205, 48, 13}},
    {MainWindowId::AvailableRemove, L"Button", L"Remove", false, {115, 205, 48, 13}},
    {MainWindowId::AvailableClearList, L"Button", L"Clear List", false, {165, 205, 48, 13}},
    {MainWindowId::AvailableSend, L"Button", L"Send", false, {165, 223, 48, 14}},
    {MainWindowId::SetSelectAll, L"Button", L"Select All", false, {288, 205, 48, 13}},
    {MainWindowId::SetSelectNone, L"Button", L"Select None", false, {339, 205, 48, 13}},
    {MainWindowId::SetRemove, L"Button", L"Remove", false, {389, 205, 48, 13}},
    {MainWindowId::SetClearList, L"Button", L"Clear List", false, {439, 205, 48, 13}},
    {MainWindowId::MoveUp, L"Button", L"Move Up", false, {288, 223, 48, 13}},
    {MainWindowId::MoveDown, L"Button", L"Move Down", false, {339, 223, 48, 13}},
    {MainWindowId::Rename, L"Button", L"Rename", false, {390, 223, 47, 13}},
    {MainWindowId::SetSend, L"Button", L"Send", false, {439, 223, 48, 13}},
    {MainWindowId::ClearOutput, L"Button", L"Clear Output", true, {437, 395, 48, 13}},
    {MainWindowId::OutputPane, L"Edit", nullptr, true, {25, 295, 460, 92}},
    {MainWindowId::TitleText, L"Static", L"Yamaha Korvane", true, {135, 10, 236, 8}},
    {MainWindowId::AvailableLabel,
     L"Static",
     L"Available Patches - Files can be Dragged and Dropped Here",
     true,
     {12, 21, 202, 8}},
    {MainWindowId::OutputLabel, L"Static", L"Output", true, {20, 284, 24, 8}},
    {MainWindowId::SetLabel, L"Static", L"DX9 Patch Set", true, {288, 21, 81, 8}},
    {MainWindowId::PlayNote, L"Button", L"Play Note", false, {231, 268, 48, 14}},
    {MainWindowId::Preview, L"Button", L"Preview", false, {283, 268, 48, 14}},
};

// Checks the window as Create leaves it, before any command: the table for the controls, then the
// styles, then the greyed and usable menu items. The trace names the control in a failure, since
// the same checks run for each row.
TEST_F(MainWindowTest, StartsWithTheTemplatesControlsTitleAndGreyedSave) {
    EXPECT_EQ(Text(window->Handle()), L"Untitled - Korvane");
    EXPECT_FALSE(IsWindowVisible(window->Handle()));
    for (const TemplateControl& control : kMainTemplate) {
        SCOPED_TRACE(NameOf(control.id));
        HWND handle = Control(control.id);
        ASSERT_NE(handle, nullptr);
        EXPECT_EQ(ClassOf(handle), control.className);
        if (control.text != nullptr) {
            EXPECT_EQ(Text(handle), control.text);
        }
        // IsWindowEnabled gives a BOOL, where any non-zero value means yes, so it is made a bool
        // before it is compared.
        EXPECT_EQ(IsWindowEnabled(handle) != FALSE, control.enabled);
        ExpectPlacedAt(
            handle, control.units,
            control.id != MainWindowId::AvailableList && control.id != MainWindowId::SetList);
    }
    // Only the available list takes dropped files.
    EXPECT_TRUE(GetWindowLongPtrW(Control(MainWindowId::AvailableList), GWL_EXSTYLE) &
                WS_EX_ACCEPTFILES);
    EXPECT_FALSE(GetWindowLongPtrW(Control(MainWindowId::SetList), GWL_EXSTYLE) &
                 WS_EX_ACCEPTFILES);
    EXPECT_TRUE(GetWindowLongPtrW(Control(MainWindowId::AvailableList), GWL_STYLE) &
                LBS_EXTENDEDSEL);

    HMENU menu = GetMenu(window->Handle());
    ASSERT_NE(menu, nullptr);
    for (MainWindowId item : {MainWindowId::MenuSave, MainWindowId::MenuSaveAs,
                              MainWindowId::MenuPreviewAsDx9, MainWindowId::MenuPreviewOriginal})
        EXPECT_TRUE(GetMenuState(menu, static_cast<UINT>(ToInt(item)), MF_BYCOMMAND) & MF_GRAYED);
    // GetMenuState returns a value with every bit set when an item does not exist, so for these
    // items the check fails on a missing item as well as on a greyed one.
    for (MainWindowId item :
         {MainWindowId::MenuNew, MainWindowId::MenuOpen, MainWindowId::MenuReceive,
          MainWindowId::MenuSettings, MainWindowId::MenuExit, MainWindowId::MenuAbout})
        EXPECT_FALSE(GetMenuState(menu, static_cast<UINT>(ToInt(item)), MF_BYCOMMAND) & MF_GRAYED);
    wchar_t receive[64] = {};
    GetMenuStringW(menu, ToInt(MainWindowId::MenuReceive), receive, 64, MF_BYCOMMAND);
    EXPECT_STREQ(receive, L"Receive from DX9...\t\t\tCtrl+R");
    EXPECT_TRUE(application->output().LogIsOpen());
}

// The ids the program knows and the template's controls cannot drift apart: each control id
// has its control, and each numbered control of the template is known by its number. The send
// progress bar alone is made when the first send is under way (see the bulk send test).
TEST_F(MainWindowTest, EveryControlIdHasItsControlInTheTemplateAndNoOtherIsNumbered) {
    // First direction: from the known ids to the window. Ids of other kinds, such as menu
    // commands, are passed over because GetDlgItem would not find them.
    for (const NamedId<MainWindowId>& entry : kMainWindowIds) {
        if (entry.kind == IdKind::Control && entry.id != MainWindowId::SendProgress) {
            EXPECT_NE(Control(entry.id), nullptr) << entry.name;
        }
    }
    // Second direction: from the window's direct children back to the id table, which catches a
    // control whose number the table lacks.
    for (HWND child = GetWindow(window->Handle(), GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        const int number = GetDlgCtrlID(child);
        // The number of a static text without an id reads as -1 or, from a template with 16-bit
        // ids, as 0xFFFF; both forms are skipped.
        if (number == -1 || number == 0xFFFF)  // a static text without id
            continue;
        const auto known = std::find_if(
            std::begin(kMainWindowIds), std::end(kMainWindowIds),
            [number](const NamedId<MainWindowId>& entry) { return ToInt(entry.id) == number; });
        // The comparison with the end comes first, so that the iterator is not read when the
        // number is unknown. A number known only as a menu command also fails.
        EXPECT_TRUE(known != std::end(kMainWindowIds) && known->kind == IdKind::Control)
            << "control " << number << " is no control id";
    }
}

// Follows one entry through selection, button and menu updates, and transfer. The commands arrive
// as WM_COMMAND, so the window's dispatch is tested together with the application.
TEST_F(MainWindowTest, SelectingAndTransferringThroughTheControlsUpdatesButtonsAndMenu) {
    PatchList& available = window->AvailableList();
    korvane::testing::AddEntry(application->library().AvailableStore(), 1, "BRASS   1 ");
    korvane::testing::AddEntry(application->library().AvailableStore(), 2, "STRINGS 1 ");
    available.Select(1);
    // A list box sends no LBN_SELCHANGE for a selection made by message. Without this line the
    // window would not learn of it and the buttons would keep their old state.
    Command(MainWindowId::AvailableList, LBN_SELCHANGE);
    EXPECT_TRUE(IsWindowEnabled(Control(MainWindowId::Transfer)));
    EXPECT_TRUE(IsWindowEnabled(Control(MainWindowId::AvailableSelectAll)));
    EXPECT_FALSE(IsWindowEnabled(Control(MainWindowId::AvailableSend)));  // no device chosen

    Command(MainWindowId::Transfer);
    ASSERT_EQ(window->SetList().Count(), 1);
    // The entry is the first in the set but keeps the number 2 it had in the available list: the
    // bracketed number belongs to the entry, not to its position.
    EXPECT_EQ(window->SetList().Label(0), "[002] STRINGS 1 ");
    HMENU menu = GetMenu(window->Handle());
    EXPECT_FALSE(GetMenuState(menu, ToInt(MainWindowId::MenuSave), MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_TRUE(IsWindowEnabled(Control(MainWindowId::SetClearList)));

    // A double-click in the available list transfers too.
    Command(MainWindowId::AvailableList, LBN_DBLCLK);
    // The entry was still selected after the first transfer, so the double-click adds the same
    // voice again: the set accepts duplicates.
    EXPECT_EQ(window->SetList().Count(), 2);
}

// The mark is placed inside the title, between the name and " - Korvane". It is kept apart from
// the title text, so either can change without the other being given again.
TEST_F(MainWindowTest, TheTitleMarksUnsavedChangesAfterTheFilesName) {
    korvane::testing::AddEntry(application->library().AvailableStore(), 1, "BRASS   1 ");
    window->AvailableList().Select(0);
    Command(MainWindowId::AvailableList, LBN_SELCHANGE);
    Command(MainWindowId::Transfer);
    EXPECT_EQ(Text(window->Handle()), L"Untitled* - Korvane");
    // A new title keeps the mark while the changes stay unsaved.
    window->SetWindowTitle("My Set.syx - Korvane");
    EXPECT_EQ(Text(window->Handle()), L"My Set.syx* - Korvane");
    window->ShowSetModified(false);
    EXPECT_EQ(Text(window->Handle()), L"My Set.syx - Korvane");
}

// The box sorts its entries by name, so a row is not a device number. "Alpha Synth" is device 1
// but stands in row 0; passing on the row would select "Zeta Port".
TEST_F(MainWindowTest, ChoosingADeviceGivesItsNumberWhateverTheSortedOrder) {
    midi.devices = {{"Zeta Port", true, true}, {"Alpha Synth", false, true}};
    window->SetDeviceEntries({{"Zeta Port", 0}, {"Alpha Synth", 1}});
    HWND devices = Control(MainWindowId::DeviceList);
    ASSERT_EQ(SendMessageW(devices, CB_GETCOUNT, 0, 0), 2);
    // Filling the box chooses nothing: CB_ERR is the answer for no selection.
    EXPECT_EQ(SendMessageW(devices, CB_GETCURSEL, 0, 0), CB_ERR);
    // CB_SETCURSEL sends the parent no CBN_SELCHANGE, so the notification follows by hand on the
    // next line.
    SendMessageW(devices, CB_SETCURSEL, 0, 0);  // "Alpha Synth", sorted first
    Command(MainWindowId::DeviceList, CBN_SELCHANGE);
    EXPECT_EQ(application->selectedDevice(), 1);
    EXPECT_TRUE(IsWindowEnabled(Control(MainWindowId::PlayNote)));
}

// The scripted backend has no devices unless a test gives it some, so listing them takes the path
// for none found. That path reports in two places, the box and the output pane.
TEST_F(MainWindowTest, WithoutAnOutputDeviceTheGreyedDeviceBoxSaysSo) {
    application->ListDevices();
    HWND devices = Control(MainWindowId::DeviceList);
    EXPECT_FALSE(IsWindowEnabled(devices));
    EXPECT_EQ(Text(devices), L"No MIDI output device");
    EXPECT_NE(PaneText().find("No MIDI output device was found"), std::string::npos);

    // Devices listed later make the box usable again, with none of them chosen.
    window->SetDeviceEntries({{"Zeta Port", 0}});
    EXPECT_TRUE(IsWindowEnabled(devices));
    EXPECT_EQ(SendMessageW(devices, CB_GETCOUNT, 0, 0), 1);
    EXPECT_EQ(SendMessageW(devices, CB_GETCURSEL, 0, 0), CB_ERR);
}

// Follows one send through its stages: started without a bar, polled once, and completed from
// another thread. The test runs no message loop until the end, so nothing moves on between the
// stages by itself.
TEST_F(MainWindowTest, ABulkSendShowsItsProgressUntilDone) {
    EXPECT_EQ(Control(MainWindowId::SendProgress), nullptr) << "made only for a send";
    midi.devices = {{"Zeta Port", true, true}};
    for (const char* name : {"BRASS   1 ", "STRINGS 1 ", "PIANO   2 "}) {
        PatchStore& store = application->library().AvailableStore();
        korvane::testing::AddEntry(store, store.Count() + 1, name);
    }
    window->AvailableList().SelectRange(0, 2);
    application->DeviceChosen(0);
    // With the confirmation on, the send could open a modal question. No DialogScript is here to
    // answer it, so the command would not return.
    application->library().settings.confirmSend = false;

    Command(MainWindowId::AvailableSend);
    ASSERT_EQ(midi.sent.size(), 1u);
    // A bulk dump holds 32 voices of 128 bytes plus 8 bytes of frame, 4096 + 8 = 4104, so three
    // selected voices still make a dump of full size.
    EXPECT_EQ(midi.sent.back().size(), 4104u);
    EXPECT_EQ(Control(MainWindowId::SendProgress), nullptr) << "nothing before the first poll";

    // The backend reports a quarter of the dump on the wire; the poll shows it, right of the
    // device list.
    midi.bytesSent = 1026;
    // Stands in for the timer's tick. Sent directly, it makes the poll happen exactly once and
    // after bytesSent has been set.
    SendMessageW(window->Handle(), WM_TIMER, MainWindow::kSendProgressTimer, 0);
    HWND bar = Control(MainWindowId::SendProgress);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(ClassOf(bar), L"msctls_progress32");
    // The style bit is read instead of calling IsWindowVisible, which would also ask about the
    // parent; the main window stays hidden in this test.
    EXPECT_TRUE(GetWindowLongPtrW(bar, GWL_STYLE) & WS_VISIBLE);
    // The bar counts in percent: 1026 of 4104 bytes is 25.
    EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), 25);
    ExpectPlacedAt(bar, RECT{318, 253, 100, 10});

    // The end of the send, reported from the backend's thread, hides the bar.
    midi.FireCompletionFromThread();
    MSG message;
    // The completion comes from another thread and takes effect when this thread handles its
    // messages. The loop pumps them until the port is closed, giving up after 100 rounds of 10 ms,
    // about a second.
    for (int i = 0; i < 100 && midi.IsOpen(); ++i) {
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&message);
        Sleep(10);
    }
    EXPECT_FALSE(midi.IsOpen());
    EXPECT_FALSE(GetWindowLongPtrW(bar, GWL_STYLE) & WS_VISIBLE);
}

// Runs the real message loop, which a test can leave only by ending the window. The timer callback
// both observes the device list and closes the window.
TEST_F(MainWindowTest, TheLoopListsDevicesWhenIdleAndEndsWithTheWindow) {
    midi.devices = {{"Zeta Port", true, true}, {"Alpha Synth", false, true}};
    EXPECT_EQ(SendMessageW(Control(MainWindowId::DeviceList), CB_GETCOUNT, 0, 0), 0);
    // A timer message counts as waiting work too: on a busy machine the first tick may come
    // before the loop has had an idle moment. The ticks go on until the list is filled (or a
    // second has passed); the first idle moment between two ticks must fill it.
    static LRESULT devicesWhenIdle = -1;
    // The callback has no captures, as a timer procedure must be a plain function, so it reaches
    // its data through statics. They are set again below because they would keep their values if
    // the test were repeated in one process.
    static HWND closing = nullptr;
    static int ticks = 0;
    devicesWhenIdle = -1;
    ticks = 0;
    closing = window->Handle();
    // Without a window the requested timer id is ignored and a new one returned, which KillTimer
    // needs later. The callback is called when the window's loop dispatches the WM_TIMER.
    const UINT_PTR timer = SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR, DWORD) {
        devicesWhenIdle =
            SendDlgItemMessageW(closing, ToInt(MainWindowId::DeviceList), CB_GETCOUNT, 0, 0);
        // Two devices end the wait early; the hundredth tick, after about a second, ends it
        // anyway, so that a list never filled fails the test instead of hanging it. The close is
        // posted so that the callback returns before the window goes.
        if (devicesWhenIdle == 2 || ++ticks == 100)
            PostMessageW(closing, WM_CLOSE, 0, 0);
    });
    EXPECT_EQ(window->RunMessageLoop(), 0);
    KillTimer(nullptr, timer);
    EXPECT_EQ(devicesWhenIdle, 2);
    // The window forgets its handle when it is destroyed, which is also what tells TearDown to
    // leave it alone.
    EXPECT_EQ(window->Handle(), nullptr);
    // The window's end wrote the settings and closed the log.
    EXPECT_TRUE(std::filesystem::exists(folder.path / "Korvane.ini"));
    EXPECT_FALSE(application->output().LogIsOpen());
}

// One way of pressing a key and the number of clicks it must give. The vector holds one element
// per WM_KEYDOWN; a single WM_KEYUP follows them all.
struct HeldKeyCase {
    const char* name;
    WPARAM key;
    std::vector<bool> repeats;  // each press of the key: whether it is the keyboard's repeat
    int clicks;
    // GoogleTest would otherwise print a parameter as raw bytes. As a friend, this overload is
    // found through the argument's type and shows the case by its name; the other case types do
    // the same.
    friend void PrintTo(const HeldKeyCase& c, std::ostream* os) { *os << c.name; }
};

// WithParamInterface adds just the parameter, since MainWindowTest already derives from
// ::testing::Test and TestWithParam would bring in that base a second time.
class HeldKeyTest : public MainWindowTest, public ::testing::WithParamInterface<HeldKeyCase> {};

// The presses reach the focused "-->" through the message loop; each click transfers the
// selected entry once more.
TEST_P(HeldKeyTest, ClicksTheFocusedButtonOncePerPress) {
    korvane::testing::AddEntry(application->library().AvailableStore(), 1, "BRASS   1 ");
    window->AvailableList().Select(0);
    Command(MainWindowId::AvailableList, LBN_SELCHANGE);
    // The window is shown first so that its button can take the keyboard focus as it would for a
    // user.
    ShowWindow(window->Handle(), SW_SHOW);
    // With TRUE in lParam, wParam is the control to focus. Going through the dialog manager, and
    // not SetFocus, keeps its idea of the default button in step with the focus.
    SendMessageW(window->Handle(), WM_NEXTDLGCTL,
                 reinterpret_cast<WPARAM>(Control(MainWindowId::Transfer)), TRUE);
    // Checked before any key is posted, because with the focus elsewhere the click count would say
    // nothing about the button.
    ASSERT_EQ(GetFocus(), Control(MainWindowId::Transfer));
    // In lParam the low word is the repeat count, 1, and bit 30 tells that the key was already
    // down. That bit is what distinguishes the keyboard's repeat from a new press.
    for (const bool repeat : GetParam().repeats)
        PostMessageW(Control(MainWindowId::Transfer), WM_KEYDOWN, GetParam().key,
                     repeat ? 1 | (1 << 30) : 1);
    // A release has bits 30 and 31 both set. The unsigned 3u keeps the shift into the top bit from
    // overflowing an int.
    PostMessageW(Control(MainWindowId::Transfer), WM_KEYUP, GetParam().key, 1 | (3u << 30));
    // A timer fires once the keys have been handled: it counts the set's entries and ends
    // the window, and with it the loop.
    static MainWindow* ending = nullptr;
    static int transferred = -1;
    ending = window.get();
    transferred = -1;
    // WM_TIMER is delivered only once no posted message is waiting, so the keys posted above are
    // handled before this runs. The count is read before the window is destroyed, as its list goes
    // with it.
    const UINT_PTR timer = SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR, DWORD) {
        transferred = ending->SetList().Count();
        ending->DestroyMainWindow();
    });
    EXPECT_EQ(window->RunMessageLoop(), 0);
    KillTimer(nullptr, timer);
    EXPECT_EQ(transferred, GetParam().clicks);
}

// Enter acts on the key's way down, so its two repeats must be ignored to give 1. Space clicks a
// button on its release, of which there is one. Two separate Enter presses, neither marked as a
// repeat, give 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, HeldKeyTest,
    ::testing::Values(HeldKeyCase{"EnterHeldDown", VK_RETURN, {false, true, true}, 1},
                      HeldKeyCase{"SpaceHeldDown", VK_SPACE, {false, true, true}, 1},
                      HeldKeyCase{"EnterPressedTwice", VK_RETURN, {false, false}, 2}),
    [](const ::testing::TestParamInfo<HeldKeyCase>& info) { return info.param.name; });

// Covers the menu's texts first and then which list its commands act on. The focus notifications
// are sent by hand, so the test does not depend on the real keyboard focus.
TEST_F(MainWindowTest, TheEditMenuSelectsInTheListThatHadTheFocusLast) {
    HMENU menu = GetMenu(window->Handle());
    ASSERT_EQ(GetMenuItemCount(menu), 4);
    wchar_t text[64] = {};
    // A top-level menu that opens a popup has no command id and is addressed by its position. The
    // items inside, below, are looked up by command.
    GetMenuStringW(menu, 1, text, 64, MF_BYPOSITION);
    EXPECT_STREQ(text, L"&Edit");
    GetMenuStringW(menu, 2, text, 64, MF_BYPOSITION);
    EXPECT_STREQ(text, L"&DX9");
    for (const auto& [id, expected] :
         {std::pair{MainWindowId::MenuSelectDx9Ready, L"Select DX9-Ready"},
          std::pair{MainWindowId::MenuSelectDuplicates, L"Select Duplicates"},
          std::pair{MainWindowId::MenuFind, L"Find...\t\t\tCtrl+F"}}) {
        GetMenuStringW(menu, static_cast<UINT>(id), text, 64, MF_BYCOMMAND);
        EXPECT_STREQ(text, expected);
    }

    // The five letters give positions 0 to 4: L, R, D, R, C. The DX9 refuses just the two R
    // voices, at 1 and 3, so the DX9-ready ones are 0, 2 and 4.
    ImportDx9Bank("LRDRC");
    // Transferring everything gives both lists the same voices in the same order. The selection is
    // then cleared, so what is selected later comes from the menu commands alone.
    window->AvailableList().SetAllSelected(true);
    Command(MainWindowId::Transfer);
    window->AvailableList().SetAllSelected(false);

    Command(MainWindowId::AvailableList, LBN_SETFOCUS);
    Command(MainWindowId::MenuSelectDx9Ready);
    EXPECT_EQ(window->AvailableList().SelectedPositions(), (std::vector<int>{0, 2, 4}));
    EXPECT_TRUE(IsWindowEnabled(Control(MainWindowId::Transfer)));
    // The command changed the list with the focus and left the other one without a selection.
    EXPECT_TRUE(window->SetList().SelectedPositions().empty());

    // The focus left the set list (for the menu bar): the set list still counts.
    Command(MainWindowId::SetList, LBN_SETFOCUS);
    Command(MainWindowId::SetList, LBN_KILLFOCUS);
    Command(MainWindowId::MenuSelectDuplicates);
    // Positions 0 and 1 hold the first L and the first R, and they stay unselected: a search for
    // duplicates leaves the first of a group alone. D at 2 counts although its name differs from
    // L's.
    EXPECT_EQ(window->SetList().SelectedPositions(), (std::vector<int>{2, 3, 4}));
    // This list still has the selection of the earlier command, which shows that the duplicates
    // were looked for in the set alone.
    EXPECT_EQ(window->AvailableList().SelectedPositions(), (std::vector<int>{0, 2, 4}));
}

// Each key of the accelerator table gives one command, and the Preview, Fit and Edit Voice items
// have theirs.
TEST_F(MainWindowTest, PreviewAndFitItemsHaveKeysNoOtherCommandUses) {
    HMENU menu = GetMenu(window->Handle());
    wchar_t text[64] = {};
    for (const auto& [id, expected] :
         {std::pair{MainWindowId::MenuPreviewAsDx9, L"Preview as DX9\t\t\tCtrl+P"},
          std::pair{MainWindowId::MenuPreviewOriginal, L"Preview Original\t\t\tCtrl+Shift+P"},
          std::pair{MainWindowId::MenuFitToDx9, L"Fit to DX9\t\t\tCtrl+T"},
          std::pair{MainWindowId::MenuFitToDx9Thorough, L"Fit to DX9 (Thorough)\t\t\tCtrl+Shift+T"},
          std::pair{MainWindowId::MenuEditVoice, L"Edit Voice...\t\t\tCtrl+E"}}) {
        GetMenuStringW(menu, static_cast<UINT>(id), text, 64, MF_BYCOMMAND);
        EXPECT_STREQ(text, expected);
    }

    // Reads the table from the program's resources, so the check covers the keys as they are
    // really bound and not merely the key names written in the menu texts.
    HACCEL table =
        LoadAcceleratorsW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kAcceleratorResource));
    ASSERT_NE(table, nullptr);
    // With a null buffer CopyAcceleratorTableW returns the number of entries, which sizes the
    // vector for the second call.
    std::vector<ACCEL> keys(static_cast<std::size_t>(CopyAcceleratorTableW(table, nullptr, 0)));
    CopyAcceleratorTableW(table, keys.data(), static_cast<int>(keys.size()));
    std::vector<std::pair<BYTE, WORD>> seen;
    for (const ACCEL& key : keys) {
        // The flags also say how the key is encoded; masking leaves Ctrl, Shift and Alt. Thus
        // Ctrl+P and Ctrl+Shift+P count as different and two entries for Ctrl+P as the same.
        const std::pair<BYTE, WORD> combination{key.fVirt & (FCONTROL | FSHIFT | FALT), key.key};
        // Counted before the combination is added, so an entry is compared with those before it
        // and not with itself.
        EXPECT_EQ(std::count(seen.begin(), seen.end(), combination), 0) << "command " << key.cmd;
        seen.push_back(combination);
    }
    // Gives the command bound to exactly these modifiers, or 0 when there is none. A letter key's
    // virtual-key code equals its capital letter, so 'P' can be passed as it is.
    const auto commandOf = [&](BYTE modifiers, WORD key) {
        for (const ACCEL& entry : keys) {
            if ((entry.fVirt & (FCONTROL | FSHIFT | FALT)) == modifiers && entry.key == key)
                return static_cast<int>(entry.cmd);
        }
        return 0;
    };
    EXPECT_EQ(commandOf(FCONTROL, 'P'), ToInt(MainWindowId::MenuPreviewAsDx9));
    EXPECT_EQ(commandOf(FCONTROL | FSHIFT, 'P'), ToInt(MainWindowId::MenuPreviewOriginal));
    EXPECT_EQ(commandOf(FCONTROL, 'T'), ToInt(MainWindowId::MenuFitToDx9));
    EXPECT_EQ(commandOf(FCONTROL | FSHIFT, 'T'), ToInt(MainWindowId::MenuFitToDx9Thorough));
    EXPECT_EQ(commandOf(FCONTROL, 'E'), ToInt(MainWindowId::MenuEditVoice));
}

// Undo and Redo after each command: the lists come back, the items name the step and keep
// their keys, and Ctrl+Z and Ctrl+Y give them.
TEST_F(MainWindowTest, UndoAndRedoAfterEachCommand) {
    HMENU menu = GetMenu(window->Handle());
    // Reads the item's current text on each call, because the window rewrites Undo and Redo after
    // a command to name the step.
    const auto text = [&](MainWindowId id) {
        wchar_t shown[128] = {};
        GetMenuStringW(menu, static_cast<UINT>(ToInt(id)), shown, 128, MF_BYCOMMAND);
        return ToUtf8(shown);
    };
    const auto greyed = [&](MainWindowId id) {
        return (GetMenuState(menu, static_cast<UINT>(ToInt(id)), MF_BYCOMMAND) & MF_GRAYED) != 0;
    };
    EXPECT_EQ(text(MainWindowId::MenuUndo), "Undo\t\t\tCtrl+Z");
    EXPECT_EQ(text(MainWindowId::MenuRedo), "Redo\t\t\tCtrl+Y");
    EXPECT_EQ(text(MainWindowId::MenuRevertToOriginal), "Revert to Original");
    EXPECT_TRUE(greyed(MainWindowId::MenuUndo));
    EXPECT_TRUE(greyed(MainWindowId::MenuRedo));

    HACCEL table =
        LoadAcceleratorsW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kAcceleratorResource));
    std::vector<ACCEL> keys(static_cast<std::size_t>(CopyAcceleratorTableW(table, nullptr, 0)));
    CopyAcceleratorTableW(table, keys.data(), static_cast<int>(keys.size()));
    // Finds a command bound with Ctrl and no other modifier; a combination with Shift or Alt does
    // not match.
    const auto commandOf = [&](WORD key) {
        for (const ACCEL& entry : keys) {
            if ((entry.fVirt & (FCONTROL | FSHIFT | FALT)) == FCONTROL && entry.key == key)
                return static_cast<int>(entry.cmd);
        }
        return 0;
    };
    EXPECT_EQ(commandOf('Z'), ToInt(MainWindowId::MenuUndo));
    EXPECT_EQ(commandOf('Y'), ToInt(MainWindowId::MenuRedo));

    // Remove and Clear List would otherwise ask first, and a modal question has nobody to answer
    // it here.
    application->library().settings.confirmRemove = false;
    application->library().settings.confirmListClear = false;
    ImportDx9Bank("LRRL");
    // Takes a picture of both stores as a flat list of strings, so that one comparison shows
    // whether an undo or redo restored everything.
    const auto lists = [&] {
        std::vector<std::string> shown;
        for (const PatchStore* store :
             {&application->library().AvailableStore(), &application->library().SetStore()}) {
            for (int i = 0; i < store->Count(); ++i) {
                shown.push_back(store->list.Label(i));
                // The record's bytes are kept beside the label, so a changed voice under an
                // unchanged label, as after a fit, still makes two pictures differ.
                shown.emplace_back(store->Record(i).begin(), store->Record(i).end());
            }
            // The bar closes each store's part. Without it, an entry moved from the end of one
            // list to the start of the other would give the same picture.
            shown.push_back("|");
        }
        return shown;
    };
    // One command with the selection it needs in each list, and the text Undo must show after it.
    // The key's name is not part of that text and is added when comparing.
    struct Step {
        const char* undo;
        std::vector<int> availableSelected;
        std::vector<int> setSelected;
        MainWindowId command;
    };
    // Each step starts from the lists the step before left. The bank is L, R, R, L; transferring
    // 0, 1 and 3 gives a set of three, whose last entry moves up and whose first is removed.
    // Fitting 1 and 2 takes the two refused voices, and the clear then drops all four available
    // ones.
    const Step steps[] = {
        {"Undo Transfer (3 voices)", {0, 1, 3}, {}, MainWindowId::Transfer},
        {"Undo Move Up", {}, {2}, MainWindowId::MoveUp},
        {"Undo Remove (1 voice)", {}, {0}, MainWindowId::SetRemove},
        {"Undo Fit to DX9 (2 voices)", {1, 2}, {}, MainWindowId::MenuFitToDx9},
        {"Undo Clear List (4 voices)", {}, {}, MainWindowId::AvailableClearList},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.undo);
        // Both selections are built from nothing for each step, so that what the previous command
        // or redo left selected has no influence.
        for (auto [list, selected] : {std::pair{&window->AvailableList(), step.availableSelected},
                                      std::pair{&window->SetList(), step.setSelected}}) {
            list->SetAllSelected(false);
            for (const int position : selected)
                list->Select(position);
        }
        // Makes the available list the one that had the focus last, for commands that go by it,
        // and then lets the window bring its buttons and menu up to date.
        Command(MainWindowId::AvailableList, LBN_SETFOCUS);
        Command(MainWindowId::AvailableList, LBN_SELCHANGE);
        const std::vector<std::string> before = lists();
        Command(step.command);
        // A fit only starts with its command and goes on in steps. No message loop runs its timer
        // here, so the steps are taken directly until it is done; for other commands the loop ends
        // at once.
        while (application->fitRunning())
            application->FitStep();
        const std::vector<std::string> after = lists();
        // Guards the rest of the step: if the command had changed nothing, the lists would match
        // after an undo that did nothing either.
        ASSERT_NE(after, before);
        EXPECT_EQ(text(MainWindowId::MenuUndo), std::string(step.undo) + "\t\t\tCtrl+Z");
        EXPECT_FALSE(greyed(MainWindowId::MenuUndo));
        EXPECT_TRUE(greyed(MainWindowId::MenuRedo));

        Command(MainWindowId::MenuUndo);
        EXPECT_EQ(lists(), before);
        // Undo restores the selection that the available list had before the command, not just its
        // entries.
        EXPECT_EQ(window->AvailableList().SelectedPositions(), step.availableSelected);
        // Cutting the four letters of "Undo" keeps the rest of the name: "Undo Move Up" becomes
        // "Redo Move Up".
        EXPECT_EQ(text(MainWindowId::MenuRedo),
                  "Redo" + std::string(step.undo).substr(4) + "\t\t\tCtrl+Y");
        EXPECT_FALSE(greyed(MainWindowId::MenuRedo));
        // Redo is checked and also puts the lists into the state from which the next step begins.
        Command(MainWindowId::MenuRedo);
        EXPECT_EQ(lists(), after);
        EXPECT_TRUE(greyed(MainWindowId::MenuRedo));
    }
    // New drops the history: Undo loses the name of its step and goes grey.
    Command(MainWindowId::MenuNew);
    EXPECT_EQ(text(MainWindowId::MenuUndo), "Undo\t\t\tCtrl+Z");
    EXPECT_TRUE(greyed(MainWindowId::MenuUndo));
}

// Preview is offered for exactly one selected entry in the list that last had the focus. Button
// and menu items must agree at each point, and the two kinds of preview are told apart by their
// pane lines.
TEST_F(MainWindowTest, PreviewPlaysTheOneSelectedEntryOfTheListThatHadTheFocusLast) {
    HMENU menu = GetMenu(window->Handle());
    // Gives one word for the button and both menu items together. The button's state and an item's
    // grey must be opposites, so equal values mean that they disagree, and this text then appears
    // in the failure.
    const auto state = [&] {
        const bool button = IsWindowEnabled(Control(MainWindowId::Preview)) != FALSE;
        for (const MainWindowId item :
             {MainWindowId::MenuPreviewAsDx9, MainWindowId::MenuPreviewOriginal}) {
            const bool greyed =
                (GetMenuState(menu, static_cast<UINT>(ToInt(item)), MF_BYCOMMAND) & MF_GRAYED) != 0;
            if (greyed == button)
                return "button and menu disagree";
        }
        return button ? "enabled" : "disabled";
    };
    ImportDx9Bank("LRC");
    window->AvailableList().SetAllSelected(false);
    Command(MainWindowId::AvailableList, LBN_SETFOCUS);
    Command(MainWindowId::AvailableList, LBN_SELCHANGE);
    EXPECT_STREQ(state(), "disabled");
    window->AvailableList().Select(0);
    Command(MainWindowId::AvailableList, LBN_SELCHANGE);
    EXPECT_STREQ(state(), "enabled") << "no MIDI device is needed";
    // The empty set takes the focus, then gives it back.
    Command(MainWindowId::SetList, LBN_SETFOCUS);
    // The set list is empty, so there is nothing to preview while it counts as the focused list,
    // although an entry is still selected in the other.
    EXPECT_STREQ(state(), "disabled");
    Command(MainWindowId::AvailableList, LBN_SETFOCUS);
    EXPECT_STREQ(state(), "enabled");

    // Empties the pane before the command, so that the whole pane text is what this one command
    // wrote and can be compared exactly.
    const auto line = [&](MainWindowId command) {
        Command(MainWindowId::ClearOutput);
        Command(command);
        return PaneText();
    };
    EXPECT_EQ(line(MainWindowId::Preview), "Preview: [001] LVOICE 1 as the DX9 plays it\r\n");
    EXPECT_EQ(line(MainWindowId::MenuPreviewOriginal),
              "Preview: [001] LVOICE 1 as the DX7 plays it\r\n");
    ASSERT_EQ(audio.played.size(), 2u);
    // The scripted output keeps a record of each sound it was given, so the test can see that the
    // first one was stopped when the second began.
    EXPECT_TRUE(audio.played[0].stopped) << "the second preview stops the first";
    EXPECT_EQ(audio.played[1].sampleRate, 44100);

    window->AvailableList().SetAllSelected(false);
    window->AvailableList().Select(1);
    // From here on the refused R voice is selected. It has no sound on the DX9, but the original
    // preview can still play it, and the audio failures below are tested that way.
    Command(MainWindowId::AvailableList, LBN_SELCHANGE);
    EXPECT_EQ(line(MainWindowId::MenuPreviewAsDx9),
              "Preview: [002] RVOICE 2 cannot play on the DX9 (algorithm 18)\r\n");
    audio.QueueResult({AudioResult::NoDevice, {}});
    EXPECT_EQ(line(MainWindowId::MenuPreviewOriginal), "Preview: no audio device\r\n");
    // This result waits for the next attempt to play. The DX9 preview is refused before it reaches
    // the audio output and so leaves it queued, and the original preview after it is the one that
    // fails.
    audio.QueueResult({AudioResult::DeviceFailed, "the device is busy"});
    EXPECT_EQ(line(MainWindowId::Preview),
              "Preview: [002] RVOICE 2 cannot play on the DX9 (algorithm 18)\r\n");
    EXPECT_EQ(line(MainWindowId::MenuPreviewOriginal),
              "Preview: the audio device failed: the device is busy\r\n");
    // Neither the refused previews nor the failed ones count as played; the two successful ones
    // from before are still all there is.
    EXPECT_EQ(audio.played.size(), 2u);
}

// Where the shell says a drop's point lies.
enum class DropPoint { InClientArea, OutsideClientArea };

// A drop handle as the shell makes one: the point, where it lies, and the files as a
// double-NUL-ended list of UTF-16 paths.
HDROP MakeDrop(const std::vector<std::wstring>& files, DropPoint point) {
    // Starts at 1 for the NUL that ends the list; each path adds its length and its own NUL. Paths
    // of 10 and 5 characters need 1 + 11 + 6 = 18.
    std::size_t characters = 1;
    for (const std::wstring& file : files)
        characters += file.size() + 1;
    // GHND asks for movable memory filled with zeros, so each terminator, including the last one,
    // is in place before anything is copied.
    HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + characters * sizeof(wchar_t));
    auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
    // The offset of the path list from the start of the block; the paths follow the header
    // directly.
    drop->pFiles = sizeof(DROPFILES);
    drop->pt = POINT{5, 5};
    drop->fNC = point == DropPoint::OutsideClientArea ? TRUE : FALSE;
    drop->fWide = TRUE;
    auto* text = reinterpret_cast<wchar_t*>(drop + 1);
    for (const std::wstring& file : files) {
        // Copies the characters without a NUL. The pointer then steps one further, past a zero
        // that is already there.
        file.copy(text, file.size());
        text += file.size() + 1;
    }
    // The handle is unlocked and given away: by convention the receiver of WM_DROPFILES releases
    // it, so the tests do not free it.
    GlobalUnlock(memory);
    return static_cast<HDROP>(memory);
}

TEST_F(MainWindowTest, DroppedFilesAreImportedInOrderAndAMissedPointImportsNothing) {
    // The file is never created. Its name appearing in the pane therefore shows that an import was
    // tried, and its absence that none was.
    const std::filesystem::path missing = folder.path / L"Набор €.syx";
    SendMessageW(
        Control(MainWindowId::AvailableList), WM_DROPFILES,
        reinterpret_cast<WPARAM>(MakeDrop({missing.wstring()}, DropPoint::OutsideClientArea)), 0);
    EXPECT_NE(PaneText().find("*** - Failed to get mouse position at time of file drop\r\n"),
              std::string::npos);
    // A drop outside the client area is reported without naming a file, which shows that the
    // import did not begin.
    EXPECT_EQ(PaneText().find("Набор €"), std::string::npos);

    SendMessageW(Control(MainWindowId::AvailableList), WM_DROPFILES,
                 reinterpret_cast<WPARAM>(MakeDrop({missing.wstring()}, DropPoint::InClientArea)),
                 0);
    // The file is reported by its own name, whatever its script.
    EXPECT_NE(PaneText().find("Набор €.syx"), std::string::npos);
}

// One step a test takes in a modal dialog, from a timer that the dialog's own loop runs.
struct Step {
    // SetText and Type use text, Check and Choose use value, and Run uses its function. For Key,
    // id holds a virtual-key code; Close needs neither id nor text.
    enum Kind { SetText, Type, Check, Choose, Click, Key, Close, Run } kind;
    int id = 0;  // control, or the key's virtual-key code
    const wchar_t* text = L"";
    int value = 0;                    // check state or list index
    std::function<void(HWND)> run{};  // what Run does in the dialog
};

// The dialog with this title on the calling thread: tests run side by side in other
// processes show dialogs of the same title.
HWND OwnDialog(const wchar_t* title) {
    // Carries the title in and the handle out through the single LPARAM, since the callback cannot
    // capture. Found stays null when the thread has no such window, which DialogScript takes as
    // not open yet.
    struct Search {
        const wchar_t* title;
        HWND found = nullptr;
    } search{title};
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM data) -> BOOL {
            auto* search = reinterpret_cast<Search*>(data);
            // TRUE goes on to the next window, FALSE stops at the first match. The title must
            // match exactly.
            if (Text(window) != search->title)
                return TRUE;
            search->found = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Works because a modal dialog runs its own message loop, which dispatches this object's timer. It
// is made before the dialog opens, and ticks without a dialog do nothing. The static current_
// allows one script at a time. The steps, or the dialog itself, must end the dialog, or the call
// that opened it will not return.
class DialogScript {
  public:
    // Plays `steps` in the window titled `title` once it is open.
    DialogScript(const wchar_t* title, std::vector<Step> steps)
        : title_(title), steps_(std::move(steps)) {
        // Set before the timer starts, so that a tick finds the script it belongs to.
        current_ = this;
        timer_ = SetTimer(nullptr, 0, 20, &DialogScript::Tick);
    }
    ~DialogScript() {
        // KillTimer does not remove a WM_TIMER already in the queue. Clearing current_ makes such
        // a late tick do nothing.
        KillTimer(nullptr, timer_);
        current_ = nullptr;
    }
    // A copy would share the timer and kill it when it is destroyed.
    DialogScript(const DialogScript&) = delete;
    DialogScript& operator=(const DialogScript&) = delete;
    // True once each step has been taken. Tests check it after the dialog returns, because a
    // dialog that ended early would leave steps unplayed.
    bool Finished() const { return next_ == steps_.size(); }

  private:
    // A timer procedure gets no pointer of its own, so the running script is found through the
    // static member.
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        if (current_ != nullptr)
            current_->Play();
    }
    void Play() {
        // Looked up on each tick: the dialog may not be open yet, or may already have closed after
        // a posted step.
        HWND dialog = OwnDialog(title_);
        if (dialog == nullptr || Finished())
            return;
        // The position moves on before the step is played. If the step makes messages run, a tick
        // arriving meanwhile finds the next step and does not repeat this one.
        const Step& step = steps_[next_++];
        HWND control = GetDlgItem(dialog, step.id);
        switch (step.kind) {
            case Step::SetText:
                // Replaces the text whatever limit the field has, as that limit applies to typing.
                // Longer text than a user could type can be set this way.
                SetWindowTextW(control, step.text);
                break;
            case Step::Type:
                // Character by character, as typed: the field's limit applies.
                for (const wchar_t* c = step.text; *c != L'\0'; ++c)
                    SendMessageW(control, WM_CHAR, static_cast<WPARAM>(*c), 1);
                break;
            // Changes the box without sending the dialog a click, so the dialog sees the state
            // when it reads the box.
            case Step::Check:
                CheckDlgButton(dialog, step.id, static_cast<UINT>(step.value));
                break;
            case Step::Choose:
                SendMessageW(control, CB_SETCURSEL, static_cast<WPARAM>(step.value), 0);
                break;
            // Posted, not sent, so that this tick returns before the dialog handles the click,
            // which may end it or do longer work.
            case Step::Click:
                PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(step.id, BN_CLICKED),
                             reinterpret_cast<LPARAM>(control));
                break;
            // A posted key passes through the dialog's message loop, where Enter and Esc get their
            // meaning. A key sent straight to the control would bypass that.
            case Step::Key:
                // Through the dialog's keyboard handling, as a key press on its focus.
                PostMessageW(GetFocus() != nullptr ? GetFocus() : dialog, WM_KEYDOWN,
                             static_cast<WPARAM>(step.id), 0);
                break;
            // The same system command as the dialog's close box gives.
            case Step::Close:
                PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
                break;
            case Step::Run:
                step.run(dialog);
                break;
        }
    }

    static inline DialogScript* current_ = nullptr;
    // Only the pointer is kept, so the title must outlive the script; callers pass string
    // literals.
    const wchar_t* title_;
    std::vector<Step> steps_;
    std::size_t next_ = 0;
    UINT_PTR timer_ = 0;
};

// The id of the control that edits `name`, or that does `action`.
int EditorId(const char* name) {
    // The results are used without a check, so the name must be that of a known parameter with a
    // control in the layout. Asking the layout keeps the tests free of fixed control numbers.
    return ControlFor(VoiceEditorLayout(), *FindParameter(name))->id;
}
// Actions that exist once per operator, such as copy and paste, need the operator's number; for
// the others the default 0 is right.
int EditorId(EditorAction action, int dx9Operator = 0) {
    return ControlFor(VoiceEditorLayout(), action, dx9Operator)->id;
}

// A list's choice as the user makes it: the selection, then the notification it sends.
Step ChooseAndNotify(int id, int index) {
    // Unlike a Choose step, this one also tells the dialog. CB_SETCURSEL alone sends no
    // CBN_SELCHANGE, so an editor that follows changes as they happen would miss it. Id and index
    // are captured by value because the step runs after this function has returned.
    return {Step::Run, id, L"", index, [id, index](HWND dialog) {
                SendDlgItemMessageW(dialog, id, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
                SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE),
                             reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
            }};
}

TEST(VoiceEditorDialog, BuildsItsControlsFromTheLayoutAndOkKeepsTheChanges) {
    PackedVoice voice = Dx9RoundTrip(PackedVoice{}, 1);
    VoiceEditorSession session(voice);
    // Names transpose as a value to be marked; its label must then end in an asterisk.
    EditorStart start{voice, false, {FindParameter("transpose")}};
    std::wstring transposeLabel;
    bool pasteGreyedFirst = false;
    // The level is emptied first, so that typing 42 does not add to the old digits. The Run step
    // comes before Copy, to see the paste button of operator 3 while nothing has been copied.
    DialogScript script(L"Edit Voice",
                        {{Step::SetText, EditorId("op1.level"), L""},
                         {Step::Type, EditorId("op1.level"), L"42"},
                         ChooseAndNotify(EditorId("algorithm"), 7),
                         {Step::Run, 0, L"", 0,
                          [&](HWND dialog) {
                              pasteGreyedFirst = !IsWindowEnabled(
                                  GetDlgItem(dialog, EditorId(EditorAction::PasteOperator, 3)));
                              wchar_t text[32] = {};
                              // A field's label has the id just below the field's own, which is
                              // how the text of the transpose label is found.
                              GetDlgItemTextW(dialog, EditorId("transpose") - 1, text, 32);
                              transposeLabel = text;
                          }},
                         {Step::Click, EditorId(EditorAction::CopyOperator, 1)},
                         {Step::Click, EditorId(EditorAction::PasteOperator, 3)},
                         {Step::Click, EditorId(EditorAction::Ok)}});
    EXPECT_TRUE(RunVoiceEditorDialog(GetModuleHandleW(nullptr), nullptr, session, start));
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(session.Value(*FindParameter("op1.level")), 42);
    // Operator 3 was not edited itself: its 42 shows that Copy took operator 1's changed level and
    // that Paste was usable by then.
    EXPECT_EQ(session.Value(*FindParameter("op3.level")), 42) << "pasted from operator 1";
    // Row 7 of the list stands for the stored value 31, so the rows of the algorithm list are not
    // the values themselves.
    EXPECT_EQ(session.Value(*FindParameter("algorithm")), 31);
    EXPECT_TRUE(pasteGreyedFirst);
    EXPECT_EQ(transposeLabel, L"Transpose *") << "a marked value";
}

TEST(VoiceEditorDialog, CancelAndTheCloseBoxEndItWithoutOk) {
    const PackedVoice voice = Dx9RoundTrip(PackedVoice{}, 1);
    // Both ways out get a session and a script of their own, so the second run starts from the
    // unchanged voice.
    for (const Step& end : {Step{Step::Click, EditorId(EditorAction::Cancel)}, Step{Step::Close}}) {
        VoiceEditorSession session(voice);
        DialogScript script(L"Edit Voice", {{Step::SetText, EditorId("lfo.speed"), L"77"}, end});
        EXPECT_FALSE(RunVoiceEditorDialog(GetModuleHandleW(nullptr), nullptr, session, {}));
        EXPECT_TRUE(script.Finished());
        // Changes reach the session as they are made, and leaving without OK does not take them
        // back. It is the false result that tells the caller not to use them.
        EXPECT_EQ(session.Value(*FindParameter("lfo.speed")), 77) << "the session saw the change";
    }
}

TEST(VoiceEditorDialog, StoresTheEditedVoiceAsTheVoiceChosen) {
    const PackedVoice voice = Dx9RoundTrip(PackedVoice{}, 1);
    VoiceEditorSession session(voice);
    std::vector<std::pair<PackedVoice, int>> stored;
    // Takes the place of the real store and records what it is given. The 7 passed after it is the
    // voice number the dialog offers at first.
    session.SetStoreOnDx9(
        [&stored](const PackedVoice& v, int dx9Voice) {
            stored.emplace_back(v, dx9Voice);
            return true;
        },
        7);
    const int voiceId = EditorId(EditorAction::StoreVoice);
    std::wstring offered;
    bool enabled = false;
    // The script reads the offered number, edits a level, types another voice number and stores
    // before it cancels. That order shows that a store uses the edited voice and the typed number.
    DialogScript script(L"Edit Voice", {{Step::Run, 0, L"", 0,
                                         [&](HWND dialog) {
                                             wchar_t text[8] = {};
                                             GetDlgItemTextW(dialog, voiceId, text, 8);
                                             offered = text;
                                             enabled = IsWindowEnabled(GetDlgItem(
                                                 dialog, EditorId(EditorAction::StoreOnDx9)));
                                         }},
                                        {Step::SetText, EditorId("op1.level"), L""},
                                        {Step::Type, EditorId("op1.level"), L"42"},
                                        {Step::SetText, voiceId, L""},
                                        {Step::Type, voiceId, L"12"},
                                        {Step::Click, EditorId(EditorAction::StoreOnDx9)},
                                        {Step::Click, EditorId(EditorAction::Cancel)}});
    // Cancel gives false although the voice was stored: storing happens on its own click and does
    // not depend on how the dialog ends.
    EXPECT_FALSE(RunVoiceEditorDialog(GetModuleHandleW(nullptr), nullptr, session, {}));
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(offered, L"7");
    EXPECT_TRUE(enabled);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].second, 12);
    EXPECT_EQ(ReadParameter(stored[0].first, *FindParameter("op1.level")), 42);
}

// What the user does in the dialog and the name it must give; no value means that the rename was
// abandoned.
struct RenameCase {
    const char* name;
    std::vector<Step> steps;
    std::optional<std::string> expected;
    friend void PrintTo(const RenameCase& c, std::ostream* os) { *os << c.name; }
};

class RenameDialogTest : public ::testing::TestWithParam<RenameCase> {};

TEST_P(RenameDialogTest, GivesWhatTheUserChose) {
    // The script is ready before the dialog opens, since RunRenameDialog returns only when the
    // dialog has closed.
    DialogScript script(L"Rename Patch", GetParam().steps);
    EXPECT_EQ(RunRenameDialog(GetModuleHandleW(nullptr), nullptr, "BRASS   1 "),
              GetParam().expected);
    EXPECT_TRUE(script.Finished());
}

// Setting the text directly passes the twelve characters of the first case, while typing twelve
// stops at ten. Esc leaves the dialog open, so the OK after it still returns the unchanged
// starting name.
INSTANTIATE_TEST_SUITE_P(
    Cases, RenameDialogTest,
    ::testing::Values(
        RenameCase{"OkGivesTheWholeText",
                   {{Step::SetText, ToInt(RenameId::Edit), L"Набор €12345"},
                    {Step::Click, ToInt(RenameId::Ok)}},
                   "Набор €12345"},
        RenameCase{"TypingStopsAtTenCharacters",
                   {{Step::SetText, ToInt(RenameId::Edit), L""},
                    {Step::Type, ToInt(RenameId::Edit), L"ABCDEFGHIJKL"},
                    {Step::Click, ToInt(RenameId::Ok)}},
                   "ABCDEFGHIJ"},
        RenameCase{"EnterIsOk",
                   {{Step::SetText, ToInt(RenameId::Edit), L"HORN"}, {Step::Key, VK_RETURN}},
                   "HORN"},
        RenameCase{"EscDoesNothing",
                   {{Step::Key, VK_ESCAPE}, {Step::Click, ToInt(RenameId::Ok)}},
                   "BRASS   1 "},
        RenameCase{"CancelGivesNothing", {{Step::Click, ToInt(RenameId::Cancel)}}, std::nullopt},
        RenameCase{"CloseBoxCancels", {{Step::Close}}, std::nullopt}),
    [](const ::testing::TestParamInfo<RenameCase>& info) { return info.param.name; });

// What the user does and the settings that must come back; no value stands for a dialog left
// without OK.
struct SettingsCase {
    const char* name;
    std::vector<Step> steps;
    std::optional<Settings> expected;
    friend void PrintTo(const SettingsCase& c, std::ostream* os) { *os << c.name; }
};

// The check boxes, then the channel; the rest as a new Settings has it.
Settings Chosen(bool listClear, bool remove, bool send, bool autoSelect, bool warn, int channel) {
    // The warning box is the fifth argument although it is set first. The channel is used without
    // a check, so it must be a number that FromNumber accepts.
    Settings settings;
    settings.warnDx9Refusals = warn;
    settings.confirmListClear = listClear;
    settings.confirmRemove = remove;
    settings.confirmSend = send;
    settings.autoSelectLoaded = autoSelect;
    settings.sendMidiChannel = *MidiChannel::FromNumber(channel);
    return settings;
}

class SettingsDialogTest : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(SettingsDialogTest, GivesWhatTheUserChose) {
    // Starts on channel 16, which the first case must get back untouched: it shows that the list
    // opens on the given channel.
    Settings start;
    start.sendMidiChannel = *MidiChannel::FromNumber(16);
    DialogScript script(L"Korvane Settings", GetParam().steps);
    const std::optional<Settings> chosen =
        RunSettingsDialog(GetModuleHandleW(nullptr), nullptr, start);
    EXPECT_TRUE(script.Finished());
    // Both must have a value or both must have none; only then are the values read. The cases that
    // cancel end at the return below.
    ASSERT_EQ(chosen.has_value(), GetParam().expected.has_value());
    if (!chosen)
        return;
    // Compared one by one, so that a failure names the setting that differs.
    EXPECT_EQ(chosen->confirmListClear, GetParam().expected->confirmListClear);
    EXPECT_EQ(chosen->confirmRemove, GetParam().expected->confirmRemove);
    EXPECT_EQ(chosen->confirmSend, GetParam().expected->confirmSend);
    EXPECT_EQ(chosen->autoSelectLoaded, GetParam().expected->autoSelectLoaded);
    EXPECT_EQ(chosen->warnDx9Refusals, GetParam().expected->warnDx9Refusals);
    EXPECT_EQ(chosen->sendMidiChannel.Number(), GetParam().expected->sendMidiChannel.Number());
}

// "Prepare DX9" in the MIDI part acts on the channel the dialog shows, and leaves it open.
TEST(SettingsDialogPrepare, PreparesOnTheShownChannelAndKeepsTheDialogOpen) {
    Settings start;
    std::vector<int> prepared;
    // The list's rows count from 0 and the channels from 1, so row 4 must arrive in the callback
    // as channel 5. The Cancel step can play only if the dialog stayed open after the button.
    DialogScript script(L"Korvane Settings", {{Step::Choose, ToInt(SettingsId::Channel), L"", 4},
                                              {Step::Click, ToInt(SettingsId::PrepareDx9)},
                                              {Step::Click, ToInt(SettingsId::Cancel)}});
    const std::optional<Settings> chosen = RunSettingsDialog(
        GetModuleHandleW(nullptr), nullptr, start,
        [&prepared](MidiChannel channel) { prepared.push_back(channel.Number()); });
    EXPECT_TRUE(script.Finished());
    // Cancel gives no settings, yet the DX9 was prepared: the button acts at once and does not
    // wait for OK.
    EXPECT_FALSE(chosen.has_value());
    EXPECT_EQ(prepared, std::vector<int>{5});
}

// The first case shows the starting state of the boxes, all on except automatic selection. The
// second turns each of the five the other way and takes row 2, channel 3, so a box that is not
// read back is noticed.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsDialogTest,
    ::testing::Values(SettingsCase{"OkKeepsChannel16",
                                   {{Step::Click, ToInt(SettingsId::Ok)}},
                                   Chosen(true, true, true, false, true, 16)},
                      SettingsCase{
                          "OkTakesEveryBoxAndTheChannel",
                          {{Step::Check, ToInt(SettingsId::ConfirmListClear), L"", BST_UNCHECKED},
                           {Step::Check, ToInt(SettingsId::ConfirmRemove), L"", BST_UNCHECKED},
                           {Step::Check, ToInt(SettingsId::ConfirmSend), L"", BST_UNCHECKED},
                           {Step::Check, ToInt(SettingsId::AutoSelect), L"", BST_CHECKED},
                           {Step::Check, ToInt(SettingsId::WarnDx9Refusals), L"", BST_UNCHECKED},
                           {Step::Choose, ToInt(SettingsId::Channel), L"", 2},
                           {Step::Click, ToInt(SettingsId::Ok)}},
                          Chosen(false, false, false, true, false, 3)},
                      SettingsCase{"CancelChangesNothing",
                                   {{Step::Check, ToInt(SettingsId::AutoSelect), L"", BST_CHECKED},
                                    {Step::Click, ToInt(SettingsId::Cancel)}},
                                   std::nullopt},
                      SettingsCase{"EscCancels", {{Step::Key, VK_ESCAPE}}, std::nullopt},
                      SettingsCase{"CloseBoxCancels", {{Step::Close}}, std::nullopt}),
    [](const ::testing::TestParamInfo<SettingsCase>& info) { return info.param.name; });

// One search: the list that has the focus, what the user enters, and the positions that must be
// selected afterwards in each of the two lists.
struct FindCase {
    const char* name;
    MainWindowId focusedList;
    std::vector<Step> steps;
    std::vector<int> availableFound;
    std::vector<int> setFound;
    friend void PrintTo(const FindCase& c, std::ostream* os) { *os << c.name; }
};

class FindTest : public MainWindowTest, public ::testing::WithParamInterface<FindCase> {};

TEST_P(FindTest, SelectsWhatTheUserLookedForInTheFocusedList) {
    // The bank gives LVOICE 1, RVOICE 2, LVOICE 3 and RVOICE 4, and both lists hold all four, so a
    // search in the wrong list would show.
    ImportDx9Bank("LRLR");
    window->AvailableList().SetAllSelected(true);
    Command(MainWindowId::Transfer);
    window->AvailableList().SetAllSelected(false);
    Command(GetParam().focusedList, LBN_SETFOCUS);

    // Must stand before the command below, which does not return until the Find dialog has closed.
    DialogScript script(L"Find", GetParam().steps);
    Command(MainWindowId::MenuFind);  // Ctrl+F
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(window->AvailableList().SelectedPositions(), GetParam().availableFound);
    EXPECT_EQ(window->SetList().SelectedPositions(), GetParam().setFound);
}

// "rvoice" finds positions 1 and 3 whatever the case of the letters, and "voice 3" finds position
// 2. With Esc the text would match all four entries, so the empty result shows that no search was
// made.
INSTANTIATE_TEST_SUITE_P(
    Cases, FindTest,
    ::testing::Values(
        FindCase{
            "OkFindsInTheAvailableList",
            MainWindowId::AvailableList,
            {{Step::SetText, ToInt(FindId::Edit), L"rvoice"}, {Step::Click, ToInt(FindId::Ok)}},
            {1, 3},
            {}},
        FindCase{"EnterFindsInTheSetList",
                 MainWindowId::SetList,
                 {{Step::Type, ToInt(FindId::Edit), L"voice 3"}, {Step::Key, VK_RETURN}},
                 {},
                 {2}},
        FindCase{"EscFindsNothing",
                 MainWindowId::SetList,
                 {{Step::SetText, ToInt(FindId::Edit), L"voice"}, {Step::Key, VK_ESCAPE}},
                 {},
                 {}}),
    [](const ::testing::TestParamInfo<FindCase>& info) { return info.param.name; });

// The height of a line of text in the font of `control`.
LRESULT TextLineHeight(HWND control) {
    // A device context starts with the system font, so the control's own is selected for
    // measuring. The old font goes back before the context is released.
    HDC dc = GetDC(control);
    HGDIOBJ old =
        SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0)));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return metrics.tmHeight;
}

// The colour one row of an owner-drawn list shows where its mark goes: inside the disc,
// above its bar; inside the fitted mark's square, above its tick.
COLORREF MarkColour(const ListBoxPatchList& list, int position) {
    // Draws one row into a bitmap with the structure a WM_DRAWITEM would carry and reads a single
    // pixel. Nothing has to be on the screen, so it works while the window is hidden.
    const int height = static_cast<int>(SendMessageW(list.Handle(), LB_GETITEMHEIGHT, 0, 0));
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // Made to match the screen, not the memory context, which starts out monochrome and would give
    // a bitmap without colours.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 200, height);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_LISTBOX;
    // The structure began as zeros, so no selected or focused state is set and the row is drawn on
    // its normal background.
    item.itemID = static_cast<UINT>(position);
    item.itemAction = ODA_DRAWENTIRE;
    item.hwndItem = list.Handle();
    item.hDC = dc;
    item.rcItem = RECT{0, 0, 200, height};
    list.Draw(item);
    // The point scales with the row height: at 16 pixels x is 1 + 8 = 9 and y is 48 / 10 + 1 = 5,
    // in whole numbers. An entry without a mark shows its background there.
    const COLORREF colour = GetPixel(dc, 1 + height / 2, height * 3 / 10 + 1);
    // A bitmap must not be deleted while it is selected into a context, so the old one is put back
    // first.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return colour;
}

TEST_F(MainWindowTest, TheAboutBoxShowsTheProjectVersion) {
    std::wstring shown;
    DialogScript script(
        L"About Korvane",
        {{Step::Run, 0, L"", 0,
          [&shown](HWND dialog) { shown = Text(GetDlgItem(dialog, ToInt(AboutId::Version))); }},
         {Step::Click, ToInt(AboutId::Ok)}});
    Command(MainWindowId::MenuAbout);
    EXPECT_TRUE(script.Finished());
    // The two literals are joined by the compiler and the narrow one becomes wide, so the version
    // macro has to be a string literal.
    EXPECT_EQ(shown, L"Korvane V" KORVANE_VERSION);
}

TEST_F(MainWindowTest, BothListsMarkWhatTheDx9RefusesAndTellWhatItMakesOfEachEntry) {
    ImportDx9Bank("LRC");
    window->AvailableList().SetAllSelected(true);
    Command(MainWindowId::Transfer);
    const std::string refusal = "Algorithm 18: the DX9 cannot load this voice";
    for (const MainWindowId id : {MainWindowId::AvailableList, MainWindowId::SetList}) {
        SCOPED_TRACE(NameOf(id));
        // The window hands its lists out as PatchList; the handle, the marks and the drawing are
        // reached through the Win32 type.
        const auto& list = static_cast<const ListBoxPatchList&>(
            id == MainWindowId::SetList ? window->SetList() : window->AvailableList());
        EXPECT_TRUE(GetWindowLongPtrW(list.Handle(), GWL_STYLE) & LBS_OWNERDRAWFIXED);
        EXPECT_EQ(list.Label(1), "[002] RVOICE 2  ");
        EXPECT_EQ(list.Mark(0), (EntryMark{false,
                                           "Loads as DX9 algorithm 5; the DX9 keeps it "
                                           "unchanged"}));
        EXPECT_EQ(list.Mark(1), (EntryMark{true, refusal}));
        EXPECT_EQ(list.Mark(2).tooltip,
                  "Loads as DX9 algorithm 5. The DX9 changes it:\n- pitch envelope is ignored");
        // Entry 0 loads as it is, so its tooltip has text but its row shows only the window
        // background where a mark would be.
        EXPECT_EQ(MarkColour(list, 0), GetSysColor(COLOR_WINDOW));
        EXPECT_EQ(MarkColour(list, 1), RGB(0xD0, 0x20, 0x20));
        // The marks are as high as the text line: the rows keep the font's height.
        EXPECT_EQ(SendMessageW(list.Handle(), LB_GETITEMHEIGHT, 0, 0),
                  TextLineHeight(list.Handle()));
    }

    // Renaming replaces the set's entry: the new one keeps the mark, under its new label.
    window->SetList().SetAllSelected(false);
    window->SetList().Select(1);
    Command(MainWindowId::SetList, LBN_SELCHANGE);
    DialogScript script(L"Rename Patch", {{Step::SetText, ToInt(RenameId::Edit), L"BAD ALG"},
                                          {Step::Click, ToInt(RenameId::Ok)}});
    Command(MainWindowId::Rename);
    EXPECT_TRUE(script.Finished());
    const auto& set = static_cast<const ListBoxPatchList&>(window->SetList());
    // The number in brackets survives the rename, and the new name is not padded with blanks to
    // its full length.
    EXPECT_EQ(set.Label(1), "[002] BAD ALG");
    EXPECT_EQ(set.Mark(1), (EntryMark{true, refusal}));
}

// The tooltips of the marks are made when the mouse first moves over a list, and give the
// text of the entry under it.
TEST_F(MainWindowTest, AListMakesItsTooltipWhenTheMouseFirstMovesOverIt) {
    ImportDx9Bank("LRC");
    const auto& list = static_cast<const ListBoxPatchList&>(window->AvailableList());
    // Tooltips are top-level windows with an owner and not children, so they are searched among
    // the thread's windows and kept if the main window owns them.
    const auto tooltips = [this] {
        std::vector<HWND> found;
        const auto collect = [](HWND candidate, LPARAM data) -> BOOL {
            auto& context = *reinterpret_cast<std::pair<HWND, std::vector<HWND>*>*>(data);
            if (ClassOf(candidate) == L"tooltips_class32" &&
                GetWindow(candidate, GW_OWNER) == context.first)
                context.second->push_back(candidate);
            return TRUE;
        };
        // The callback has no captures and gets one LPARAM; the pair carries both the owner to
        // compare with and the list to fill.
        std::pair<HWND, std::vector<HWND>*> context{window->Handle(), &found};
        EnumThreadWindows(GetCurrentThreadId(), collect, reinterpret_cast<LPARAM>(&context));
        return found;
    };
    EXPECT_TRUE(tooltips().empty()) << "none before the mouse comes";

    // Entry 2 is the C voice, which loads with changes. The point in the middle of its row decides
    // whose text the tooltip gives later.
    RECT entry;
    SendMessageW(list.Handle(), LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&entry));
    const LPARAM point = MAKELPARAM((entry.left + entry.right) / 2, (entry.top + entry.bottom) / 2);
    SendMessageW(list.Handle(), WM_MOUSEMOVE, 0, point);
    SendMessageW(list.Handle(), WM_MOUSEMOVE, 0, point);
    const std::vector<HWND> made = tooltips();
    ASSERT_EQ(made.size(), 1u) << "one, however often the mouse moves";

    // Asks for the text as the tooltip control itself would when it is about to appear, so the
    // test need not wait for one to be shown.
    NMTTDISPINFOW info{};
    info.hdr.hwndFrom = made.front();
    info.hdr.code = TTN_GETDISPINFOW;
    SendMessageW(list.Handle(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
    ASSERT_NE(info.lpszText, nullptr);
    // The same text as the entry's mark, but with CR LF where the mark has a bare line feed.
    EXPECT_STREQ(info.lpszText,
                 L"Loads as DX9 algorithm 5. The DX9 changes it:\r\n- pitch envelope is ignored");
}

TEST_F(MainWindowTest, ReceiveFromDx9BringsTheDumpInAndEndsByItself) {
    ScriptedMidiInputBackend input;
    input.devices = {{"Serial MIDI In", true}, {"DX9 In", true}};
    application->SetMidiInput(&input);
    // The device is picked by its name in the settings. It is the second one listed, so the dialog
    // must open number 1.
    application->library().settings.receiveMidiDevice = "DX9 In";
    std::vector<std::uint8_t> sent = testing::Dx9KindsBank("LRC");
    sent.pop_back();  // the DX9 sends no final 0xF7
    // The poll is the dialog's timer, here sent at once after each delivery.
    const auto deliver = [&](HWND dialog, std::span<const std::uint8_t> bytes) {
        // The bytes come from another thread, as from a real driver, and the dialog takes them in
        // when its timer message arrives.
        ASSERT_TRUE(input.DeliverFromThread(bytes, 100));
        SendMessageW(dialog, WM_TIMER, 1, 0);
    };
    // Neither step closes the dialog. If it did not end by itself once the dump was complete, the
    // command below would not return.
    DialogScript script(
        L"Receive from DX9",
        {{.kind = Step::Run,
          .run =
              [&](HWND dialog) {
                  EXPECT_EQ(Text(GetDlgItem(dialog, ToInt(ReceiveId::Device))), L"DX9 In");
                  EXPECT_NE(Text(GetDlgItem(dialog, ToInt(ReceiveId::Steps)))
                                .find(L"\"MIDI TRANSMIT ?\""),
                            std::wstring::npos);
                  EXPECT_EQ(Text(GetDlgItem(dialog, ToInt(ReceiveId::Status))),
                            L"Waiting for the DX9...");
                  EXPECT_EQ(input.opened, std::vector<int>{1});
                  HWND start = GetDlgItem(dialog, ToInt(ReceiveId::StartFromKorvane));
                  EXPECT_EQ(Text(start), L"Start the dump from Korvane");
                  EXPECT_TRUE(IsWindowEnabled(start));
                  // The dump is delivered in two parts, 2000 bytes here and the remaining 2103 of
                  // 4103 in the next step, so that the progress can be read halfway.
                  deliver(dialog, std::span<const std::uint8_t>(sent).first(2000));
                  HWND bar = GetDlgItem(dialog, ToInt(ReceiveId::Progress));
                  EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), 2000);
                  // With FALSE the message returns the upper end of the range. It is the full 4104
                  // bytes, including the final byte that this sender leaves out.
                  EXPECT_EQ(SendMessageW(bar, PBM_GETRANGE, FALSE, 0), 4104);
                  EXPECT_EQ(Text(GetDlgItem(dialog, ToInt(ReceiveId::Bytes))),
                            L"2000 of 4104 bytes");
              }},
         {.kind = Step::Run, .run = [&](HWND dialog) {
              deliver(dialog, std::span<const std::uint8_t>(sent).subspan(2000));
          }}});
    Command(MainWindowId::MenuReceive);  // Ctrl+R
    EXPECT_TRUE(script.Finished());
    // By the time the command returns, the input is closed and the received voices are in the
    // list.
    EXPECT_FALSE(input.IsOpen());
    EXPECT_EQ(window->AvailableList().Count(), 3);
    EXPECT_EQ(window->AvailableList().Label(2), "[003] CVOICE 3  ");
    EXPECT_EQ(application->settings().receiveMidiDevice, "DX9 In");
}

TEST_F(MainWindowTest, ReceiveFromDx9WithoutInputSaysSo) {
    ScriptedMidiInputBackend input;
    application->SetMidiInput(&input);
    const auto saysSo = [](HWND dialog) {
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, ToInt(ReceiveId::Device))));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, ToInt(ReceiveId::StartFromKorvane))));
        // Searching backwards from position 0 can match only at the start, so a result of 0 means
        // that the status begins with this text.
        EXPECT_EQ(
            Text(GetDlgItem(dialog, ToInt(ReceiveId::Status))).rfind(L"There is no MIDI input", 0),
            0u);
    };
    DialogScript script(L"Receive from DX9", {{.kind = Step::Run, .run = saysSo},
                                              {Step::Click, ToInt(ReceiveId::Cancel)}});
    Command(MainWindowId::MenuReceive);
    EXPECT_TRUE(script.Finished());
    // With no device to choose, nothing was opened, and the dialog stays until Cancel ends it.
    EXPECT_TRUE(input.opened.empty());
    EXPECT_EQ(window->AvailableList().Count(), 0);
}

TEST(EditOutputPaneTest, BreaksLinesOnlyAtCrLfAndAppendsAtTheEnd) {
    // A bare control without a parent: the pane is tested without the main window and must be
    // destroyed by the test.
    HWND edit = CreateWindowExW(0, L"Edit", L"", ES_MULTILINE | ES_AUTOHSCROLL | ES_AUTOVSCROLL, 0,
                                0, 100, 100, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(edit, nullptr);
    EditOutputPane pane;
    // Text given before Attach is kept and appears as the first line once the control is there.
    pane.AppendAtEnd("early\r\n");  // before the control is attached
    pane.Attach(edit);
    // The CR ends one call and its LF starts the next, and the two still count as one line break.
    // The lone LF and CR in the middle of the second text become blanks, giving "second still
    // second".
    pane.AppendAtEnd("first\r");
    pane.AppendAtEnd("\nsecond\nstill\rsecond\r\n");
    // Selects text near the start. An append that used the current selection would replace it
    // instead of adding at the end.
    SendMessageW(edit, EM_SETSEL, 0, 3);
    pane.AppendAtEnd("Набор\r\n");
    EXPECT_EQ(Text(edit), L"early\r\nfirst\r\nsecond still second\r\nНабор\r\n");
    // Four lines of text and the empty one after the last CR LF make 5; for the same reason an
    // empty pane counts 1.
    EXPECT_EQ(pane.LineCount(), 5);
    pane.Clear();
    EXPECT_EQ(Text(edit), L"");
    EXPECT_EQ(pane.LineCount(), 1);
    DestroyWindow(edit);
}

TEST(ListBoxPatchListTest, KeepsLabelsAndSelectionsInTheListBox) {
    HWND box = CreateWindowExW(0, L"ListBox", L"", LBS_EXTENDEDSEL, 0, 0, 100, 100, nullptr,
                               nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(box, nullptr);
    ListBoxPatchList list;
    list.Attach(box);
    EXPECT_EQ(list.Append("[001] ZETA      "), 0);
    EXPECT_EQ(list.Append("[002] ALPHA     "), 1);  // unsorted: appended last
    // Goes between the two entries, so the order is ZETA, the new one, ALPHA. Position 5 lies
    // beyond the three entries and is refused, and a label asked for there is empty.
    EXPECT_TRUE(list.Insert(1, "[003] Набор €"));
    EXPECT_FALSE(list.Insert(5, "[004] BEYOND"));
    EXPECT_EQ(list.Label(1), "[003] Набор €");
    EXPECT_EQ(list.Label(7), "");

    list.SelectRange(1, 99);  // clipped to the list
    EXPECT_EQ(list.SelectedPositions(), (std::vector<int>{1, 2}));
    // Adds to the selection instead of replacing it, which is why tests that want a single entry
    // clear the list first.
    list.Select(0);
    EXPECT_EQ(list.SelectedPositions(), (std::vector<int>{0, 1, 2}));
    list.SetAllSelected(false);
    EXPECT_TRUE(list.SelectedPositions().empty());
    list.SetAllSelected(true);
    // The two entries left move up to positions 0 and 1 and keep their selection.
    list.Delete(0);
    EXPECT_EQ(list.SelectedPositions(), (std::vector<int>{0, 1}));
    EXPECT_EQ(list.Count(), 2);
    list.RemoveAll();
    EXPECT_EQ(list.Count(), 0);
    DestroyWindow(box);
}

TEST(ListBoxPatchListTest, ShowsControlCharactersVisiblyAndKeepsTheLabel) {
    HWND box = CreateWindowExW(0, L"ListBox", L"", LBS_EXTENDEDSEL, 0, 0, 100, 100, nullptr,
                               nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(box, nullptr);
    ListBoxPatchList list;
    list.Attach(box);
    // Octal escapes take at most three digits, so the B and C after them are letters of their own.
    const std::string label = "[001] A\001B\177C  ";
    list.Append(label);
    list.Insert(0, "[002] \x1F");
    wchar_t shown[32] = {};
    SendMessageW(box, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(shown));
    // The control character 1 is shown as its visible picture, U+2401, while character 127 goes to
    // the list box unchanged. The label given back is the original text, not the one shown.
    EXPECT_STREQ(shown, L"[001] A\u2401B\177C  ");
    EXPECT_EQ(list.Label(1), label);
    EXPECT_EQ(list.Label(0), "[002] \x1F");
    // After a deletion the labels must have moved up with their rows, or position 0 would still
    // give the deleted text.
    list.Delete(0);
    EXPECT_EQ(list.Label(0), label);
    DestroyWindow(box);
}

TEST(ListBoxPatchListTest, ShowEntryScrollsOnlyAsFarAsNeeded) {
    HWND box = CreateWindowExW(0, L"ListBox", L"", LBS_EXTENDEDSEL | WS_VSCROLL, 0, 0, 100, 100,
                               nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(box, nullptr);
    ListBoxPatchList list;
    list.Attach(box);
    for (int i = 0; i < 50; ++i)
        list.Append("[" + std::to_string(i) + "]");
    RECT client;
    GetClientRect(box, &client);
    // Counts the rows that fit completely; the expected positions follow from it, so the test does
    // not depend on the font's height.
    const int shown = client.bottom / static_cast<int>(SendMessageW(box, LB_GETITEMHEIGHT, 0, 0));
    // With a single row in view, the second step's position would lie below it, and it could not
    // show that an entry in view leaves the list where it is.
    ASSERT_GT(shown, 1);
    // The steps run in this order and each starts from the view the last one left. With 6 rows,
    // entry 40 puts 35 at the top, 36 is then already in view, 3 moves the top to 3, and 99
    // changes nothing.
    struct {
        int position;
        int top;  // the first entry in view afterwards
    } const steps[] = {
        {40, 40 - shown + 1},              // below the view: it becomes the last one in view
        {40 - shown + 2, 40 - shown + 1},  // in view: nothing moves
        {3, 3},                            // above the view: it becomes the first
        {99, 3},                           // no such entry
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.position);
        list.ShowEntry(step.position);
        EXPECT_EQ(SendMessageW(box, LB_GETTOPINDEX, 0, 0), step.top);
    }
    DestroyWindow(box);
}

// Runs the window's messages until the fit under way is done, as its loop does.
void FinishFit(Application& application) {
    MSG message;
    // GetMessageW waits for the next timer tick. It returns 0 for a quit message and -1 on
    // failure, and both end the loop even if the fit is not done.
    while (application.fitRunning() && GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

TEST_F(MainWindowTest, FitToDx9FitsAnEntryPerTimerTickAndMarksItInTheList) {
    ImportDx9Bank("LR");
    HMENU menu = GetMenu(window->Handle());
    const auto greyed = [&] {
        return (GetMenuState(menu, static_cast<UINT>(ToInt(MainWindowId::MenuFitToDx9)),
                             MF_BYCOMMAND) &
                MF_GRAYED) != 0;
    };
    window->AvailableList().SetAllSelected(false);
    Command(MainWindowId::AvailableList, LBN_SELCHANGE);
    EXPECT_TRUE(greyed()) << "nothing selected";
    window->AvailableList().SetAllSelected(true);
    Command(MainWindowId::AvailableList, LBN_SELCHANGE);
    EXPECT_FALSE(greyed());

    Command(MainWindowId::ClearOutput);
    // The command only starts the fit. Nothing is fitted before FinishFit lets the timer run, so
    // the state in between can be checked.
    Command(MainWindowId::MenuFitToDx9);
    EXPECT_TRUE(application->fitRunning()) << "the command returns before fitting";
    // The command stays greyed while a fit is running, so a second one cannot be started over it.
    EXPECT_TRUE(greyed());
    ASSERT_NE(Control(MainWindowId::SendProgress), nullptr) << "the fit shows on the bar";
    // Reads the bar's own style, because the hidden main window would make IsWindowVisible say no
    // in either case.
    const auto barShown = [&] {
        return (GetWindowLongPtrW(Control(MainWindowId::SendProgress), GWL_STYLE) & WS_VISIBLE) !=
               0;
    };
    EXPECT_TRUE(barShown());
    FinishFit(*application);
    EXPECT_FALSE(greyed());
    EXPECT_FALSE(barShown());

    const std::string pane = PaneText();
    // The compared text stops just before the number of the chosen DX9 algorithm, which leaves the
    // fit free to choose another one.
    EXPECT_TRUE(
        pane.starts_with("[001] LVOICE 1   : needs no fit: the DX9 plays it as the DX7 does\r\n"
                         "[002] RVOICE 2   : fitted: DX7 algorithm 18 \u2192 DX9 algorithm "))
        << pane;
    const auto& list = static_cast<const ListBoxPatchList&>(window->AvailableList());
    EXPECT_FALSE(list.Mark(0).fitted);
    EXPECT_TRUE(list.Mark(1).fitted);
    EXPECT_TRUE(list.Mark(1).tooltip.starts_with("Fitted to the DX9:\n- DX7 algorithm 18"))
        << list.Mark(1).tooltip;
    // The voice that needed no fit stays without a mark, while the fitted one has changed from
    // refused to the colour of fitted entries.
    EXPECT_EQ(MarkColour(list, 0), GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(MarkColour(list, 1), RGB(0x28, 0xA0, 0x48));
}

// One answer to the question, with the number of dumps that must be sent and whether the voice
// ends up fitted.
struct ChoiceCase {
    const char* name;
    ChoiceId button;
    std::size_t sent;
    bool fitted;
    friend void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.name; }
};

class RefusalQuestionTest : public MainWindowTest,
                            public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(RefusalQuestionTest, OffersFitSendAsIsAndCancel) {
    midi.devices = {{"Zeta Port", true, true}};
    // Puts the refused voice first, and only that one is selected, so the question must name it
    // and not the L voice.
    ImportDx9Bank("RL");
    application->DeviceChosen(0);
    window->AvailableList().SetAllSelected(false);
    window->AvailableList().Select(0);
    Command(MainWindowId::AvailableList, LBN_SELCHANGE);

    // The texts are copied while the dialog is open and compared after it has closed, since its
    // controls are gone by then.
    std::vector<std::wstring> texts;
    DialogScript script(L"DX9 Cannot Load",
                        {{Step::Run, 0, L"", 0,
                          [&](HWND dialog) {
                              for (const ChoiceId id : {ChoiceId::Text, ChoiceId::First,
                                                        ChoiceId::Second, ChoiceId::Cancel})
                                  texts.push_back(Text(GetDlgItem(dialog, ToInt(id))));
                          }},
                         {Step::Click, ToInt(GetParam().button)}});
    Command(MainWindowId::AvailableSend);
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(texts, (std::vector<std::wstring>{
                         L"The DX9 cannot load this voice and will ignore it:\r\n"
                         L"[001] RVOICE 1\r\n\r\nFit it to the DX9 before sending, or send it "
                         L"as it is ?",
                         L"Fit", L"Send As Is", L"Cancel"}));
    // After the answer Fit, the dump goes out only once the fit is done, so it has to run before
    // the count. For the other answers no fit is running and this returns at once.
    FinishFit(*application);
    EXPECT_EQ(midi.sent.size(), GetParam().sent);
    const auto& list = static_cast<const ListBoxPatchList&>(window->AvailableList());
    EXPECT_EQ(list.Mark(0).fitted, GetParam().fitted);
    // Only a fit removes the refusal: a voice sent as it is, or not sent, stays marked as refused.
    EXPECT_EQ(list.Mark(0).refused, !GetParam().fitted);
}

// The answers Fit and Send As Is both send one dump and differ in whether the entry was changed;
// Cancel leaves the entry alone and sends nothing.
INSTANTIATE_TEST_SUITE_P(
    Answers, RefusalQuestionTest,
    ::testing::Values(ChoiceCase{"FitFitsThenSends", ChoiceId::First, 1, true},
                      ChoiceCase{"SendAsIsSends", ChoiceId::Second, 1, false},
                      ChoiceCase{"CancelSendsNothing", ChoiceId::Cancel, 0, false}),
    [](const ::testing::TestParamInfo<ChoiceCase>& info) { return info.param.name; });

}  // namespace
}  // namespace korvane::win32
