// The dump of entries of a store: each entry's record, going out under the entry's name.
#pragma once

#include <cstdint>
#include <span>

#include "library/patch_store.h"
#include "voice/dump_builder.h"

namespace korvane {

// Builds the dump of `count` entries of a store: those at `entries` in dump order (empty:
// positions 0..count-1). NoSuchEntry when `entries` holds fewer than `count` positions or one
// lies outside the store; the other refusals as BuildVoiceDump gives them.
BuiltDump BuildStoreDump(const PatchStore& store, int count, std::span<const int> entries,
                         MidiChannel channel, std::span<std::uint8_t> out);

}  // namespace korvane
