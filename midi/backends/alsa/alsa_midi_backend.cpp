#include "midi/backends/alsa/alsa_midi_backend.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "app/output/text.h"
#include "midi/backends/alsa/alsa_plan.h"

namespace korvane {

namespace {

constexpr const char* kClientName = "Korvane";
constexpr const char* kPortName = "Korvane out";

void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

struct Port {
    int client;
    int port;
    std::string name;
    bool hardware;
};

std::vector<Port> ListWritablePorts(const std::string& sequencer) {
    std::vector<Port> ports;
    snd_seq_t* seq = nullptr;
    if (snd_seq_open(&seq, sequencer.c_str(), SND_SEQ_OPEN_OUTPUT, 0) < 0)
        return ports;
    const int self = snd_seq_client_id(seq);

    snd_seq_client_info_t* client = nullptr;
    snd_seq_port_info_t* port = nullptr;
    if (snd_seq_client_info_malloc(&client) == 0 && snd_seq_port_info_malloc(&port) == 0) {
        constexpr unsigned kWritable = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
        snd_seq_client_info_set_client(client, -1);
        while (snd_seq_query_next_client(seq, client) >= 0) {
            const int clientId = snd_seq_client_info_get_client(client);
            if (clientId == SND_SEQ_CLIENT_SYSTEM || clientId == self)
                continue;
            const std::string clientName = snd_seq_client_info_get_name(client);
            snd_seq_port_info_set_client(port, clientId);
            snd_seq_port_info_set_port(port, -1);
            while (snd_seq_query_next_port(seq, port) >= 0) {
                const unsigned caps = snd_seq_port_info_get_capability(port);
                if ((caps & kWritable) != kWritable || (caps & SND_SEQ_PORT_CAP_NO_EXPORT)) {
                    continue;
                }
                ports.push_back({clientId, snd_seq_port_info_get_port(port),
                                 clientName + ":" + snd_seq_port_info_get_name(port),
                                 IsHardwarePortType(snd_seq_port_info_get_type(port))});
            }
        }
    }
    snd_seq_port_info_free(port);
    snd_seq_client_info_free(client);
    snd_seq_close(seq);

    std::sort(ports.begin(), ports.end(), [](const Port& a, const Port& b) {
        return std::tie(a.client, a.port) < std::tie(b.client, b.port);
    });
    return ports;
}

}  // namespace

void SilenceAlsaErrors() {
    static std::once_flag once;
    std::call_once(once, [] { snd_lib_error_set_handler(IgnoreAlsaError); });
}

bool IsHardwarePortType(unsigned type) {
    if (type & SND_SEQ_PORT_TYPE_SOFTWARE)
        return false;
    if (type & SND_SEQ_PORT_TYPE_HARDWARE)
        return true;
    return (type & SND_SEQ_PORT_TYPE_MIDI_GENERIC) && (type & SND_SEQ_PORT_TYPE_PORT);
}

struct AlsaMidiBackend::State {
    std::string sequencer;
    std::vector<Port> ports;  // the device table, fixed for the run

    // The open device and the message being sent.
    snd_seq_t* seq = nullptr;
    int ownPort = -1;
    DoneCallback done;
    std::span<const std::uint8_t> message;
    bool prepared = false;
    snd_midi_event_t* encoder = nullptr;

    std::thread worker;
    std::mutex mutex;
    std::condition_variable wake;
    bool stop = false;  // guarded by mutex
    std::atomic<bool> finished{false};
    // The first failure of the send as a negative errno, 0 while none; written by the worker,
    // read once it has been joined.
    int sendError = 0;

