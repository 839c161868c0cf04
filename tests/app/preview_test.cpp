// Preview through the application's commands, heard by the scripted audio output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/ids.h"
#include "app/preview.h"
#include "app_parts.h"
#include "audio/backends/scripted/scripted_audio_output.h"
#include "library/entry_label.h"
#include "midi/backends/scripted/scripted_midi_backend.h"
#include "sound/engine.h"
#include "support/store_entries.h"
#include "support/temp_folder.h"
#include "voice/dx9.h"
#include "voice/voice.h"

namespace korvane {
namespace {

using sound::Playback;

// Six sounding operators: 'L' a voice the DX9 loads (without operators 1 and 2, as always),
// 'C' one whose pitch envelope it ignores too, 'R' one it refuses (algorithm 18). The DX9's
// sound and the original differ for each.
PackedVoice Record(char kind) {
    PackedVoice voice{};
    for (std::size_t op = 0; op < kOperatorCount; ++op) {
        std::uint8_t* block = voice.data() + op * packed::kOperatorBlockSize;
        std::fill(block + packed::kEgRate1, block + packed::kEgRate1 + 4, std::uint8_t{99});
        std::fill(block + packed::kEgLevel1, block + packed::kEgLevel1 + 3, std::uint8_t{99});
        block[packed::kOutputLevel] = 90;
        block[packed::kModeCoarse] = 1 << 1;  // ratio 1.00
    }
    std::fill_n(voice.begin() + packed::kPitchEgRate1, 4, std::uint8_t{99});
    std::fill_n(voice.begin() + packed::kPitchEgLevel1, 4, std::uint8_t{50});
    if (kind == 'C')
        voice[packed::kPitchEgLevel1] = 80;
    voice[packed::kAlgorithm] = kind == 'R' ? 17 : 4;
    voice[packed::kTranspose] = 24;
    return voice;
}

// Names as an import gives them: blank-padded to ten characters.
std::string Padded(std::string name) {
    name.resize(kNameLength, ' ');
    return name;
}

// The whole note, and a bound for a source that never ends.
constexpr std::size_t kNoteSamples = 66150;  // 1.5 s at 44.1 kHz
constexpr std::size_t kPullLimit = 10 * kNoteSamples;

class PreviewTest : public ::testing::Test, protected testing::AppParts {
  protected:
    PreviewTest()
        : app(
              platform, available, set, pane, midi, audio, folder.path, [] {},
              [](std::chrono::milliseconds) {}) {
        app.Initialise();
        app.ListDevices();  // no MIDI device: Preview needs none
        app.output().ClearOutput();
        const struct {
            PatchStore& store;
            std::vector<std::pair<char, const char*>> entries;
        } stores[] = {
            {app.library().AvailableStore(),
             {{'L', "LEAD 1"}, {'C', "STRINGS 1"}, {'R', "BRASS 3"}}},
            {app.library().SetStore(), {{'C', "SET PAD"}}},
        };
        for (const auto& store : stores) {
            for (const auto& [kind, name] : store.entries) {
                testing::AddEntry(store.store, store.store.Count() + 1, Padded(name), Record(kind));
            }
        }
    }

