// Text crosses the Win32 boundary here: the program works in UTF-8, Windows in UTF-16.
#pragma once

#include <string>
#include <string_view>

namespace korvane::win32 {

// Invalid UTF-8 becomes U+FFFD, as the system converts it.
std::wstring ToWide(std::string_view text);
// An unpaired surrogate becomes U+FFFD.
std::string ToUtf8(std::wstring_view text);

}  // namespace korvane::win32
