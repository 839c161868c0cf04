#include "app/platform/qt/program.h"

#include <utility>

namespace korvane::qt {

Program::Program(std::unique_ptr<MidiBackend> midi, const std::filesystem::path& startDirectory,
                 MidiOutput::Wait wait)
    : midi_(std::move(midi)),
      application_(
          window_, window_.AvailableList(), window_.SetList(), window_.Pane(), *midi_,
          startDirectory, [this] { window_.PostSendDone(); }, std::move(wait)) {
    window_.Attach(application_);
    application_.Initialise();
}

}  // namespace korvane::qt
