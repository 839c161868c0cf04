// Small text helpers shared by every part: printf-style formatting into UTF-8 strings.
#pragma once

#include <string>

namespace korvane {

// printf-style formatting into a std::string (all program text is UTF-8 internally).
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace korvane
