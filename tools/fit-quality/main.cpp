// fit-quality [--check] [--thorough] [--margin LOSS] [--quality-set COLLECTION [--count N]] FILE...
// Loads the files (the factory banks) as File > Open does, fits every voice to the DX9 and
// prints per voice the loss of what the DX9 plays of it today and of the fitted voice (the full
// loss measure of convert/sound_distance.h), then the figures over all of them beside their
// targets and the median time of one fit. With --quality-set it does the same, apart, for the
// quality set drawn from the collection (see quality_set.h; the voices of FILE left out), and
// prints how far the fit's own measure and the full one disagree on what the fit gains.
// --margin sets the fit's FitOptions::noFitMargin (0 measures that disagreement unfiltered);
// --thorough fits with the thorough fit (FitOptions::thorough); --count judges the first N voices
// of the quality set's draw only (a shorter check). With --check it exits 1 when a fitted voice
// would not load or is silent where the original sounds, when a fit sounds further from the
// original than what the DX9 plays today, when a fit's record depends on which loss its report
// gives, or when the mean or the share of close fits falls below, or the worst regression rises
// above, what the fit reaches now on each set (the targets themselves are printed beside them), and
// 77 (a skip) when a FILE or the collection does not exist.
#include <algorithm>
#include <chrono>
#include <cmath>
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
#include "quality_set.h"
#include "report/output_sink.h"
#include "sound/engine.h"
#include "voice/dx9.h"

namespace {

using korvane::quality::SampledVoice;

constexpr double kMeanLossTarget = 0.15;
constexpr double kCloseLoss = 0.25;
constexpr double kCloseShareTarget = 0.85;
constexpr double kWorstRegressionDbTarget = 0.5;
constexpr int kSkipped = 77;

// What the fit must not fall below on each set: its figures today, with a little room. The
// factory share moves by two or three voices with changes to the sound too small to hear (the
// output's coupling at 4, 5, 6 or 10 Hz: 55, 53, 55, 53 voices), so it is held with that room.
// On the quality set the worst regression is held where it is (voices whose transpose the DX9
// cannot keep, and voices today's sound of which is silent: see docs/performance.md).
struct Guard {
    double meanLoss;
    double closeShare;
    double worstRegressionDb;
};
constexpr Guard kFactoryGuard{0.164, 0.8, kWorstRegressionDbTarget};
constexpr Guard kQualitySetGuard{0.30, 0.58, 2.6};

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

double Percentile(std::vector<double> values, double share) {
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const auto at = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1) + 0.5);
    return values[at];
}

