// The name bytes of a voice record as text.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace korvane {

// Name bytes of a voice record as label text: one character per byte, bytes from 0x80 by
// Windows-1252 (its unassigned bytes as the C1 controls of the same value). Stops at the
// first zero byte.
std::string NameBytesToLabelText(std::span<const std::uint8_t> bytes);

}  // namespace korvane
