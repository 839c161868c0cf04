#include "app/platform/qt/program.h"

#include <utility>

namespace korvane::qt {

Program::Program(std::unique_ptr<MidiBackend> midi, const std::filesystem::path& startDirectory,
                 MidiOutput::Wait wait, std::unique_ptr<MidiInputBackend> input,
                 ReceiveServices receiveServices)
    : midi_(std::move(midi)),
      input_(std::move(input)),
      application_(
          window_, window_.AvailableList(), window_.SetList(), window_.Pane(), *midi_,
          startDirectory, [this] { window_.PostSendDone(); }, std::move(wait)) {
    application_.SetMidiInput(input_.get(), std::move(receiveServices));
    window_.Attach(application_);
    application_.Initialise();
}

}  // namespace korvane::qt
