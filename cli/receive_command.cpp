// korvane-cli receive --device N -o OUT [--timeout SECONDS] [--match FILE...] [--json]
// Waits on an input device for one voice dump, writes it to OUT (never over a file), gives
// its voices the names of the same voices in the --match files, and imports OUT as
// korvane-cli import does, printing the same report and labels (or JSON).
#include "cli/receive_command.h"

#include <charconv>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "cli/cli_common.h"
#include "library/entry_label.h"
#include "library/patch_file.h"
#include "midi/backends/system_backend.h"

namespace korvane::cli {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kReceiveUsage =
    "usage: korvane-cli receive --device N -o OUT [--timeout SECONDS] [--match FILE...] "
    "[--json]\n";
constexpr int kDefaultTimeoutSeconds = 60;
constexpr int kLongestTimeoutSeconds = 24 * 60 * 60;

struct ReceiveOptions {
    int device = -1;
    fs::path out;
    int timeoutSeconds = kDefaultTimeoutSeconds;
    std::vector<std::string> matchFiles;
    bool json = false;
};

std::optional<int> ParseWhole(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// The options of this command alone. Every argument after --match that is not an option is a
// match file; there are no other plain arguments.
struct ParsedReceive {
    std::optional<ReceiveOptions> options;
    std::string error;
};
ParsedReceive ParseReceiveArgs(const Args& args) {
    ReceiveOptions options;
    bool haveDevice = false;
    bool haveOut = false;
    bool inMatch = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool takesValue = arg == "--device" || arg == "-o" || arg == "--timeout";
        if (takesValue && i + 1 == args.size())
            return {std::nullopt, "option " + arg + " needs a value"};
        if (arg == "--device") {
            const auto device = ParseWhole(args[++i]);
            if (!device || *device < 0)
                return {std::nullopt, "--device needs a device number from 0"};
            options.device = *device;
            haveDevice = true;
            inMatch = false;
        } else if (arg == "-o") {
            options.out = AbsolutePath(args[++i]);
            haveOut = true;
            inMatch = false;
        } else if (arg == "--timeout") {
            const auto seconds = ParseWhole(args[++i]);
            if (!seconds || *seconds < 1 || *seconds > kLongestTimeoutSeconds)
                return {std::nullopt, "--timeout needs a number of seconds from 1 to 86400"};
            options.timeoutSeconds = *seconds;
            inMatch = false;
        } else if (arg == "--json") {
            options.json = true;
            inMatch = false;
        } else if (arg == "--match") {
            inMatch = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return {std::nullopt, "unknown option " + arg};
        } else if (inMatch) {
            options.matchFiles.push_back(arg);
        } else {
            return {std::nullopt, "unexpected argument " + arg + " (match files follow --match)"};
        }
    }
    if (!haveDevice)
        return {std::nullopt, "--device N is required"};
    if (!haveOut)
        return {std::nullopt, "-o OUT is required"};
    return {options, {}};
}

// Waits on a condition variable that the input's notifications wake.
class TimedArrivalWait : public ArrivalWait {
  public:
    void Notify() override {
        {
            std::lock_guard lock(mutex_);
            notified_ = true;
        }
        wake_.notify_all();
    }
    bool WaitUntil(std::chrono::steady_clock::time_point deadline) override {
        std::unique_lock lock(mutex_);
        const bool notified = wake_.wait_until(lock, deadline, [this] { return notified_; });
        notified_ = false;
        return notified;
    }

  private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool notified_ = false;
};

std::string PathText(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// Reasons to refuse OUT before anyone starts the transmission on the instrument.
std::optional<std::string> OutputProblem(const fs::path& out) {
    std::error_code error;
    if (fs::exists(out, error))
        return "the output file " + PathText(out) + " already exists; it is never replaced";
    const fs::path names = DeriveNameFilePath(out);
    if (NamesSameFile(names, out, false))
        return "the output file " + PathText(out) + " would be its own name file";
    if (fs::exists(names, error))
        return "the name file " + PathText(names) + " beside the output file already exists";
    return std::nullopt;
}

}  // namespace

int RunReceiveWith(const Args& args, std::ostream& out, std::ostream& err, MidiInputBackend& input,
                   ArrivalWait& wait, const ReceiveServices& services) {
    const ParsedReceive parsed = ParseReceiveArgs(args);
    if (!parsed.options) {
        err << "korvane-cli receive: " << parsed.error << '\n' << kReceiveUsage;
        return 2;
    }
    const ReceiveOptions& options = *parsed.options;
    if (const auto problem = OutputProblem(options.out)) {
        err << "korvane-cli receive: " << *problem << '\n';
        return 1;
    }
    const std::optional<MidiDeviceInfo> device =
        options.device < input.DeviceCount() ? input.DeviceInfo(options.device) : std::nullopt;
    if (!device) {
        err << "korvane-cli receive: there is no MIDI input device " << options.device
            << " (korvane-cli devices --input lists them)\n";
        return 1;
    }

    // The voices to take names from, loaded as import loads them, in a library of their own so
    // that the report and the labels are OUT's alone.
    CliLibrary matchLibrary;
    ImportFiles(matchLibrary.Library(), options.matchFiles);

    CliLibrary cli;
    DumpReceiver receiver(
        cli.Library(), input, [&wait] { wait.Notify(); }, services);
    ReceiveState state =
        receiver.Start(options.device, device->name, {options.out.parent_path(), options.out},
                       LibraryVoices(matchLibrary.Library()));
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(options.timeoutSeconds);
    bool timedOut = false;
    while (state == ReceiveState::Waiting) {
        if (!wait.WaitUntil(deadline)) {
            // A dump that completed just as the time ran out still counts.
            state = receiver.Poll();
            if (state == ReceiveState::Waiting) {
                receiver.Cancel();
                timedOut = true;
            }
            break;
        }
        state = receiver.Poll();
    }

    const MemoryPatchList& available = cli.Available();
    if (options.json) {
        out << "{\"output\":" << JsonString(cli.Transcript())
            << ",\"available\":" << StoreJson(available, cli.Library().availableRecords) << "}\n";
    } else {
        out << cli.Transcript();
        for (int i = 0; i < available.Count(); ++i)
            out << available.Label(i) << '\n';
    }
    if (!out) {
        err << "korvane-cli receive: the output could not be written\n";
        return 1;
    }
    switch (state) {
        case ReceiveState::Received:
            return 0;
        case ReceiveState::Damaged:
            err << "korvane-cli receive: the received dump is damaged; it was kept in "
                << PathText(options.out) << " but not imported\n";
            return 1;
        default:
            break;
    }
    if (timedOut) {
        err << "korvane-cli receive: timed out: no voice dump arrived within "
            << options.timeoutSeconds << " seconds\n";
    } else {
        err << "korvane-cli receive: failed (see the report)\n";
    }
    return 1;
}

int RunReceive(const Args& args, std::ostream& out, std::ostream& err) {
    const auto input = CreateSystemMidiInputBackend();
    TimedArrivalWait wait;
    return RunReceiveWith(args, out, err, *input, wait);
}

}  // namespace korvane::cli
