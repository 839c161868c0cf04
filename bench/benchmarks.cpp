// The timed cases and the budgets some of them must meet. main() runs the cases, then prints
// each budgeted figure (the median of the repetitions, wall-clock time) beside its budget and
// fails when one is missed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "app/dx9_marks.h"
#include "bench/banks.h"
#include "bench/budgets.h"
#include "convert/fit.h"
#include "convert/four_op.h"
#include "library/entry_label.h"
#include "library/import.h"
#include "library/patch_file.h"
#include "library/patch_library.h"
#include "library/patch_list.h"
#include "library/store_dump.h"
#include "report/output_sink.h"
#include "report/text.h"
#include "sound/engine.h"
#include "voice/dump.h"
#include "voice/dump_builder.h"
#include "voice/dx9.h"

namespace korvane::bench {
namespace {

constexpr int kRepetitions = 5;
constexpr int kBanksToFill = 32;
constexpr int kVoicesPerBank = 32;
constexpr int kSetSize = 20;

// A pane that keeps nothing: shows what the output costs when set against TextPane, which
// keeps a transcript of everything.
class DiscardingPane : public OutputPane {
  public:
    int LineCount() const override { return 1; }
    void Clear() override {}
    void AppendAtEnd(std::string_view text) override { benchmark::DoNotOptimize(text.data()); }
};

enum class PaneKind { Text, Discarding };
const char* PaneName(PaneKind kind) {
    return kind == PaneKind::Text ? "text_pane" : "discarding_pane";
}

// The state one benchmark run works on, as the program holds it (the library on the heap).
struct Harness {
    explicit Harness(PaneKind kind)
        : pane(kind == PaneKind::Text ? std::unique_ptr<OutputPane>(new TextPane)
                                      : std::unique_ptr<OutputPane>(new DiscardingPane)),
          out(*pane),
          lib(std::make_unique<PatchLibrary>(available, set, out)) {}

