// Entries put into a store directly, as an import or a transfer would leave them.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "library/patch_list.h"
#include "library/patch_store.h"
#include "voice/voice.h"

namespace korvane::testing {

inline std::optional<int> AddEntry(PatchStore& store, int number, std::string name,
                                   const PackedVoice& record = {}) {
    Entry entry;
    entry.number = number;
    entry.name = std::move(name);
    entry.record = record;
    return store.Append(std::move(entry));
}

// A store over an in-memory list of its own, for tests that need one store alone.
struct OwnStore {
    explicit OwnStore(int capacity = 1024) : store(list, capacity, lastId) {}
    OwnStore(const OwnStore&) = delete;
    OwnStore& operator=(const OwnStore&) = delete;
    MemoryPatchList list;
    EntryId lastId = 0;
    PatchStore store;
};

// The entry's label as the list shows it, read from the store.
inline std::string LabelAt(const PatchStore& store, int position) {
    return EntryLabel(store[position]);
}

}  // namespace korvane::testing
