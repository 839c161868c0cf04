// MIDI output through the ALSA sequencer.
//
// Devices are the ports other clients offer for writing (the system client excepted), listed
// once when first asked for (DeviceCount, DeviceInfo or Open), sorted by client and port, and shown
// as "client:port" names. Opening a device makes a sequencer client of our own with one output port
// and an exclusive connection to the device: while any other client sends to it, the open is
// refused as Allocated. SendLong hands the message over in paced pieces on a worker thread,
// checking the connection before each piece and after the last, and reports completion
// from there; a connection lost on the way makes Unprepare give ConnectionLost. Without a
// sequencer (no sound driver), or when alsa-lib itself cannot be loaded (it is loaded at the
// listing), there are no devices and nothing is printed.
#pragma once

#include <memory>
#include <string>

#include "midi/backends/alsa/alsa_library.h"
#include "midi/midi_backend.h"

namespace korvane {

// Whether a sequencer port of this type (SND_SEQ_PORT_TYPE_* bits) leads to a physical MIDI
// connection rather than to software.
bool IsHardwarePortType(unsigned type);

class AlsaMidiBackend : public MidiBackend {
  public:
    // `sequencer` is the ALSA sequencer name to open ("default" as a rule); `library` the
    // alsa-lib file to load.
    explicit AlsaMidiBackend(std::string sequencer = "default",
                             std::string library = alsa::kLibraryFile);
    ~AlsaMidiBackend() override;
    AlsaMidiBackend(const AlsaMidiBackend&) = delete;
    AlsaMidiBackend& operator=(const AlsaMidiBackend&) = delete;

    int DeviceCount() override;
    std::optional<MidiDeviceInfo> DeviceInfo(int device) override;
    MidiStatus Open(int device, DoneCallback done) override;
    MidiStatus Prepare(std::span<const std::uint8_t> message) override;
    MidiStatus SendLong() override;
    MidiStatus Unprepare() override;
    void Close() override;
    void Reset() override;
    std::size_t BytesSent() override;
    // The program's text for a failure kind; the sequencer's text for a SystemError, or why
    // alsa-lib could not be loaded.
    std::string ErrorText(MidiStatus status) override;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace korvane
