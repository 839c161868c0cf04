// korvane-cli fit [--thorough] [--select LIST] [--json] [-o OUT] FILE...
// Imports the files as korvane-cli import does, fits the entries at LIST (default: all) to
// the DX9 in place and prints one line per fitted entry, as the window's Fit to DX9 does.
// -o OUT writes the fitted entries (at most 32) as one dump with its name file. --thorough
// fits with the thorough fit, as Edit > Fit to DX9 (Thorough) does.
#include <algorithm>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/cli_common.h"
#include "cli/commands.h"
#include "cli/dx9_json.h"
#include "library/fit_entries.h"
#include "library/patch_file.h"

namespace korvane::cli {

const CommandSpec kFitCommand{
    "fit",
    "usage: korvane-cli fit [--thorough] [--select LIST] [--json] [-o OUT] "
    "FILE...\n"
    "  LIST: entry numbers from 1 and ranges, e.g. 3,1,5-8 "
    "(default: every entry); -o writes at most 32\n",
    {{"--json", "--thorough"}, {"-o", "--select"}},
    RunFit};

namespace {

// Numbers with four decimals, rounded once, so every system writes the same text.
std::string Decimal(double value) {
    const long long tenThousandths = static_cast<long long>(value * 10000.0 + 0.5);
    std::string fraction = std::to_string(tenThousandths % 10000);
    fraction.insert(0, 4 - fraction.size(), '0');
    return std::to_string(tenThousandths / 10000) + "." + fraction;
}

template <typename T, typename F>
std::string JsonArray(const std::vector<T>& items, F object) {
    std::string json = "[";
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            json += ',';
        json += object(items[i]);
    }
    json += ']';
    return json;
}

std::string FitJson(const std::string& label, const FitReport& r) {
    const auto number = [](int value) { return std::to_string(value); };
    std::string json = std::string("{\"outcome\":\"") +
                       (r.outcome == FitOutcome::Fitted ? "fitted" : "nothing needed") + "\"";
    json += ",\"dx7Algorithm\":" + number(r.dx7Algorithm);
    json += ",\"dx9Algorithm\":" + number(r.dx9Algorithm);
    json += std::string(",\"asTheDx9PlaysIt\":") + (r.keptAsTheDx9PlaysIt ? "true" : "false");
    json += ",\"kept\":" + JsonArray(r.kept, [&](const FitKeptOperator& k) {
                return "{\"operator\":" + number(k.dx7Operator) +
                       ",\"dx9Operator\":" + number(k.dx9Operator) + "}";
            });
    json +=
        ",\"dropped\":" + JsonArray(r.dropped, [&](const FitDroppedOperator& d) {
            return "{\"operator\":" + number(d.dx7Operator) + ",\"level\":" + number(d.level) + "}";
        });
    json += ",\"levelChanges\":" + JsonArray(r.levelChanges, [&](const FitLevelChange& c) {
                return "{\"operator\":" + number(c.dx7Operator) + ",\"from\":" + number(c.from) +
                       ",\"to\":" + number(c.to) + "}";
            });
    json += ",\"frequencyMoves\":" + JsonArray(r.frequencyMoves, [&](const FitFrequencyMove& m) {
                return "{\"operator\":" + number(m.dx7Operator) +
                       ",\"fixedHz\":" + Decimal(m.fixedCentiHz / 100.0) +
                       ",\"silenced\":" + (m.silenced ? "true" : "false") +
                       ",\"coarse\":" + number(m.coarse) + ",\"fine\":" + number(m.fine) + "}";
            });
    json += ",\"transpose\":" +
            (r.transpose
                 ? "{\"from\":" + number(r.transpose->from) + ",\"to\":" + number(r.transpose->to) +
                       ",\"octavesIntoRatios\":" + number(r.transpose->octavesIntoRatios) +
                       ",\"clamped\":" + (r.transpose->clamped ? "true" : "false") +
                       ",\"ratioErrorCents\":" + number(r.transpose->ratioErrorCents) + "}"
                 : std::string("null"));
    json += ",\"feedback\":" + (r.feedback ? "{\"from\":" + number(r.feedback->from) +
                                                 ",\"to\":" + number(r.feedback->to) + "}"
                                           : std::string("null"));
    json += ",\"outOfRange\":" + JsonArray(r.outOfRange, [&](const FitOutOfRangeByte& b) {
                return "{\"offset\":" + number(static_cast<int>(b.offset)) +
                       ",\"value\":" + number(b.value) + ",\"readAs\":" + number(b.readAs) + "}";
            });
    json += ",\"lossBefore\":" + Decimal(r.lossBefore);
    json += ",\"lossAfter\":" + Decimal(r.lossAfter);
    json += ",\"text\":" + JsonString(FitLine(label, r)) + "}";
    return json;
}

// StoreJsonWithDx9 with a "fit" key added last to every entry: its report, or null for an
// entry not fitted.
std::string StoreJsonWithFit(const PatchStore& store, const std::vector<int>& positions,
                             const std::vector<FitReport>& reports) {
    return StoreJsonWithDx9(store, [&](int i) {
        const auto fitted = std::find(positions.begin(), positions.end(), i);
        if (fitted == positions.end())
            return std::string(",\"fit\":null");
        return ",\"fit\":" + FitJson(EntryLabel(store[i]),
                                     reports[static_cast<std::size_t>(fitted - positions.begin())]);
    });
}

}  // namespace

