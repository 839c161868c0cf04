// The WinMM audio backend against the stand-in winmm.dll beside this program (standin/), which
// records the samples of every wave buffer it plays and logs a FAULT line for each rule of the
// system broken. Each test steers the stand-in through its environment before the Play.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "audio/backends/system_audio.h"
#include "audio/note_source.h"
#include "support/audio_backend_test.h"
#include "support/test_files.h"

namespace korvane {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using testing::LoggedSource;
using testing::ReadText;
using testing::SourceLog;

// Serves twice: handed to the shared fixture as a limit, and the longest a refused Play may take
// to return.
constexpr milliseconds kPromptly{3000};  // under Wine on a busy machine

// Reads little-endian 16-bit samples: bytes 34 12 (hex) give 0x1234. The halved size drops an odd
// last byte. The casts to uint8_t matter because a signed char of 0xFF would sign-extend and
// overwrite the high byte in the OR.
std::vector<std::int16_t> Samples(const std::string& bytes) {
    std::vector<std::int16_t> samples(bytes.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[2 * i]) |
                                               (static_cast<std::uint8_t>(bytes[2 * i + 1]) << 8));
    }
    return samples;
}

// The stand-in's log, one per process (it opens the file at its first call), in a folder beside
// this program.
const std::filesystem::path& StandinLog() {
    // The lambda runs once per process, so the path and the variable stay fixed for all tests. The
    // process id keeps test programs running side by side out of each other's log.
    static const std::filesystem::path log = [] {
        wchar_t program[MAX_PATH] = {};
        GetModuleFileNameW(nullptr, program, MAX_PATH);
        const auto folder = std::filesystem::path(program).parent_path() / "audio-logs";
        std::filesystem::create_directories(folder);
        const auto path =
            folder / ("winmm-audio-" + std::to_string(GetCurrentProcessId()) + ".log");
        SetEnvironmentVariableA("KORVANE_WINMM_LOG", path.string().c_str());
        return path;
    }();
    return log;
}

// Fits the shared backend tests to WinMM: the Expect helpers reach the backend through Output,
// read back what was heard through Played and set the pace through SetBufferTime. The log spans
// the process, so TearDown checks the calls of earlier tests too.
class WinmmAudio : public testing::AudioBackendTest {
  protected:
    WinmmAudio() : AudioBackendTest(milliseconds(20000), kPromptly) {}
    AudioOutput& Output() override { return *output_; }
    std::vector<std::int16_t> Played() override { return Samples(ReadText(recorded_)); }
    void SetBufferTime(int ms) override {
        SetEnvironmentVariableA("KORVANE_WINMM_WAVE_MS", std::to_string(ms).c_str());
    }

    void SetUp() override {
        StandinLog();
        SetEnvironmentVariableA("KORVANE_WINMM_WAVE_FILE", recorded_.string().c_str());
        // A null value deletes the variable. The environment outlives a test, so without this a
        // refusal set by one test would carry over into the next.
        SetEnvironmentVariableA("KORVANE_WINMM_WAVE_DEVICES", nullptr);
        SetEnvironmentVariableA("KORVANE_WINMM_WAVE_MS", nullptr);
        SetEnvironmentVariableA("KORVANE_WINMM_FAIL", nullptr);
    }
    void TearDown() override {
        // The backend is destroyed before the log is read, so that any calls made by its
        // destructor are counted as well.
        output_.reset();
        const std::string log = ReadText(StandinLog());
        EXPECT_EQ(log.find("FAULT"), std::string::npos) << log;
        // Every device opened was closed again.
        std::size_t opened = 0;
        std::size_t closed = 0;
        // The leading newline ties a match to the start of a line, so the name inside another
        // entry is not counted. Stepping one past each match keeps the search from finding it
        // again.
        for (std::size_t at = 0; (at = log.find("\nWOM_OPEN", at)) != std::string::npos; ++at)
            ++opened;
        for (std::size_t at = 0; (at = log.find("\nWOM_CLOSE", at)) != std::string::npos; ++at)
            ++closed;
        EXPECT_EQ(opened, closed) << log;
    }

