// Text the multimedia system hands over in fixed-size wide buffers (device names, error
// texts), as UTF-8.
#pragma once

#include <cwchar>
#include <string>
#include <string_view>

#include "files/file_system.h"

namespace korvane {

// The text in `buffer` up to its first NUL or its end, whichever comes first.
inline std::string WinmmText(const wchar_t* buffer, std::size_t capacity) {
    static_assert(sizeof(wchar_t) == sizeof(char16_t), "wide text is UTF-16 here");
    return files::Utf16ToUtf8(
        std::u16string_view(reinterpret_cast<const char16_t*>(buffer), wcsnlen(buffer, capacity)));
}

}  // namespace korvane
