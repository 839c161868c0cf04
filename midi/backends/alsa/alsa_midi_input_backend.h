// MIDI input through ALSA.
//
// Devices are the ports other clients offer for reading (the system client excepted), listed
// once when first asked for (DeviceCount, DeviceInfo or Open), sorted by client and port,
// named "client:port" as the output devices are; none when alsa-lib cannot be loaded. Opening a
// device subscribes a port of our own to it and turns the sequencer's events back into bytes (SysEx
// arrives in pieces; its data is passed on as it is).
//
// A hardware port of a sound card is read from its raw MIDI device instead: the kernel's
// sequencer MIDI parser hands SysEx on in pieces of 256 bytes and keeps the last, shorter piece
// until the 0xF7, which the DX9 never sends, and a following status byte throws that piece
// away. The raw device gives every byte as it comes. When the raw device cannot be opened
// (another program holds it), the sequencer is used after all.
#pragma once

#include <memory>
#include <string>

#include "midi/backends/alsa/alsa_library.h"
#include "midi/midi_input.h"

namespace korvane {

class AlsaMidiInputBackend : public MidiInputBackend {
  public:
    // `sequencer` is the ALSA sequencer name to open ("default" as a rule); `library` the
    // alsa-lib file to load.
    explicit AlsaMidiInputBackend(std::string sequencer = "default",
                                  std::string library = alsa::kLibraryFile);
    ~AlsaMidiInputBackend() override;
    AlsaMidiInputBackend(const AlsaMidiInputBackend&) = delete;
    AlsaMidiInputBackend& operator=(const AlsaMidiInputBackend&) = delete;

    int DeviceCount() override;
    std::optional<MidiDeviceInfo> DeviceInfo(int device) override;
    InputOpenResult Open(int device, Received received) override;
    void Close() override;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace korvane