int RunFit(const Args& args, std::ostream& out, std::ostream& err) {
    const CommandLine line = ParseCommandLine(args, kFitCommand, out, err);
    if (!line.args)
        return line.exitStatus;
    const ParsedArgs& options = *line.args;
    const std::optional<std::string> output = OptionValue(options, "-o");
    std::filesystem::path target;
    if (output) {
        target = AbsolutePath(*output);
        if (output->empty() || target.filename().empty())
            return UsageError(kFitCommand, err, "the output file " + *output + " has no file name");
        if (std::error_code error; std::filesystem::is_directory(target, error))
            return UsageError(kFitCommand, err, "the output file " + *output + " is a folder");
        if (IsPatchFilePathTooLong(target)) {
            return UsageError(kFitCommand, err,
                              "the output file's path is longer than " +
                                  std::to_string(kMaxPatchFilePathLength) + " characters");
        }
    }
    if (options.files.empty())
        return UsageError(kFitCommand, err, "no FILE given");

    CliLibrary cli;
    PatchLibrary& lib = cli.Library();
    const bool allRead = ImportFiles(lib, options.files);
    const EntrySelection selection = SelectEntries(options, cli.Available().Count());
    if (!selection.error.empty())
        return SelectionError(kFitCommand, err, selection);
    if (output && static_cast<int>(selection.positions.size()) > kMaxFittedEntriesPerFile) {
        return UsageError(kFitCommand, err,
                          "-o writes at most " + std::to_string(kMaxFittedEntriesPerFile) +
                              " entries, not " + std::to_string(selection.positions.size()));
    }

    const std::vector<FitReport> reports =
        FitEntries(lib.AvailableStore(), selection.positions, lib.out,
                   options.Has("--thorough") ? FitDepth::Thorough : FitDepth::Fast);
    bool written = true;
    if (output)
        written = WriteEntriesFile(lib.AvailableStore(), selection.positions, target, lib.out);

    if (options.Has("--json")) {
        out << "{\"output\":" << JsonString(cli.Transcript()) << ",\"available\":"
            << StoreJsonWithFit(lib.AvailableStore(), selection.positions, reports) << "}\n";
    } else {
        out << PlainReport(cli.Transcript());
    }
    if (!out) {
        err << "korvane-cli fit: the output could not be written\n";
        return 1;
    }
    return written && allRead ? 0 : 1;
}

}  // namespace korvane::cli
