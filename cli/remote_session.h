// The ports korvane-cli drives the DX9 through: the output device, and the input device its
// answers come back on when --input is given.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "cli/cli_common.h"
#include "midi/dx9_remote.h"
#include "midi/midi_input.h"
#include "midi/midi_output.h"
#include "midi/output_dx9_link.h"

namespace korvane::cli {

// --device N, --channel C and --input M, checked; the reason when one is wrong.
struct RemoteTarget {
    int device = -1;
    MidiChannel channel;
    std::optional<int> input;
    std::string error;
};
RemoteTarget ParseRemoteTarget(const ParsedArgs& options);

class RemoteSession {
  public:
    // Opens the input device (reported to `out` when it cannot be) on `inputBackend`, or on
    // the system's when it is null.
    RemoteSession(const RemoteTarget& target, OutputSink& out,
                  MidiInputBackend* inputBackend = nullptr);
    ~RemoteSession();
    RemoteSession(const RemoteSession&) = delete;
    RemoteSession& operator=(const RemoteSession&) = delete;

    // False when the input device could not be opened.
    bool Opened() const { return opened_; }
    Dx9Remote& Remote() { return *remote_; }
    // Gives the input up (for a receiver that opens it itself).
    void CloseInput();

  private:
    std::unique_ptr<MidiBackend> outputBackend_;
    std::unique_ptr<MidiInputBackend> ownInputBackend_;
    std::unique_ptr<MidiOutput> output_;
    std::unique_ptr<MidiInput> input_;
    std::unique_ptr<OutputDx9Link> link_;
    std::unique_ptr<Dx9Remote> remote_;
    bool opened_ = true;
};

}  // namespace korvane::cli
