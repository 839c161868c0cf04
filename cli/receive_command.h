// korvane-cli receive, with the input backend and the waiting handed in, so tests can drive it
// through the scripted input backend without waiting out real time.
#pragma once

#include <chrono>
#include <ostream>

#include "cli/commands.h"
#include "midi/dump_receiver.h"
#include "midi/midi_input.h"

namespace korvane::cli {

// How the command waits for the input device.
class ArrivalWait {
  public:
    virtual ~ArrivalWait() = default;
    // Called on the input backend's thread when bytes have arrived.
    virtual void Notify() = 0;
    // Blocks until Notify (true) or `deadline` (false, when nothing was notified by then).
    virtual bool WaitUntil(std::chrono::steady_clock::time_point deadline) = 0;
};

int RunReceiveWith(const Args& args, std::ostream& out, std::ostream& err, MidiInputBackend& input,
                   ArrivalWait& wait, const ReceiveServices& services = {});

}  // namespace korvane::cli
