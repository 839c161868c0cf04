// Builds one outgoing DX7/DX9 dump from entries of a patch store.
#pragma once

#include <cstdint>
#include <span>

#include "voice/voice.h"

namespace korvane {

class PatchList;

inline constexpr int kDumpBufferSize = 4104;

// One entry gives a 163-byte single-voice dump named from the entry's label, two to 32 a
// 4104-byte bulk dump with voices named "DX9. n" and 0x2E filler slots. `entries` lists the
// store positions in dump order; empty means positions 0..count-1. `out` must hold 4104
// bytes. Returns the number of bytes written, or -1 (nothing written) when count is outside
// 1..32, channel outside 1..16, `entries` holds fewer than count positions, a position lies
// outside the store, or `out` is smaller than 4104 bytes.
// The dump is always valid SysEx: record bytes are cut to seven bits, and each character of
// a label name outside ASCII goes out as one "?" (before the name is cut to ten bytes).
int BuildVoiceDump(const PatchList& list, int channel, std::span<std::uint8_t> out, int count,
                   std::span<const int> entries, std::span<const PackedVoice> store);

}  // namespace korvane
