// The sequencer ports other clients offer, as both directions list them.
#pragma once

#include <string>
#include <vector>

#include "midi/backends/alsa/alsa_library.h"

namespace korvane {

struct AlsaPort {
    int client;
    int port;
    std::string name;  // "client:port"
    bool hardware;
    int card;  // the sound card behind the port, -1 for none
};

enum class PortDirection { WritableByUs, ReadableByUs };

// The ports of every client but the system's and our own that can be subscribed to in that
// direction, sorted by client and port; none when there is no sequencer.
std::vector<AlsaPort> ListAlsaPorts(const alsa::Library& alsa, const std::string& sequencer,
                                    PortDirection direction);

}  // namespace korvane
