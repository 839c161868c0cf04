// korvane-cli receive --device N -o OUT [--timeout SECONDS] [--match FILE...] [--json]
//                     [--start OUT-DEVICE [--channel C]]
// With --start, first prepares the DX9 through OUT-DEVICE and starts its bulk dump by its
// buttons (checked by its answers on the input device). Waits on an input device for one voice
// dump, writes it to OUT (never over a file), gives its voices the names of the same voices in the
// --match files, and imports OUT as korvane-cli import does, printing the same report and labels
// (or JSON).
#include "cli/receive_command.h"

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "cli/cli_common.h"
#include "cli/remote_session.h"
#include "files/file_system.h"
#include "library/entry_label.h"
#include "library/patch_file.h"
#include "midi/backends/system_backend.h"

namespace korvane::cli {

namespace {

namespace fs = std::filesystem;
using files::PathText;

constexpr int kDefaultTimeoutSeconds = 60;
constexpr int kLongestTimeoutSeconds = 24 * 60 * 60;

struct ReceiveOptions {
    int device = -1;
    fs::path out;
    int timeoutSeconds = kDefaultTimeoutSeconds;
    std::vector<std::string> matchFiles;
    bool json = false;
    std::optional<RemoteTarget> start;  // --start: the DX9 is driven through this output
};

// The options checked, or the reason they cannot be used. Every plain argument is a match
// file, which --match announces; the command takes no other FILE.
struct CheckedReceive {
    std::optional<ReceiveOptions> options;
    std::string error;
};
CheckedReceive CheckReceiveOptions(const ParsedArgs& args) {
    ReceiveOptions options;
    const std::optional<std::string> device = OptionValue(args, "--device");
    if (!device)
        return {std::nullopt, "--device N is required"};
    const std::optional<int> number = ParseInteger(*device);
    if (!number || *number < 0)
        return {std::nullopt, "--device needs a device number from 0"};
    options.device = *number;
    const std::optional<std::string> out = OptionValue(args, "-o");
    if (!out)
        return {std::nullopt, "-o OUT is required"};
    options.out = AbsolutePath(*out);
    if (const std::optional<std::string> timeout = OptionValue(args, "--timeout")) {
        const std::optional<int> seconds = ParseInteger(*timeout);
        if (!seconds || *seconds < 1 || *seconds > kLongestTimeoutSeconds)
            return {std::nullopt, "--timeout needs a number of seconds from 1 to 86400"};
        options.timeoutSeconds = *seconds;
    }
    if (!args.files.empty() && !args.Has("--match")) {
        return {std::nullopt,
                "unexpected argument " + args.files.front() + " (match files follow --match)"};
    }
    options.matchFiles = args.files;
    options.json = args.Has("--json");
    if (const std::optional<std::string> start = OptionValue(args, "--start")) {
        ParsedArgs remote;
        remote.values["--device"] = *start;
        if (const auto channel = OptionValue(args, "--channel"))
            remote.values["--channel"] = *channel;
        RemoteTarget target = ParseRemoteTarget(remote);
        if (!target.error.empty())
            return {std::nullopt,
                    "--start needs an output device number from 0 and --channel "
                    "a channel from 1 to 16"};
        target.input = options.device;
        options.start = target;
    } else if (OptionValue(args, "--channel")) {
        return {std::nullopt, "--channel goes with --start"};
    }
    return {std::move(options), {}};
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

// Reasons to refuse OUT before anyone starts the transmission on the instrument.
std::optional<std::string> OutputProblem(const fs::path& out) {
    std::error_code error;
    if (fs::exists(out, error))
        return "the output file " + PathText(out) + " already exists; it is never replaced";
    const fs::path names = DeriveNameFilePath(out);
    if (NamesSameFile(names, out, files::TrailingDotsAndBlanks::Kept))
        return "the output file " + PathText(out) + " would be its own name file";
    if (fs::exists(names, error))
        return "the name file " + PathText(names) + " beside the output file already exists";
    return std::nullopt;
}

}  // namespace

const CommandSpec kReceiveCommand{
    "receive",
    "usage: korvane-cli receive --device N -o OUT [--timeout SECONDS] [--match FILE...] "
    "[--json] [--start OUT-DEVICE [--channel C]]\n"
    "  --start: Korvane prepares the DX9 through OUT-DEVICE (its receive channel C, default 1)\n"
    "  and starts its bulk dump by its buttons\n",
    {{"--json", "--match"}, {"--device", "-o", "--timeout", "--start", "--channel"}},
    RunReceive};

int RunReceiveWith(const Args& args, std::ostream& out, std::ostream& err, MidiInputBackend& input,
                   ArrivalWait& wait, const ReceiveServices& services) {
    const CommandLine line = ParseCommandLine(args, kReceiveCommand, out, err);
    if (!line.args)
        return line.exitStatus;
    const CheckedReceive checked = CheckReceiveOptions(*line.args);
    if (!checked.options)
        return UsageError(kReceiveCommand, err, checked.error);
    const ReceiveOptions& options = *checked.options;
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
    std::optional<RemoteSession> remote;
    if (options.start) {
        remote.emplace(*options.start, cli.Library().out, &input);
        const RemoteResult prepared =
            remote->Opened() ? remote->Remote().PrepareForTransmit() : RemoteResult::SendFailed;
        remote->CloseInput();
        if (!RemoteDone(prepared)) {
            out << cli.Transcript();
            err << "korvane-cli receive: the DX9's dump could not be started (see the report)\n";
            return 1;
        }
    }
    DumpReceiver receiver(
        cli.Library(), input, [&wait] { wait.Notify(); }, services);
    ReceiveState state =
        receiver.Start(options.device, device->name, {options.out.parent_path(), options.out},
                       LibraryVoices(matchLibrary.Library()));
    if (remote && state == ReceiveState::Waiting && !RemoteDone(remote->Remote().Transmit())) {
        receiver.Cancel();
        state = receiver.State();
    }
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
            << ",\"available\":" << StoreJson(cli.Library().AvailableStore()) << "}\n";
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
