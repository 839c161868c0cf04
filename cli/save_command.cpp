// korvane-cli save -o OUT [--select LIST] [--json] FILE...
// Imports the files as korvane-cli import does, copies the chosen entries into the patch set
// in the order given (at most 20, as the window's transfer allows), and saves the set to OUT
// as File > Save does once the file is chosen: the dump and its name file.
#include <charconv>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/output/output_sink.h"
#include "app/platform/dialogs.h"
#include "cli/cli_common.h"
#include "cli/commands.h"
#include "library/patch_file.h"
#include "library/set_editing.h"

namespace korvane::cli {

namespace {

constexpr std::string_view kSaveUsage =
    "usage: korvane-cli save -o OUT [--select LIST] [--json] FILE...\n";

// Message boxes become lines of the report; the dialogs are never needed and count as
// cancelled.
class ReportDialogs : public DialogHost {
  public:
    explicit ReportDialogs(OutputSink& out) : out_(out) {}

    BoxAnswer ShowMessageBox(BoxOwner, std::string_view text, std::string_view, BoxIcon,
                             BoxButtons buttons) override {
        out_.AppendOutput(std::string(text) + "\r\n");
        return buttons == BoxButtons::Ok ? BoxAnswer::Ok : BoxAnswer::No;
    }
    std::optional<std::string> RunRenameDialog(std::string_view) override { return std::nullopt; }
    std::optional<SaveDialogChoice> RunSaveDialog(std::string_view) override {
        return std::nullopt;
    }

  private:
    OutputSink& out_;
};

// "3,1,2": 1-based positions, in the order given; nothing when malformed.
std::optional<std::vector<int>> ParsePositionList(std::string_view text) {
    std::vector<int> positions;
    while (true) {
        const std::size_t comma = text.find(',');
        const std::string_view item = text.substr(0, comma);
        int position = 0;
        const auto [end, error] = std::from_chars(item.data(), item.data() + item.size(), position);
        if (item.empty() || error != std::errc() || end != item.data() + item.size() ||
            position < 1) {
            return std::nullopt;
        }
        positions.push_back(position);
        if (comma == std::string_view::npos)
            return positions;
        text.remove_prefix(comma + 1);
    }
}

int UsageError(std::ostream& err, const std::string& reason) {
    err << "korvane-cli save: " << reason << '\n' << kSaveUsage;
    return 2;
}

// Transfers the available entries at `positions` (0-based) one at a time, so the set takes
// them in the order given, and stops with the "Max DX9 Patches Reached" text once it is full.
void TransferInOrder(PatchLibrary& lib, DialogHost& dialogs, const std::vector<int>& positions) {
    int taken = 0;
    for (const int position : positions) {
        if (lib.set.Count() >= kSetCapacity) {
            ShowSetFullBox(dialogs, taken);
            break;
        }
        lib.available.SetAllSelected(false);
        lib.available.Select(position);
        TransferToSet(lib, dialogs);
        ++taken;
    }
    lib.available.SetAllSelected(false);
}

}  // namespace

int RunSave(const Args& args, std::ostream& out, std::ostream& err) {
    const OptionSpec options{{"--json"}, {"-o", "--select"}};
    const ParseResult parsed = ParseArgs(args, options);
    if (!parsed.args)
        return UsageError(err, parsed.error);
    const auto output = parsed.args->values.find("-o");
    if (output == parsed.args->values.end() || output->second.empty()) {
        return UsageError(err, "no output file given (-o OUT)");
    }
    const std::filesystem::path target = AbsolutePath(output->second);
    if (target.filename().empty())
        return UsageError(err, "the output file " + output->second + " has no file name");
    if (std::error_code error; std::filesystem::is_directory(target, error))
        return UsageError(err, "the output file " + output->second + " is a folder");
    if (IsPatchFilePathTooLong(target)) {
        return UsageError(err, "the output file's path is longer than " +
                                   std::to_string(kMaxPatchFilePathLength) + " characters");
    }
    if (parsed.args->files.empty())
        return UsageError(err, "no FILE given");
    std::optional<std::vector<int>> requested;
    if (const auto select = parsed.args->values.find("--select");
        select != parsed.args->values.end()) {
        requested = ParsePositionList(select->second);
        if (!requested) {
            return UsageError(err, "--select needs 1-based positions separated by commas, not \"" +
                                       select->second + "\"");
        }
    }

    CliLibrary cli;
    PatchLibrary& lib = cli.Library();
    ImportFiles(lib, parsed.args->files);

    const int available = cli.Available().Count();
    std::vector<int> positions;
    if (requested) {
        for (const int position : *requested) {
            if (position > available) {
                return UsageError(err, "position " + std::to_string(position) +
                                           " is out of range: the files gave " +
                                           std::to_string(available) + " entries");
            }
            positions.push_back(position - 1);
        }
    } else {
        for (int i = 0; i < available; ++i)
            positions.push_back(i);
    }

    ReportDialogs dialogs(lib.out);
    TransferInOrder(lib, dialogs, positions);

    const std::u8string displayName = target.filename().u8string();
    lib.currentPatchFile = {target, std::string(displayName.begin(), displayName.end()), true};
    const bool saved = SavePatchFile(lib, dialogs, /*saveAs=*/false);

    const MemoryPatchList& set = cli.Set();
    if (parsed.args->Has("--json")) {
        out << "{\"output\":" << JsonString(cli.Transcript())
            << ",\"available\":" << StoreJson(cli.Available(), lib.availableRecords)
            << ",\"set\":" << StoreJson(set, lib.setRecords) << "}\n";
    } else {
        out << cli.Transcript();
        for (int i = 0; i < set.Count(); ++i)
            out << set.Label(i) << '\n';
    }
    if (!out) {
        err << "korvane-cli save: the output could not be written\n";
        return 1;
    }
    return saved ? 0 : 1;
}

}  // namespace korvane::cli
