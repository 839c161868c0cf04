// Fuzzes the import of one dump file as the program runs it: the input is written to a dump
// file and, when it holds the marker below, split there into the dump (before) and the name
// file beside it (after); ImportDumpFile then reads both from disk.
//
// Two properties of the input's length pick the library's state, so that a given input always
// runs the same way: an odd length turns AutoSelectLoaded on, and a length whose second bit is
// set starts from an available list that already holds 1000 entries (close to its limit).
// Every record imported is also judged as the DX9 would judge it.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_folder.h"
#include "library/entry_label.h"
#include "library/import.h"
#include "library/patch_library.h"
#include "library/patch_list.h"
#include "report/output_sink.h"
#include "voice/dx9.h"

namespace {

// What the DX9 makes of an imported record is defined whatever its bytes: a verdict that
// agrees with itself, and a round trip that a second trip leaves as it is, with the
// fingerprint of the record and nothing left for the DX9 to change.
bool Dx9ViewIsDefined(const korvane::PackedVoice& record) {
    using namespace korvane;
    const Dx9Verdict verdict = JudgeForDx9(record);
    // A MIDI data byte carries seven bits: the DX9 judges the algorithm byte's low seven.
    if (verdict.algorithm != (record[packed::kAlgorithm] & 0x7F) + 1)
        return false;
    if (verdict.loads != verdict.dx9Algorithm.has_value())
        return false;
    if (verdict.dx9Algorithm && (*verdict.dx9Algorithm < 1 || *verdict.dx9Algorithm > 8))
        return false;
    const PackedVoice back = Dx9RoundTrip(record, 1);
    return Dx9RoundTrip(back, 1) == back && Dx9Fingerprint(back) == Dx9Fingerprint(record) &&
           Dx9Changes(back).empty() && Dx9FingerprintText(Dx9Fingerprint(record)).size() == 16;
}

constexpr std::string_view kNameFileMarker = "~~NAMEFILE~~";
constexpr int kPrefilledEntries = 1000;

// Hands the sink's output to the pane of the current run, so that the library stays from run
// to run (filling its 1000 entries afresh would take most of each run's time) while each run
// gets a pane, and a transcript, of its own.
class ForwardingPane : public korvane::OutputPane {
  public:
    korvane::TextPane* target = nullptr;
    int LineCount() const override { return target->LineCount(); }
    void Clear() override { target->Clear(); }
    void AppendAtEnd(std::string_view text) override { target->AppendAtEnd(text); }
};

struct Harness {
    ForwardingPane pane;
    korvane::OutputSink out{pane};
    korvane::MemoryPatchList available;
    korvane::MemoryPatchList set;
    std::vector<korvane::Entry> prefilled;
    korvane::PatchLibrary lib{available, set, out};

    Harness() {
        for (int i = 0; i < kPrefilledEntries; ++i) {
            korvane::Entry entry;
            entry.id = lib.AvailableStore().NewId();
            entry.number = i + 1;
            entry.name = "FILLER";
            prefilled.push_back(std::move(entry));
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace korvane;
    static Harness* const harness = new Harness;
    const std::filesystem::path& folder = fuzz::FuzzFolder();
    const std::filesystem::path dumpPath = folder / "bank.syx";
    const std::filesystem::path namePath = folder / "bank.txt";

    const std::span<const std::uint8_t> input(data, size);
    const auto marker =
        std::search(input.begin(), input.end(), kNameFileMarker.begin(), kNameFileMarker.end(),
                    [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); });
    const std::size_t dumpSize = static_cast<std::size_t>(marker - input.begin());
    fuzz::WriteBytes(dumpPath, input.first(dumpSize));
    if (marker != input.end()) {
        fuzz::WriteBytes(namePath, input.subspan(dumpSize + kNameFileMarker.size()));
    } else {
        std::error_code error;
        std::filesystem::remove(namePath, error);
    }

    TextPane pane;
    harness->pane.target = &pane;
    PatchLibrary& lib = harness->lib;
    MemoryPatchList& available = harness->available;
    // The stores hold the entries; their lists only show them.
    lib.SetStore().RemoveAll();
    lib.settings = Settings{};
    lib.settings.autoSelectLoaded = (size & 1) != 0;
    const bool nearlyFull = (size & 2) != 0;
    if (nearlyFull) {
        lib.AvailableStore().Assign(harness->prefilled);
    } else {
        lib.AvailableStore().RemoveAll();
    }
    const int before = available.Count();

    const ImportResult result = ImportDumpFile(lib, dumpPath);

    if (result != ImportResult::Read && result != ImportResult::NotRead)
        std::abort();  // the file exists and is readable
    const int count = available.Count();
    if (count < before || count > kAvailableCapacity)
        std::abort();
    for (int position = before; position < count; ++position) {
        if (available.Label(position) != EntryLabel(lib.AvailableStore()[position]))
            std::abort();  // every new label shows its entry
        if (!Dx9ViewIsDefined(lib.AvailableStore().Record(position)))
            std::abort();
    }
    if (pane.Transcript().empty())
        std::abort();
    harness->pane.target = nullptr;
    return 0;
}
