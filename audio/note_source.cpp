#include "audio/note_source.h"

#include <algorithm>
#include <cstdint>

namespace korvane {

namespace {

class NoteSource : public SampleSource {
  public:
    NoteSource(const PackedVoice& voice, const sound::RenderRequest& request)
        : renderer_(voice, request.note, request.velocity, request.sampleRate) {
        const std::int64_t rate = renderer_.sampleRate();
        hold_ = static_cast<std::size_t>(std::max(0, request.holdMilliseconds) * rate / 1000);
        end_ = hold_ +
               static_cast<std::size_t>(std::max(0, request.releaseMilliseconds) * rate / 1000);
    }

    std::size_t Fill(std::int16_t* out, std::size_t count) override {
        std::size_t written = 0;
        while (written < count && position_ < end_) {
            if (position_ == hold_)
                renderer_.ReleaseKey();
            const std::size_t stageEnd = position_ < hold_ ? hold_ : end_;
            const std::size_t n = std::min(count - written, stageEnd - position_);
            renderer_.Render(out + written, n);
            written += n;
            position_ += n;
        }
        return written;
    }

  private:
    sound::NoteRenderer renderer_;
    std::size_t hold_ = 0;
    std::size_t end_ = 0;
    std::size_t position_ = 0;
};

}  // namespace

std::unique_ptr<SampleSource> MakeNoteSource(const PackedVoice& voice,
                                             const sound::RenderRequest& request) {
    return std::make_unique<NoteSource>(voice, request);
}

}  // namespace korvane
