#include "midi/backends/alsa/alsa_midi_backend.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <optional>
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
constexpr const char* kPortName = "Korvane out";

using Port = AlsaPort;

}  // namespace

bool IsHardwarePortType(unsigned type) {
    if (type & SND_SEQ_PORT_TYPE_SOFTWARE)
        return false;
    if (type & SND_SEQ_PORT_TYPE_HARDWARE)
        return true;
    return (type & SND_SEQ_PORT_TYPE_MIDI_GENERIC) && (type & SND_SEQ_PORT_TYPE_PORT);
}

struct AlsaMidiBackend::State : AlsaDeviceTable {
    using AlsaDeviceTable::AlsaDeviceTable;

    // The open device and the message being sent.
    snd_seq_t* seq = nullptr;
    int ownPort = -1;
    snd_seq_addr_t target{};
    DoneCallback done;
    std::span<const std::uint8_t> message;
    bool prepared = false;
    snd_midi_event_t* encoder = nullptr;

    std::thread worker;
    std::mutex mutex;
    std::condition_variable wake;
    bool stop = false;  // guarded by mutex
    std::atomic<bool> finished{false};
    std::atomic<std::size_t> bytesSent{0};
    // When the piece just written was due; none before the first piece has been written
    // (worker thread only).
    std::optional<std::chrono::steady_clock::time_point> pieceDue;
    // How the send ended; written by the worker, read once it has been joined.
    alsa::SendOutcome outcome{alsa::SendEnd::Sent};

    void Play();
    bool Connected();
    int WritePiece(const alsa::Piece& piece);
    bool WaitUnlessStopped(std::chrono::microseconds pause);
    void StopWorker();
    void FreeEncoder();
};

void AlsaMidiBackend::State::Play() {
    pieceDue.reset();
    outcome = alsa::PlayPieces(
        message.size(), {[this] { return Connected(); },
                         [this](const alsa::Piece& piece) { return WritePiece(piece); },
                         [this](std::chrono::microseconds time) { return WaitUnlessStopped(time); },
                         [this](std::size_t sent) { bytesSent = sent; }});
    if (outcome.end == alsa::SendEnd::Stopped)
        return;
    finished = true;
    done();
}

// Our subscription is gone when someone removed it (aconnect -d) or when the port or its
// whole client went away (an unplugged USB interface).
bool AlsaMidiBackend::State::Connected() {
    alsa::Record subscription(alsa->seq_port_subscribe_sizeof());
    const snd_seq_addr_t sender{static_cast<unsigned char>(alsa->seq_client_id(seq)),
                                static_cast<unsigned char>(ownPort)};
    alsa->seq_port_subscribe_set_sender(subscription.As<snd_seq_port_subscribe_t>(), &sender);
    alsa->seq_port_subscribe_set_dest(subscription.As<snd_seq_port_subscribe_t>(), &target);
    if (alsa->seq_get_port_subscription(seq, subscription.As<snd_seq_port_subscribe_t>()) < 0)
        return false;
    alsa::Record info(alsa->seq_port_info_sizeof());
    return alsa->seq_get_any_port_info(seq, target.client, target.port,
                                       info.As<snd_seq_port_info_t>()) >= 0;
}

int AlsaMidiBackend::State::WritePiece(const alsa::Piece& piece) {
    const std::uint8_t* bytes = message.data() + piece.offset;
    long left = static_cast<long>(piece.size);
    while (left > 0) {
        snd_seq_event_t event;
        snd_seq_ev_clear(&event);
        const long used = alsa->midi_event_encode(encoder, bytes, left, &event);
        // An encoder that takes no bytes would never get through the piece.
        if (used <= 0)
            return used < 0 ? static_cast<int>(used) : -EIO;
        bytes += used;
        left -= used;
        if (event.type == SND_SEQ_EVENT_NONE)
            continue;
        snd_seq_ev_set_source(&event, ownPort);
        snd_seq_ev_set_subs(&event);
        snd_seq_ev_set_direct(&event);
        if (const int result = alsa->seq_event_output(seq, &event); result < 0)
            return result;
    }
    if (const int result = alsa->seq_drain_output(seq); result < 0)
        return result;
    alsa->seq_sync_output_queue(seq);
    return 0;
}

bool AlsaMidiBackend::State::WaitUnlessStopped(std::chrono::microseconds pause) {
    const auto now = std::chrono::steady_clock::now();
    // The wire starts with the first piece: the schedule counts from its handing over.
    pieceDue = alsa::NextPieceDue(pieceDue.value_or(now), now, pause);
    std::unique_lock lock(mutex);
    return !wake.wait_until(lock, *pieceDue, [this] { return stop; });
}

void AlsaMidiBackend::State::StopWorker() {
    {
        std::lock_guard lock(mutex);
        stop = true;
    }
    wake.notify_all();
    if (worker.joinable())
        worker.join();
}

void AlsaMidiBackend::State::FreeEncoder() {
    if (encoder)
        alsa->midi_event_free(encoder);
    encoder = nullptr;
}

AlsaMidiBackend::AlsaMidiBackend(std::string sequencer, std::string library)
    : state_(std::make_unique<State>(std::move(sequencer), std::move(library),
                                     PortDirection::WritableByUs)) {}

AlsaMidiBackend::~AlsaMidiBackend() {
    Close();
}

