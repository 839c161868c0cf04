// The voice library's timings and budgets: adding the real collection (without the background
// work), and searching a library of a million voices (the collection replicated, each copy's
// voices made distinct). The million-voice library is built once into the build folder
// (library-million/) and reused. main() prints each budgeted median beside its budget and
// fails when one is missed.
//   build-bench/bench/korvane-library-bench [--benchmark_filter=REGEX]
//   build-bench/bench/korvane-library-bench --similarity-share STEP   (the Find Similar measure)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/collection_reader.h"
#include "app/library_window.h"
#include "bench/budgets.h"
#include "collection/background_work.h"
#include "collection/folder_walk.h"
#include "collection/voice_library.h"
#include "convert/fit.h"

namespace korvane::bench {
namespace {

namespace fs = std::filesystem;
using collection::Query;
using collection::VoiceLibrary;

const fs::path kCollection = fs::path(KORVANE_CORPUS_DIR).parent_path() / "collection";
const fs::path kScratch = fs::path(KORVANE_BENCH_SCRATCH_DIR);
constexpr std::int64_t kMillion = 1'000'000;

std::unique_ptr<VoiceLibrary> OpenFresh(const fs::path& folder) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::string error;
    return VoiceLibrary::Open(folder / collection::kLibraryFileName, error);
}

void AddCollection(benchmark::State& state) {
    if (!fs::is_directory(kCollection)) {
        state.SkipWithError("collection folder absent");
        return;
    }
    const std::vector<fs::path> paths{kCollection};
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<VoiceLibrary> library = OpenFresh(kScratch / "library-add");
        state.ResumeTiming();
        const collection::AddSummary summary = library->Add(paths, ReadAsImportDoes);
        benchmark::DoNotOptimize(summary.newVoices);
    }
}

// The million-voice library: every copy of the collection gets its own two bytes in operator
// 6's fine frequency and level scaling depth, so that each voice is a voice of its own.
std::unique_ptr<VoiceLibrary>& MillionHolder();

VoiceLibrary* MillionVoices() {
    std::unique_ptr<VoiceLibrary>& held = MillionHolder();
    if (held)
        return held.get();
    static bool built = false;
    if (built)
        return nullptr;
    built = true;
    held = [] {
        const fs::path folder = kScratch / "library-million";
        std::string error;
        auto opened = VoiceLibrary::Open(folder / collection::kLibraryFileName, error);
        // Losses spread over 0-1 stand in for the fit's (a million fits take days).
        const auto withLosses = [](std::unique_ptr<VoiceLibrary> library) {
            if (!library->VoicesNeedingLoss(1).empty()) {
                library->database().Execute(
                    "UPDATE voices SET loss = (id * 7919 % 1000) / 1000.0, loss_version = " +
                    std::to_string(collection::kLossVersion));
            }
            return library;
        };
        if (opened && opened->VoiceCount() >= kMillion)
            return withLosses(std::move(opened));
        opened.reset();
        opened = OpenFresh(folder);
        if (!opened || !fs::is_directory(kCollection))
            return std::unique_ptr<VoiceLibrary>();
        std::vector<std::pair<std::string, collection::FileRead>> files;
        for (const fs::path& file : collection::WalkFiles(kCollection).files) {
            collection::FileRead read = ReadAsImportDoes(file);
            if (!read.voices.empty())
                files.emplace_back(collection::StoredPathText(file), std::move(read));
        }
        std::fprintf(stderr, "building the million-voice library in %s ...\n",
                     folder.string().c_str());
        for (int copy = 0; opened->VoiceCount() < kMillion; ++copy) {
            std::vector<VoiceLibrary::KnownFile> replicas;
            for (const auto& [path, read] : files) {
                VoiceLibrary::KnownFile replica{path + "#" + std::to_string(copy), 0, 0, read};
                for (collection::FileVoice& voice : replica.voices.voices) {
                    voice.record[3] = static_cast<std::uint8_t>(copy & 0x7F);
                    voice.record[10] = static_cast<std::uint8_t>((copy >> 7) & 0x7F);
                }
                replicas.push_back(std::move(replica));
            }
            opened->StoreFiles(replicas);
        }
        return withLosses(std::move(opened));
    }();
    return held.get();
}

