// MIDI input through the Windows multimedia interface. Device numbers are the system's. The
// system cannot tell a hardware input from a software one, so every input is listed as
// hardware. Bytes are delivered on the system's callback thread.
#pragma once

#include <memory>

#include "midi/midi_input.h"

namespace korvane {

class WinmmMidiInputBackend : public MidiInputBackend {
  public:
    WinmmMidiInputBackend();
    ~WinmmMidiInputBackend() override;
    WinmmMidiInputBackend(const WinmmMidiInputBackend&) = delete;
    WinmmMidiInputBackend& operator=(const WinmmMidiInputBackend&) = delete;

    int DeviceCount() override;
    std::optional<MidiDeviceInfo> DeviceInfo(int device) override;
    InputOpenResult Open(int device, Received received) override;
    void Close() override;

    struct State;

  private:
    std::unique_ptr<State> state_;
};

}  // namespace korvane