    void Play();
    void StopWorker();
    void FreeEncoder();
};

void AlsaMidiBackend::State::Play() {
    const auto fail = [this](long error) {
        if (sendError == 0)
            sendError = static_cast<int>(error);
    };
    for (const alsa::Piece& piece : alsa::PlanPieces(message.size())) {
        const std::uint8_t* bytes = message.data() + piece.offset;
        long left = static_cast<long>(piece.size);
        bool failed = false;
        while (left > 0 && !failed) {
            snd_seq_event_t event;
            snd_seq_ev_clear(&event);
            const long used = snd_midi_event_encode(encoder, bytes, left, &event);
            if (used <= 0) {
                // An encoder that takes no bytes would never get through the piece.
                fail(used < 0 ? used : -EIO);
                break;
            }
            bytes += used;
            left -= used;
            if (event.type == SND_SEQ_EVENT_NONE)
                continue;
            snd_seq_ev_set_source(&event, ownPort);
            snd_seq_ev_set_subs(&event);
            snd_seq_ev_set_direct(&event);
            if (const int result = snd_seq_event_output(seq, &event); result < 0) {
                fail(result);
                failed = true;
            }
        }
        if (const int result = snd_seq_drain_output(seq); result < 0) {
            fail(result);
            failed = true;
        }
        snd_seq_sync_output_queue(seq);

        std::unique_lock lock(mutex);
        if (wake.wait_for(lock, piece.pause, [this] { return stop; }))
            return;
        if (failed)
            break;
    }
    finished = true;
    done();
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
        snd_midi_event_free(encoder);
    encoder = nullptr;
}

AlsaMidiBackend::AlsaMidiBackend(std::string sequencer) : state_(std::make_unique<State>()) {
    SilenceAlsaErrors();
    state_->sequencer = std::move(sequencer);
    state_->ports = ListWritablePorts(state_->sequencer);
}

AlsaMidiBackend::~AlsaMidiBackend() {
    Close();
}

int AlsaMidiBackend::DeviceCount() {
    return static_cast<int>(state_->ports.size());
}

std::optional<MidiDeviceInfo> AlsaMidiBackend::DeviceInfo(int device) {
    if (device < 0 || device >= DeviceCount())
        return std::nullopt;
    const Port& port = state_->ports[static_cast<std::size_t>(device)];
    return MidiDeviceInfo{port.name, port.hardware};
}

int AlsaMidiBackend::Open(int device, DoneCallback done) {
    State& s = *state_;
    if (device < 0 || device >= DeviceCount())
        return midi_error::kBadDeviceId;
    if (s.seq)
        return midi_error::kAllocated;
    const Port& target = s.ports[static_cast<std::size_t>(device)];

    snd_seq_t* seq = nullptr;
    int result = snd_seq_open(&seq, s.sequencer.c_str(), SND_SEQ_OPEN_OUTPUT, 0);
    if (result < 0)
        return alsa::OpenErrorCode(result);
    snd_seq_set_client_name(seq, kClientName);
    // Subscribing to a port that has gone since the listing fails with EINVAL; asking for
    // the port first gives ENXIO or ENOENT, which say what happened.
    snd_seq_port_info_t* info = nullptr;
    result = snd_seq_port_info_malloc(&info);
    if (result == 0) {
        result = snd_seq_get_any_port_info(seq, target.client, target.port, info);
        snd_seq_port_info_free(info);
    }
    if (result < 0) {
        snd_seq_close(seq);
        return alsa::OpenErrorCode(result);
    }
    const int ownPort = snd_seq_create_simple_port(
        seq, kPortName, SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
        SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    result = ownPort < 0 ? ownPort : snd_seq_connect_to(seq, ownPort, target.client, target.port);
    if (result < 0) {
        snd_seq_close(seq);
        return alsa::OpenErrorCode(result);
    }
    s.seq = seq;
    s.ownPort = ownPort;
    s.done = std::move(done);
    return midi_error::kOk;
}

int AlsaMidiBackend::Prepare(std::span<const std::uint8_t> message) {
    State& s = *state_;
    if (!s.seq)
        return midi_error::kInvalidHandle;
    if (s.worker.joinable())
        return midi_error::kStillPlaying;
    // Sysex longer than a piece leaves the encoder as several events, one per piece.
    if (!s.encoder && snd_midi_event_new(alsa::kMaxPieceBytes, &s.encoder) < 0) {
        return midi_error::kNoMemory;
    }
    snd_midi_event_reset_encode(s.encoder);
    s.message = message;
    s.prepared = true;
    return midi_error::kOk;
}

int AlsaMidiBackend::SendLong() {
    State& s = *state_;
    if (!s.seq)
        return midi_error::kInvalidHandle;
    if (!s.prepared)
        return midi_error::kInvalidParam;
    if (s.worker.joinable())
        return midi_error::kStillPlaying;
    s.stop = false;
    s.finished = false;
    s.sendError = 0;
    s.worker = std::thread([&s] { s.Play(); });
    return midi_error::kOk;
}

int AlsaMidiBackend::Unprepare() {
    State& s = *state_;
    if (!s.seq)
        return midi_error::kInvalidHandle;
    if (s.worker.joinable()) {
        if (!s.finished)
            return midi_error::kStillPlaying;
        s.worker.join();
    }
    s.message = {};
    s.prepared = false;
    // A send that lost bytes is reported here, as its completion carries no result.
    const int code = alsa::UnprepareCode(s.sendError);
    s.sendError = 0;
    return code;
}

void AlsaMidiBackend::Close() {
    State& s = *state_;
    s.StopWorker();
    s.FreeEncoder();
    if (s.seq)
        snd_seq_close(s.seq);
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
        snd_seq_drop_output(s.seq);
}

std::string AlsaMidiBackend::ErrorText(int code) {
    switch (code) {
        case midi_error::kInvalidHandle:
            return "The specified device handle is invalid.";
        case midi_error::kNoMemory:
            return "The system is unable to allocate or lock memory.";
        case midi_error::kInvalidParam:
            return "The specified pointer or structure is invalid.";
        case midi_error::kStillPlaying:
            return "The buffer pointed to by lpMidiOutHdr is still in the queue.";
        default:
            break;
    }
    if (const int error = alsa::ErrnoOfCode(code))
        return snd_strerror(-error);
    return Format("Error %d", code);
}

}  // namespace korvane
