#include "midi/midi_output.h"

#include <algorithm>
#include <string>
#include <thread>
#include <utility>

#include "library/store_dump.h"
#include "midi/keep_alive.h"
#include "report/output_sink.h"
#include "report/text.h"

namespace korvane {

namespace {

constexpr std::uint8_t kNoteOn = 0x90;
constexpr std::uint8_t kNoteOff = 0x80;
constexpr std::uint8_t kTestVelocity = 100;
constexpr std::uint8_t kFirstTestNote = 36;
constexpr std::uint8_t kLastTestNote = 72;
constexpr std::uint8_t kOctave = 12;
constexpr std::chrono::milliseconds kNotePause{300};

// MIDI runs at 31250 baud, ten bits a byte.
constexpr std::chrono::microseconds kWireTimePerByte{320};
constexpr std::chrono::milliseconds kCloseGrace{500};
constexpr std::chrono::milliseconds kClosePollStep{10};

// The open failures that have a text of their own; any other is reported by its code.
std::string OpenErrorMessage(MidiStatus status) {
    switch (status.result) {
        case MidiResult::BadDeviceId:
        case MidiResult::Allocated:
        case MidiResult::NoMemory:
        case MidiResult::InvalidParam:
        case MidiResult::NoDevice:
            return std::string(MidiResultText(status.result)) + "\r\n";
        default:
            return Format("Error opening out device %d\r\n", status.code);
    }
}

std::string UnprepareErrorMessage(MidiStatus status) {
    switch (status.result) {
        case MidiResult::ConnectionLost:
            return "** " + std::string(MidiResultText(status.result)) + "\r\n";
        case MidiResult::InvalidHandle:
        case MidiResult::InvalidParam:
        case MidiResult::StillPlaying:
            return "Failed to unprepare header " + std::string(MidiResultText(status.result)) +
                   "\r\n";
        default:
            return Format("Failed to unprepare header Error %d\r\n", status.code);
    }
}

}  // namespace

MidiOutput::MidiOutput(MidiBackend& backend, OutputSink& out, Notify notify, Wait wait)
    : backend_(backend),
      out_(out),
      notify_(std::move(notify)),
      wait_(std::move(wait)),
      nextTestNote_(kFirstTestNote) {}

MidiOutput::~MidiOutput() {
    FinishBeforeClose();
}

void MidiOutput::SleepFor(std::chrono::milliseconds time) {
    std::this_thread::sleep_for(time);
}

std::vector<DeviceEntry> MidiOutput::ListMidiDevices() {
    std::vector<DeviceEntry> devices;
    const int count = backend_.DeviceCount();
    for (int device = 0; device < count; ++device) {
        if (auto info = backend_.DeviceInfo(device)) {
            devices.push_back({std::move(info->name), device});
        }
    }
    std::stable_sort(devices.begin(), devices.end(),
                     [](const DeviceEntry& a, const DeviceEntry& b) { return a.name < b.name; });
    return devices;
}

SendResult MidiOutput::SendMidiData(std::span<const std::uint8_t> bytes) {
    if (done_.load())
        CompleteSend();
    // Each step reports its own failure; the first that fails ends the send.
    for (const auto step : {&MidiOutput::SelectedDeviceUsable, &MidiOutput::DeviceFree,
                            &MidiOutput::OpenSelectedDevice}) {
        if (const SendResult result = (this->*step)(); result != SendResult::Queued)
            return result;
    }
    return QueueMessage(bytes);
}

SendResult MidiOutput::SelectedDeviceUsable() {
    const int count = backend_.DeviceCount();
    // A device whose capabilities cannot be read is not listed, so it counts as gone.
    const auto info = selectedDevice_ >= 0 && selectedDevice_ < count
                          ? backend_.DeviceInfo(selectedDevice_)
                          : std::nullopt;
    if (!info) {
        out_.AppendOutput(
            Format("**Selected Midi Device (%d) does not exist\r\n", selectedDevice_));
        return SendResult::NoDevice;
    }
    if (!info->hardwarePort) {
        out_.AppendOutput(
            "*** Selected MIDI out device is not a hardware port, cannot send MIDI data to "
            "DX9\r\n");
        return SendResult::NotHardwarePort;
    }
    return SendResult::Queued;
}

SendResult MidiOutput::DeviceFree() {
    // The send may have been reported done since the first look.
    if (open_.load() && done_.load())
        CompleteSend();
    if (open_.load()) {
        out_.AppendOutput(OpenErrorMessage({MidiResult::Allocated}));
        return SendResult::Busy;
    }
    return SendResult::Queued;
}

SendResult MidiOutput::OpenSelectedDevice() {
    done_.store(false);
    const MidiStatus status = backend_.Open(selectedDevice_, [this] { OnSendDone(); });
    if (!status.Ok()) {
        out_.AppendOutput(OpenErrorMessage(status));
        return SendResult::OpenFailed;
    }
    open_.store(true);
    return SendResult::Queued;
}

SendResult MidiOutput::QueueMessage(std::span<const std::uint8_t> bytes) {
    message_.assign(bytes.begin(), bytes.end());
    const MidiStatus prepared = backend_.Prepare(message_);
    if (!prepared.Ok()) {
        out_.AppendOutput(Format("Failed to prepare header %d , %s\r\n", selectedDevice_,
                                 backend_.ErrorText(prepared).c_str()));
        backend_.Close();
        ClearSend();
        return SendResult::PrepareFailed;
    }
    const MidiStatus queued = backend_.SendLong();
    if (!queued.Ok()) {
        out_.AppendOutput(Format("Failed to Send MIDI Sysex %d , %s\r\n", selectedDevice_,
                                 backend_.ErrorText(queued).c_str()));
        backend_.Unprepare();
        backend_.Close();
        ClearSend();
        return SendResult::SendFailed;
    }
    return SendResult::Queued;
}

void MidiOutput::OnSendDone() {
    if (!open_.load())
        return;
    done_.store(true);
    notify_();
}

SendEnd MidiOutput::CompleteSend() {
    if (!open_.load() || !done_.load())
        return SendEnd::NotFinished;
    const MidiStatus status = backend_.Unprepare();
    if (!status.Ok())
        out_.AppendOutput(UnprepareErrorMessage(status));
    backend_.Close();
    ClearSend();
    return status.Ok() ? SendEnd::Delivered : SendEnd::Failed;
}

std::optional<int> MidiOutput::SendPercent() const {
    if (!open_.load() || message_.empty())
        return std::nullopt;
    const std::size_t sent = std::min(backend_.BytesSent(), message_.size());
    return static_cast<int>(sent * 100 / message_.size());
}

void MidiOutput::ClearSend() {
    open_.store(false);
    done_.store(false);
    message_.clear();
    message_.shrink_to_fit();
}

SelectionSendOutcome MidiOutput::SendSelection(PatchStore& store, const Settings& settings,
                                               Consent consent) {
    const std::vector<int> positions = store.list.SelectedPositions();
    const int count = static_cast<int>(positions.size());
    if (count == 0)
        return {SelectionSend::NothingSelected};
    if (count > kMaxSendEntries)
        return {SelectionSend::TooManySelected};
    if (count > 1 && settings.confirmSend && consent != Consent::Given)
        return {SelectionSend::NeedsConfirmation};

    std::vector<std::uint8_t> dump(kDumpBufferSize);
    const BuiltDump built = BuildStoreDump(store, count, positions, settings.sendMidiChannel, dump);
    if (built.result != DumpBuild::Built)
        return {SelectionSend::NotBuilt};
    return {SelectionSend::HandedOver, SendMidiData(std::span(dump).first(built.length))};
}

SendResult MidiOutput::PlayNote(const Settings& settings) {
    const std::uint8_t channelBits = settings.sendMidiChannel.StatusBits();
    const std::uint8_t note = nextTestNote_;

    // The DX9 cuts every note about 0.64 s after the last F0 43 it received: a lone F0 43
    // just before the note on re-arms its timer for longer than the note lasts.
    const std::uint8_t noteOn[] = {KeepAlive::kMessage[0],
                                   KeepAlive::kMessage[1],
                                   KeepAlive::kMessage[2],
                                   static_cast<std::uint8_t>(kNoteOn | channelBits),
                                   note,
                                   kTestVelocity};
    const SendResult on = SendMidiData(noteOn);
    if (on != SendResult::Queued)
        return on;
    wait_(kNotePause);
    // Each note is a message of its own: the note on normally completed during the pause,
    // and SendMidiData finishes it before opening the device again.
    const std::uint8_t noteOff[] = {static_cast<std::uint8_t>(kNoteOff | channelBits), note, 0};
    const SendResult off = SendMidiData(noteOff);

    nextTestNote_ =
        note + kOctave > kLastTestNote ? kFirstTestNote : static_cast<std::uint8_t>(note + kOctave);
    return off;
}

void MidiOutput::FinishBeforeClose() {
    if (!open_.load())
        return;

    const auto limit = kWireTimePerByte * static_cast<long long>(message_.size()) + kCloseGrace;
    std::chrono::microseconds waited{0};
    while (!done_.load() && waited < limit) {
        wait_(kClosePollStep);
        waited += kClosePollStep;
    }
    if (done_.load()) {
        CompleteSend();
        return;
    }

    // Dropping the handle first makes the callback ignore what the reset itself reports.
    open_.store(false);
    backend_.Reset();
    backend_.Unprepare();
    backend_.Close();
    ClearSend();
}

}  // namespace korvane
