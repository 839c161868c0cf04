// korvane-cli devices [--input]
// korvane-cli send --device N [--channel C] [--select LIST] FILE...
// The MIDI output devices of this system, and sending voices to one of them as the Send
// button of the available list does (without the multiple-send question).
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <memory>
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

constexpr std::string_view kDevicesUsage = "usage: korvane-cli devices [--input]\n";
constexpr std::string_view kSendUsage =
    "usage: korvane-cli send --device N [--channel C] [--select LIST] FILE...\n"
    "  LIST: entry numbers from 1 and ranges, e.g. 1,3,5-8 (default: every entry)\n";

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
    const bool inputs = args.size() == 1 && args[0] == "--input";
    if (!args.empty() && !inputs) {
        err << "korvane-cli devices: takes no arguments but --input\n" << kDevicesUsage;
        return 2;
    }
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
    if (!options.values.contains("--device"))
        return usage("--device N is required");
    const auto device = ParseInt(options.values.find("--device")->second);
    if (!device || *device < 0)
        return usage("--device needs a device number from 0");
    int channel = 1;
    if (const auto value = options.values.find("--channel"); value != options.values.end()) {
        const auto parsedChannel = ParseInt(value->second);
        if (!parsedChannel || *parsedChannel < 1 || *parsedChannel > 16) {
            return usage("--channel needs a channel from 1 to 16");
        }
        channel = *parsedChannel;
    }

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
    bool completed = false;
    {
        MidiOutput midi(*backend, library.out, dialogs, [&doneSignal] { doneSignal.Notify(); });
        midi.SetSelectedDevice(*device);
        queued = midi.SendSelection(library.AvailableStore(), settings) && midi.SendInFlight();
        if (queued) {
            completed = doneSignal.WaitFor(kSendTimeLimit);
            if (completed)
                midi.CompleteSend();
        }
        // Leaving the scope resets and closes a send that did not complete in time.
    }

    out << cli.Transcript();
    for (const std::string& box : dialogs.shown)
        out << box << '\n';
    if (completed) {
        out << "sent " << selected << (selected == 1 ? " entry" : " entries") << " to device "
            << *device << " on channel " << channel << '\n';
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