    std::unique_ptr<OutputPane> pane;
    OutputSink out;
    MemoryPatchList available;
    MemoryPatchList set;
    std::unique_ptr<PatchLibrary> lib;
};

// Bank files with their name files in a scratch folder: bank01.syx, bank01.txt, ...
struct BankFiles {
    explicit BankFiles(const std::vector<Bytes>& banks) {
        for (std::size_t i = 0; i < banks.size(); ++i) {
            const int number = static_cast<int>(i) + 1;
            const std::filesystem::path dump = folder.Path() / Format("bank%02d.syx", number);
            WriteFile(dump, banks[i]);
            WriteFile(DeriveNameFilePath(dump), NameFileText(number));
            dumps.push_back(dump);
        }
    }
    ScratchFolder folder;
    std::vector<std::filesystem::path> dumps;
};

std::span<const std::uint8_t, kFourOpPackedVoiceSize> FourOpRecord(const Bytes& bank, int voice) {
    return std::span<const std::uint8_t>(bank)
        .subspan(kDumpPayloadOffset + kFourOpPackedVoiceSize * static_cast<std::size_t>(voice))
        .first<kFourOpPackedVoiceSize>();
}

void RecogniseAndConvertFourOpBank(benchmark::State& state, BankSource source) {
    const Bytes bank = OneFourOpBank(source);
    Harness h(PaneKind::Text);
    for (auto _ : state) {
        const std::optional<DumpKind> kind = RecogniseDump(bank, h.out);
        benchmark::DoNotOptimize(kind);
        for (int voice = 0; voice < kVoicesPerBank; ++voice) {
            PackedVoice record = ConvertFourOpBulkVoice(FourOpRecord(bank, voice),
                                                        static_cast<unsigned>(voice), h.out);
            benchmark::DoNotOptimize(record);
        }
    }
}

void ConvertFourOpVoice(benchmark::State& state, BankSource source, PaneKind pane) {
    const Bytes bank = OneFourOpBank(source);
    Harness h(pane);
    int voice = 0;
    for (auto _ : state) {
        PackedVoice record =
            ConvertFourOpBulkVoice(FourOpRecord(bank, voice), static_cast<unsigned>(voice), h.out);
        benchmark::DoNotOptimize(record);
        voice = (voice + 1) % kVoicesPerBank;
    }
}

void ImportDx7BankWithNames(benchmark::State& state, BankSource source) {
    const BankFiles files({OneDx7Bank(source)});
    Harness h(PaneKind::Text);
    for (auto _ : state) {
        state.PauseTiming();
        h.available.RemoveAll();
        state.ResumeTiming();
        ImportDumpFile(*h.lib, files.dumps.front());
    }
    if (h.available.Count() != kVoicesPerBank)
        state.SkipWithError("the bank did not give 32 voices");
}

void FillAvailableList(benchmark::State& state, BankSource source, PaneKind pane) {
    const BankFiles files(MixedBanks(source, kBanksToFill));
    Harness h(pane);
    for (auto _ : state) {
        state.PauseTiming();
        h.available.RemoveAll();
        state.ResumeTiming();
        for (const std::filesystem::path& dump : files.dumps)
            ImportDumpFile(*h.lib, dump);
    }
    if (h.available.Count() != kAvailableCapacity)
        state.SkipWithError("the banks did not fill the list");
}

// Filling as above, then what the window shows after every import: the DX9 marks (verdict,
// change list and tooltip) of every entry.
void FillAvailableListWithMarks(benchmark::State& state, BankSource source) {
    const BankFiles files(MixedBanks(source, kBanksToFill));
    Harness h(PaneKind::Text);
    std::size_t marked = 0;
    for (auto _ : state) {
        state.PauseTiming();
        h.available.RemoveAll();
        state.ResumeTiming();
        for (const std::filesystem::path& dump : files.dumps)
            ImportDumpFile(*h.lib, dump);
        const std::vector<EntryMark> marks = Dx9Marks(h.lib->AvailableStore());
        marked = marks.size();
        benchmark::DoNotOptimize(marks.data());
    }
    if (marked != static_cast<std::size_t>(kAvailableCapacity))
        state.SkipWithError("the banks did not fill the list");
}

// The verdict and the fingerprint of every entry of a full available list: what the Edit
// menu's selections compute.
void Dx9VerdictAndFingerprint1024(benchmark::State& state, BankSource source) {
    Harness h(PaneKind::Text);
    const BankFiles files(MixedBanks(source, kBanksToFill));
    for (const std::filesystem::path& dump : files.dumps)
        ImportDumpFile(*h.lib, dump);
    if (h.available.Count() != kAvailableCapacity) {
        state.SkipWithError("the banks did not fill the list");
        return;
    }
    for (auto _ : state) {
        int loading = 0;
        std::uint64_t fingerprints = 0;
        for (const Entry& entry : h.lib->AvailableStore().Entries()) {
            loading += JudgeForDx9(entry.record).loads ? 1 : 0;
            fingerprints ^= Dx9Fingerprint(entry.record);
        }
        benchmark::DoNotOptimize(loading);
        benchmark::DoNotOptimize(fingerprints);
    }
}

// The available list filled from synthesised banks, as the dump builder and the save find it.
void FillFromSynthesisedBanks(Harness& h) {
    const BankFiles files(MixedBanks(BankSource::Synthesised, kBanksToFill));
    for (const std::filesystem::path& dump : files.dumps)
        ImportDumpFile(*h.lib, dump);
}

void BuildBulkDump(benchmark::State& state) {
    Harness h(PaneKind::Text);
    FillFromSynthesisedBanks(h);
    // 32 entries from all over the store, as a selection would give them.
    std::vector<int> entries;
    for (int k = 0; k < kVoicesPerBank; ++k)
        entries.push_back(k * (kAvailableCapacity / kVoicesPerBank) + k % 7);
    std::vector<std::uint8_t> dump(kDumpBufferSize);
    for (auto _ : state) {
        const BuiltDump built =
            BuildStoreDump(h.lib->AvailableStore(), kVoicesPerBank, entries, MidiChannel(), dump);
        benchmark::DoNotOptimize(built.length);
        benchmark::DoNotOptimize(dump.data());
    }
    if (h.available.Count() != kAvailableCapacity)
        state.SkipWithError("the banks did not fill the list");
}

void SaveSetOf20(benchmark::State& state) {
    Harness h(PaneKind::Text);
    FillFromSynthesisedBanks(h);
    for (int k = 0; k < kSetSize; ++k) {
        const int from = k * 37;
        Entry copy = h.lib->AvailableStore()[from];
        copy.id = 0;
        h.lib->SetStore().Append(std::move(copy));
    }
    const ScratchFolder folder;
    const std::filesystem::path target = folder.Path() / "set.syx";
    bool saved = true;
    for (auto _ : state)
        saved = WritePatchFile(*h.lib, target) && saved;
    if (!saved)
        state.SkipWithError("a save failed");
}

// Fits the voices of one DX7 bank to the DX9 in turn, one per repetition, as Fit to DX9 does
// for each selected entry: every layout scored, the best rendered, the losses reported. A fit
// takes from a few milliseconds to several times the median, by how far the voice is from
// what four operators can play, so the figure is the median over the bank's voices rather
// than the mean of however many of them the iterations reached.
void FitOneVoice(benchmark::State& state, BankSource source, bool thorough) {
    const Bytes bank = OneDx7Bank(source);
    constexpr std::size_t kHeader = 6;
    if (bank.size() < kHeader + kVoicesPerBank * kPackedVoiceSize) {
        state.SkipWithError("no DX7 bank");
        return;
    }
    std::vector<PackedVoice> voices(kVoicesPerBank);
    for (std::size_t k = 0; k < voices.size(); ++k) {
        std::copy_n(bank.begin() + static_cast<std::ptrdiff_t>(kHeader + k * kPackedVoiceSize),
                    kPackedVoiceSize, voices[k].begin());
    }
    static std::array<std::size_t, 4> nextOf{};  // the voice the next repetition fits
    std::size_t& next = nextOf[(source == BankSource::Corpus ? 0 : 1) + (thorough ? 2 : 0)];
    FitOptions options;
    options.thorough = thorough;
    for (auto _ : state) {
        const FitResult result = FitToDx9(voices[next], options);
        benchmark::DoNotOptimize(result.voice.data());
        next = (next + 1) % voices.size();
    }
}

template <typename Function, typename... Args>
benchmark::internal::Benchmark* Register(const std::string& name, Function function, Args... args) {
    return benchmark::RegisterBenchmark(name.c_str(),
                                        [=](benchmark::State& state) { function(state, args...); })
        ->Repetitions(kRepetitions)
        ->ReportAggregatesOnly(true);
}

// A voice that keeps all six operators busy for the whole note: algorithm 1 with feedback,
// every operator at a high level, slow envelopes, LFO pitch and amplitude modulation.
PackedVoice BusyVoice() {
    PackedVoice voice{};
    for (std::size_t op = 0; op < kOperatorCount; ++op) {
        std::uint8_t* block = voice.data() + op * packed::kOperatorBlockSize;
        const std::uint8_t rates[4] = {70, 30, 20, 40};
        const std::uint8_t levels[4] = {99, 90, 85, 0};
        std::copy(rates, rates + 4, block + packed::kEgRate1);
        std::copy(levels, levels + 4, block + packed::kEgLevel1);
        block[packed::kBreakPoint] = 39;
        block[packed::kRateScalingDetune] = static_cast<std::uint8_t>((7 + op % 3) << 3 | 2);
        block[packed::kAmsVelocity] = 1 | 2 << 2;
        block[packed::kOutputLevel] = static_cast<std::uint8_t>(85 + op * 2);
        block[packed::kModeCoarse] = static_cast<std::uint8_t>((1 + op % 3) << 1);
    }
    for (std::size_t i = 0; i < 4; ++i) {
        voice[packed::kPitchEgRate1 + i] = 60;
        voice[packed::kPitchEgLevel1 + i] = i == 0 ? 60 : 50;
    }
    voice[packed::kAlgorithm] = 0;
    voice[packed::kFeedbackKeySync] = 5;
    voice[packed::kLfoSpeed] = 35;
    voice[packed::kLfoPitchDepth] = 10;
    voice[packed::kLfoAmpDepth] = 20;
    voice[packed::kLfoSyncWavePms] = 4 << 1 | 3 << 4;
    voice[packed::kTranspose] = 24;
    return voice;
}

// A note of 1.5 s (1 s held, 0.5 s released) at 44.1 kHz.
void RenderSixOperatorNote(benchmark::State& state) {
    const PackedVoice voice = BusyVoice();
    for (auto _ : state) {
        auto samples = sound::RenderNote(voice, {});
        benchmark::DoNotOptimize(samples.data());
    }
}

// What a preview renders before its first buffer is queued: the note set up and 2048 samples.
void RenderFirstBuffer(benchmark::State& state) {
    const PackedVoice voice = BusyVoice();
    std::vector<std::int16_t> buffer(2048);
    for (auto _ : state) {
        sound::NoteRenderer renderer(voice, 60, 100);
        renderer.Render(buffer.data(), buffer.size());
        benchmark::DoNotOptimize(buffer.data());
    }
}

void RegisterAll() {
    std::vector<BankSource> sources = {BankSource::Synthesised};
    const CorpusBanks corpus = LoadCorpusBanks();
    if (!corpus.dx7.empty() && !corpus.fourOp.empty())
        sources.insert(sources.begin(), BankSource::Corpus);
    else
        std::printf("Corpus banks not found in %s: synthesised banks only\n",
                    CorpusFolder().string().c_str());

    for (BankSource source : sources) {
        const std::string from = SourceName(source);
        Register("recognise_convert_four_op_bank/" + from, RecogniseAndConvertFourOpBank, source)
            ->Unit(benchmark::kMicrosecond);
        for (PaneKind pane : {PaneKind::Text, PaneKind::Discarding}) {
            const std::string name = "convert_four_op_voice/" + from + "/" + PaneName(pane);
            Register(name, ConvertFourOpVoice, source, pane);
            if (pane == PaneKind::Text)
                Budgets().push_back({name, 2'000});
        }
        Register("import_dx7_bank_with_names/" + from, ImportDx7BankWithNames, source)
            ->Unit(benchmark::kMicrosecond);
        for (PaneKind pane : {PaneKind::Text, PaneKind::Discarding}) {
            const std::string name = "fill_1024_from_32_banks/" + from + "/" + PaneName(pane);
            Register(name, FillAvailableList, source, pane)->Unit(benchmark::kMillisecond);
            if (pane == PaneKind::Text)
                Budgets().push_back({name, 5'000'000});
        }
        const std::string marked = "fill_1024_from_32_banks_with_dx9_marks/" + from;
        Register(marked, FillAvailableListWithMarks, source)->Unit(benchmark::kMillisecond);
        Budgets().push_back({marked, 5'000'000});
        const std::string judged = "dx9_verdict_fingerprint_1024/" + from;
        Register(judged, Dx9VerdictAndFingerprint1024, source)->Unit(benchmark::kMicrosecond);
        Budgets().push_back({judged, 500'000});
    }
    for (BankSource source : sources) {
        const std::string fit = std::string("fit_one_voice_to_dx9/") + SourceName(source);
        // The fit listens on every processor: the figure is wall-clock time, and the CPU
        // column counts all the threads. One voice per repetition, each voice once.
        Register(fit, FitOneVoice, source, false)
            ->Iterations(1)
            ->Repetitions(kVoicesPerBank)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->MeasureProcessCPUTime();
        Budgets().push_back({fit, 20'000'000});
    }
    for (BankSource source : sources) {
        const std::string fit = std::string("fit_one_voice_to_dx9_thorough/") + SourceName(source);
        Register(fit, FitOneVoice, source, true)
            ->Iterations(1)
            ->Repetitions(kVoicesPerBank)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->MeasureProcessCPUTime();
        Budgets().push_back({fit, 1'000'000'000});
    }
    Register("build_bulk_dump_32", BuildBulkDump)->Unit(benchmark::kMicrosecond);
    Budgets().push_back({"build_bulk_dump_32", 20'000});
    Register("save_set_of_20", SaveSetOf20)->Unit(benchmark::kMicrosecond);
    Register("render_six_operator_note_1500ms", RenderSixOperatorNote)
        ->Unit(benchmark::kMillisecond);
    Budgets().push_back({"render_six_operator_note_1500ms", 5'000'000});
    Register("render_preview_first_buffer", RenderFirstBuffer)->Unit(benchmark::kMicrosecond);
    Budgets().push_back({"render_preview_first_buffer", 1'000'000});
}

}  // namespace
}  // namespace korvane::bench

int main(int argc, char** argv) {
    korvane::bench::RegisterAll();
    return korvane::bench::RunWithBudgets(
        argc, argv,
        korvane::Format("Budgets (median wall-clock time of %d repetitions; of a bank's %d voices "
                        "for the fit):",
                        korvane::bench::kRepetitions, korvane::bench::kVoicesPerBank),
        korvane::bench::StoppedCase::Fails);
}
