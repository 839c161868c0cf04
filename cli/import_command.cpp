// korvane-cli import [--auto-select] [--json] FILE...
// Imports the files in order into an empty available list, as File > Open does, then shows
// what was reported and the entries made.
#include <ostream>

#include "cli/cli_common.h"
#include "cli/commands.h"
#include "cli/dx9_json.h"

namespace korvane::cli {

const CommandSpec kImportCommand{"import",
                                 "usage: korvane-cli import [--auto-select] [--json] FILE...\n",
                                 {{"--auto-select", "--json"}, {}},
                                 RunImport};

int RunImport(const Args& args, std::ostream& out, std::ostream& err) {
    const CommandLine line = ParseCommandLine(args, kImportCommand, out, err);
    if (!line.args)
        return line.exitStatus;
    if (line.args->files.empty())
        return UsageError(kImportCommand, err, "no FILE given");

    Settings settings;
    settings.autoSelectLoaded = line.args->Has("--auto-select");
    CliLibrary cli(settings);
    const bool allRead = ImportFiles(cli.Library(), line.args->files);

    const MemoryPatchList& available = cli.Available();
    if (line.args->Has("--json")) {
        out << "{\"output\":" << JsonString(cli.Transcript())
            << ",\"available\":" << StoreJsonWithDx9(cli.Library().AvailableStore()) << "}\n";
    } else {
        out << PlainReport(cli.Transcript());
        for (int i = 0; i < available.Count(); ++i)
            out << available.Label(i) << '\n';
    }
    if (!out) {
        err << "korvane-cli import: the output could not be written\n";
        return 1;
    }
    return allRead ? 0 : 1;
}

}  // namespace korvane::cli
