// Text the multimedia system hands over in fixed-size wide buffers (device names, error
// texts), as UTF-8.
#pragma once

// clang-format off
#include <windows.h>
#include <mmsystem.h>
// clang-format on

#include <cwchar>
#include <string>
#include <string_view>

#include "files/file_system.h"
#include "report/text.h"

namespace korvane {

// The text in `buffer` up to its first NUL or its end, whichever comes first.
inline std::string WinmmText(const wchar_t* buffer, std::size_t capacity) {
    static_assert(sizeof(wchar_t) == sizeof(char16_t), "wide text is UTF-16 here");
    return files::Utf16ToUtf8(
        std::u16string_view(reinterpret_cast<const char16_t*>(buffer), wcsnlen(buffer, capacity)));
}

// midiOutGetErrorTextW or midiInGetErrorTextW: each direction has its own, though they answer
// alike.
using WinmmGetErrorText = MMRESULT(WINAPI*)(MMRESULT, LPWSTR, UINT);

// The system's text for `code`, or "Error N" for a code it has no text for.
inline std::string WinmmErrorText(MMRESULT code, WinmmGetErrorText getErrorText) {
    constexpr UINT kLength = 256;
    wchar_t text[kLength] = {};
    if (getErrorText(code, text, kLength) != MMSYSERR_NOERROR)
        return Format("Error %u", static_cast<unsigned>(code));
    return WinmmText(text, kLength);
}

}  // namespace korvane
