// The contract between the MIDI sending logic and one system's MIDI output. One
// implementation per system lives in midi/backends/<system>/; tests use the scripted one.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace korvane {

// Result codes: 0 is success; failures use the numbers of the multimedia system the
// messages were written for, so every backend maps its own errors onto these.
namespace midi_error {
inline constexpr int kOk = 0;
inline constexpr int kInvalidHandle = 5;
inline constexpr int kBadDeviceId = 2;
inline constexpr int kAllocated = 4;
inline constexpr int kNoMemory = 7;
inline constexpr int kInvalidParam = 11;
inline constexpr int kStillPlaying = 65;
inline constexpr int kNoDevice = 68;
}  // namespace midi_error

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

    // Opens a device for one message. Gives 0 or an error code. `done` is kept until Close.
    virtual int Open(int device, DoneCallback done) = 0;
    // Prepares the message (the bytes stay owned by the caller until Unprepare).
    virtual int Prepare(std::span<const std::uint8_t> message) = 0;
    // Queues the prepared message; completion is reported through the DoneCallback, once.
    virtual int SendLong() = 0;
    // Releases the prepared message; kStillPlaying while it is still being sent.
    virtual int Unprepare() = 0;
    // Closes the device. When it returns, no DoneCallback is running or will run.
    virtual void Close() = 0;
    // Stops output in flight (used when the program closes with a send still running).
    virtual void Reset() = 0;
    // The system's text for a code given by Prepare or SendLong, without a line end.
    virtual std::string ErrorText(int code) = 0;
};

}  // namespace korvane
