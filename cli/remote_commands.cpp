// korvane-cli prepare --device N [--channel C] [--input M]
// korvane-cli store --device N [--channel C] [--input M] --voice V [--select E] FILE...
// korvane-cli select --device N [--channel C] [--input M] --voice V
// Driving the DX9 by its buttons (Dx9Remote): preparing it for a bulk send, storing an entry
// into one of its memories, selecting one of its voices. With --input, the DX9's answers on
// that input device check each step.
#include <chrono>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "cli/cli_common.h"
#include "cli/commands.h"
#include "cli/remote_session.h"
#include "midi/backends/system_backend.h"

namespace korvane::cli {

namespace {

// A missing, non-numeric or out-of-range --voice all come back as nullopt, so the callers can give
// one message that covers every case. Voice 0, for example, parses as a number but falls below the
// usage text's 1-20 and is refused.
std::optional<int> VoiceOption(const ParsedArgs& args) {
    const std::optional<std::string> text = OptionValue(args, "--voice");
    if (!text)
        return std::nullopt;
    const std::optional<int> voice = ParseInteger(*text);
    if (!voice || *voice < dx9remote::kFirstVoice || *voice > dx9remote::kLastVoice)
        return std::nullopt;
    return voice;
}

// Shared ending of the three commands. The transcript is printed whatever the result, since a
// failed step is explained there. A failed write to `out` gives exit status 1 even when the DX9
// did what was asked; otherwise the status follows `result` alone.
int Finish(std::ostream& out, std::ostream& err, const CliLibrary& cli, RemoteResult result,
           std::string_view command) {
    out << PlainReport(cli.Transcript());
    if (!out) {
        err << "korvane-cli " << command << ": the output could not be written\n";
        return 1;
    }
    return RemoteDone(result) ? 0 : 1;
}

}  // namespace

// In these specs the first inner list holds flags without a value, the second the options that
// take one. The remote commands have no bare flags, so the first list is empty.
const CommandSpec kPrepareCommand{
    "prepare",
    "usage: korvane-cli prepare --device N [--channel C] [--input M]\n"
    "  presses the DX9's buttons for SYS INFO AVAIL and MEMORY PROTECT off, then PLAY\n"
    "  C: the DX9's receive channel (default 1); M: the input device the DX9's MIDI OUT is\n"
    "  connected to, whose answers check each step (without it nothing can be checked)\n",
    {{}, {"--device", "--channel", "--input"}},
    RunPrepare};
// Here --select takes a single entry number, unlike the list that send accepts, because one run
// fills one DX9 voice.
const CommandSpec kStoreCommand{
    "store",
    "usage: korvane-cli store --device N [--channel C] [--input M] --voice V [--select E] "
    "FILE...\n"
    "  stores entry E (default 1) of the files on the DX9 as its voice V (1-20)\n",
    {{}, {"--device", "--channel", "--input", "--voice", "--select"}},
    RunStore};
const CommandSpec kSelectCommand{
    "select",
    "usage: korvane-cli select --device N [--channel C] [--input M] --voice V\n"
    "  selects the DX9's voice V (1-20) in PLAY mode\n",
    {{}, {"--device", "--channel", "--input", "--voice"}},
    RunSelect};

int RunPrepare(const Args& args, std::ostream& out, std::ostream& err) {
    const CommandLine line = ParseCommandLine(args, kPrepareCommand, out, err);
    if (!line.args)
        return line.exitStatus;
    if (!line.args->files.empty())
        return UsageError(kPrepareCommand, err, "takes no FILE");
    const RemoteTarget target = ParseRemoteTarget(*line.args);
    if (!target.error.empty())
        return UsageError(kPrepareCommand, err, target.error);
    CliLibrary cli;
    // Stays SendFailed when the input device cannot be opened, so the command then exits with 1
    // without pressing a button.
    RemoteResult result = RemoteResult::SendFailed;
    {
        // The session writes its reports into the library's sink, so `cli` is declared first and
        // outlives it. The block ends the session, and with it the ports, before Finish prints the
        // transcript.
        RemoteSession session(target, cli.Library().out);
        if (session.Opened())
            result = session.Remote().Prepare();
    }
    return Finish(out, err, cli, result, kPrepareCommand.name);
}

int RunStore(const Args& args, std::ostream& out, std::ostream& err) {
    const CommandLine line = ParseCommandLine(args, kStoreCommand, out, err);
    if (!line.args)
        return line.exitStatus;
    const ParsedArgs& options = *line.args;
    if (options.files.empty())
        return UsageError(kStoreCommand, err, "no FILE given");
    const RemoteTarget target = ParseRemoteTarget(options);
    if (!target.error.empty())
        return UsageError(kStoreCommand, err, target.error);
    // All options are checked before a file is read or a port opened, so a usage error leaves the
    // DX9 untouched.
    const std::optional<int> voice = VoiceOption(options);
    if (!voice)
        return UsageError(kStoreCommand, err, "--voice V is required, from 1 to 20");
    int entry = 1;
    if (const auto text = OptionValue(options, "--select")) {
        const std::optional<int> number = ParseInteger(*text);
        if (!number || *number < 1)
            return UsageError(kStoreCommand, err, "--select needs one entry number from 1");
        entry = *number;
    }

    CliLibrary cli;
    // The result is not kept: a file that could not be read does not by itself fail the command.
    // What matters is whether the chosen entry exists among the entries that were loaded.
    ImportFiles(cli.Library(), options.files);
    // Entries count from 1 across all the files together, so `entry` equal to the count is still
    // valid. When nothing was loaded the count is 0 and even the default entry 1 ends here, with
    // the import report printed to show why.
    if (entry > cli.Available().Count()) {
        out << PlainReport(cli.Transcript());
        err << "korvane-cli store: there is no entry " << entry << '\n';
        return 1;
    }
    // The store counts from 0: --select 3 reads record 2. The check above keeps this index in
    // range.
    const PackedVoice record = cli.Library().AvailableStore().Record(entry - 1);
    RemoteResult result = RemoteResult::SendFailed;
    {
        RemoteSession session(target, cli.Library().out);
        if (session.Opened())
            result = session.Remote().StoreVoice(UnpackVoice(record), *voice);
    }
    return Finish(out, err, cli, result, kStoreCommand.name);
}

// Follows the same path as RunPrepare, with the voice number checked as well before the session
// opens.
int RunSelect(const Args& args, std::ostream& out, std::ostream& err) {
    const CommandLine line = ParseCommandLine(args, kSelectCommand, out, err);
    if (!line.args)
        return line.exitStatus;
    if (!line.args->files.empty())
        return UsageError(kSelectCommand, err, "takes no FILE");
    const RemoteTarget target = ParseRemoteTarget(*line.args);
    if (!target.error.empty())
        return UsageError(kSelectCommand, err, target.error);
    const std::optional<int> voice = VoiceOption(*line.args);
    if (!voice)
        return UsageError(kSelectCommand, err, "--voice V is required, from 1 to 20");
    CliLibrary cli;
    RemoteResult result = RemoteResult::SendFailed;
    {
        RemoteSession session(target, cli.Library().out);
        if (session.Opened())
            result = session.Remote().SelectVoice(*voice);
    }
    return Finish(out, err, cli, result, kSelectCommand.name);
}

}  // namespace korvane::cli
