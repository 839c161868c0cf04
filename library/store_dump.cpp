#include "library/store_dump.h"

#include <vector>

namespace korvane {

BuiltDump BuildStoreDump(const PatchStore& store, int count, std::span<const int> entries,
                         MidiChannel channel, std::span<std::uint8_t> out) {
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
        if (position < 0 || position >= store.Count())
            return {DumpBuild::NoSuchEntry, 0};
        DumpVoice& voice = voices.emplace_back();
        voice.record = store.Record(position);
        // The name sent and saved is the one the list shows, not the bytes held in the record.
        voice.name = store[position].name;
    }
    return BuildVoiceDump(voices, channel, out);
}

}  // namespace korvane
