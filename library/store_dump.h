// The dump of entries of a store: each entry's record, going out under the name its label shows.
#pragma once

#include <cstdint>
#include <span>

#include "library/patch_list.h"
#include "voice/dump_builder.h"

namespace korvane {

// Builds the dump of `count` entries of a store: those at `entries` in dump order (empty:
// positions 0..count-1). NoSuchEntry when `entries` holds fewer than `count` positions or one
// lies outside the store; the other refusals as BuildVoiceDump gives them.
BuiltDump BuildStoreDump(const PatchList& list, std::span<const PackedVoice> records, int count,
                         std::span<const int> entries, MidiChannel channel,
                         std::span<std::uint8_t> out);

}  // namespace korvane
