// MIDI input: the contract one system's input backend fulfils (midi/backends/<system>/; tests
// use the scripted one), and MidiInput, which turns what a backend delivers into whole SysEx
// messages on the owner's thread.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "midi/midi_backend.h"
#include "midi/sysex_assembler.h"

namespace korvane {

enum class InputOpenStatus { Opened, NoSuchDevice, Busy, SystemError };

struct InputOpenResult {
    InputOpenStatus status = InputOpenStatus::Opened;
    std::string text;  // the system's reason when not opened, without a line end
};

class MidiInputBackend {
  public:
    // Called by the backend, on a thread of its own, with the bytes of the wire as they come:
    // in pieces of any size, split anywhere, every byte as received (real-time and channel
    // messages included). It must return quickly and never call back into the backend.
    using Received = std::function<void(std::span<const std::uint8_t>)>;

    virtual ~MidiInputBackend() = default;

    // Input devices are numbered 0..DeviceCount()-1, fixed for the backend's life.
    virtual int DeviceCount() = 0;
    // Nothing when the device's capabilities cannot be read.
    virtual std::optional<MidiDeviceInfo> DeviceInfo(int device) = 0;

    // Opens one device and starts delivering to `received`, which is kept until Close. One
    // device at a time: Busy while one is open.
    virtual InputOpenResult Open(int device, Received received) = 0;
    // Stops delivery and closes the device. When it returns, no Received call is running or
    // will run. Harmless when nothing is open.
    virtual void Close() = 0;
};

// Whole SysEx messages from one input device. The backend's thread only queues the bytes and
// calls `notify`; the owner answers by calling TakeEvents on its own thread, where the bytes
// are assembled (SysExAssembler) and handed out.
class MidiInput {
  public:
    // Asks the owner's thread to call TakeEvents. Called on the backend's thread; it must not
    // call back into this object.
    using Notify = std::function<void()>;

    // The backend must outlive this object.
    MidiInput(MidiInputBackend& backend, Notify notify);
    ~MidiInput();  // closes the device
    MidiInput(const MidiInput&) = delete;
    MidiInput& operator=(const MidiInput&) = delete;

    InputOpenResult Open(int device);
    void Close();
    bool IsOpen() const { return open_; }

    // Assembles the bytes that have arrived since the last call and gives each event.
    void TakeEvents(const SysExAssembler::Sink& sink);

    // The message being gathered: its bytes so far (empty between messages).
    std::span<const std::uint8_t> Pending() const { return assembler_.Pending(); }
    std::optional<std::size_t> DeclaredLength() const { return assembler_.DeclaredLength(); }

  private:
    MidiInputBackend& backend_;
    Notify notify_;
    bool open_ = false;
    SysExAssembler assembler_;

    std::mutex mutex_;
    std::vector<std::uint8_t> inbox_;  // guarded by mutex_
};

}  // namespace korvane
