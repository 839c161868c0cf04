// The contract between the MIDI sending logic and one system's MIDI output. One
// implementation per system lives in midi/backends/<system>/; tests use the scripted one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace korvane {

// What a backend call gave. The named kinds are the failures the sending logic tells apart;
// each backend turns its system's codes into these in one place.
enum class MidiResult {
    Ok,
    InvalidHandle,  // the call needs an open device
    BadDeviceId,    // no device of that number
    Allocated,      // another sender (of this or another program) holds the device
    NoMemory,
    InvalidParam,
    StillPlaying,    // the message is still being sent
    NoDevice,        // the port has gone since the listing
    ConnectionLost,  // the connection or the port went away during the send: not all left
    SystemError,     // any other failure; the status carries the system's own code
};

struct MidiStatus {
    MidiResult result = MidiResult::Ok;
    // The system's own code for the failure: what "Error %d" reports show, and what the
    // backend's ErrorText reads for a SystemError.
    int code = 0;

    bool Ok() const { return result == MidiResult::Ok; }
    bool operator==(const MidiStatus&) const = default;
};

// The program's text for a failure kind, without a line end; empty for Ok and SystemError,
// which have no text of their own.
std::string_view MidiResultText(MidiResult result);

struct MidiDeviceInfo {
    std::string name;
    bool hardwarePort = false;
};

class MidiBackend {
  public:
    // Called by the backend, possibly on a thread of its own, when the long message queued
    // by SendLong has been played out. It must only mark the send done and notify.
    using DoneCallback = std::function<void()>;

    virtual ~MidiBackend() = default;

    // Devices are numbered 0..DeviceCount()-1.
    virtual int DeviceCount() = 0;
    // Nothing when the device's capabilities cannot be read.
    virtual std::optional<MidiDeviceInfo> DeviceInfo(int device) = 0;

    // Opens a device for one message, as its only sender: Allocated while another sender
    // holds it. `done` is kept until Close.
    virtual MidiStatus Open(int device, DoneCallback done) = 0;
    // Prepares the message (the bytes stay owned by the caller until Unprepare).
    virtual MidiStatus Prepare(std::span<const std::uint8_t> message) = 0;
    // Queues the prepared message; completion is reported through the DoneCallback, once.
    virtual MidiStatus SendLong() = 0;
    // Releases the prepared message; StillPlaying while it is still being sent. After the
    // completion it also gives the outcome of the send: ConnectionLost (or another failure)
    // when not all of the message left.
    virtual MidiStatus Unprepare() = 0;
    // Closes the device. When it returns, no DoneCallback is running or will run.
    virtual void Close() = 0;
    // Stops output in flight (used when the program closes with a send still running).
    virtual void Reset() = 0;
    // How many bytes of the message in flight have left so far; callable from any thread.
    // Systems that do not tell give 0 until the end.
    virtual std::size_t BytesSent() { return 0; }
    // The system's text for a failure given by Prepare or SendLong, without a line end.
    virtual std::string ErrorText(MidiStatus status) = 0;
};

}  // namespace korvane