std::unique_ptr<VoiceLibrary>& MillionHolder() {
    static std::unique_ptr<VoiceLibrary> library;
    return library;
}

void ReleaseMillionVoices() {
    MillionHolder().reset();
}

// What the library window does before it shows anything: open the library and run the empty
// search (its first page, by name), on the million-voice library.
void OpenToFirstResults(benchmark::State& state) {
    // The library the searches hold is let go, so that the window can open it.
    static const bool ready = [] {
        const bool built = MillionVoices() != nullptr;
        ReleaseMillionVoices();
        return built;
    }();
    if (!ready) {
        state.SkipWithError("no million-voice library (collection folder absent?)");
        return;
    }
    const fs::path path = kScratch / "library-million" / collection::kLibraryFileName;
    for (auto _ : state) {
        std::string error;
        std::unique_ptr<VoiceLibrary> library = VoiceLibrary::Open(path, error);
        LibraryWindow window(*library);
        window.Search({});
        benchmark::DoNotOptimize(window.Rows().data());
    }
}

void Search(benchmark::State& state, Query query) {
    VoiceLibrary* library = MillionVoices();
    if (!library) {
        state.SkipWithError("no million-voice library (collection folder absent?)");
        return;
    }
    std::size_t rows = 0;
    for (auto _ : state) {
        rows = library->Find(query).size();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = static_cast<double>(rows);
}

// The collection's library with every signature made (built once into the build folder).
VoiceLibrary* CollectionWithSignatures() {
    static std::unique_ptr<VoiceLibrary> library = []() -> std::unique_ptr<VoiceLibrary> {
        if (!fs::is_directory(kCollection))
            return nullptr;
        const fs::path folder = kScratch / "library-signatures";
        fs::create_directories(folder);
        std::string error;
        auto opened = VoiceLibrary::Open(folder / collection::kLibraryFileName, error);
        if (!opened)
            return nullptr;
        const std::vector<fs::path> paths{kCollection};
        opened->Add(paths, ReadAsImportDoes);
        collection::DoBackgroundWork(*opened, 0);
        return opened;
    }();
    return library.get();
}

// Find Similar over a million signatures: the collection's, replicated, each copy's bytes
// moved a little so that no two are the same.
void FindSimilar(benchmark::State& state) {
    VoiceLibrary* library = CollectionWithSignatures();
    if (!library) {
        state.SkipWithError("collection folder absent");
        return;
    }
    static const collection::SimilarityIndex index = [&] {
        collection::SimilarityIndex big;
        std::vector<std::pair<collection::VoiceId, collection::Signature>> signatures;
        for (const collection::FoundVoice& voice : library->Find({.limit = 1'000'000})) {
            if (const auto signature = library->SignatureOfVoice(voice.id))
                signatures.emplace_back(voice.id, *signature);
        }
        std::int64_t id = 0;
        for (int copy = 0; big.Size() < kMillion; ++copy) {
            for (auto [unused, signature] : signatures) {
                signature[static_cast<std::size_t>(copy) % signature.size()] ^= 1;
                big.Add(++id, signature);
            }
        }
        return big;
    }();
    collection::Signature to{};
    if (const auto first = library->SignatureOfVoice(1))
        to = *first;
    for (auto _ : state) {
        const auto nearest = index.Nearest(to, 10, 1);
        benchmark::DoNotOptimize(nearest.data());
    }
}

// How often a voice's own DX9 fit, and the voice with its fine tuning or detune moved by one,
// are among the 10 voices of the collection that sound nearest to it: every `step`th voice.
int MeasureSimilarity(int step) {
    VoiceLibrary* library = CollectionWithSignatures();
    if (!library) {
        std::fprintf(stderr, "collection folder absent: %s\n", kCollection.string().c_str());
        return 1;
    }
    const collection::SimilarityIndex index = library->LoadSimilarityIndex();
    const std::vector<collection::FoundVoice> voices = library->Find({.limit = 1'000'000});
    struct Variant {
        const char* what;
        int hits = 0;
        int tried = 0;
    };
    std::vector<Variant> variants = {{"own DX9 fit"}, {"fine +1"}, {"detune +1"}};
    for (std::size_t i = 0; i < voices.size(); i += static_cast<std::size_t>(step)) {
        const collection::VoiceId id = voices[i].id;
        const auto record = library->Record(id);
        const auto signature = library->SignatureOfVoice(id);
        if (!record || !signature)
            continue;
        const auto nearest = index.Nearest(*signature, 10, id);
        const int tenth = nearest.empty() ? 0 : nearest.back().distance;
        PackedVoice fine = *record;
        fine[packed::kFine] =
            static_cast<std::uint8_t>(fine[packed::kFine] < 99 ? fine[packed::kFine] + 1 : 98);
        PackedVoice detune = *record;
        const int detuneValue = (detune[packed::kRateScalingDetune] >> 3) & 0x0F;
        detune[packed::kRateScalingDetune] =
            static_cast<std::uint8_t>((detune[packed::kRateScalingDetune] & 0x07) |
                                      ((detuneValue < 14 ? detuneValue + 1 : 13) << 3));
        const PackedVoice candidates[] = {FitToDx9(*record).voice, fine, detune};
        for (std::size_t v = 0; v < variants.size(); ++v) {
            const int distance = collection::SignatureDistance(
                *signature, collection::ListenForSignature(candidates[v]));
            ++variants[v].tried;
            variants[v].hits += distance <= tenth ? 1 : 0;
        }
    }
    std::printf("Find Similar on the collection (%zu voices with signatures), every %dth voice:\n",
                index.Size(), step);
    for (const Variant& v : variants) {
        std::printf("  %-12s among the 10 nearest: %d of %d (%.1f%%)\n", v.what, v.hits, v.tried,
                    v.tried ? 100.0 * v.hits / v.tried : 0.0);
    }
    return 0;
}

void Register(const std::string& name, double budgetMs, auto function, auto... args) {
    benchmark::RegisterBenchmark(name.c_str(),
                                 [=](benchmark::State& state) { function(state, args...); })
        ->Repetitions(5)
        ->ReportAggregatesOnly(true)
        ->Unit(benchmark::kMillisecond);
    Budgets().push_back({name, budgetMs * 1e6});
}

void RegisterAll() {
    benchmark::RegisterBenchmark("AddCollection", AddCollection)
        ->Repetitions(3)
        ->Iterations(1)
        ->ReportAggregatesOnly(true)
        ->Unit(benchmark::kMillisecond);
    Budgets().push_back({"AddCollection", 2000e6});
    Register("MillionFindSimilar", 50, FindSimilar);
    const fs::path folder = kCollection / "Original Yamaha";
    Register("MillionSearch/name", 20, Search, Query{.name = "PIANO"});
    Register("MillionSearch/two-letter-name", 20, Search, Query{.name = "EP"});
    Register("MillionSearch/no-filter", 20, Search, Query{});
    Register("MillionSearch/dx9-ready-keys", 20, Search,
             Query{.dx9Ready = true, .category = "Keys"});
    Register("MillionSearch/algorithm-by-loss", 20, Search,
             Query{.algorithm = 5, .order = collection::SortOrder::Loss});
    Register("MillionSearch/dx9-ready-loss-up-to", 20, Search,
             Query{.dx9Ready = true, .maxLoss = 0.2, .order = collection::SortOrder::Loss});
    Register("MillionSearch/favourite", 20, Search, Query{.favourite = true});
    Register("MillionSearch/folder", 20, Search, Query{.folder = folder});
    Register("MillionSearch/name-in-folder", 20, Search, Query{.name = "BRASS", .folder = folder});
    // Last: it lets go of the library the searches hold.
    Register("MillionOpenToFirstResults", 200, OpenToFirstResults);
}

}  // namespace
}  // namespace korvane::bench

int main(int argc, char** argv) {
    // --similarity-share STEP: the Find Similar measure instead of the timings.
    if (argc == 3 && std::string(argv[1]) == "--similarity-share")
        return korvane::bench::MeasureSimilarity(std::max(1, std::atoi(argv[2])));
    korvane::bench::RegisterAll();
    return korvane::bench::RunWithBudgets(
        argc, argv, "Budgets (median wall-clock time):", korvane::bench::StoppedCase::IsSkipped);
}
