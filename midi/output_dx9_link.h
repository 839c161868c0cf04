// Dx9Link over the program's MIDI output and, where one is open, its MIDI input: what
// korvane-cli and the windows drive the DX9 through. Each message is one send of MidiOutput,
// finished here before the next (a late notification of the owner finds nothing to do).
#pragma once

#include <chrono>
#include <functional>

#include "midi/dx9_remote.h"
#include "midi/midi_input.h"
#include "midi/midi_output.h"

namespace korvane {

class OutputDx9Link : public Dx9Link {
  public:
    // `input` may be null (no MIDI input from the DX9), or an open MidiInput whose events
    // this link takes. Everything given must outlive this object. Its time is the time it
    // has waited through `wait`: no clock of its own.
    OutputDx9Link(MidiOutput& output, MidiInput* input, MidiOutput::Wait wait);

    bool Send(std::span<const std::uint8_t> message) override;
    void Wait(std::chrono::milliseconds time) override;
    std::chrono::steady_clock::time_point Now() override { return now_; }
    bool Listening() const override { return input_ != nullptr && input_->IsOpen(); }
    std::vector<std::uint8_t> TakeReceived() override;

  private:
    MidiOutput& output_;
    MidiInput* input_;
    MidiOutput::Wait wait_;
    std::chrono::steady_clock::time_point now_{};
};

}  // namespace korvane
