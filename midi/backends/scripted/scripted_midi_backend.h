// A MIDI backend for tests: the test lists its devices, queues the code each call returns,
// reads back every call and the bytes sent, and says when a message has been played out.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "midi/midi_backend.h"

namespace korvane {

struct ScriptedMidiDevice {
    std::string name;
    bool hardwarePort = true;
    bool readable = true;  // false: DeviceInfo gives nothing
};

enum class MidiCall { DeviceCount, DeviceInfo, Open, Prepare, SendLong, Unprepare, Close, Reset };

struct RecordedMidiCall {
    MidiCall kind;
    int device = -1;  // for DeviceInfo and Open
    bool operator==(const RecordedMidiCall&) const = default;
};

class ScriptedMidiBackend : public MidiBackend {
  public:
    int DeviceCount() override;
    std::optional<MidiDeviceInfo> DeviceInfo(int device) override;
    MidiStatus Open(int device, DoneCallback done) override;
    MidiStatus Prepare(std::span<const std::uint8_t> message) override;
    MidiStatus SendLong() override;
    MidiStatus Unprepare() override;
    void Close() override;
    void Reset() override;
    // `bytesSent`, as the test sets it.
    std::size_t BytesSent() override { return bytesSent.load(); }
    // "scripted error <code>".
    std::string ErrorText(MidiStatus status) override;

    // The next result of Open, Prepare, SendLong or Unprepare; an empty queue answers Ok.
    void QueueResult(MidiCall kind, MidiStatus status) { results_[kind].push_back(status); }

    // Plays out the queued message: reads the prepared bytes (as a device would, from the
    // caller's memory) into `playedOut` and calls the DoneCallback on the calling thread.
    // Does nothing when no message is queued. Safe to call from another thread.
    void FireCompletion();
    // FireCompletion on a thread of its own, joined before returning.
    void FireCompletionFromThread();

    bool IsOpen() const;
    bool MessageQueued() const;

    // Calls other than DeviceCount and DeviceInfo, which the sending logic makes often.
    std::vector<MidiCall> DeviceCalls() const;

    std::vector<ScriptedMidiDevice> devices;
    std::vector<RecordedMidiCall> calls;
    // The bytes of each message at the moment SendLong queued it.
    std::vector<std::vector<std::uint8_t>> sent;
    // The bytes of each message as read when it was played out.
    std::vector<std::vector<std::uint8_t>> playedOut;
    std::atomic<std::size_t> bytesSent{0};

  private:
    MidiStatus NextResult(MidiCall kind);

    std::map<MidiCall, std::deque<MidiStatus>> results_;
    mutable std::mutex mutex_;
    bool open_ = false;
    bool queued_ = false;
    DoneCallback done_;
    std::span<const std::uint8_t> prepared_;
};

}  // namespace korvane
