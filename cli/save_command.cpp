// korvane-cli save -o OUT [--select LIST] [--fit] [--json] FILE...
// Imports the files as korvane-cli import does, copies the chosen entries into the patch set
// in the order given (at most 20, as the window's transfer allows), and saves the set to OUT
// as File > Save does once the file is chosen: the dump and its name file.
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/user_commands.h"
#include "cli/cli_common.h"
#include "cli/commands.h"
#include "library/fit_entries.h"
#include "library/patch_file.h"
#include "library/set_editing.h"

namespace korvane::cli {

namespace {

// Transfers the available entries at `positions` (0-based) one at a time, so the set takes
// them in the order given; once it is full, the set-full text ends the transfer in the report.
void TransferInOrder(PatchLibrary& lib, const std::vector<int>& positions) {
    int taken = 0;
    for (const int position : positions) {
        if (lib.set.Count() >= kSetCapacity) {
            lib.out.AppendOutput(SetFullText(taken) + "\r\n");
            break;
        }
        lib.available.SetAllSelected(false);
        lib.available.Select(position);
        TransferToSet(lib);
        ++taken;
    }
    lib.available.SetAllSelected(false);
}

}  // namespace

const CommandSpec kSaveCommand{"save",
                               "usage: korvane-cli save -o OUT [--select LIST] [--fit] [--json] "
                               "FILE...\n"
                               "  LIST: entry numbers from 1 and ranges, in the order to save, "
                               "e.g. 3,1,5-8 (default: every entry)\n"
                               "  --fit: fit the entries to the DX9 before saving them\n",
                               {{"--json", "--fit"}, {"-o", "--select"}},
                               RunSave};

int RunSave(const Args& args, std::ostream& out, std::ostream& err) {
    const CommandLine line = ParseCommandLine(args, kSaveCommand, out, err);
    if (!line.args)
        return line.exitStatus;
    const ParsedArgs& options = *line.args;
    const std::optional<std::string> output = OptionValue(options, "-o");
    if (!output || output->empty())
        return UsageError(kSaveCommand, err, "no output file given (-o OUT)");
    const std::filesystem::path target = AbsolutePath(*output);
    if (target.filename().empty())
        return UsageError(kSaveCommand, err, "the output file " + *output + " has no file name");
    if (std::error_code error; std::filesystem::is_directory(target, error))
        return UsageError(kSaveCommand, err, "the output file " + *output + " is a folder");
    if (IsPatchFilePathTooLong(target)) {
        return UsageError(kSaveCommand, err,
                          "the output file's path is longer than " +
                              std::to_string(kMaxPatchFilePathLength) + " characters");
    }
    if (options.files.empty())
        return UsageError(kSaveCommand, err, "no FILE given");

    CliLibrary cli;
    PatchLibrary& lib = cli.Library();
    const bool allRead = ImportFiles(lib, options.files);

    const EntrySelection selection = SelectEntries(options, cli.Available().Count());
    if (!selection.error.empty())
        return SelectionError(kSaveCommand, err, selection);
    if (options.Has("--fit"))
        FitEntries(lib.AvailableStore(), selection.positions, lib.out);
    TransferInOrder(lib, selection.positions);

    const std::u8string displayName = target.filename().u8string();
    lib.currentPatchFile = {target, std::string(displayName.begin(), displayName.end()), true};
    const bool saved = SavePatchFileTo(lib, target);

    const MemoryPatchList& set = cli.Set();
    if (options.Has("--json")) {
        out << "{\"output\":" << JsonString(cli.Transcript())
            << ",\"available\":" << StoreJson(lib.AvailableStore())
            << ",\"set\":" << StoreJson(lib.SetStore()) << "}\n";
    } else {
        out << PlainReport(cli.Transcript());
        for (int i = 0; i < set.Count(); ++i)
            out << set.Label(i) << '\n';
    }
    if (!out) {
        err << "korvane-cli save: the output could not be written\n";
        return 1;
    }
    return saved && allRead ? 0 : 1;
}

}  // namespace korvane::cli
