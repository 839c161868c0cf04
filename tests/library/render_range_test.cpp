// The engine's output on real voices: every voice of the corpus and of the collection beside
// it, played hard across the keyboard, stays within the 16-bit range and carries no DC once
// the note is held; and six carriers at full level in phase do not clip either.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "library/import.h"
#include "library/patch_library.h"
#include "library/patch_list.h"
#include "report/output_sink.h"
#include "sound/engine.h"
#include "voice/voice.h"

namespace korvane {
namespace {

const std::filesystem::path kCorpus = KORVANE_CORPUS_DIR;

// Every distinct record the import reads from the files of `folder`.
std::vector<PackedVoice> VoicesIn(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        std::string extension = entry.path().extension().string();
        for (char& c : extension)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (entry.is_regular_file() && extension == ".syx")
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    std::set<PackedVoice> distinct;
    for (const auto& file : files) {
        TextPane pane;
        OutputSink sink(pane);
        MemoryPatchList available;
        MemoryPatchList set;
        auto library = std::make_unique<PatchLibrary>(available, set, sink);
        ImportDumpFile(*library, file);
        for (int i = 0; i < available.Count(); ++i)
            distinct.insert(library->availableRecords[static_cast<std::size_t>(i)]);
    }
    return {distinct.begin(), distinct.end()};
}

struct Range {
    int clipped = 0;     // samples at either end of the range
    int peak = 0;        // the largest magnitude
    double worstDc = 0;  // the largest mean over the held note's second half second
    std::string worst;   // the voice and note of the last clip or the largest DC
};

std::string NameOf(const PackedVoice& voice) {
    return std::string(voice.begin() + packed::kName, voice.begin() + packed::kName + 10);
}

// Notes 36-96 at velocity 127, held a second and released for a tenth.
void Measure(const PackedVoice& voice, int noteStep, Range& range) {
    for (int note = 36; note <= 96; note += noteStep) {
        const sound::RenderRequest request{note, 127, 1000, 100, sound::kDefaultSampleRate};
        const auto samples = sound::RenderNote(voice, request);
        double sum = 0;
        for (std::size_t i = 0; i < samples.size(); ++i) {
            const int s = samples[i];
            if (s == 32767 || s == -32768) {
                range.clipped += 1;
                range.worst = NameOf(voice) + " note " + std::to_string(note) + " clips";
            }
            range.peak = std::max(range.peak, std::abs(s));
            if (i >= 22050 && i < 44100)
                sum += s;
        }
        const double dc = std::abs(sum / 22050) / 32768;
        if (dc > range.worstDc && range.clipped == 0)
            range.worst = NameOf(voice) + " note " + std::to_string(note);
        range.worstDc = std::max(range.worstDc, dc);
    }
}

TEST(RenderRange, NoVoiceOfTheCorpusOrCollectionClipsOrKeepsDc) {
    // To keep CI quick it plays every sixth note of about 200 voices spread over each folder;
    // KORVANE_EVERY_NOTE=1 plays every note of every voice.
    const bool everything = std::getenv("KORVANE_EVERY_NOTE") != nullptr;
    const int noteStep = everything ? 1 : 6;
    int folders = 0;
    for (const auto& folder : {kCorpus, kCorpus.parent_path() / "collection"}) {
        if (!std::filesystem::is_directory(folder)) {
            std::printf("skipped %s: not present\n", folder.string().c_str());
            continue;
        }
        ++folders;
        Range range;
        const auto voices = VoicesIn(folder);
        const std::size_t stride = everything ? 1 : std::max<std::size_t>(1, voices.size() / 200);
        for (std::size_t i = 0; i < voices.size(); i += stride)
            Measure(voices[i], noteStep, range);
        std::printf(
            "%s: %zu voices, every %zu played, peak %d, clipped samples %d, worst DC "
            "%.2f %% (%s)\n",
            folder.string().c_str(), voices.size(), stride, range.peak, range.clipped,
            100 * range.worstDc, range.worst.c_str());
        EXPECT_FALSE(voices.empty()) << folder;
        EXPECT_EQ(range.clipped, 0) << folder;
        EXPECT_LE(range.worstDc, 0.02) << folder;
    }
    if (folders == 0)
        GTEST_SKIP() << "neither the corpus nor the collection is present: " << kCorpus;
}

TEST(RenderRange, SixCarriersAtFullLevelInPhaseDoNotClip) {
    // Algorithm 32, every operator at output level 99 with full velocity sensitivity and the
    // same frequency, struck at velocity 127: each operator's phase starts at 0.
    PackedVoice voice{};
    for (int n = 1; n <= 6; ++n) {
        std::uint8_t* op =
            voice.data() + static_cast<std::size_t>(6 - n) * packed::kOperatorBlockSize;
        for (int i = 0; i < 4; ++i)
            op[packed::kEgRate1 + i] = 99;
        op[packed::kEgLevel1] = op[packed::kEgLevel1 + 1] = op[packed::kEgLevel1 + 2] = 99;
        op[packed::kBreakPoint] = 39;
        op[packed::kRateScalingDetune] = 7 << 3;
        op[packed::kAmsVelocity] = 7 << 2;
        op[packed::kOutputLevel] = 99;
        op[packed::kModeCoarse] = 1 << 1;
    }
    for (int i = 0; i < 4; ++i) {
        voice[packed::kPitchEgRate1 + i] = 99;
        voice[packed::kPitchEgLevel1 + i] = 50;
    }
    voice[packed::kAlgorithm] = 31;
    voice[packed::kTranspose] = 24;
    Range range;
    Measure(voice, 6, range);
    std::printf("six carriers: peak %d\n", range.peak);
    EXPECT_EQ(range.clipped, 0) << "peak " << range.peak;
    EXPECT_GT(range.peak, 16384);  // the output's range is used, not wasted
}

}  // namespace
}  // namespace korvane
