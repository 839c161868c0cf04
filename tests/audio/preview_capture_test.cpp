// Preview end to end on Linux with no sound card: what the application's Preview plays through
// the system's audio output, captured by ALSA's file plugin, is the note `korvane-cli render`
// writes for the same entry with its default options (the same request, tested there).
#ifdef __linux__

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "app/preview.h"
#include "audio/backends/system_audio.h"
#include "library/patch_list.h"
#include "report/output_sink.h"
#include "support/alsa_capture.h"
#include "support/import_fixture.h"
#include "support/store_entries.h"
#include "support/temp_folder.h"

namespace korvane {
namespace {

TEST(PreviewCapture, WhatPreviewPlaysIsTheRenderedNote) {
    struct Case {
        const char* name;
        sound::Playback playback;
        const char* line;
    };
    for (const Case c :
         {Case{"as DX9", sound::Playback::AsDx9, "Preview: [002] CAPTURED as the DX9 plays it\r\n"},
          Case{"original", sound::Playback::Original,
               "Preview: [002] CAPTURED as the DX7 plays it\r\n"}}) {
        korvane::testing::TempFolder folder;
        korvane::testing::AlsaCapture capture(folder.path);
        std::vector<PackedVoice> records = {import_test::TestVoice(3, "OTHER"),
                                            import_test::TestVoice(5, "CAPTURED")};
        // One the DX9 loads (algorithm 1), every operator sounding.
        for (std::size_t op = 0; op < kOperatorCount; ++op) {
            std::uint8_t* block = records[1].data() + op * packed::kOperatorBlockSize;
            std::fill_n(block + packed::kEgRate1, 4, std::uint8_t{80});
            std::fill_n(block + packed::kEgLevel1, 3, std::uint8_t{99});
            block[packed::kOutputLevel] = 85;
        }
        records[1][packed::kAlgorithm] = 0;
        TextPane pane;
        OutputSink out(pane);
        const auto audio = CreateSystemAudioOutput();
        korvane::testing::OwnStore own;
        korvane::testing::AddEntry(own.store, 1, "OTHER", records[0]);
        korvane::testing::AddEntry(own.store, 2, "CAPTURED", records[1]);
        own.list.Select(1);
        PreviewSelectedEntry(*audio, own.store, c.playback, out);
        EXPECT_EQ(pane.Text(), c.line) << c.name;

        const std::vector<std::int16_t> expected =
            sound::RenderNote(sound::VoiceToRender(records[1], c.playback), kPreviewNote);
        ASSERT_TRUE(std::any_of(expected.begin(), expected.end(), [](auto s) { return s != 0; }));
        // The output plays on its own thread: wait until the whole note has reached the device.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (capture.CapturedSamples().size() < expected.size() &&
               std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        audio->Stop();
        EXPECT_EQ(capture.CapturedSamples(), expected) << c.name;
    }
}

}  // namespace
}  // namespace korvane

#endif
