#include "midi/backends/alsa/alsa_midi_input_backend.h"

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "midi/backends/alsa/alsa_plan.h"
#include "midi/backends/alsa/alsa_ports.h"
#include "report/text.h"

namespace korvane {

namespace {

constexpr const char* kClientName = "Korvane";
constexpr const char* kPortName = "Korvane in";
// How often the reading thread looks whether it should stop.
constexpr int kPollMilliseconds = 50;
constexpr std::size_t kReadBytes = 1024;
// The kernel numbers a card's sequencer ports by raw MIDI device and subdevice.
constexpr int kPortsPerRawDevice = 32;

using Port = AlsaPort;

InputOpenResult Refusal(const AlsaDeviceTable& table, int negativeErrno) {
    InputOpenStatus status = InputOpenStatus::SystemError;
    if (negativeErrno == -EBUSY)
        status = InputOpenStatus::Busy;
    else if (alsa::IsGoneErrno(negativeErrno))
        status = InputOpenStatus::NoSuchDevice;
    return {status, table.ErrorText(negativeErrno)};
}

}  // namespace

struct AlsaMidiInputBackend::State : AlsaDeviceTable {
    using AlsaDeviceTable::AlsaDeviceTable;

    // The open device: a raw MIDI input, or a sequencer client of our own.
    snd_rawmidi_t* raw = nullptr;
    snd_seq_t* seq = nullptr;
    snd_midi_event_t* decoder = nullptr;
    Received received;
    std::thread reader;
    std::atomic<bool> stop{false};

    InputOpenResult OpenRaw(const Port& port);
    InputOpenResult OpenSequencer(const Port& port);
    void ReadRaw();
    void ReadSequencer();
    void Release();
};

InputOpenResult AlsaMidiInputBackend::State::OpenRaw(const Port& port) {
    const std::string name = Format("hw:%d,%d,%d", port.card, port.port / kPortsPerRawDevice,
                                    port.port % kPortsPerRawDevice);
    const int result = alsa->rawmidi_open(&raw, nullptr, name.c_str(), SND_RAWMIDI_NONBLOCK);
    if (result < 0) {
        raw = nullptr;
        return Refusal(*this, result);
    }
    return {};
}

InputOpenResult AlsaMidiInputBackend::State::OpenSequencer(const Port& port) {
    int result = alsa->seq_open(&seq, sequencer.c_str(), SND_SEQ_OPEN_INPUT, SND_SEQ_NONBLOCK);
    if (result < 0) {
        seq = nullptr;
        return Refusal(*this, result);
    }
    alsa->seq_set_client_name(seq, kClientName);
    const int own = alsa->seq_create_simple_port(
        seq, kPortName, SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
        SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    result = own < 0 ? own : alsa->seq_connect_from(seq, own, port.client, port.port);
    if (result == 0)
        result = alsa->midi_event_new(kReadBytes, &decoder);
    if (result < 0) {
        Release();
        return Refusal(*this, result);
    }
    // Events carry no running status: each decoded message starts with its status byte.
    alsa->midi_event_no_status(decoder, 1);
    return {};
}

void AlsaMidiInputBackend::State::ReadRaw() {
    std::vector<pollfd> fds(static_cast<std::size_t>(alsa->rawmidi_poll_descriptors_count(raw)));
    alsa->rawmidi_poll_descriptors(raw, fds.data(), static_cast<unsigned>(fds.size()));
    std::uint8_t buffer[kReadBytes];
    while (!stop) {
        if (poll(fds.data(), fds.size(), kPollMilliseconds) <= 0)
            continue;
        ssize_t count = 0;
        while ((count = alsa->rawmidi_read(raw, buffer, sizeof buffer)) > 0)
            received(std::span<const std::uint8_t>(buffer, static_cast<std::size_t>(count)));
        if (count < 0 && count != -EAGAIN)
            break;  // the device went away
    }
}

void AlsaMidiInputBackend::State::ReadSequencer() {
    std::vector<pollfd> fds(
        static_cast<std::size_t>(alsa->seq_poll_descriptors_count(seq, POLLIN)));
    alsa->seq_poll_descriptors(seq, fds.data(), static_cast<unsigned>(fds.size()), POLLIN);
    std::uint8_t buffer[kReadBytes];
    while (!stop) {
        if (poll(fds.data(), fds.size(), kPollMilliseconds) <= 0)
            continue;
        snd_seq_event_t* event = nullptr;
        int result = 0;
        while ((result = alsa->seq_event_input(seq, &event)) >= 0 && event != nullptr) {
            if (event->type == SND_SEQ_EVENT_SYSEX) {
                // A piece of SysEx, its bytes as they came.
                received(std::span<const std::uint8_t>(
                    static_cast<const std::uint8_t*>(event->data.ext.ptr), event->data.ext.len));
                continue;
            }
            const long count = alsa->midi_event_decode(decoder, buffer, sizeof buffer, event);
            if (count > 0)
                received(std::span<const std::uint8_t>(buffer, static_cast<std::size_t>(count)));
        }
        // -EAGAIN: all taken; -ENOSPC: the queue overflowed and events were lost, go on.
        if (result < 0 && result != -EAGAIN && result != -ENOSPC)
            break;
    }
}

void AlsaMidiInputBackend::State::Release() {
    if (raw)
        alsa->rawmidi_close(raw);
    raw = nullptr;
    if (decoder)
        alsa->midi_event_free(decoder);
    decoder = nullptr;
    if (seq)
        alsa->seq_close(seq);
    seq = nullptr;
}

AlsaMidiInputBackend::AlsaMidiInputBackend(std::string sequencer, std::string library)
    : state_(std::make_unique<State>(std::move(sequencer), std::move(library),
                                     PortDirection::ReadableByUs)) {}

AlsaMidiInputBackend::~AlsaMidiInputBackend() {
    Close();
}

int AlsaMidiInputBackend::DeviceCount() {
    return state_->Count();
}

std::optional<MidiDeviceInfo> AlsaMidiInputBackend::DeviceInfo(int device) {
    return state_->Info(device);
}

InputOpenResult AlsaMidiInputBackend::Open(int device, Received received) {
    State& s = *state_;
    if (device < 0 || device >= DeviceCount()) {
        if (s.alsa == nullptr)
            return {InputOpenStatus::NoSuchDevice, alsa::LoadFailureText(s.libraryFile)};
        return {InputOpenStatus::NoSuchDevice, "There is no such MIDI input device."};
    }
    if (s.reader.joinable())
        return {InputOpenStatus::Busy, "A MIDI input device is already open."};
    const Port& port = s.ports[static_cast<std::size_t>(device)];

    InputOpenResult result{InputOpenStatus::SystemError, {}};
    if (port.hardware && port.card >= 0)
        result = s.OpenRaw(port);
    if (result.status != InputOpenStatus::Opened)
        result = s.OpenSequencer(port);
    if (result.status != InputOpenStatus::Opened)
        return result;

    s.received = std::move(received);
    s.stop = false;
    s.reader = std::thread([&s] {
        if (s.raw)
            s.ReadRaw();
        else
            s.ReadSequencer();
    });
    return result;
}

void AlsaMidiInputBackend::Close() {
    State& s = *state_;
    s.stop = true;
    if (s.reader.joinable())
        s.reader.join();
    s.Release();
    s.received = nullptr;
}

}  // namespace korvane
