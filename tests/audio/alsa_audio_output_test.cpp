// The ALSA backend against alsa-lib itself, with no sound card: a configuration whose "default"
// device captures what it is given (tests/support/alsa_capture.h), and configurations whose
// device cannot be opened.
#ifdef __linux__

#include <gtest/gtest.h>

#include <chrono>

#include "audio/backends/alsa/alsa_audio_output.h"
#include "audio/note_source.h"
#include "tests/app/temp_folder.h"
#include "tests/library/import_fixture.h"
#include "tests/support/alsa_capture.h"
#include "tests/support/source_log.h"

namespace korvane {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using testing::LoggedSource;
using testing::SourceLog;

constexpr milliseconds kPlayLimit{10000};  // a short note, on a machine busy with builds
constexpr milliseconds kPromptly{2000};

const sound::RenderRequest kShortNote{60, 100, 250, 150, 22050};

class AlsaCaptureTest : public ::testing::Test {
  protected:
    korvane::testing::TempFolder folder_;
    korvane::testing::AlsaCapture capture_{folder_.path};
    PackedVoice voice_ = import_test::TestVoice(5, "CAPTURED");
};

class AlsaCapturedNote : public AlsaCaptureTest,
                         public ::testing::WithParamInterface<testing::NoteCase> {};

TEST_P(AlsaCapturedNote, PlaysEverySampleInOrderThenLetsGo) {
    const sound::RenderRequest& request = GetParam().request;
    AlsaAudioOutput output;
    SourceLog log;
    const AudioStatus status = output.Play(
        std::make_unique<LoggedSource>(log, MakeNoteSource(voice_, request)), request.sampleRate);
    ASSERT_TRUE(status.Ok()) << status.detail;
    EXPECT_TRUE(log.WaitForRelease(kPlayLimit)) << "the note never ended";
    output.Stop();
    EXPECT_EQ(capture_.CapturedSamples(), sound::RenderNote(voice_, request));
}

INSTANTIATE_TEST_SUITE_P(Notes, AlsaCapturedNote, ::testing::ValuesIn(testing::kNoteCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AlsaCaptureTest, ASecondPlayStopsTheFirstAndOnlyTheSecondIsHeardAfterIt) {
    AlsaAudioOutput output;
    SourceLog endless;
    ASSERT_TRUE(output.Play(std::make_unique<LoggedSource>(endless, nullptr), 22050).Ok());
    SourceLog note;
    const AudioStatus status = output.Play(
        std::make_unique<LoggedSource>(note, MakeNoteSource(voice_, kShortNote)), 22050);
    ASSERT_TRUE(status.Ok()) << status.detail;
    EXPECT_TRUE(endless.WaitForRelease(milliseconds(0))) << "the first sound still plays";
    EXPECT_TRUE(note.WaitForRelease(kPlayLimit));
    output.Stop();
    // The device opened anew for the second sound: its capture starts afresh.
    EXPECT_EQ(capture_.CapturedSamples(), sound::RenderNote(voice_, kShortNote));
}

TEST_F(AlsaCaptureTest, StopEndsAnEndlessSoundPromptlyAndTheSourceIsNotCalledAgain) {
    AlsaAudioOutput output;
    SourceLog log;
    ASSERT_TRUE(output.Play(std::make_unique<LoggedSource>(log, nullptr), 44100).Ok());
    // Play returns with the first period already queued.
    EXPECT_GE(log.Fills(), 1);
    const auto start = Clock::now();
    output.Stop();
    EXPECT_LT(Clock::now() - start, kPromptly);
    EXPECT_TRUE(log.WaitForRelease(milliseconds(0)));
    EXPECT_FALSE(capture_.CapturedSamples().empty());
    output.Stop();  // a second Stop has nothing to do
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