// Fits every voice, prints each one's line and the figures; true when the guard holds.
bool Judge(const char* title, const std::vector<SampledVoice>& voices, const Guard& guard,
           const korvane::FitOptions& options, bool check) {
    using namespace korvane;
    const fit::SoundAnalyzer analyzer(fit::kLossMeasure);
    const fit::SoundAnalyzer quick(fit::kCheckMeasure);
    const int count = static_cast<int>(voices.size());
    double lossBeforeSum = 0.0;
    double lossAfterSum = 0.0;
    int close = 0;
    int unloadable = 0;
    int refusedToday = 0;
    int silent = 0;
    double worstRegression = -1e9;
    std::string worstLabel;
    std::vector<double> fitMilliseconds;
    std::vector<double> fitCpuMilliseconds;
    // Over the voices the fit changed: how far the fit's own measure and the
    // full one disagree on the gain, in loss.
    std::vector<double> disagreement;
    std::vector<double> loadedDisagreement;  // of those, the voices the DX9 loads
    std::vector<double> checkGains;          // the fit's own gain where the full measure found none
    int unstable = 0;  // fits whose record depends on the losses reported: none may
    std::printf("%s\n", title);
    std::printf("%-40s %5s %5s %7s %7s %8s %7s %7s\n", "voice", "DX7", "DX9", "before", "after",
                "dB more", "fit's", "measure");
    for (const SampledVoice& sampled : voices) {
        const PackedVoice& voice = sampled.voice;
        // The fit alone is timed, with its own cheaper measure, as a library user runs it.
        // The processor time too: on a shared machine it moves far less than the clock.
        const auto start = std::chrono::steady_clock::now();
        const std::clock_t cpuStart = std::clock();
        const FitResult checked = FitToDx9(voice, options);
        fitCpuMilliseconds.push_back(1000.0 * static_cast<double>(std::clock() - cpuStart) /
                                     CLOCKS_PER_SEC);
        fitMilliseconds.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
        FitOptions full = options;
        full.lossReport = FitLossReport::FullMeasure;
        const FitResult result = FitToDx9(voice, full);
        if (result.voice != checked.voice)
            ++unstable;
        const double toSilence = fit::DistanceToSilence(analyzer.Listen(ReadAsDx9Would(voice)));
        const double regression = (result.report.lossAfter - result.report.lossBefore) * toSilence;
        const bool loads = LoadsOnDx9(result.voice);
        // Silent: every band of every note at the floor, where the original's are not.
        const bool isSilent =
            toSilence > 0.0 && fit::DistanceToSilence(quick.Listen(sound::VoiceToRender(
                                   result.voice, sound::Playback::AsDx9))) == 0.0;
        std::printf("%-40s %5d %5d %7.3f %7.3f %8.2f %7.3f %7.3f%s%s\n", sampled.label.c_str(),
                    result.report.dx7Algorithm, result.report.dx9Algorithm,
                    result.report.lossBefore, result.report.lossAfter, regression,
                    checked.report.lossBefore, checked.report.lossAfter,
                    loads ? "" : "  NOT LOADABLE", isSilent ? "  SILENT" : "");
        lossBeforeSum += result.report.lossBefore;
        lossAfterSum += result.report.lossAfter;
        close += result.report.lossAfter <= kCloseLoss ? 1 : 0;
        unloadable += loads ? 0 : 1;
        refusedToday += JudgeForDx9(voice).loads ? 0 : 1;
        silent += isSilent ? 1 : 0;
        if (regression > worstRegression) {
            worstRegression = regression;
            worstLabel = sampled.label;
        }
        if (result.report.outcome == FitOutcome::Fitted && !result.report.keptAsTheDx9PlaysIt) {
            const double checkGain = checked.report.lossBefore - checked.report.lossAfter;
            const double fullGain = result.report.lossBefore - result.report.lossAfter;
            disagreement.push_back(std::fabs(checkGain - fullGain));
            if (JudgeForDx9(voice).loads)
                loadedDisagreement.push_back(std::fabs(checkGain - fullGain));
            if (fullGain <= 0.0)
                checkGains.push_back(checkGain);
        }
    }
    if (count == 0) {
        std::printf("no voices\n");
        return false;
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
    std::printf("not loadable after the fit: %d (refused by the DX9 as they were: %d)\n",
                unloadable, refusedToday);
    std::printf("silent after the fit where the original sounds: %d\n", silent);
    std::printf(
        "measures' disagreement on the gain of %zu changed voices: median "
        "%.3f, 90 %% %.3f, 95 %% %.3f; %zu closer by the fit's measure only, up to %.3f\n",
        disagreement.size(), Percentile(disagreement, 0.5), Percentile(disagreement, 0.9),
        Percentile(disagreement, 0.95), checkGains.size(),
        checkGains.empty() ? 0.0 : *std::max_element(checkGains.begin(), checkGains.end()));
    std::printf("of them %zu the DX9 loads: median %.3f, 90 %% %.3f\n", loadedDisagreement.size(),
                Percentile(loadedDisagreement, 0.5), Percentile(loadedDisagreement, 0.9));
    std::sort(fitMilliseconds.begin(), fitMilliseconds.end());
    std::sort(fitCpuMilliseconds.begin(), fitCpuMilliseconds.end());
    std::printf("median time per fit: %.1f ms (processor time %.1f ms)\n",
                fitMilliseconds[fitMilliseconds.size() / 2],
                fitCpuMilliseconds[fitCpuMilliseconds.size() / 2]);
    if (unstable != 0)
        std::printf("fits whose record changed with the measure reported: %d\n", unstable);
    if (!check)
        return true;
    const bool met = meanAfter <= kMeanLossTarget && share >= kCloseShareTarget &&
                     worstRegression <= kWorstRegressionDbTarget && unloadable == 0 && silent == 0;
    std::printf("%s\n", met ? "targets met" : "targets missed");
    const bool held = meanAfter <= guard.meanLoss && share >= guard.closeShare &&
                      worstRegression <= guard.worstRegressionDb && unloadable == 0 &&
                      silent == 0 && unstable == 0;
    if (!held)
        std::printf(
            "worse than the fit reached before: mean at most %.3f, share at least %.0f %%, "
            "regression at most %.1f dB, none unloadable or silent\n",
            guard.meanLoss, guard.closeShare * 100.0, guard.worstRegressionDb);
    return held;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace korvane;
    bool check = false;
    FitOptions options;
    int count = quality::kCount;
    std::filesystem::path collection;
    std::vector<std::filesystem::path> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--check")
            check = true;
        else if (arg == "--margin" && i + 1 < argc)
            options.noFitMargin = std::stod(argv[++i]);
        else if (arg == "--thorough")
            options.thorough = true;
        else if (arg == "--count" && i + 1 < argc)
            count = std::stoi(argv[++i]);
        else if (arg == "--quality-set" && i + 1 < argc)
            collection = argv[++i];
        else
            files.emplace_back(arg);
    }
    if (files.empty()) {
        std::fprintf(
            stderr,
            "usage: fit-quality [--check] [--thorough] [--margin LOSS] [--quality-set COLLECTION "
            "[--count N]] FILE...\n");
        return 2;
    }
    for (const auto& file : files) {
        if (!std::filesystem::exists(file)) {
            std::printf("skipped: %s does not exist\n", file.string().c_str());
            return check ? kSkipped : 1;
        }
    }
    if (!collection.empty() && !std::filesystem::is_directory(collection)) {
        std::printf("skipped: the collection %s does not exist\n", collection.string().c_str());
        return check ? kSkipped : 1;
    }

    TextPane pane;
    OutputSink sink(pane);
    MemoryPatchList available;
    MemoryPatchList set;
    auto library = std::make_unique<PatchLibrary>(available, set, sink);
    for (const auto& file : files)
        ImportDumpFile(*library, std::filesystem::absolute(file));
    std::vector<SampledVoice> factory;
    for (int i = 0; i < available.Count(); ++i)
        factory.push_back({library->AvailableStore().Record(i), available.Label(i)});
    bool held = Judge("The given files", factory, kFactoryGuard, options, check);
    if (!collection.empty()) {
        const quality::QualitySet drawn =
            quality::DrawQualitySet(collection, files, quality::kSeed, count);
        std::printf("\n");
        const std::string title = "The quality set: " + std::to_string(drawn.voices.size()) +
                                  " of " + std::to_string(drawn.distinct) + " distinct voices (" +
                                  std::to_string(drawn.read) + " read from " +
                                  std::to_string(drawn.files) + " files; seed " +
                                  std::to_string(quality::kSeed) + ")";
        held = Judge(title.c_str(), drawn.voices, kQualitySetGuard, options, check) && held;
    }
    return !check || held ? 0 : 1;
}
