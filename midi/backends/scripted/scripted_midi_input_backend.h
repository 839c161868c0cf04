// A MIDI input backend for tests: the test lists its devices, says what Open answers, and
// plays bytes in as a device would, on the calling thread or on one of their own.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "midi/backends/scripted/scripted_midi_backend.h"
#include "midi/midi_input.h"

namespace korvane {

class ScriptedMidiInputBackend : public MidiInputBackend {
  public:
    int DeviceCount() override;
    std::optional<MidiDeviceInfo> DeviceInfo(int device) override;
    // Answers the next queued result (Opened when none is queued); an unknown device gives
    // NoSuchDevice.
    InputOpenResult Open(int device, Received received) override;
    void Close() override;

    void QueueOpenResult(InputOpenResult result) { openResults_.push_back(std::move(result)); }

    // Delivers the bytes, `pieceSize` at a time, as the device would; false when no device is
    // open. Deliver runs the callback on the calling thread, DeliverFromThread on a thread of
    // its own (joined before it returns).
    bool Deliver(std::span<const std::uint8_t> bytes, std::size_t pieceSize = SIZE_MAX);
    bool DeliverFromThread(std::span<const std::uint8_t> bytes, std::size_t pieceSize = SIZE_MAX);

    bool IsOpen() const;

    std::vector<ScriptedMidiDevice> devices;
    std::vector<int> opened;  // the device of each Open call, refused ones included
    int closes = 0;           // Close calls while a device was open

  private:
    std::vector<InputOpenResult> openResults_;
    mutable std::mutex mutex_;
    Received received_;
};

}  // namespace korvane
