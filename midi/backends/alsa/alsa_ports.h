// The sequencer ports other clients offer, as both directions list them.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "midi/backends/alsa/alsa_library.h"
#include "midi/midi_backend.h"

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

// One direction's devices, listed on first use: loading alsa-lib and opening the sequencer
// (which reads the ALSA configuration) are not waited for before the program's window shows.
// The table is fixed for the run once listed.
struct AlsaDeviceTable {
    AlsaDeviceTable(std::string sequencer, std::string libraryFile, PortDirection direction)
        : sequencer(std::move(sequencer)),
          libraryFile(std::move(libraryFile)),
          direction(direction) {}

    int Count();
    std::optional<MidiDeviceInfo> Info(int device);
    // The sequencer's text for a negative errno, or why alsa-lib could not be loaded.
    std::string ErrorText(int negativeErrno) const;

    const std::string sequencer;
    const std::string libraryFile;
    const PortDirection direction;
    const alsa::Library* alsa = nullptr;  // loaded at the listing; null when it cannot be
    std::vector<AlsaPort> ports;
    bool listed = false;
};

}  // namespace korvane
