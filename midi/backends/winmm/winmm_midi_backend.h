// MIDI output through the Windows multimedia interface. Device numbers are the system's;
// a port is hardware when its technology is MOD_MIDIPORT; completion is the system's
// MOM_DONE, reported on the system's callback thread.
#pragma once

#include <memory>

#include "midi/midi_backend.h"

namespace korvane {

class WinmmMidiBackend : public MidiBackend {
  public:
    WinmmMidiBackend();
    ~WinmmMidiBackend() override;
    WinmmMidiBackend(const WinmmMidiBackend&) = delete;
    WinmmMidiBackend& operator=(const WinmmMidiBackend&) = delete;

    int DeviceCount() override;
    std::optional<MidiDeviceInfo> DeviceInfo(int device) override;
    MidiStatus Open(int device, DoneCallback done) override;
    MidiStatus Prepare(std::span<const std::uint8_t> message) override;
    MidiStatus SendLong() override;
    MidiStatus Unprepare() override;
    void Close() override;
    void Reset() override;
    // The system's text for the status's code.
    std::string ErrorText(MidiStatus status) override;

    struct State;

  private:
    std::unique_ptr<State> state_;
};

}  // namespace korvane