int AlsaMidiBackend::DeviceCount() {
    return state_->Count();
}

std::optional<MidiDeviceInfo> AlsaMidiBackend::DeviceInfo(int device) {
    return state_->Info(device);
}

MidiStatus AlsaMidiBackend::Open(int device, DoneCallback done) {
    State& s = *state_;
    if (device < 0 || device >= DeviceCount())
        return {MidiResult::BadDeviceId};
    if (s.seq)
        return {MidiResult::Allocated};
    const Port& target = s.ports[static_cast<std::size_t>(device)];
    // There are devices only when alsa-lib has been loaded.
    const alsa::Library& alsa = *s.alsa;

    snd_seq_t* seq = nullptr;
    int result = alsa.seq_open(&seq, s.sequencer.c_str(), SND_SEQ_OPEN_OUTPUT, 0);
    if (result < 0)
        return alsa::StatusOfErrno(result);
    alsa.seq_set_client_name(seq, kClientName);
    // Subscribing to a port that has gone since the listing fails with EINVAL; asking for
    // the port first gives ENXIO or ENOENT, which say what happened.
    alsa::Record info(alsa.seq_port_info_sizeof());
    result =
        alsa.seq_get_any_port_info(seq, target.client, target.port, info.As<snd_seq_port_info_t>());
    if (result < 0) {
        alsa.seq_close(seq);
        return alsa::StatusOfErrno(result);
    }
    const int ownPort = alsa.seq_create_simple_port(
        seq, kPortName, SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
        SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    const snd_seq_addr_t sender{static_cast<unsigned char>(alsa.seq_client_id(seq)),
                                static_cast<unsigned char>(ownPort)};
    const snd_seq_addr_t dest{static_cast<unsigned char>(target.client),
                              static_cast<unsigned char>(target.port)};
    // An exclusive connection: the kernel refuses it (EBUSY) while any other client is
    // connected to the port, and refuses every other connection while it stands, so two
    // senders, in this process or another, never mix their bytes on the wire.
    alsa::Record record(alsa.seq_port_subscribe_sizeof());
    auto* subscription = record.As<snd_seq_port_subscribe_t>();
    alsa.seq_port_subscribe_set_sender(subscription, &sender);
    alsa.seq_port_subscribe_set_dest(subscription, &dest);
    alsa.seq_port_subscribe_set_exclusive(subscription, 1);
    result = ownPort < 0 ? ownPort : alsa.seq_subscribe_port(seq, subscription);
    if (result < 0) {
        alsa.seq_close(seq);
        return alsa::StatusOfErrno(result);
    }
    s.seq = seq;
    s.ownPort = ownPort;
    s.target = dest;
    s.done = std::move(done);
    return {};
}

MidiStatus AlsaMidiBackend::Prepare(std::span<const std::uint8_t> message) {
    State& s = *state_;
    if (!s.seq)
        return {MidiResult::InvalidHandle};
    if (s.worker.joinable())
        return {MidiResult::StillPlaying};
    // Sysex longer than a piece leaves the encoder as several events, one per piece.
    if (!s.encoder && s.alsa->midi_event_new(alsa::kMaxPieceBytes, &s.encoder) < 0) {
        return {MidiResult::NoMemory};
    }
    s.alsa->midi_event_reset_encode(s.encoder);
    s.message = message;
    s.prepared = true;
    return {};
}

MidiStatus AlsaMidiBackend::SendLong() {
    State& s = *state_;
    if (!s.seq)
        return {MidiResult::InvalidHandle};
    if (!s.prepared)
        return {MidiResult::InvalidParam};
    if (s.worker.joinable())
        return {MidiResult::StillPlaying};
    s.stop = false;
    s.finished = false;
    s.bytesSent = 0;
    s.outcome = {alsa::SendEnd::Sent};
    s.worker = std::thread([&s] { s.Play(); });
    return {};
}

MidiStatus AlsaMidiBackend::Unprepare() {
    State& s = *state_;
    if (!s.seq)
        return {MidiResult::InvalidHandle};
    if (s.worker.joinable()) {
        if (!s.finished)
            return {MidiResult::StillPlaying};
        s.worker.join();
    }
    s.message = {};
    s.prepared = false;
    // A send that did not fully leave is reported here, as its completion carries no result.
    const MidiStatus status = alsa::SendStatus(s.outcome);
    s.outcome = {alsa::SendEnd::Sent};
    return status;
}

void AlsaMidiBackend::Close() {
    State& s = *state_;
    s.StopWorker();
    s.FreeEncoder();
    if (s.seq)
        s.alsa->seq_close(s.seq);
    s.seq = nullptr;
    s.ownPort = -1;
    s.done = nullptr;
    s.message = {};
    s.prepared = false;
}

void AlsaMidiBackend::Reset() {
    State& s = *state_;
    s.StopWorker();
    if (s.seq)
        s.alsa->seq_drop_output(s.seq);
}

std::size_t AlsaMidiBackend::BytesSent() {
    return state_->bytesSent.load();
}

std::string AlsaMidiBackend::ErrorText(MidiStatus status) {
    if (status.result == MidiResult::SystemError)
        return state_->ErrorText(-status.code);
    return std::string(MidiResultText(status.result));
}

}  // namespace korvane
