// korvane-cli devices [--input]
// korvane-cli send --device N [--channel C] [--select LIST] [--fit] FILE...
// korvane-cli play-note --device N [--channel C]
// The MIDI output devices of this system, and sending voices to one of them as the Send
// button of the available list does (without the multiple-send question).
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/user_commands.h"
#include "cli/cli_common.h"
#include "cli/commands.h"
#include "library/fit_entries.h"
#include "midi/backends/system_backend.h"
#include "midi/midi_output.h"

namespace korvane::cli {

namespace {

// Far beyond the 1.3 s a bulk dump takes on the wire.
constexpr std::chrono::seconds kSendTimeLimit{10};

// Wakes the command when the backend reports the send played out.
struct DoneSignal {
    void Notify() {
        {
            std::lock_guard lock(mutex);
            done = true;
        }
        wake.notify_all();
    }
    // Waits for a notification not yet taken, and takes it.
    bool Take(std::chrono::seconds limit) {
        std::unique_lock lock(mutex);
        const bool notified = wake.wait_for(lock, limit, [this] { return done; });
        done = false;
        return notified;
    }

    std::mutex mutex;
    std::condition_variable wake;
    bool done = false;
};

// Finishes the sends still in flight as the window would on each notification. NotFinished
// when one did not complete in time (leaving `midi` resets it).
SendEnd FinishSends(MidiOutput& midi, DoneSignal& signal) {
    SendEnd end = SendEnd::NotFinished;
    while (midi.SendInFlight()) {
        if (!signal.Take(kSendTimeLimit))
            return SendEnd::NotFinished;
        end = midi.CompleteSend();
    }
    return end;
}

// --device N and --channel C, checked; the reason when either is missing or out of range.
struct DeviceOptions {
    int device = -1;
    MidiChannel channel;
    std::string error;
};
DeviceOptions ParseDeviceOptions(const ParsedArgs& options) {
    DeviceOptions parsed;
    const std::optional<std::string> deviceText = OptionValue(options, "--device");
    if (!deviceText)
        return {-1, {}, "--device N is required"};
    const auto device = ParseInteger(*deviceText);
    if (!device || *device < 0)
        return {-1, {}, "--device needs a device number from 0"};
    parsed.device = *device;
    if (const std::optional<std::string> value = OptionValue(options, "--channel")) {
        const std::optional<MidiChannel> channel = MidiChannel::Parse(*value);
        if (!channel)
            return {-1, {}, "--channel needs a channel from 1 to 16"};
        parsed.channel = *channel;
    }
    return parsed;
}

// The box text a send refused for its port would show in the window, as a line.
std::string RefusalLine(SendResult result) {
    if (result != SendResult::NotHardwarePort)
        return {};
    return std::string(kSoftwarePortTitle) + ": " + std::string(kSoftwarePortText);
}

}  // namespace

const CommandSpec kDevicesCommand{
    "devices", "usage: korvane-cli devices [--input]\n", {{"--input"}, {}}, RunDevices};
const CommandSpec kSendCommand{
    "send",
    "usage: korvane-cli send --device N [--channel C] [--select LIST] [--fit] FILE...\n"
    "  LIST: entry numbers from 1 and ranges, e.g. 1,3,5-8 (default: every entry)\n"
    "  --fit: fit the entries to the DX9 before sending them\n",
    {{"--fit"}, {"--device", "--channel", "--select"}},
    RunSend};
const CommandSpec kPlayNoteCommand{"play-note",
                                   "usage: korvane-cli play-note --device N [--channel C]\n",
                                   {{}, {"--device", "--channel"}},
                                   RunPlayNote};

int RunDevices(const Args& args, std::ostream& out, std::ostream& err) {
    const CommandLine line = ParseCommandLine(args, kDevicesCommand, out, err);
    if (!line.args)
        return line.exitStatus;
    if (!line.args->files.empty())
        return UsageError(kDevicesCommand, err, "takes no arguments but --input");
    const bool inputs = line.args->Has("--input");
    std::unique_ptr<MidiBackend> output;
    std::unique_ptr<MidiInputBackend> input;
    if (inputs) {
        input = CreateSystemMidiInputBackend();
    } else {
        output = CreateSystemMidiBackend();
    }
    const int count = inputs ? input->DeviceCount() : output->DeviceCount();
    for (int device = 0; device < count; ++device) {
        const auto info = inputs ? input->DeviceInfo(device) : output->DeviceInfo(device);
        if (info) {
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
    const DeviceOptions target = ParseDeviceOptions(options);
    if (!target.error.empty())
        return UsageError(kSendCommand, err, target.error);
    const MidiChannel channel = target.channel;

    Settings settings;
    settings.confirmSend = false;
    settings.sendMidiChannel = channel;
    CliLibrary cli(settings);
    PatchLibrary& library = cli.Library();
    const bool allRead = ImportFiles(library, options.files);

    MemoryPatchList& available = cli.Available();
    const EntrySelection selection = SelectEntries(options, available.Count());
    if (!selection.error.empty())
        return SelectionError(kSendCommand, err, selection);
    if (options.Has("--fit"))
        FitEntries(library.AvailableStore(), selection.positions, library.out);
    available.SetAllSelected(false);
    for (const int position : selection.positions)
        available.Select(position);
    const int selected = static_cast<int>(available.SelectedPositions().size());

    const auto backend = CreateSystemMidiBackend();
    std::string refusal;  // what the window would show in a box
    DoneSignal doneSignal;
    bool queued = false;
    SendEnd end = SendEnd::NotFinished;
    {
        MidiOutput midi(*backend, library.out, [&doneSignal] { doneSignal.Notify(); });
        midi.SetSelectedDevice(target.device);
        const SelectionSendOutcome outcome =
            midi.SendSelection(library.AvailableStore(), settings, Consent::Given);
        if (outcome.result == SelectionSend::TooManySelected)
            refusal = std::string(kTooManyPatchesTitle) + ": " + std::string(kTooManyPatchesText);
        if (outcome.result == SelectionSend::HandedOver)
            refusal = RefusalLine(outcome.send);
        queued = outcome.result == SelectionSend::HandedOver && midi.SendInFlight();
        end = FinishSends(midi, doneSignal);
        // Leaving the scope resets and closes a send that did not complete in time.
    }

    out << PlainReport(cli.Transcript());
    if (!refusal.empty())
        out << refusal << '\n';
    // A send that completed but did not fully leave has been reported by CompleteSend.
    const bool delivered = end == SendEnd::Delivered;
    if (delivered) {
        out << "sent " << selected << (selected == 1 ? " entry" : " entries") << " to device "
            << target.device << " on channel " << channel.Number() << '\n';
    } else if (selected == 0) {
        out << "nothing to send\n";
    } else if (queued && end == SendEnd::NotFinished) {
        out << "the send did not complete within " << kSendTimeLimit.count() << " seconds\n";
    }
    if (!out) {
        err << "korvane-cli send: the output could not be written\n";
        return 1;
    }
    return delivered && allRead ? 0 : 1;
}

int RunPlayNote(const Args& args, std::ostream& out, std::ostream& err) {
    const CommandLine line = ParseCommandLine(args, kPlayNoteCommand, out, err);
    if (!line.args)
        return line.exitStatus;
    if (!line.args->files.empty())
        return UsageError(kPlayNoteCommand, err, "takes no FILE");
    const DeviceOptions target = ParseDeviceOptions(*line.args);
    if (!target.error.empty())
        return UsageError(kPlayNoteCommand, err, target.error);

    Settings settings;
    settings.sendMidiChannel = target.channel;
    CliLibrary cli(settings);
    const auto backend = CreateSystemMidiBackend();
    DoneSignal doneSignal;
    std::string refusal;
    SendEnd end = SendEnd::NotFinished;
    {
        MidiOutput midi(*backend, cli.Library().out, [&doneSignal] { doneSignal.Notify(); });
        midi.SetSelectedDevice(target.device);
        refusal = RefusalLine(midi.PlayNote(settings));
        end = FinishSends(midi, doneSignal);
    }

    out << PlainReport(cli.Transcript());
    if (!refusal.empty())
        out << refusal << '\n';
    // Play Note reports nothing when both notes left; any report is a failure of one of them.
    const bool played = end == SendEnd::Delivered && cli.Transcript().empty();
    if (played) {
        out << "played a note on device " << target.device << " on channel "
            << target.channel.Number() << '\n';
    }
    if (!out) {
        err << "korvane-cli play-note: the output could not be written\n";
        return 1;
    }
    return played ? 0 : 1;
}

}  // namespace korvane::cli
