/*
 * Turns the device options into a checked target and builds from it the chain that drives the DX9:
 * backend, output, optional input, link, remote. Each object refers to ones built before it, so
 * the order of construction matters, and callers check Opened() before using the remote.
 */
#include "cli/remote_session.h"

#include "midi/backends/system_backend.h"
#include "report/output_sink.h"
#include "report/text.h"

namespace korvane::cli {

// A non-empty `error` marks the target as unusable, and the values parsed so far are dropped. An
// absent --input stays nullopt, distinct from input device 0.
RemoteTarget ParseRemoteTarget(const ParsedArgs& options) {
    RemoteTarget target;
    const std::optional<std::string> device = OptionValue(options, "--device");
    if (!device)
        return {-1, {}, std::nullopt, "--device N is required"};
    const std::optional<int> number = ParseInteger(*device);
    if (!number || *number < 0)
        return {-1, {}, std::nullopt, "--device needs a device number from 0"};
    target.device = *number;
    if (const std::optional<std::string> value = OptionValue(options, "--channel")) {
        const std::optional<MidiChannel> channel = MidiChannel::Parse(*value);
        if (!channel)
            return {-1, {}, std::nullopt, "--channel needs a channel from 1 to 16"};
        target.channel = *channel;
    }
    if (const std::optional<std::string> value = OptionValue(options, "--input")) {
        const std::optional<int> input = ParseInteger(*value);
        if (!input || *input < 0)
            return {-1, {}, std::nullopt, "--input needs an input device number from 0"};
        target.input = *input;
    }
    return target;
}

RemoteSession::RemoteSession(const RemoteTarget& target, OutputSink& out,
                             MidiInputBackend* inputBackend)
    : outputBackend_(CreateSystemMidiBackend()) {
    // The link finishes each send itself: no notification is needed.
    output_ = std::make_unique<MidiOutput>(*outputBackend_, out, [] {});
    output_->SetSelectedDevice(target.device);
    if (target.input) {
        if (!inputBackend) {
            ownInputBackend_ = CreateSystemMidiInputBackend();
            inputBackend = ownInputBackend_.get();
        }
        input_ = std::make_unique<MidiInput>(*inputBackend, nullptr);
        // A failed open is reported and recorded, but construction goes on, so Remote() still
        // refers to a real object.
        const InputOpenResult opened = input_->Open(*target.input);
        if (opened.status != InputOpenStatus::Opened) {
            out.AppendOutput(Format("**** Unable to open MIDI input %d: %s\r\n", *target.input,
                                    opened.text.c_str()));
            opened_ = false;
        }
    }
    // Without --input the link gets a null input and the DX9's answers cannot be checked.
    link_ = std::make_unique<OutputDx9Link>(*output_, input_.get(), MidiOutput::SleepFor);
    remote_ = std::make_unique<Dx9Remote>(*link_, target.channel, out);
}

RemoteSession::~RemoteSession() = default;

// Closes the port but keeps the object, because the link still holds a pointer to it. The receive
// command calls this between preparing the DX9 and starting its receiver on the same device;
// without an input it does nothing.
void RemoteSession::CloseInput() {
    if (input_)
        input_->Close();
}

}  // namespace korvane::cli
