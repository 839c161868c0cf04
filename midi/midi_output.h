// Sending voices and test notes to the DX9: the device list, one long message at a time,
// a selection of a store as one dump, and the test note.
//
// Threads: every member runs on the main thread, except the completion callback that the
// backend calls (possibly on a thread of its own) when the message in flight has been played
// out. That callback only marks the send done and calls `notify`; the owner answers the
// notification by calling CompleteSend on the main thread.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "library/patch_library.h"
#include "library/settings.h"
#include "midi/midi_backend.h"

namespace korvane {

class OutputSink;

// An output device as the device chooser lists it.
struct DeviceEntry {
    std::string name;
    int deviceNumber;
};

// What became of one long message handed to SendMidiData. Every failure has been reported to
// the output sink; NotHardwarePort also deserves a box, which the application shows.
enum class SendResult {
    Queued,
    NoDevice,         // the selected device does not exist (or cannot be read)
    NotHardwarePort,  // the DX9 cannot be behind a software port
    Busy,             // a send is still in flight
    OpenFailed,
    PrepareFailed,
    SendFailed,
};

// The most entries one send takes: a bulk dump carries 32 voices but the DX9 keeps 20 of
// them, as many as the set holds.
inline constexpr int kMaxSendEntries = kSetCapacity;

// What became of a selection handed to SendSelection.
enum class SelectionSend {
    NothingSelected,
    TooManySelected,    // more than kMaxSendEntries: nothing sent
    NeedsConfirmation,  // several voices and ConfirmSend set: nothing sent without consent
    NotBuilt,           // the dump could not be built
    HandedOver,         // handed to SendMidiData; `send` says what became of it
};
struct SelectionSendOutcome {
    SelectionSend result;
    SendResult send = SendResult::Queued;
};

// How CompleteSend left the send.
enum class SendEnd {
    NotFinished,  // no send in flight, or it has not been played out yet: nothing was done
    Delivered,    // the whole message left
    Failed,       // reported: not all of the message left, or releasing it failed
};

class MidiOutput {
  public:
    // Asks the main thread to run CompleteSend. Called on the backend's completion thread;
    // it must not call back into this object itself.
    using Notify = std::function<void()>;
    // Blocks the main thread for the given time (PlayNote's pause, FinishBeforeClose's
    // polling). Tests pass one that only records, or one that plays out the send.
    using Wait = std::function<void(std::chrono::milliseconds)>;

    // The backend and the sink must outlive this object.
    MidiOutput(MidiBackend& backend, OutputSink& out, Notify notify, Wait wait = SleepFor);
    // Runs FinishBeforeClose, so the backend never calls back into a destroyed object.
    ~MidiOutput();
    MidiOutput(const MidiOutput&) = delete;
    MidiOutput& operator=(const MidiOutput&) = delete;

    static void SleepFor(std::chrono::milliseconds time);

    // The output devices whose capabilities can be read, sorted by name (devices of the same
    // name in device-number order).
    std::vector<DeviceEntry> ListMidiDevices();

    // The device every send opens: a device number, or -1 while none is chosen.
    void SetSelectedDevice(int device) { selectedDevice_ = device; }
    int SelectedDevice() const { return selectedDevice_; }

    // Sends `bytes` to the selected device as one long message; any outcome but Queued has
    // been reported. The bytes are copied: the caller's buffer may be reused at once.
    SendResult SendMidiData(std::span<const std::uint8_t> bytes);

    // Finishes a send that the backend has reported played out: releases the message,
    // reports a send that did not fully leave, and closes the device. Does nothing while no
    // send is in flight or it is not yet done, so a late notification cannot disturb the send
    // that followed.
    SendEnd CompleteSend();

    // Sends the selected entries of a store: one as a single-voice dump, 2..20 as a bulk
    // dump on settings.sendMidiChannel. Several voices need consent while ConfirmSend is set.
    SelectionSendOutcome SendSelection(PatchStore& store, const Settings& settings,
                                       Consent consent);

    // A lone F0 43 (so that the DX9 does not cut the note early) and note on for
    // NextTestNote() with velocity 100, a 300 ms pause, then note off; the next
    // note goes up an octave (36, 48, 60, 72, then 36 again). A note on that cannot be sent
    // ends the call and keeps the note. Gives the first send that was not queued, if any.
    SendResult PlayNote(const Settings& settings);

    // At program end: waits for a send in flight, at most its time on the wire plus 500 ms,
    // then finishes it; one that has not completed by then is reset and closed.
    void FinishBeforeClose();

    // True from a queued send until CompleteSend (or FinishBeforeClose) has finished it.
    bool SendInFlight() const { return open_.load(); }
    std::uint8_t NextTestNote() const { return nextTestNote_; }
    // While a send is in flight, the percentage of its bytes that have left (systems that do
    // not tell give 0 until it is done); nothing while idle. For the window's progress.
    std::optional<int> SendPercent() const;

  private:
    // The pieces of SendMidiData, in order; each reports its own refusal.
    SendResult SelectedDeviceUsable();
    SendResult DeviceFree();
    SendResult OpenSelectedDevice();
    SendResult QueueMessage(std::span<const std::uint8_t> bytes);
    void OnSendDone();
    void ClearSend();

    MidiBackend& backend_;
    OutputSink& out_;
    Notify notify_;
    Wait wait_;

    int selectedDevice_ = -1;
    std::uint8_t nextTestNote_;

    // The send in flight. `open_` is written only by the main thread and read by the
    // completion callback; `done_` is set only by the callback, read and cleared only by the
    // main thread. `message_` belongs to the send from SendMidiData until it is finished.
    std::atomic<bool> open_{false};
    std::atomic<bool> done_{false};
    std::vector<std::uint8_t> message_;
};

}  // namespace korvane
