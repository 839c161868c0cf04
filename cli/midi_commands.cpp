// korvane-cli devices
// korvane-cli send --device N [--channel C] [--select LIST] FILE...
// The MIDI output devices of this system, and sending voices to one of them as the Send
// button of the available list does (without the multiple-send question).
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/user_commands.h"
#include "cli/cli_common.h"
#include "cli/commands.h"
#include "midi/backends/system_backend.h"
#include "midi/midi_output.h"

namespace korvane::cli {

namespace {

const CommandSpec kDevicesCommand{"devices", "usage: korvane-cli devices\n", {}};
const CommandSpec kSendCommand{
    "send",
    "usage: korvane-cli send --device N [--channel C] [--select LIST] FILE...\n"
    "  LIST: entry numbers from 1 and ranges, e.g. 1,3,5-8 (default: every entry)\n",
    {{}, {"--device", "--channel", "--select"}}};

// Far beyond the 1.3 s a bulk dump takes on the wire.
constexpr std::chrono::seconds kSendTimeLimit{10};

std::optional<int> ParseInt(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Wakes the command when the backend reports the send played out.
struct DoneSignal {
    void Notify() {
        {
            std::lock_guard lock(mutex);
            done = true;
        }
        wake.notify_all();
    }
    bool WaitFor(std::chrono::seconds limit) {
        std::unique_lock lock(mutex);
        return wake.wait_for(lock, limit, [this] { return done; });
    }

    std::mutex mutex;
    std::condition_variable wake;
    bool done = false;
};

}  // namespace

int RunDevices(const Args& args, std::ostream& out, std::ostream& err) {
    const CommandLine line = ParseCommandLine(args, kDevicesCommand, out, err);
    if (!line.args)
        return line.exitStatus;
    if (!args.empty())
        return UsageError(kDevicesCommand, err, "takes no arguments");
    const auto backend = CreateSystemMidiBackend();
    const int count = backend->DeviceCount();
    for (int device = 0; device < count; ++device) {
        if (const auto info = backend->DeviceInfo(device)) {
            out << device << '\t' << info->name << '\t'
                << (info->hardwarePort ? "hardware" : "software") << '\n';
        }
    }
    if (!out) {
        err << "korvane-cli devices: the output could not be written\n";
        return 1;
    }
    return 0;
}

int RunSend(const Args& args, std::ostream& out, std::ostream& err) {
    const CommandLine line = ParseCommandLine(args, kSendCommand, out, err);
    if (!line.args)
        return line.exitStatus;
    const ParsedArgs& options = *line.args;
    if (options.files.empty())
        return UsageError(kSendCommand, err, "no FILE given");
    const std::optional<std::string> deviceText = OptionValue(options, "--device");
    if (!deviceText)
        return UsageError(kSendCommand, err, "--device N is required");
    const auto device = ParseInt(*deviceText);
    if (!device || *device < 0)
        return UsageError(kSendCommand, err, "--device needs a device number from 0");
    MidiChannel channel;
    if (const std::optional<std::string> value = OptionValue(options, "--channel")) {
        const std::optional<MidiChannel> parsed = MidiChannel::Parse(*value);
        if (!parsed)
            return UsageError(kSendCommand, err, "--channel needs a channel from 1 to 16");
        channel = *parsed;
    }

    Settings settings;
    settings.confirmSend = false;
    settings.sendMidiChannel = channel;
    CliLibrary cli(settings);
    PatchLibrary& library = cli.Library();
    ImportFiles(library, options.files);

    MemoryPatchList& available = cli.Available();
    const EntrySelection selection = SelectEntries(options, available.Count());
    if (!selection.error.empty())
        return UsageError(kSendCommand, err, "--select: " + selection.error);
    available.SetAllSelected(false);
    for (const int position : selection.positions)
        available.Select(position);
    const int selected = static_cast<int>(available.SelectedPositions().size());

    const auto backend = CreateSystemMidiBackend();
    std::string refusal;  // what the window would show in a box
    DoneSignal doneSignal;
    bool queued = false;
    bool completed = false;
    {
        MidiOutput midi(*backend, library.out, [&doneSignal] { doneSignal.Notify(); });
        midi.SetSelectedDevice(*device);
        const SelectionSendOutcome outcome =
            midi.SendSelection(library.AvailableStore(), settings, Consent::Given);
        if (outcome.result == SelectionSend::TooManySelected)
            refusal = std::string(kTooManyPatchesTitle) + ": " + std::string(kTooManyPatchesText);
        if (outcome.result == SelectionSend::HandedOver &&
            outcome.send == SendResult::NotHardwarePort) {
            refusal = std::string(kSoftwarePortTitle) + ": " + std::string(kSoftwarePortText);
        }
        queued = outcome.result == SelectionSend::HandedOver && midi.SendInFlight();
        if (queued) {
            completed = doneSignal.WaitFor(kSendTimeLimit);
            if (completed)
                midi.CompleteSend();
        }
        // Leaving the scope resets and closes a send that did not complete in time.
    }

    out << PlainReport(cli.Transcript());
    if (!refusal.empty())
        out << refusal << '\n';
    if (completed) {
        out << "sent " << selected << (selected == 1 ? " entry" : " entries") << " to device "
            << *device << " on channel " << channel.Number() << '\n';
    } else if (selected == 0) {
        out << "nothing to send\n";
    } else if (queued) {
        out << "the send did not complete within " << kSendTimeLimit.count() << " seconds\n";
    }
    if (!out) {
        err << "korvane-cli send: the output could not be written\n";
        return 1;
    }
    return completed ? 0 : 1;
}

}  // namespace korvane::cli
