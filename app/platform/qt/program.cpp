#include "app/platform/qt/program.h"

#include <utility>

namespace korvane::qt {

Program::Program(std::unique_ptr<MidiBackend> midi, std::unique_ptr<AudioOutput> audio,
                 const std::filesystem::path& startDirectory, MidiOutput::Wait wait,
                 std::unique_ptr<MidiInputBackend> input, ReceiveServices receiveServices)
    : midi_(std::move(midi)),
      audio_(std::move(audio)),
      input_(std::move(input)),
      application_(
          window_, window_.AvailableList(), window_.SetList(), window_.Pane(), *midi_, *audio_,
          startDirectory, [this] { window_.PostSendDone(); }, std::move(wait)) {
    application_.SetMidiInput(input_.get(), std::move(receiveServices));
    window_.Attach(application_);
    application_.Initialise();
}

}  // namespace korvane::qt