    Application app;  // last: gone before what it refers to
};

struct PreviewCase {
    const char* name;
    MainWindowId command;
    MainWindowId focused;
    std::vector<int> selected;  // in the focused list
    AudioStatus answer;
    std::string output;
    std::vector<AudioCall> calls;
    Playback heard;  // when something plays
    friend void PrintTo(const PreviewCase& c, std::ostream* os) { *os << c.name; }
};

class PreviewCommand : public PreviewTest, public ::testing::WithParamInterface<PreviewCase> {};

TEST_P(PreviewCommand, PlaysOrSaysWhyNot) {
    const PreviewCase& c = GetParam();
    platform.focusedList = c.focused;
    PatchList& list = c.focused == MainWindowId::SetList ? static_cast<PatchList&>(set) : available;
    for (const int position : c.selected)
        list.Select(position);
    audio.QueueResult(c.answer);

    app.Command(c.command);

    EXPECT_EQ(pane.Text(), c.output);
    EXPECT_NE(testing::ReadText(folder.path / "Korvane.log").find(c.output), std::string::npos);
    EXPECT_EQ(audio.calls, c.calls);
    EXPECT_TRUE(midi.DeviceCalls().empty()) << "Preview needs no MIDI device";
    if (!c.answer.Ok() || c.calls != std::vector{AudioCall::Play}) {
        EXPECT_TRUE(audio.played.empty());
        return;
    }
    ASSERT_EQ(audio.played.size(), 1u);
    EXPECT_EQ(audio.played[0].sampleRate, 44100);
    EXPECT_EQ(audio.played[0].samples.size(), ScriptedAudioOutput::kFirstBuffer)
        << "the first buffer is queued before Play returns";
    audio.Pull(kPullLimit);
    EXPECT_TRUE(audio.played[0].ended);
    // C3 at velocity 100, 1 s held and 0.5 s of release, of the voice the list holds.
    PatchStore& store = c.focused == MainWindowId::SetList ? app.library().SetStore()
                                                           : app.library().AvailableStore();
    const PackedVoice& record = store.Record(c.selected.front());
    const sound::RenderRequest note{60, 100, 1000, 500, 44100};
    const std::vector<std::int16_t> expected =
        sound::RenderNote(sound::VoiceToRender(record, c.heard), note);
    EXPECT_EQ(expected.size(), kNoteSamples);
    EXPECT_TRUE(audio.played[0].samples == expected) << "not the samples of that note";
}

const AudioStatus kOk{};
const std::vector<AudioCall> kPlayed{AudioCall::Play};

INSTANTIATE_TEST_SUITE_P(
    Cases, PreviewCommand,
    ::testing::Values(PreviewCase{"ButtonPlaysAsTheDx9",
                                  MainWindowId::Preview,
                                  MainWindowId::AvailableList,
                                  {1},
                                  kOk,
                                  "Preview: [002] STRINGS 1 as the DX9 plays it\r\n",
                                  kPlayed,
                                  Playback::AsDx9},
                      PreviewCase{"MenuAsDx9",
                                  MainWindowId::MenuPreviewAsDx9,
                                  MainWindowId::AvailableList,
                                  {0},
                                  kOk,
                                  "Preview: [001] LEAD 1 as the DX9 plays it\r\n",
                                  kPlayed,
                                  Playback::AsDx9},
                      PreviewCase{"MenuOriginalPlaysAsTheDx7",
                                  MainWindowId::MenuPreviewOriginal,
                                  MainWindowId::AvailableList,
                                  {1},
                                  kOk,
                                  "Preview: [002] STRINGS 1 as the DX7 plays it\r\n",
                                  kPlayed,
                                  Playback::Original},
                      PreviewCase{"FromTheSetWhenItHadTheFocusLast",
                                  MainWindowId::Preview,
                                  MainWindowId::SetList,
                                  {0},
                                  kOk,
                                  "Preview: [001] SET PAD as the DX9 plays it\r\n",
                                  kPlayed,
                                  Playback::AsDx9},
                      PreviewCase{
                          "RefusedVoiceAsDx9PlaysNothing",
                          MainWindowId::MenuPreviewAsDx9,
                          MainWindowId::AvailableList,
                          {2},
                          kOk,
                          "Preview: [003] BRASS 3 cannot play on the DX9 (algorithm 18)\r\n",
                          {AudioCall::Stop},
                          Playback::AsDx9},
                      PreviewCase{"RefusedVoiceStillPlaysAsTheDx7",
                                  MainWindowId::MenuPreviewOriginal,
                                  MainWindowId::AvailableList,
                                  {2},
                                  kOk,
                                  "Preview: [003] BRASS 3 as the DX7 plays it\r\n",
                                  kPlayed,
                                  Playback::Original},
                      PreviewCase{"NoAudioDevice",
                                  MainWindowId::Preview,
                                  MainWindowId::AvailableList,
                                  {0},
                                  AudioStatus{AudioResult::NoDevice, {}},
                                  "Preview: no audio device\r\n",
                                  kPlayed,
                                  Playback::AsDx9},
                      PreviewCase{"DeviceFailedGivesTheSystemsText",
                                  MainWindowId::Preview,
                                  MainWindowId::AvailableList,
                                  {0},
                                  AudioStatus{AudioResult::DeviceFailed, "Device or resource busy"},
                                  "Preview: the audio device failed: Device or resource busy\r\n",
                                  kPlayed,
                                  Playback::AsDx9},
                      PreviewCase{"TwoSelectedPlayNothing",
                                  MainWindowId::Preview,
                                  MainWindowId::AvailableList,
                                  {0, 1},
                                  kOk,
                                  "",
                                  {},
                                  Playback::AsDx9},
                      PreviewCase{"NoneSelectedInTheFocusedList",
                                  MainWindowId::MenuPreviewOriginal,
                                  MainWindowId::SetList,
                                  {},
                                  kOk,
                                  "",
                                  {},
                                  Playback::Original}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PreviewTest, ASecondPreviewStopsTheFirstAndClosingStopsTheLast) {
    available.Select(0);
    app.Command(MainWindowId::Preview);
    app.Command(MainWindowId::MenuPreviewOriginal);
    ASSERT_EQ(audio.played.size(), 2u);
    EXPECT_TRUE(audio.played[0].stopped);
    EXPECT_FALSE(audio.played[1].stopped);
    EXPECT_TRUE(audio.Playing());

    app.Destroy();
    EXPECT_FALSE(audio.Playing());
    EXPECT_TRUE(audio.played[1].stopped);
    EXPECT_EQ(pane.Text(),
              "Preview: [001] LEAD 1 as the DX9 plays it\r\n"
              "Preview: [001] LEAD 1 as the DX7 plays it\r\n");
}

TEST_F(PreviewTest, EnabledForOneSelectedEntryOfTheListThatHadTheFocusLast) {
    available.Select(0);
    app.RefreshControlStates();
    EXPECT_EQ(platform.Enabled(MainWindowId::Preview), true);
    EXPECT_EQ(platform.Enabled(MainWindowId::MenuPreviewOriginal), true);

    platform.focusedList = MainWindowId::SetList;
    app.RefreshControlStates();
    EXPECT_EQ(platform.Enabled(MainWindowId::Preview), false);
    EXPECT_EQ(platform.Enabled(MainWindowId::MenuPreviewAsDx9), false);
}

}  // namespace
}  // namespace korvane
