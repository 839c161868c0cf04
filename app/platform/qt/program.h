// The whole program over one MIDI backend and one audio output: the main window and the
// application that drives it, wired together and initialised. main() shows it; tests and the
// screenshot tool make their own with backends of their choice.
#pragma once

#include <filesystem>
#include <memory>

#include "app/application.h"
#include "app/platform/qt/main_window.h"
#include "audio/audio_output.h"
#include "midi/dump_receiver.h"
#include "midi/midi_backend.h"
#include "midi/midi_input.h"

namespace korvane::qt {

class Program {
  public:
    // Settings are read from, and the log and settings written to, `startDirectory`. `input`
    // may be null: no MIDI input.
    Program(std::unique_ptr<MidiBackend> midi, std::unique_ptr<AudioOutput> audio,
            const std::filesystem::path& startDirectory,
            MidiOutput::Wait wait = MidiOutput::SleepFor,
            std::unique_ptr<MidiInputBackend> input = nullptr,
            ReceiveServices receiveServices = {});
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    MainWindow& Window() { return window_; }
    Application& App() { return application_; }
    MidiBackend& Midi() { return *midi_; }
    AudioOutput& Audio() { return *audio_; }
    MidiInputBackend* Input() { return input_.get(); }

  private:
    // Declared in this order so that the application goes first and the backends last.
    std::unique_ptr<MidiBackend> midi_;
    std::unique_ptr<AudioOutput> audio_;
    std::unique_ptr<MidiInputBackend> input_;
    MainWindow window_;
    Application application_;
};

}  // namespace korvane::qt
