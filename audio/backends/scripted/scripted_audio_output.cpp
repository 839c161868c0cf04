#include "audio/backends/scripted/scripted_audio_output.h"

#include <algorithm>
#include <utility>

namespace korvane {

AudioStatus ScriptedAudioOutput::Play(std::unique_ptr<SampleSource> source, int sampleRate) {
    calls.push_back(AudioCall::Play);
    EndSound(SoundEnd::Stopped);
    AudioStatus status;
    if (!results_.empty()) {
        status = std::move(results_.front());
        results_.pop_front();
    }
    if (!status.Ok() || source == nullptr)
        return status;
    played.push_back({sampleRate, {}, false, false});
    source_ = std::move(source);
    Pull(kFirstBuffer);
    return status;
}

void ScriptedAudioOutput::Stop() {
    calls.push_back(AudioCall::Stop);
    EndSound(SoundEnd::Stopped);
}

std::size_t ScriptedAudioOutput::Pull(std::size_t count) {
    std::size_t pulled = 0;
    std::int16_t buffer[kFirstBuffer];
    while (source_ != nullptr && pulled < count) {
        const std::size_t asked = std::min(kFirstBuffer, count - pulled);
        const std::size_t given = std::min(source_->Fill(buffer, asked), asked);
        std::vector<std::int16_t>& samples = played.back().samples;
        samples.insert(samples.end(), buffer, buffer + given);
        pulled += given;
        if (given < asked)
            EndSound(SoundEnd::RanOut);
    }
    return pulled;
}

void ScriptedAudioOutput::EndSound(SoundEnd how) {
    if (source_ == nullptr)
        return;
    source_.reset();
    if (how == SoundEnd::Stopped)
        played.back().stopped = true;
    else
        played.back().ended = true;
}

}  // namespace korvane
