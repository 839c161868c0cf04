// MIDI output through the ALSA sequencer.
//
// Devices are the ports other clients offer for writing (the system client excepted), listed
// once when the backend is made, sorted by client and port, and shown as "client:port"
// names. Opening a device makes a sequencer client of our own with one output port
// connected to it; SendLong hands the message over in paced pieces on a worker thread and
// reports completion from there. Without a sequencer (no sound driver) there are no devices
// and nothing is printed.
#pragma once

#include <memory>
#include <string>

#include "midi/midi_backend.h"

namespace korvane {

// Whether a sequencer port of this type (SND_SEQ_PORT_TYPE_* bits) leads to a physical MIDI
// connection rather than to software.
bool IsHardwarePortType(unsigned type);

// alsa-lib prints its errors to stderr by default; a missing sequencer is an ordinary state
// here, reported as an empty device list. Every backend calls this before using alsa-lib.
void SilenceAlsaErrors();

class AlsaMidiBackend : public MidiBackend {
  public:
    // `sequencer` is the ALSA sequencer name to open ("default" as a rule).
    explicit AlsaMidiBackend(std::string sequencer = "default");
    ~AlsaMidiBackend() override;
    AlsaMidiBackend(const AlsaMidiBackend&) = delete;
    AlsaMidiBackend& operator=(const AlsaMidiBackend&) = delete;

    int DeviceCount() override;
    std::optional<MidiDeviceInfo> DeviceInfo(int device) override;
    int Open(int device, DoneCallback done) override;
    int Prepare(std::span<const std::uint8_t> message) override;
    int SendLong() override;
    int Unprepare() override;
    void Close() override;
    void Reset() override;
    std::string ErrorText(int code) override;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace korvane
