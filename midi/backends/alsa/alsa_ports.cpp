#include "midi/backends/alsa/alsa_ports.h"

#include <algorithm>
#include <tuple>

#include "midi/backends/alsa/alsa_midi_backend.h"

namespace korvane {

std::vector<AlsaPort> ListAlsaPorts(const alsa::Library& alsa, const std::string& sequencer,
                                    PortDirection direction) {
    const bool writable = direction == PortDirection::WritableByUs;
    std::vector<AlsaPort> ports;
    snd_seq_t* seq = nullptr;
    if (alsa.seq_open(&seq, sequencer.c_str(), writable ? SND_SEQ_OPEN_OUTPUT : SND_SEQ_OPEN_INPUT,
                      0) < 0) {
        return ports;
    }
    const int self = alsa.seq_client_id(seq);
    const unsigned wanted = writable ? SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE
                                     : SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;

    snd_seq_client_info_t* client = nullptr;
    snd_seq_port_info_t* port = nullptr;
    if (alsa.seq_client_info_malloc(&client) == 0 && alsa.seq_port_info_malloc(&port) == 0) {
        alsa.seq_client_info_set_client(client, -1);
        while (alsa.seq_query_next_client(seq, client) >= 0) {
            const int clientId = alsa.seq_client_info_get_client(client);
            if (clientId == SND_SEQ_CLIENT_SYSTEM || clientId == self)
                continue;
            const std::string clientName = alsa.seq_client_info_get_name(client);
            const int card = alsa.seq_client_info_get_type(client) == SND_SEQ_KERNEL_CLIENT
                                 ? alsa.seq_client_info_get_card(client)
                                 : -1;
            alsa.seq_port_info_set_client(port, clientId);
            alsa.seq_port_info_set_port(port, -1);
            while (alsa.seq_query_next_port(seq, port) >= 0) {
                const unsigned caps = alsa.seq_port_info_get_capability(port);
                if ((caps & wanted) != wanted || (caps & SND_SEQ_PORT_CAP_NO_EXPORT))
                    continue;
                ports.push_back({clientId, alsa.seq_port_info_get_port(port),
                                 clientName + ":" + alsa.seq_port_info_get_name(port),
                                 IsHardwarePortType(alsa.seq_port_info_get_type(port)), card});
            }
        }
    }
    alsa.seq_port_info_free(port);
    alsa.seq_client_info_free(client);
    alsa.seq_close(seq);

    std::sort(ports.begin(), ports.end(), [](const AlsaPort& a, const AlsaPort& b) {
        return std::tie(a.client, a.port) < std::tie(b.client, b.port);
    });
    return ports;
}

int AlsaDeviceTable::Count() {
    if (!listed) {
        alsa = alsa::Load(libraryFile);
        if (alsa)
            ports = ListAlsaPorts(*alsa, sequencer, direction);
        listed = true;
    }
    return static_cast<int>(ports.size());
}

std::optional<MidiDeviceInfo> AlsaDeviceTable::Info(int device) {
    if (device < 0 || device >= Count())
        return std::nullopt;
    const AlsaPort& port = ports[static_cast<std::size_t>(device)];
    return MidiDeviceInfo{port.name, port.hardware};
}

std::string AlsaDeviceTable::ErrorText(int negativeErrno) const {
    if (alsa == nullptr)
        return alsa::LoadFailureText(libraryFile);
    return alsa->strerror(negativeErrno);
}

}  // namespace korvane
