// Start-up measurement hook (tools/measure-startup-windows.sh): with KORVANE_EXIT_WHEN_SHOWN=1
// a window prints the wall-clock time at which it was shown, in nanoseconds since the epoch,
// and closes itself once it has been painted, as the user would. Korvane and the floor
// program it is measured against share it, so both report the same moment.
#pragma once

#include <windows.h>

#include <string>

namespace korvane::win32 {

inline bool ExitWhenShownRequested() {
    wchar_t value[4] = {};
    return GetEnvironmentVariableW(L"KORVANE_EXIT_WHEN_SHOWN", value, 4) == 1 && value[0] == L'1';
}

// Call right after ShowWindow.
inline void ReportShownAndClose(HWND window) {
    FILETIME now;
    GetSystemTimePreciseAsFileTime(&now);
    // 100-ns steps since 1601 to nanoseconds since 1970.
    const unsigned long long ticks =
        (static_cast<unsigned long long>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    const unsigned long long ns = (ticks - 116444736000000000ULL) * 100ULL;
    const std::string line = "shown-at-ns " + std::to_string(ns) + "\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line.data(), static_cast<DWORD>(line.size()),
              &written, nullptr);
    // The window and every control paint now; then it is closed as the close box would.
    RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    PostMessageW(window, WM_CLOSE, 0, 0);
}

}  // namespace korvane::win32
