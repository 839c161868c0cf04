#include "app/preview.h"

#include <string>
#include <string_view>
#include <vector>

#include "audio/note_source.h"
#include "report/text.h"
#include "voice/dx9.h"

namespace korvane {

namespace {

std::string ShownLabel(std::string_view label) {
    while (!label.empty() && label.back() == ' ')
        label.remove_suffix(1);
    return std::string(label);
}

std::string FailureLine(const AudioStatus& status) {
    if (status.result == AudioResult::NoDevice)
        return "Preview: no audio device\r\n";
    if (status.detail.empty())
        return "Preview: the audio device failed\r\n";
    return Format("Preview: the audio device failed: %s\r\n", status.detail.c_str());
}

std::string PlayingLine(std::string_view label, sound::Playback playback) {
    return Format("Preview: %s as the %s plays it\r\n", ShownLabel(label).c_str(),
                  playback == sound::Playback::AsDx9 ? "DX9" : "DX7");
}

}  // namespace

void PreviewSelectedEntry(AudioOutput& audio, PatchStore& store, sound::Playback playback,
                          OutputSink& out) {
    const std::vector<int> selected = store.list.SelectedPositions();
    if (selected.size() != 1 || selected.front() < 0 || selected.front() >= store.Count())
        return;
    // Preview Original plays the voice as it was before a fit or an edit changed it.
    const Entry& entry = store[selected.front()];
    const PackedVoice& record = playback == sound::Playback::Original && entry.original
                                    ? entry.original->record
                                    : entry.record;
    const std::string label = EntryLabel(store[selected.front()]);

    if (playback == sound::Playback::AsDx9) {
        const Dx9Verdict verdict = JudgeForDx9(record);
        if (!verdict.loads) {
            // What was playing belongs to another voice: it would pass for this one.
            audio.Stop();
            out.AppendOutput(Format("Preview: %s cannot play on the DX9 (algorithm %d)\r\n",
                                    ShownLabel(label).c_str(), verdict.algorithm));
            return;
        }
    }
    const AudioStatus status =
        audio.Play(MakeNoteSource(sound::VoiceToRender(record, playback), kPreviewNote),
                   kPreviewNote.sampleRate);
    out.AppendOutput(status.Ok() ? PlayingLine(label, playback) : FailureLine(status));
}

}  // namespace korvane
