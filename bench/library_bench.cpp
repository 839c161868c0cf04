// The voice library's timings and budgets: adding the real collection (without the background
// work), and searching a library of a million voices (the collection replicated, each copy's
// voices made distinct). The million-voice library is built once into the build folder
// (library-million/) and reused. main() prints each budgeted median beside its budget and
// fails when one is missed.
//   build-bench/bench/korvane-library-bench [--benchmark_filter=REGEX]
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/collection_reader.h"
#include "collection/folder_walk.h"
#include "collection/voice_library.h"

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
VoiceLibrary* MillionVoices() {
    static std::unique_ptr<VoiceLibrary> library = [] {
        const fs::path folder = kScratch / "library-million";
        std::string error;
        auto opened = VoiceLibrary::Open(folder / collection::kLibraryFileName, error);
        if (opened && opened->VoiceCount() >= kMillion)
            return opened;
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
            for (auto& [path, read] : files) {
                collection::FileRead replica = read;
                for (collection::FileVoice& voice : replica.voices) {
                    voice.record[3] = static_cast<std::uint8_t>(copy & 0x7F);
                    voice.record[10] = static_cast<std::uint8_t>((copy >> 7) & 0x7F);
                }
                opened->StoreFileVoices(path + "#" + std::to_string(copy), 0, 0, replica);
            }
        }
        return opened;
    }();
    return library.get();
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

struct Budget {
    std::string name;
    double nanoseconds;
};
std::vector<Budget>& Budgets() {
    static std::vector<Budget> budgets;
    return budgets;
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
    const fs::path folder = kCollection / "Original Yamaha";
    Register("MillionSearch/name", 20, Search, Query{.name = "PIANO"});
    Register("MillionSearch/two-letter-name", 20, Search, Query{.name = "EP"});
    Register("MillionSearch/no-filter", 20, Search, Query{});
    Register("MillionSearch/dx9-ready-keys", 20, Search,
             Query{.dx9Ready = true, .category = "Keys"});
    Register("MillionSearch/algorithm-by-loss", 20, Search,
             Query{.algorithm = 5, .order = collection::SortOrder::Loss});
    Register("MillionSearch/favourite", 20, Search, Query{.favourite = true});
    Register("MillionSearch/folder", 20, Search, Query{.folder = folder});
    Register("MillionSearch/name-in-folder", 20, Search, Query{.name = "BRASS", .folder = folder});
}

class BudgetReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) {
                failed_[run.run_name.function_name] = run.error_message;
            } else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                medians_[run.run_name.function_name] =
                    run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) *
                    1e9;
            }
        }
    }
    std::map<std::string, double> medians_;
    std::map<std::string, std::string> failed_;
};

bool CheckBudgets(const BudgetReporter& reporter) {
    bool allMet = true;
    std::printf("\nBudgets (median wall-clock time):\n");
    for (const Budget& budget : Budgets()) {
        const auto failed = reporter.failed_.find(budget.name);
        const auto measured = reporter.medians_.find(budget.name);
        if (failed != reporter.failed_.end()) {
            std::printf("  %-36s skipped: %s\n", budget.name.c_str(), failed->second.c_str());
        } else if (measured != reporter.medians_.end()) {
            const bool met = measured->second <= budget.nanoseconds;
            allMet = allMet && met;
            std::printf("  %-36s %10.3f ms  budget %8.1f ms  %s\n", budget.name.c_str(),
                        measured->second / 1e6, budget.nanoseconds / 1e6, met ? "met" : "MISSED");
        }
    }
    return allMet;
}

}  // namespace
}  // namespace korvane::bench

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;
    korvane::bench::RegisterAll();
    korvane::bench::BudgetReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return korvane::bench::CheckBudgets(reporter) ? 0 : 1;
}