    // folder_ belongs to the base class and is therefore ready here. Both members are built before
    // SetUp runs.
    std::filesystem::path recorded_ = folder_.path / "played.raw";
    std::unique_ptr<AudioOutput> output_ = CreateSystemAudioOutput();
};

class WinmmRecordedNote : public WinmmAudio,
                          public ::testing::WithParamInterface<testing::NoteCase> {};

TEST_P(WinmmRecordedNote, PlaysEverySampleInOrderThenCloses) {
    const sound::RenderRequest& request = GetParam().request;
    SetBufferTime(5);
    ExpectPlaysWholeNote(request);
    // At 44100, for example, the log must hold "1ch 44100Hz 16bit": the device is opened at the
    // note's own rate, and the closing 0 is the success code.
    EXPECT_NE(ReadText(StandinLog())
                  .find("waveOutOpen mapper format=1 1ch " + std::to_string(request.sampleRate) +
                        "Hz 16bit callback=event -> 0"),
              std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Notes, WinmmRecordedNote, ::testing::ValuesIn(testing::kNoteCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WinmmAudio, ASecondPlayStopsTheFirstAndOnlyTheSecondIsHeardAfterIt) {
    ExpectSecondPlayStopsTheFirst();
}

TEST_F(WinmmAudio, StopEndsAnEndlessSoundPromptlyAndTheSourceIsNotCalledAgain) {
    SetBufferTime(25);
    ExpectStopIsPrompt();
}

// A null devices or fail leaves that variable unset.
struct RefusalCase {
    const char* name;
    const char* devices;  // KORVANE_WINMM_WAVE_DEVICES
    const char* fail;     // KORVANE_WINMM_FAIL
    AudioResult result;
    const char* detail;
};

// GoogleTest finds this by argument lookup and prints the case name in failures instead of the
// struct's raw bytes.
void PrintTo(const RefusalCase& c, std::ostream* out) {
    *out << c.name;
}

class WinmmRefusal : public WinmmAudio, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(WinmmRefusal, FailsAtOnceWithTheSystemsText) {
    SetEnvironmentVariableA("KORVANE_WINMM_WAVE_DEVICES", GetParam().devices);
    SetEnvironmentVariableA("KORVANE_WINMM_FAIL", GetParam().fail);
    SourceLog log;
    const auto start = Clock::now();
    const AudioStatus status = output_->Play(std::make_unique<LoggedSource>(log, nullptr), 44100);
    EXPECT_LT(Clock::now() - start, kPromptly);
    EXPECT_EQ(status.result, GetParam().result);
    EXPECT_EQ(status.detail, GetParam().detail);
    // With no time allowed for waiting, the source must already be released by the time Play has
    // returned its failure.
    EXPECT_TRUE(log.WaitForRelease(milliseconds(0)));
}

// The same call can end in different results: waveOutOpen code 6 gives NoDevice, code 4
// DeviceFailed. The header and write cases fail with the device already open, so TearDown's count
// also checks that it is closed on those paths. The texts hold characters outside ASCII, one of
// them a surrogate pair in UTF-16, so a lossy conversion of the system's text shows up.
INSTANTIATE_TEST_SUITE_P(
    Calls, WinmmRefusal,
    ::testing::Values(
        RefusalCase{"NoWaveDevice", "0", nullptr, AudioResult::NoDevice,
                    "there is no audio output device"},
        RefusalCase{"OpenFindsNoDriver", nullptr, "waveOutOpen=6", AudioResult::NoDevice,
                    "St\u00e4nd-in error 6 \u2192 \U0001F3B9 not ready"},
        RefusalCase{"OpenRefusedAsAllocated", nullptr, "waveOutOpen=4", AudioResult::DeviceFailed,
                    "St\u00e4nd-in error 4 \u2192 \U0001F3B9 not ready"},
        RefusalCase{"HeaderRefused", nullptr, "waveOutPrepareHeader=7", AudioResult::DeviceFailed,
                    "St\u00e4nd-in error 7 \u2192 \U0001F3B9 not ready"},
        RefusalCase{"WriteRefused", nullptr, "waveOutWrite=11", AudioResult::DeviceFailed,
                    "St\u00e4nd-in error 11 \u2192 \U0001F3B9 not ready"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

}  // namespace
}  // namespace korvane
