// What every system audio backend's test checks the same way: a note reaches the device whole
// and in order, a second Play cuts the first sound off so that only the second is heard after
// it, and Stop ends an endless sound promptly. A backend's fixture says how to reach its output and
// how to read back what the device was given.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "audio/audio_output.h"
#include "audio/note_source.h"
#include "sound/engine.h"
#include "support/import_fixture.h"
#include "support/source_log.h"
#include "support/temp_folder.h"

namespace korvane::testing {

inline const sound::RenderRequest kShortNote{60, 100, 250, 150, 22050};

class AudioBackendTest : public ::testing::Test {
  protected:
    // `playLimit`: how long a short note may take, on a machine busy with builds; `promptly`:
    // how long Stop may take.
    AudioBackendTest(std::chrono::milliseconds playLimit, std::chrono::milliseconds promptly)
        : playLimit_(playLimit), promptly_(promptly) {}

    virtual AudioOutput& Output() = 0;
    // Every sample the device was given since it was last opened.
    virtual std::vector<std::int16_t> Played() = 0;
    // How long the device takes over each buffer from now on, where a test can say so.
    virtual void SetBufferTime(int /*milliseconds*/) {}

    void ExpectPlaysWholeNote(const sound::RenderRequest& request) {
        SourceLog log;
        const AudioStatus status =
            Output().Play(std::make_unique<LoggedSource>(log, MakeNoteSource(voice_, request)),
                          request.sampleRate);
        ASSERT_TRUE(status.Ok()) << status.detail;
        EXPECT_TRUE(log.WaitForRelease(playLimit_)) << "the note never ended";
        Output().Stop();
        EXPECT_EQ(Played(), sound::RenderNote(voice_, request));
    }

    void ExpectSecondPlayStopsTheFirst() {
        SetBufferTime(20);
        SourceLog endless;
        ASSERT_TRUE(Output().Play(std::make_unique<LoggedSource>(endless, nullptr), 22050).Ok());
        SourceLog note;
        SetBufferTime(0);
        const AudioStatus status = Output().Play(
            std::make_unique<LoggedSource>(note, MakeNoteSource(voice_, kShortNote)), 22050);
        ASSERT_TRUE(status.Ok()) << status.detail;
        EXPECT_TRUE(endless.WaitForRelease(std::chrono::milliseconds(0)))
            << "the first sound still plays";
        EXPECT_TRUE(note.WaitForRelease(playLimit_));
        Output().Stop();
        // The device opened anew for the second sound: what it was given starts afresh.
        EXPECT_EQ(Played(), sound::RenderNote(voice_, kShortNote));
    }

    TempFolder folder_;
    PackedVoice voice_ = import_test::TestVoice(5, "PLAYED");

    void ExpectStopIsPrompt() {
        SourceLog log;
        ASSERT_TRUE(Output().Play(std::make_unique<LoggedSource>(log, nullptr), 44100).Ok());
        // Play returns with the first buffer already queued.
        EXPECT_GE(log.Fills(), 1);
        const auto start = std::chrono::steady_clock::now();
        Output().Stop();
        EXPECT_LT(std::chrono::steady_clock::now() - start, promptly_);
        EXPECT_TRUE(log.WaitForRelease(std::chrono::milliseconds(0)));
        const int fills = log.Fills();
        Output().Stop();  // a second Stop has nothing to do
        EXPECT_EQ(log.Fills(), fills);
    }

  private:
    std::chrono::milliseconds playLimit_;
    std::chrono::milliseconds promptly_;
};

}  // namespace korvane::testing
