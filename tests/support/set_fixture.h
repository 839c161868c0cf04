// A patch library over in-memory lists with a scripted dialog host, filled with entries
// whose labels and records tell them apart.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "library/entry_label.h"
#include "library/patch_library.h"
#include "library/patch_list.h"
#include "report/output_sink.h"
#include "support/scripted_dialogs.h"
#include "support/store_entries.h"
#include "voice/voice.h"

namespace korvane::set_test {

// A record every byte of which is `tag`.
inline PackedVoice Tagged(int tag) {
    PackedVoice record;
    record.fill(static_cast<std::uint8_t>(tag));
    return record;
}

struct TestLibrary {
    explicit TestLibrary(int setListCapacity = -1) : set(setListCapacity) {
        lib.refreshControlStates = [this] { ++refreshes; };
    }

    // Appends entries numbered from the list's count + 1, named "V<number>", with records
    // tagged by their number.
    void AddAvailable(int count) { Add(lib.AvailableStore(), count, 0); }
    // Set entries are numbered from 101 so they never look like available ones.
    void AddSet(int count) { Add(lib.SetStore(), count, 100); }

    std::vector<std::string> Labels(const PatchList& list) const {
        std::vector<std::string> labels;
        for (int i = 0; i < list.Count(); ++i)
            labels.push_back(list.Label(i));
        return labels;
    }

    MemoryPatchList available;
    MemoryPatchList set;
    TextPane pane;
    OutputSink sink{pane};
    PatchLibrary lib{available, set, sink};
    testing::ScriptedDialogs dialogs;
    int refreshes = 0;

  private:
    static void Add(PatchStore& store, int count, int numberBase) {
        for (int i = 0; i < count; ++i) {
            const int number = numberBase + store.Count() + 1;
            testing::AddEntry(store, number, "V" + std::to_string(number), Tagged(number));
        }
    }
};

// On the heap: the stores refer to its lists, so it never moves.
inline std::unique_ptr<TestLibrary> MakeLibrary(int setListCapacity = -1) {
    return std::make_unique<TestLibrary>(setListCapacity);
}

}  // namespace korvane::set_test
