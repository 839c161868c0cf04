// korvane-cli devices
// korvane-cli send --device N [--channel C] [--select LIST] FILE...
// korvane-cli play-note --device N [--channel C]
// The MIDI output devices of this system, sending voices to one of them as the Send button
// of the available list does (without the multiple-send question), and the Play Note button.
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/platform/dialogs.h"
#include "cli/cli_common.h"
#include "cli/commands.h"
#include "midi/backends/system_backend.h"
#include "midi/midi_output.h"

namespace korvane::cli {

namespace {

constexpr std::string_view kDevicesUsage = "usage: korvane-cli devices\n";
constexpr std::string_view kSendUsage =
    "usage: korvane-cli send --device N [--channel C] [--select LIST] FILE...\n"
    "  LIST: entry numbers from 1 and ranges, e.g. 1,3,5-8 (default: every entry)\n";
constexpr std::string_view kPlayNoteUsage =
    "usage: korvane-cli play-note --device N [--channel C]\n";

// Far beyond the 1.3 s a bulk dump takes on the wire.
constexpr std::chrono::seconds kSendTimeLimit{10};

std::optional<int> ParseInt(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// "1,3,5-8" as ascending, distinct 0-based positions below `count`; the reason when an item
// is malformed or names an entry that is not there.
struct Selection {
    std::vector<int> positions;
    std::string error;
};
Selection ParseSelectList(std::string_view list, int count) {
    std::vector<bool> chosen(static_cast<std::size_t>(count), false);
    while (true) {
        const std::size_t comma = list.find(',');
        const std::string_view item = list.substr(0, comma);
        const std::size_t dash = item.find('-');
        const auto first = ParseInt(item.substr(0, dash));
        const auto last = dash == std::string_view::npos ? first : ParseInt(item.substr(dash + 1));
        if (!first || !last || *first < 1 || *last < *first) {
            return {{}, "bad entry list item \"" + std::string(item) + "\""};
        }
        if (*last > count) {
            return {{},
                    "there is no entry " + std::to_string(*last) + " (the files gave " +
                        std::to_string(count) + ")"};
        }
        for (int number = *first; number <= *last; ++number) {
            chosen[static_cast<std::size_t>(number - 1)] = true;
        }
        if (comma == std::string_view::npos)
            break;
        list.remove_prefix(comma + 1);
    }
    Selection selection;
    for (int position = 0; position < count; ++position) {
        if (chosen[static_cast<std::size_t>(position)])
            selection.positions.push_back(position);
    }
    return selection;
}

// Boxes are kept and printed after the report; no question is asked (ConfirmSend is off).
class CliDialogs : public DialogHost {
  public:
    BoxAnswer ShowMessageBox(BoxOwner, std::string_view text, std::string_view title, BoxIcon,
                             BoxButtons buttons) override {
        shown.push_back(std::string(title) + ": " + std::string(text));
        return buttons == BoxButtons::Ok ? BoxAnswer::Ok : BoxAnswer::No;
    }
    std::optional<std::string> RunRenameDialog(std::string_view) override { return std::nullopt; }
    std::optional<SaveDialogChoice> RunSaveDialog(std::string_view) override {
        return std::nullopt;
    }

    std::vector<std::string> shown;
};

// Wakes the command when the backend reports a send played out.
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
    int channel = 1;
    std::string error;
};
DeviceOptions ParseDeviceOptions(const ParsedArgs& options) {
    DeviceOptions parsed;
    if (!options.values.contains("--device"))
        return {-1, 1, "--device N is required"};
    const auto device = ParseInt(options.values.find("--device")->second);
    if (!device || *device < 0)
        return {-1, 1, "--device needs a device number from 0"};
    parsed.device = *device;
    if (const auto value = options.values.find("--channel"); value != options.values.end()) {
        const auto channel = ParseInt(value->second);
        if (!channel || *channel < 1 || *channel > 16)
            return {-1, 1, "--channel needs a channel from 1 to 16"};
        parsed.channel = *channel;
    }
    return parsed;
}

}  // namespace

int RunDevices(const Args& args, std::ostream& out, std::ostream& err) {
    if (!args.empty()) {
        err << "korvane-cli devices: takes no arguments\n" << kDevicesUsage;
        return 2;
    }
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
    const auto usage = [&err](const std::string& reason) {
        err << "korvane-cli send: " << reason << '\n' << kSendUsage;
        return 2;
    };
    const OptionSpec accepted{{}, {"--device", "--channel", "--select"}};
    const ParseResult parsed = ParseArgs(args, accepted);
    if (!parsed.args)
        return usage(parsed.error);
    const ParsedArgs& options = *parsed.args;
    if (options.files.empty())
        return usage("no FILE given");
    const DeviceOptions target = ParseDeviceOptions(options);
    if (!target.error.empty())
        return usage(target.error);
    const int channel = target.channel;

    Settings settings;
    settings.confirmSend = false;
    settings.sendMidiChannel = channel;
    CliLibrary cli(settings);
    PatchLibrary& library = cli.Library();
    ImportFiles(library, options.files);

    MemoryPatchList& available = cli.Available();
    available.SetAllSelected(false);
    if (const auto list = options.values.find("--select"); list != options.values.end()) {
        const Selection selection = ParseSelectList(list->second, available.Count());
        if (!selection.error.empty()) {
            out << cli.Transcript();
            return usage("--select: " + selection.error);
        }
        for (int position : selection.positions)
            available.Select(position);
    } else {
        available.SetAllSelected(true);
    }
    const int selected = static_cast<int>(available.SelectedPositions().size());

    const auto backend = CreateSystemMidiBackend();
    CliDialogs dialogs;
    DoneSignal doneSignal;
    bool queued = false;
    SendEnd end = SendEnd::NotFinished;
    {
        MidiOutput midi(*backend, library.out, dialogs, [&doneSignal] { doneSignal.Notify(); });
        midi.SetSelectedDevice(target.device);
        queued = midi.SendSelection(library.AvailableStore(), settings) && midi.SendInFlight();
        end = FinishSends(midi, doneSignal);
        // Leaving the scope resets and closes a send that did not complete in time.
    }

    out << cli.Transcript();
    for (const std::string& box : dialogs.shown)
        out << box << '\n';
    // A send that completed but did not fully leave has been reported by CompleteSend.
    const bool delivered = end == SendEnd::Delivered;
    if (delivered) {
        out << "sent " << selected << (selected == 1 ? " entry" : " entries") << " to device "
            << target.device << " on channel " << channel << '\n';
    } else if (selected == 0) {
        out << "nothing to send\n";
    } else if (queued && end == SendEnd::NotFinished) {
        out << "the send did not complete within " << kSendTimeLimit.count() << " seconds\n";
    }
    if (!out) {
        err << "korvane-cli send: the output could not be written\n";
        return 1;
    }
    return delivered ? 0 : 1;
}

int RunPlayNote(const Args& args, std::ostream& out, std::ostream& err) {
    const auto usage = [&err](const std::string& reason) {
        err << "korvane-cli play-note: " << reason << '\n' << kPlayNoteUsage;
        return 2;
    };
    const ParseResult parsed = ParseArgs(args, OptionSpec{{}, {"--device", "--channel"}});
    if (!parsed.args)
        return usage(parsed.error);
    if (!parsed.args->files.empty())
        return usage("takes no FILE");
    const DeviceOptions target = ParseDeviceOptions(*parsed.args);
    if (!target.error.empty())
        return usage(target.error);

    Settings settings;
    settings.sendMidiChannel = target.channel;
    CliLibrary cli(settings);
    const auto backend = CreateSystemMidiBackend();
    CliDialogs dialogs;
    DoneSignal doneSignal;
    SendEnd end = SendEnd::NotFinished;
    {
        MidiOutput midi(*backend, cli.Library().out, dialogs,
                        [&doneSignal] { doneSignal.Notify(); });
        midi.SetSelectedDevice(target.device);
        midi.PlayNote(settings);
        end = FinishSends(midi, doneSignal);
    }

    out << cli.Transcript();
    for (const std::string& box : dialogs.shown)
        out << box << '\n';
    // Play Note reports nothing when both notes left; any report is a failure of one of them.
    const bool played = end == SendEnd::Delivered && cli.Transcript().empty();
    if (played)
        out << "played a note on device " << target.device << " on channel " << target.channel
            << '\n';
    if (!out) {
        err << "korvane-cli play-note: the output could not be written\n";
        return 1;
    }
    return played ? 0 : 1;
}

}  // namespace korvane::cli
