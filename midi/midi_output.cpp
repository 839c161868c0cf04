#include "midi/midi_output.h"

#include <algorithm>
#include <string>
#include <thread>
#include <utility>

#include "app/output/output_sink.h"
#include "app/output/text.h"
#include "app/platform/dialogs.h"
#include "voice/dump_builder.h"

namespace korvane {

namespace {

constexpr int kMaxSendEntries = 20;
constexpr int kMinChannel = 1;
constexpr int kMaxChannel = 16;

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

bool ChannelInRange(int channel) {
    return channel >= kMinChannel && channel <= kMaxChannel;
}

}  // namespace

MidiOutput::MidiOutput(MidiBackend& backend, OutputSink& out, DialogHost& dialogs, Notify notify,
                       Wait wait)
    : backend_(backend),
      out_(out),
      dialogs_(dialogs),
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

bool MidiOutput::SendMidiData(std::span<const std::uint8_t> bytes) {
    if (done_.load())
        CompleteSend();
    return SelectedDeviceUsable() && DeviceFree() && OpenSelectedDevice() && QueueMessage(bytes);
}

bool MidiOutput::SelectedDeviceUsable() {
    const int count = backend_.DeviceCount();
    // A device whose capabilities cannot be read is not listed, so it counts as gone.
    const auto info = selectedDevice_ >= 0 && selectedDevice_ < count
                          ? backend_.DeviceInfo(selectedDevice_)
                          : std::nullopt;
    if (!info) {
        out_.AppendOutput(
            Format("**Selected Midi Device (%d) does not exist\r\n", selectedDevice_));
        return false;
    }
    if (!info->hardwarePort) {
        out_.AppendOutput(
            "*** Selected MIDI out device is not a hardware port, cannot send MIDI data to "
            "DX9\r\n");
        dialogs_.ShowMessageBox(
            BoxOwner::None,
            "Selected MIDI Out device is not a hardware port, cannot send data to DX9", "MIDI Port",
            BoxIcon::Error, BoxButtons::Ok);
        return false;
    }
    return true;
}

bool MidiOutput::DeviceFree() {
    // The send may have been reported done since the first look.
    if (open_.load() && done_.load())
        CompleteSend();
    if (open_.load()) {
        out_.AppendOutput(OpenErrorMessage({MidiResult::Allocated}));
        return false;
    }
    return true;
}

bool MidiOutput::OpenSelectedDevice() {
    done_.store(false);
    const MidiStatus status = backend_.Open(selectedDevice_, [this] { OnSendDone(); });
    if (!status.Ok()) {
        out_.AppendOutput(OpenErrorMessage(status));
        return false;
    }
    open_.store(true);
    return true;
}

bool MidiOutput::QueueMessage(std::span<const std::uint8_t> bytes) {
    message_.assign(bytes.begin(), bytes.end());
    const MidiStatus prepared = backend_.Prepare(message_);
    if (!prepared.Ok()) {
        out_.AppendOutput(Format("Failed to prepare header %d , %s\r\n", selectedDevice_,
                                 backend_.ErrorText(prepared).c_str()));
        backend_.Close();
        ClearSend();
        return false;
    }
    const MidiStatus queued = backend_.SendLong();
    if (!queued.Ok()) {
        out_.AppendOutput(Format("Failed to Send MIDI Sysex %d , %s\r\n", selectedDevice_,
                                 backend_.ErrorText(queued).c_str()));
        backend_.Unprepare();
        backend_.Close();
        ClearSend();
        return false;
    }
    return true;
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

bool MidiOutput::SendSelection(StoreRef store, const Settings& settings) {
    const std::vector<int> positions = store.list.SelectedPositions();
    const int count = static_cast<int>(positions.size());
    if (count == 0)
        return false;
    if (count > kMaxSendEntries) {
        dialogs_.ShowMessageBox(
            BoxOwner::MainWindow,
            "More than 20 Patches Selected, unable to send this many patches to DX9 ",
            "Too Many Patches", BoxIcon::Warning, BoxButtons::Ok);
        return false;
    }
    if (!ChannelInRange(settings.sendMidiChannel)) {
        out_.AppendOutput(Format("** MIDI channel %d is not in 1..16, nothing was sent\r\n",
                                 settings.sendMidiChannel));
        return false;
    }
    if (count > 1 && settings.confirmSend) {
        const BoxAnswer answer = dialogs_.ShowMessageBox(
            BoxOwner::MainWindow, "Send Patches to DX9 (will replace all current sounds) ?",
            "Multiple Patches Selected", BoxIcon::Question, BoxButtons::YesNo);
        if (answer != BoxAnswer::Yes)
            return false;
    }

    std::vector<std::uint8_t> dump(kDumpBufferSize);
    const int length =
        BuildVoiceDump(store.list, settings.sendMidiChannel, dump, count, positions,
                       std::span<const PackedVoice>(store.records.data(), store.records.size()));
    if (length < 0)
        return false;
    SendMidiData(std::span<const std::uint8_t>(dump.data(), static_cast<std::size_t>(length)));
    return true;
}

void MidiOutput::PlayNote(const Settings& settings) {
    if (!ChannelInRange(settings.sendMidiChannel)) {
        out_.AppendOutput(Format("** MIDI channel %d is not in 1..16, nothing was sent\r\n",
                                 settings.sendMidiChannel));
        return;
    }
    const auto channelBits = static_cast<std::uint8_t>(settings.sendMidiChannel - 1);
    const std::uint8_t note = nextTestNote_;

    const std::uint8_t noteOn[] = {static_cast<std::uint8_t>(kNoteOn | channelBits), note,
                                   kTestVelocity};
    if (!SendMidiData(noteOn))
        return;
    wait_(kNotePause);
    // Each note is a message of its own: the note on normally completed during the pause,
    // and SendMidiData finishes it before opening the device again.
    const std::uint8_t noteOff[] = {static_cast<std::uint8_t>(kNoteOff | channelBits), note, 0};
    SendMidiData(noteOff);

    nextTestNote_ =
        note + kOctave > kLastTestNote ? kFirstTestNote : static_cast<std::uint8_t>(note + kOctave);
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
