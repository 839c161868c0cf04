// fit-quality [--check] FILE...
// Loads the files as File > Open does, fits every voice to the DX9 and prints per voice the
// loss of what the DX9 plays of it today and of the fitted voice (the full loss measure of
// convert/sound_distance.h), then the figures over all of them beside their targets and the
// median time of one fit. With --check it exits 1 when a fitted voice would not load, when a
// fit sounds further from the original than what the DX9 plays today, when a fit's record
// depends on which loss its report gives, or when the mean or the share of close fits falls
// below what the fit reaches now on the factory banks (0.163 and 82.8 %: neither meets its
// target, which the output says), and 77 (a skip) when a FILE does not exist.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "convert/fit.h"
#include "convert/sound_distance.h"
#include "library/import.h"
#include "library/patch_library.h"
#include "library/patch_list.h"
#include "report/output_sink.h"
#include "sound/engine.h"
#include "voice/dx9.h"

namespace {

constexpr double kMeanLossTarget = 0.15;
constexpr double kCloseLoss = 0.25;
constexpr double kCloseShareTarget = 0.85;
constexpr double kWorstRegressionDbTarget = 0.5;
// What the fit must not fall below: the factory banks' figures today, with a little room. The
// share moves by two or three voices with changes to the sound too small to hear (the output's
// coupling at 4, 5, 6 or 10 Hz: 55, 53, 55, 53 voices), so it is held with that room.
constexpr double kMeanLossGuard = 0.164;
constexpr double kCloseShareGuard = 0.8;
constexpr int kSkipped = 77;

bool LoadsOnDx9(const korvane::PackedVoice& v) {
    using namespace korvane;
    if (!JudgeForDx9(v).loads || v[packed::kTranspose] < 12 || v[packed::kTranspose] > 35)
        return false;
    for (std::size_t block = 0; block < dx9::kKeptOperators; ++block) {
        if (v[block * packed::kOperatorBlockSize + packed::kModeCoarse] & 1)
            return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace korvane;
    bool check = false;
    std::vector<std::filesystem::path> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--check")
            check = true;
        else
            files.emplace_back(arg);
    }
    if (files.empty()) {
        std::fprintf(stderr, "usage: fit-quality [--check] FILE...\n");
        return 2;
    }
    for (const auto& file : files) {
        if (!std::filesystem::exists(file)) {
            std::printf("skipped: %s does not exist\n", file.string().c_str());
            return check ? kSkipped : 1;
        }
    }

    TextPane pane;
    OutputSink sink(pane);
    MemoryPatchList available;
    MemoryPatchList set;
    auto library = std::make_unique<PatchLibrary>(available, set, sink);
    for (const auto& file : files)
        ImportDumpFile(*library, std::filesystem::absolute(file));

    const fit::SoundAnalyzer analyzer(fit::kLossMeasure);
    const int count = available.Count();
    double lossBeforeSum = 0.0;
    double lossAfterSum = 0.0;
    int close = 0;
    int unloadable = 0;
    double worstRegression = -1e9;
    std::string worstLabel;
    std::vector<double> fitMilliseconds;
    std::vector<double> fitCpuMilliseconds;
    int unstable = 0;  // fits whose record depends on the losses reported: none may
    std::printf("%-22s %5s %5s %7s %7s %8s\n", "voice", "DX7", "DX9", "before", "after", "dB more");
    for (int i = 0; i < count; ++i) {
        const PackedVoice& voice = library->availableRecords[static_cast<std::size_t>(i)];
        // The fit alone is timed, with its own cheaper measure, as a library user runs it.
        // The processor time too: on a shared machine it moves far less than the clock.
        const auto start = std::chrono::steady_clock::now();
        const std::clock_t cpuStart = std::clock();
        const FitResult checked = FitToDx9(voice);
        fitCpuMilliseconds.push_back(1000.0 * static_cast<double>(std::clock() - cpuStart) /
                                     CLOCKS_PER_SEC);
        fitMilliseconds.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
        const FitResult result = FitToDx9(voice, {FitLossReport::FullMeasure});
        if (result.voice != checked.voice)
            ++unstable;
        const double toSilence = fit::DistanceToSilence(analyzer.Listen(ReadAsDx9Would(voice)));
        const double regression = (result.report.lossAfter - result.report.lossBefore) * toSilence;
        const std::string label = available.Label(i);
        std::printf("%-22s %5d %5d %7.3f %7.3f %8.2f%s\n", label.c_str(),
                    result.report.dx7Algorithm, result.report.dx9Algorithm,
                    result.report.lossBefore, result.report.lossAfter, regression,
                    LoadsOnDx9(result.voice) ? "" : "  NOT LOADABLE");
        lossBeforeSum += result.report.lossBefore;
        lossAfterSum += result.report.lossAfter;
        close += result.report.lossAfter <= kCloseLoss ? 1 : 0;
        unloadable += LoadsOnDx9(result.voice) ? 0 : 1;
        if (regression > worstRegression) {
            worstRegression = regression;
            worstLabel = label;
        }
    }
    if (count == 0) {
        std::printf("no voices\n");
        return check ? 1 : 0;
    }
    const double meanBefore = lossBeforeSum / count;
    const double meanAfter = lossAfterSum / count;
    const double share = static_cast<double>(close) / count;
    std::printf("voices %d\n", count);
    std::printf("mean loss: today %.3f, fitted %.3f (target <= %.2f)\n", meanBefore, meanAfter,
                kMeanLossTarget);
    std::printf("fitted at loss <= %.2f: %d of %d, %.1f %% (target >= %.0f %%)\n", kCloseLoss,
                close, count, share * 100.0, kCloseShareTarget * 100.0);
    std::printf("worst regression: %+.2f dB, %s (target <= %.1f dB)\n", worstRegression,
                worstLabel.c_str(), kWorstRegressionDbTarget);
    std::printf("not loadable after the fit: %d\n", unloadable);
    std::sort(fitMilliseconds.begin(), fitMilliseconds.end());
    std::sort(fitCpuMilliseconds.begin(), fitCpuMilliseconds.end());
    std::printf("median time per fit: %.1f ms (processor time %.1f ms)\n",
                fitMilliseconds[fitMilliseconds.size() / 2],
                fitCpuMilliseconds[fitCpuMilliseconds.size() / 2]);
    if (unstable != 0)
        std::printf("fits whose record changed with the measure reported: %d\n", unstable);
    if (!check)
        return 0;
    const bool met = meanAfter <= kMeanLossTarget && share >= kCloseShareTarget &&
                     worstRegression <= kWorstRegressionDbTarget && unloadable == 0;
    std::printf("%s\n", met ? "targets met" : "targets missed");
    const bool held = meanAfter <= kMeanLossGuard && share >= kCloseShareGuard &&
                      worstRegression <= kWorstRegressionDbTarget && unloadable == 0 &&
                      unstable == 0;
    if (!held)
        std::printf(
            "worse than the fit reached before: mean at most %.3f, share at least %.0f %%\n",
            kMeanLossGuard, kCloseShareGuard * 100.0);
    return held ? 0 : 1;
}
