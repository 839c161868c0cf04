// Find Similar: a voice with slightly other fine tuning or detune sounds nearer than voices
// that differ in earnest, the index gives the nearest first, and the background work leaves
// every voice a signature of today's version.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/collection_reader.h"
#include "collection/background_work.h"
#include "collection/sound_signature.h"
#include "collection/voice_library.h"
#include "support/dx9_bank.h"
#include "support/temp_folder.h"
#include "support/test_files.h"
#include "voice/dx9.h"

namespace korvane::collection {
namespace {

// Operator 6 alone (the others silent), a plain tone at detune 7 (none) with an organ's envelope.
PackedVoice Tone() {
    PackedVoice voice = Dx9RoundTrip(PackedVoice{}, 1);
    for (std::size_t i = 0; i < 4; ++i) {
        // Rates of 99 with levels 99, 99, 99, 0 make the tone start at once, hold while the key is
        // down and stop on release.
        voice[packed::kEgRate1 + i] = 99;
        voice[packed::kEgLevel1 + i] = i < 3 ? 99 : 0;
    }
    voice[packed::kAlgorithm] = 31;  // every operator a carrier
    voice[packed::kOutputLevel] = 90;
    // Detune sits above three bits of rate scaling, so 7 << 3 leaves the scaling at 0. In the next
    // byte set here the lowest bit is the mode, so 1 << 1 means a frequency ratio of 1.
    voice[packed::kRateScalingDetune] = 7 << 3;
    voice[packed::kModeCoarse] = 1 << 1;
    return voice;
}

// The whole byte is replaced, so a value for a byte that holds two fields has to carry both: 8 <<
// 3 is detune 8 with rate scaling 0.
PackedVoice With(std::size_t offset, std::uint8_t value) {
    PackedVoice voice = Tone();
    voice[offset] = value;
    return voice;
}

TEST(Similarity, SlightRetuningStaysNearerThanOtherSounds) {
    const Signature tone = ListenForSignature(Tone());
    struct Case {
        const char* what;
        PackedVoice voice;
    };
    const std::vector<Case> near = {
        {"fine +1", With(packed::kFine, 1)},
        {"detune +1", With(packed::kRateScalingDetune, 8 << 3)},
        {"detune -1", With(packed::kRateScalingDetune, 6 << 3)},
    };
    const std::vector<Case> far = {
        {"two octaves up", With(packed::kModeCoarse, 4 << 1)},
        {"quieter", With(packed::kOutputLevel, 60)},
        {"a slow attack", With(packed::kEgRate1, 20)},
    };
    // Each small change is held against each large one, nine pairs in all. Only the order of the
    // distances is tested, so no distance has to be written down here.
    for (const Case& n : near) {
        const int nearDistance = SignatureDistance(tone, ListenForSignature(n.voice));
        for (const Case& f : far) {
            EXPECT_LT(nearDistance, SignatureDistance(tone, ListenForSignature(f.voice)))
                << n.what << " against " << f.what;
        }
    }
    EXPECT_EQ(SignatureDistance(tone, tone), 0);
}

TEST(Similarity, TheIndexGivesTheNearestFirstAndLeavesOutTheVoiceItself) {
    const auto filled = [](std::uint8_t value) {
        Signature signature;
        signature.fill(value);
        return signature;
    };
    SimilarityIndex index;
    index.Add(1, filled(100));
    index.Add(2, filled(140));
    index.Add(3, filled(101));
    index.Add(4, filled(99));
    index.Add(5, filled(0));
    // The last argument leaves out voice 1, which would be first at distance 0. Voices 3 and 4
    // differ by 1 in each element, voice 2 by 40 and voice 5 by 100, so the three nearest are 3, 4
    // and 2.
    const auto nearest = index.Nearest(filled(100), 3, 1);
    ASSERT_EQ(nearest.size(), 3u);
    EXPECT_EQ(nearest[0].id, 3);  // equal distances by id
    EXPECT_EQ(nearest[1].id, 4);
    EXPECT_EQ(nearest[2].id, 2);
    EXPECT_EQ(nearest[0].distance, static_cast<int>(kSignatureSize));
    EXPECT_EQ(index.Nearest(filled(0), 10).size(), 5u);
}

TEST(Similarity, TheBackgroundWorkGivesEveryVoiceASignatureOnce) {
    testing::TempFolder folder;
    std::string error;
    const std::unique_ptr<VoiceLibrary> library =
        VoiceLibrary::Open(folder.path / kLibraryFileName, error);
    ASSERT_TRUE(library) << error;
    testing::WriteBytes(folder.path / "bank.syx", testing::Dx9KindsBank("LRC"));
    const std::vector<std::filesystem::path> paths{folder.path / "bank.syx"};
    library->Add(paths, ReadAsImportDoes);

    // The second argument bounds the losses worked out in this call and not the signatures: with
    // 1, all three voices get a signature and two still wait for a loss.
    const WorkSummary first = DoBackgroundWork(*library, 1);
    EXPECT_TRUE(first.error.empty()) << first.error;
    EXPECT_EQ(first.signatures, 3);
    EXPECT_EQ(first.losses, 1);
    EXPECT_TRUE(library->VoicesNeedingSignature(10).empty());
    EXPECT_EQ(library->VoicesNeedingLoss(10).size(), 2u);
    EXPECT_EQ(DoBackgroundWork(*library, 0).signatures, 0);
    EXPECT_EQ(library->LoadSimilarityIndex().Size(), 3u);

    const VoiceId l = *library->VoiceAt(folder.path / "bank.syx", 1);
    EXPECT_EQ(library->SignatureOfVoice(l), ListenForSignature(*library->Record(l)));
    // A voice without a measured loss does not pass maxLoss, so only the one handled above is
    // found.
    const std::vector<FoundVoice> withLoss =
        library->Find({.maxLoss = 1.0, .order = SortOrder::Loss});
    ASSERT_EQ(withLoss.size(), 1u);
    EXPECT_TRUE(withLoss[0].loss.has_value());
}

}  // namespace
}  // namespace korvane::collection
