// korvane-cli show --select N [--json] FILE...
// korvane-cli set --select N NAME=VALUE... -o OUT FILE...
// Imports the files as korvane-cli import does. show prints entry N's parameters as the DX9
// keeps them, by the parameter table's names; set changes them by those names and writes the
// entry, as the DX9 keeps it, the way fit -o writes its entries.
#include <algorithm>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/cli_common.h"
#include "cli/commands.h"
#include "cli/dx9_json.h"
#include "library/entry_label.h"
#include "library/fit_entries.h"
#include "library/patch_file.h"
#include "voice/dx9.h"
#include "voice/parameters.h"

namespace korvane::cli {

const CommandSpec kShowCommand{
    "show",
    "usage: korvane-cli show --select N [--json] FILE...\n"
    "  Prints entry N (from 1) as the DX9 keeps it, one NAME=VALUE a line, by the names set\n"
    "  takes; \"# the record holds V\" marks a value the DX9 reads or keeps otherwise.\n",
    {{"--json"}, {"--select"}},
    RunShow};

// Assignments do not start with a dash, so ParseArgs puts them among the files and RunSet sorts
// them out.
const CommandSpec kSetCommand{
    "set",
    "usage: korvane-cli set --select N NAME=VALUE... -o OUT FILE...\n"
    "  Changes parameters of entry N (from 1) by the names show prints, e.g. op1.level=90\n"
    "  algorithm=5 lfo.speed=35 transpose=C3 name=BRASS, and writes the entry, as the DX9\n"
    "  keeps it, to OUT with its name file.\n",
    {{}, {"-o", "--select"}},
    RunSet};

namespace {

// The parameters the DX9 plays, in the order shown: the voice's, then DX9 operators 1-4.
std::vector<const Parameter*> ShownParameters() {
    // Collects pointers into the parameter table, not copies. Parameters with dx7Operator 0 keep
    // the table's order; the second pass looks up each DX9 operator's fields by its number shifted
    // by kDx9OperatorOffset.
    std::vector<const Parameter*> shown;
    for (const Parameter& p : Parameters()) {
        if (p.dx7Operator == 0 && Dx9Edits(p))
            shown.push_back(&p);
    }
    for (int dx9Operator = 1; dx9Operator <= 4; ++dx9Operator) {
        for (std::size_t field = 0; field < unpacked::kOperatorBlockSize; ++field) {
            const Parameter& p = OperatorParameter(dx9Operator + kDx9OperatorOffset, field);
            if (Dx9Edits(p))
                shown.push_back(&p);
        }
    }
    return shown;
}

std::string NameOf(const PackedVoice& voice) {
    // The name is held as kNameLength separate character parameters, so each is read and formatted
    // alone.
    std::string name;
    for (std::size_t i = 0; i < kNameLength; ++i)
        name += FormatParameter(ParameterAt(unpacked::kName + i),
                                ReadParameter(voice, unpacked::kName + i));
    return name;
}

std::string ShowText(const std::string& label, const PackedVoice& record) {
    // The verdict judges the record as it came, while the values come from the voice as the DX9
    // keeps it. A voice that cannot load still gets all its lines after the warning.
    const PackedVoice kept = Dx9KeptVoice(record);
    const Dx9Verdict verdict = JudgeForDx9(record);
    std::string text = label + "\n";
    if (!verdict.loads) {
        text += "# the DX9 cannot load this voice: DX7 algorithm " +
                std::to_string(verdict.algorithm) + "\n";
    }
    text += "name=" + NameOf(kept) + "\n";
    for (const Parameter* p : ShownParameters()) {
        const int value = ReadParameter(kept, *p);
        text += std::string(p->name) + "=" + FormatParameter(*p, value);
        const int held = ParameterBits(record, *p);
        // With a kept value of 99 and 120 in the record's bits, the line would end in "# the
        // record holds 120". The held value is printed as a plain integer, whatever form
        // FormatParameter gives the other.
        if (held != value)
            text += "  # the record holds " + std::to_string(held);
        text += '\n';
    }
    return text;
}

// Unlike ShowText, this gives the raw bits of each parameter even when they equal the kept value,
// and the value both as a number and as formatted text.
std::string ShowJson(const std::string& label, const PackedVoice& record) {
    const PackedVoice kept = Dx9KeptVoice(record);
    std::string json = "{\"label\":" + JsonString(label) + ",\"dx9\":" + Dx9Json(record) +
                       ",\"name\":" + JsonString(NameOf(kept)) + ",\"parameters\":[";
    bool first = true;
    for (const Parameter* p : ShownParameters()) {
        const int value = ReadParameter(kept, *p);
        json += first ? "" : ",";
        first = false;
        json += "{\"name\":" + JsonString(p->name) + ",\"panel\":" + JsonString(p->panelName) +
                ",\"value\":" + std::to_string(value) +
                ",\"shown\":" + JsonString(FormatParameter(*p, value)) +
                ",\"record\":" + std::to_string(ParameterBits(record, *p)) +
                ",\"atNextNote\":" + (p->dx9AtNextNote ? "true" : "false") + "}";
    }
    return json + "]}";
}

// The entry number of --select: one number from 1.
std::optional<int> SelectedEntry(const ParsedArgs& options, std::string& error) {
    const std::optional<std::string> select = OptionValue(options, "--select");
    if (!select) {
        error = "--select N is required";
        return std::nullopt;
    }
    // ParseCommandLine has already applied the list grammar, so "0" or "x" ended there. "1,3" and
    // "2-4" pass that check and are refused here, because ParseInteger must read the whole text.
    const std::optional<int> entry = ParseInteger(*select);
    if (!entry || *entry < 1) {
        error = "--select needs one entry number from 1, not \"" + *select + "\"";
        return std::nullopt;
    }
    return entry;
}

bool NoSuchEntry(const CommandSpec& command, std::ostream& err, int entry, int count) {
    // True means the message is already written and the caller has only to return 1.
    if (entry <= count)
        return false;
    err << "korvane-cli " << command.name << ": there is no entry " << entry << " (the files hold "
        << count << (count == 1 ? " entry" : " entries") << ")\n";
    return true;
}

// NAME=VALUE arguments stand first among the positional ones: a name is lower-case letters,
// digits and dots. The first that is not one starts the FILE list.
bool IsAssignment(const std::string& argument) {
    const std::size_t equals = argument.find('=');
    // An equals sign at 0 needs its own test: "=x" would pass the one below, with 0 on both sides.
    if (equals == std::string::npos || equals == 0)
        return false;
    // The first character outside the set must be the equals sign itself. In "op1.level=90" both
    // are at 9; in "./a=b.syx" the slash at 1 comes before the sign at 3, so it is a file.
    return argument.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789.") == equals;
}

}  // namespace

int RunShow(const Args& args, std::ostream& out, std::ostream& err) {
    const CommandLine line = ParseCommandLine(args, kShowCommand, out, err);
    if (!line.args)
        return line.exitStatus;
    std::string error;
    const std::optional<int> entry = SelectedEntry(*line.args, error);
    if (!entry)
        return UsageError(kShowCommand, err, error);
    if (line.args->files.empty())
        return UsageError(kShowCommand, err, "no FILE given");

    CliLibrary cli;
    PatchLibrary& lib = cli.Library();
    // The result is not used: what counts is whether entry N exists afterwards. The import's
    // messages stay in the transcript and are not printed.
    ImportFiles(lib, line.args->files);
    if (NoSuchEntry(kShowCommand, err, *entry, cli.Available().Count()))
        return 1;
    const int position = *entry - 1;
    const std::string label = cli.Available().Label(position);
    const PackedVoice& record = lib.AvailableStore().Record(position);
    if (line.args->Has("--json"))
        out << ShowJson(label, record) << '\n';
    else
        out << ShowText(label, record);
    // A stream keeps its error state, so one test covers the writes before it.
    if (!out) {
        err << "korvane-cli show: the output could not be written\n";
        return 1;
    }
    return 0;
}

int RunSet(const Args& args, std::ostream& out, std::ostream& err) {
    const CommandLine line = ParseCommandLine(args, kSetCommand, out, err);
    if (!line.args)
        return line.exitStatus;
    std::string error;
    const std::optional<int> entry = SelectedEntry(*line.args, error);
    if (!entry)
        return UsageError(kSetCommand, err, error);
    std::vector<std::string> assignments;
    std::vector<std::string> files;
    // The first argument that is no assignment ends them: "algorithm=5 a.syx b=1.syx" gives one
    // assignment and two files. ParseArgs has already taken the options out, so they may stand in
    // between.
    for (const std::string& argument : line.args->files) {
        if (files.empty() && IsAssignment(argument))
            assignments.push_back(argument);
        else
            files.push_back(argument);
    }
    if (assignments.empty())
        return UsageError(kSetCommand, err, "no NAME=VALUE given");
    // Every assignment is checked before any file is read.
    PackedVoice probe{};
    // The zeroed probe serves only to learn whether each text is accepted; the imported voice gets
    // the same assignments later.
    for (const std::string& assignment : assignments) {
        if (const std::optional<std::string> wrong = AssignParameter(probe, assignment))
            return UsageError(kSetCommand, err, *wrong);
    }
    const std::optional<std::string> output = OptionValue(*line.args, "-o");
    if (!output || output->empty())
        return UsageError(kSetCommand, err, "no output file given (-o OUT)");
    const std::filesystem::path target = AbsolutePath(*output);
    // A path that ends in a separator has no file name and would leave nothing to write to.
    if (target.filename().empty())
        return UsageError(kSetCommand, err, "the output file " + *output + " has no file name");
    // With an error code this does not throw, and a target that does not exist yet counts as no
    // folder.
    if (std::error_code code; std::filesystem::is_directory(target, code))
        return UsageError(kSetCommand, err, "the output file " + *output + " is a folder");
    if (IsPatchFilePathTooLong(target)) {
        return UsageError(kSetCommand, err,
                          "the output file's path is longer than " +
                              std::to_string(kMaxPatchFilePathLength) + " characters");
    }
    if (files.empty())
        return UsageError(kSetCommand, err, "no FILE given");

    CliLibrary cli;
    PatchLibrary& lib = cli.Library();
    ImportFiles(lib, files);
    if (NoSuchEntry(kSetCommand, err, *entry, cli.Available().Count()))
        return 1;
    const int position = *entry - 1;
    // This is a copy and record refers into it, so the store keeps the old entry until Replace.
    Entry edit = lib.AvailableStore()[position];
    PackedVoice& record = edit.record;
    // Out-of-range bytes become the values the DX9 reads, which show printed.
    PackedVoice edited = ReadVoice(record);
    // Runs in the order given, so later assignments act on the result of earlier ones. The probe
    // has accepted the same texts, so the results are not tested again.
    for (const std::string& assignment : assignments)
        AssignParameter(edited, assignment);
    // Judged after the assignments, so that setting the algorithm can make a voice loadable that
    // was not before.
    const Dx9Verdict verdict = JudgeForDx9(edited);
    if (!verdict.loads) {
        err << "korvane-cli set: the DX9 cannot load entry " << *entry << " (DX7 algorithm "
            << verdict.algorithm << "): set its algorithm, or fit it first (korvane-cli fit)\n";
        return 1;
    }
    record = Dx9KeptVoice(edited);
    // A new name is the entry's label too, which names it in the name file.
    const bool renamed = std::any_of(assignments.begin(), assignments.end(),
                                     [](const std::string& a) { return a.starts_with("name="); });
    // Taken from the kept voice, not from the typed text, so that label and record agree.
    if (renamed)
        edit.name = NameOf(record);
    // Must come before the write, which takes the entry from the store by position.
    lib.AvailableStore().Replace(position, std::move(edit));
    const std::vector<int> positions{position};
    const bool written = WriteEntriesFile(lib.AvailableStore(), positions, target, lib.out);
    // Printed even when the write failed; the exit status then tells of it.
    out << PlainReport(cli.Transcript()) << ShowText(cli.Available().Label(position), record);
    if (!out) {
        err << "korvane-cli set: the output could not be written\n";
        return 1;
    }
    return written ? 0 : 1;
}

}  // namespace korvane::cli
