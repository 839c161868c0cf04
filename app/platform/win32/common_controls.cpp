#include "app/platform/win32/common_controls.h"

#include <windows.h>

#include <commctrl.h>

namespace korvane::win32 {

void EnsureCommonControls() {
    static const bool registered = [] {
        INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_BAR_CLASSES | ICC_PROGRESS_CLASS};
        return InitCommonControlsEx(&controls) != FALSE;
    }();
    static_cast<void>(registered);
}

}  // namespace korvane::win32
