// The ALSA backend against alsa-lib itself, with no sound card: a configuration whose "default"
// device captures what it is given (tests/support/alsa_capture.h), and configurations whose
// device cannot be opened.
#ifdef __linux__

#include <gtest/gtest.h>

#include <chrono>

#include "audio/backends/alsa/alsa_audio_output.h"
#include "audio/note_source.h"
#include "support/alsa_capture.h"
#include "support/audio_backend_test.h"

namespace korvane {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using testing::LoggedSource;
using testing::SourceLog;

constexpr milliseconds kPromptly{2000};

class AlsaCaptureTest : public testing::AudioBackendTest {
  protected:
    AlsaCaptureTest() : AudioBackendTest(milliseconds(10000), kPromptly) {}
    AudioOutput& Output() override { return output_; }
    std::vector<std::int16_t> Played() override { return capture_.CapturedSamples(); }

    korvane::testing::AlsaCapture capture_{folder_.path};
    AlsaAudioOutput output_;
};

class AlsaCapturedNote : public AlsaCaptureTest,
                         public ::testing::WithParamInterface<testing::NoteCase> {};

TEST_P(AlsaCapturedNote, PlaysEverySampleInOrderThenLetsGo) {
    ExpectPlaysWholeNote(GetParam().request);
}

INSTANTIATE_TEST_SUITE_P(Notes, AlsaCapturedNote, ::testing::ValuesIn(testing::kNoteCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AlsaCaptureTest, ASecondPlayStopsTheFirstAndOnlyTheSecondIsHeardAfterIt) {
    ExpectSecondPlayStopsTheFirst();
}

TEST_F(AlsaCaptureTest, StopEndsAnEndlessSoundPromptlyAndTheSourceIsNotCalledAgain) {
    ExpectStopIsPrompt();
    EXPECT_FALSE(Played().empty());
}

// Configurations under which "default" cannot play: each fails at once, saying why.
struct UnplayableCase {
    const char* name;
    const char* config;  // alsa-lib's configuration
    AudioResult result;
    const char* detail;  // part of the system's text
};

void PrintTo(const UnplayableCase& c, std::ostream* out) {
    *out << c.name;
}

class AlsaUnplayable : public ::testing::TestWithParam<UnplayableCase> {};

TEST_P(AlsaUnplayable, FailsAtOnceWithItsText) {
    korvane::testing::TempFolder folder;
    const korvane::testing::AlsaConfigFile file(folder.path / "asoundrc", GetParam().config);
    AlsaAudioOutput output;
    SourceLog log;
    const auto start = Clock::now();
    const AudioStatus status =
        output.Play(std::make_unique<LoggedSource>(log, nullptr), sound::kDefaultSampleRate);
    EXPECT_LT(Clock::now() - start, kPromptly);
    EXPECT_EQ(status.result, GetParam().result);
    EXPECT_NE(status.detail.find(GetParam().detail), std::string::npos) << status.detail;
    EXPECT_TRUE(log.WaitForRelease(milliseconds(0)));
}

INSTANTIATE_TEST_SUITE_P(
    Configs, AlsaUnplayable,
    ::testing::Values(UnplayableCase{"NoDefaultDeviceDefined", "", AudioResult::NoDevice,
                                     "No such file or directory"},
                      UnplayableCase{"DefaultNamesAMissingCard",
                                     "pcm.!default { type hw card 7 }\n", AudioResult::NoDevice,
                                     "No such"},
                      UnplayableCase{"DefaultIsOfAnUnknownKind", "pcm.!default { type xyzzy }\n",
                                     AudioResult::NoDevice, "No such device"},
                      UnplayableCase{"DefaultHasNoPlaybackSide",
                                     "pcm.!default { type asym capture.pcm { type null } }\n",
                                     AudioResult::DeviceFailed, "Invalid argument"}),
    [](const ::testing::TestParamInfo<UnplayableCase>& info) { return info.param.name; });

TEST(AlsaLibrary, AbsentLibraryIsNoDeviceNamingTheLibrary) {
    AlsaAudioOutput output("default", "libasound-absent.so.2");
    const AudioStatus status = output.Play(nullptr, sound::kDefaultSampleRate);
    EXPECT_EQ(status.result, AudioResult::NoDevice);
    EXPECT_NE(status.detail.find("libasound-absent.so.2"), std::string::npos) << status.detail;
}

}  // namespace
}  // namespace korvane

#endif  // __linux__
