#include "midi/midi_output.h"

#include <algorithm>
#include <string>
#include <thread>
#include <utility>

#include "library/store_dump.h"
#include "report/output_sink.h"
#include "report/text.h"

namespace korvane {

namespace {

constexpr int kMaxSendEntries = 20;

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

std::string OpenErrorMessage(int code) {
    switch (code) {
        case midi_error::kBadDeviceId:
            return "The specified device identifier is out of range.\r\n";
        case midi_error::kAllocated:
            return "The specified resource is already allocated.\r\n";
        case midi_error::kNoMemory:
            return "The system is unable to allocate or lock memory.\r\n";
        case midi_error::kInvalidParam:
            return "The specified pointer or structure is invalid.\r\n";
        case midi_error::kNoDevice:
            return "No MIDI port was found.\r\n";
        default:
            return Format("Error opening out device %d\r\n", code);
    }
}

std::string UnprepareErrorDetail(int code) {
    switch (code) {
        case midi_error::kInvalidHandle:
            return "The specified device handle is invalid.\r\n";
        case midi_error::kInvalidParam:
            return "The specified pointer or structure is invalid.\r\n";
        case midi_error::kStillPlaying:
            return "The buffer pointed to by lpMidiOutHdr is still in the queue.\r\n";
        default:
            return Format("Error %d\r\n", code);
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

    const int count = backend_.DeviceCount();
    if (selectedDevice_ < 0 || selectedDevice_ >= count) {
        out_.AppendOutput(
            Format("**Selected Midi Device (%d) does not exist\r\n", selectedDevice_));
        return SendResult::NoDevice;
    }
    // A device whose capabilities cannot be read is not listed, so it counts as gone.
    const auto info = backend_.DeviceInfo(selectedDevice_);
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

    // The send may have been reported done since the first look.
    if (open_.load() && done_.load())
        CompleteSend();
    if (open_.load()) {
        out_.AppendOutput("The specified resource is already allocated.\r\n");
        return SendResult::Busy;
    }

    done_.store(false);
    const int openResult = backend_.Open(selectedDevice_, [this] { OnSendDone(); });
    if (openResult != midi_error::kOk) {
        out_.AppendOutput(OpenErrorMessage(openResult));
        return SendResult::OpenFailed;
    }
    open_.store(true);

    message_.assign(bytes.begin(), bytes.end());
    const int prepareResult = backend_.Prepare(message_);
    if (prepareResult != midi_error::kOk) {
        out_.AppendOutput(Format("Failed to prepare header %d , %s\r\n", selectedDevice_,
                                 backend_.ErrorText(prepareResult).c_str()));
        backend_.Close();
        ClearSend();
        return SendResult::PrepareFailed;
    }

    const int sendResult = backend_.SendLong();
    if (sendResult != midi_error::kOk) {
        out_.AppendOutput(Format("Failed to Send MIDI Sysex %d , %s\r\n", selectedDevice_,
                                 backend_.ErrorText(sendResult).c_str()));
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

void MidiOutput::CompleteSend() {
    if (!open_.load() || !done_.load())
        return;
    const int result = backend_.Unprepare();
    if (result != midi_error::kOk) {
        out_.AppendOutput("Failed to unprepare header " + UnprepareErrorDetail(result));
    }
    backend_.Close();
    ClearSend();
}

void MidiOutput::ClearSend() {
    open_.store(false);
    done_.store(false);
    message_.clear();
    message_.shrink_to_fit();
}

SelectionSendOutcome MidiOutput::SendSelection(StoreRef store, const Settings& settings,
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
    const BuiltDump built =
        BuildStoreDump(store.list, store.records, count, positions, settings.sendMidiChannel, dump);
    if (built.result != DumpBuild::Built)
        return {SelectionSend::NotBuilt};
    return {SelectionSend::HandedOver, SendMidiData(std::span(dump).first(built.length))};
}

SendResult MidiOutput::PlayNote(const Settings& settings) {
    const std::uint8_t channelBits = settings.sendMidiChannel.StatusBits();
    const std::uint8_t note = nextTestNote_;

    const std::uint8_t noteOn[] = {static_cast<std::uint8_t>(kNoteOn | channelBits), note,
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
