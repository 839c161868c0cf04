// An empty dialog window from a template of the main window's size, frame and font, built and
// run like korvane.exe: the floor its start-up is set against (tools/measure-startup-windows.sh).
// With KORVANE_EXIT_WHEN_SHOWN=1 it reports and quits exactly as Korvane does.
#include <windows.h>

#include "app/platform/win32/exit_when_shown.h"

namespace {

INT_PTR CALLBACK FloorProc(HWND window, UINT message, WPARAM, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            return TRUE;
        case WM_CLOSE:
            DestroyWindow(window);
            return TRUE;
        case WM_DESTROY:
            PostQuitMessage(0);
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
    HWND window = CreateDialogParamW(instance, MAKEINTRESOURCEW(106), nullptr, FloorProc, 0);
    if (window == nullptr)
        return -1;
    ShowWindow(window, showCommand);
    if (korvane::win32::ExitWhenShownRequested())
        korvane::win32::ReportShownAndClose(window);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (!IsDialogMessageW(window, &message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return 0;
}
