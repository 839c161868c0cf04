/*
 * Collects the records at the requested positions, replaces their names with those parsed from the
 * list's labels, and hands the batch to BuildVoiceDump. Refusals decided here return before that
 * call, so nothing has been written to `out` by then.
 */
#include "library/store_dump.h"

#include <vector>

#include "library/entry_label.h"

namespace korvane {

BuiltDump BuildStoreDump(const PatchList& list, std::span<const PackedVoice> records, int count,
                         std::span<const int> entries, MidiChannel channel,
                         std::span<std::uint8_t> out) {
    // Tested before the casts to size_t below, where a negative count would become a huge number.
    if (count < 1)
        return {DumpBuild::NoVoices, 0};
    if (count > kMaxDumpVoices)
        return {DumpBuild::TooManyVoices, 0};
    if (!entries.empty() && entries.size() < static_cast<std::size_t>(count))
        return {DumpBuild::NoSuchEntry, 0};

    std::vector<DumpVoice> voices;
    voices.reserve(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k) {
        const int position = entries.empty() ? k : entries[static_cast<std::size_t>(k)];
        if (position < 0 || static_cast<std::size_t>(position) >= records.size())
            return {DumpBuild::NoSuchEntry, 0};
        DumpVoice& voice = voices.emplace_back();
        // Copied, so the rename below leaves the store's record alone.
        voice.record = records[static_cast<std::size_t>(position)];
        // The name sent and saved is the one the list shows, not the bytes held in the record.
        if (const auto label = ParseEntryLabel(list, position))
            voice.name = label->name;
    }
    return BuildVoiceDump(voices, channel, out);
}

}  // namespace korvane
