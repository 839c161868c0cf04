// korvane-cli check [--json] FILE...
// Imports the files as korvane-cli import does, then tells for each entry whether the DX9
// loads its voice and what it changes in it. Exit status 1 when a file could not be read as a
// voice dump or the DX9 refuses any entry.
#include <algorithm>
#include <ostream>
#include <string>

#include "cli/cli_common.h"
#include "cli/commands.h"
#include "cli/dx9_json.h"
#include "voice/dx9.h"

namespace korvane::cli {

namespace {

// "[001] BRASS   1 : loads as DX9 algorithm 5; operators 1 and 2 are dropped; ..." or
// "[003] BRASS   3 : refused: algorithm 18".
std::string CheckLine(const std::string& label, const PackedVoice& record) {
    const Dx9Facts facts = Dx9FactsOf(record);
    std::string line = label + " : ";
    if (!facts.verdict.loads)
        return line + "refused: algorithm " + std::to_string(facts.verdict.algorithm);
    line += "loads as DX9 algorithm " + std::to_string(facts.verdict.dx9Algorithm.value_or(0));
    for (const Dx9Change change : facts.changes) {
        line += "; ";
        line += Dx9ChangeText(change);
    }
    return line;
}

}  // namespace

const CommandSpec kCheckCommand{
    "check", "usage: korvane-cli check [--json] FILE...\n", {{"--json"}, {}}, RunCheck};

int RunCheck(const Args& args, std::ostream& out, std::ostream& err) {
    const CommandLine line = ParseCommandLine(args, kCheckCommand, out, err);
    if (!line.args)
        return line.exitStatus;
    if (line.args->files.empty())
        return UsageError(kCheckCommand, err, "no FILE given");

    CliLibrary cli;
    const bool allRead = ImportFiles(cli.Library(), line.args->files);

    const PatchStore& available = cli.Library().AvailableStore();
    const std::span<const Entry> entries = available.Entries();
    const bool anyRefused = std::any_of(entries.begin(), entries.end(), [](const Entry& entry) {
        return !JudgeForDx9(entry.record).loads;
    });
    if (line.args->Has("--json")) {
        out << "{\"output\":" << JsonString(cli.Transcript())
            << ",\"available\":" << StoreJsonWithDx9(available) << "}\n";
    } else {
        out << PlainReport(cli.Transcript());
        for (const Entry& entry : entries)
            out << CheckLine(EntryLabel(entry), entry.record) << '\n';
    }
    if (!out) {
        err << "korvane-cli check: the output could not be written\n";
        return 1;
    }
    return anyRefused || !allRead ? 1 : 0;
}

}  // namespace korvane::cli
