// korvane-cli import [--auto-select] [--json] FILE...
// Imports the files in order into an empty available list, as File > Open does, then shows
// what was reported and the entries made.
#include <ostream>

#include "cli/cli_common.h"
#include "cli/commands.h"
#include "cli/dx9_json.h"

namespace korvane::cli {

namespace {

constexpr std::string_view kImportUsage =
    "usage: korvane-cli import [--auto-select] [--json] FILE...\n";

}  // namespace

int RunImport(const Args& args, std::ostream& out, std::ostream& err) {
    const OptionSpec accepted{{"--auto-select", "--json"}, {}};
    const ParseResult parsed = ParseArgs(args, accepted);
    if (!parsed.args || parsed.args->files.empty()) {
        err << "korvane-cli import: " << (parsed.args ? "no FILE given" : parsed.error) << '\n'
            << kImportUsage;
        return 2;
    }

    Settings settings;
    settings.autoSelectLoaded = parsed.args->Has("--auto-select");
    CliLibrary cli(settings);
    ImportFiles(cli.Library(), parsed.args->files);

    const MemoryPatchList& available = cli.Available();
    if (parsed.args->Has("--json")) {
        out << "{\"output\":" << JsonString(cli.Transcript())
            << ",\"available\":" << StoreJsonWithDx9(available, cli.Library().availableRecords)
            << "}\n";
    } else {
        out << cli.Transcript();
        for (int i = 0; i < available.Count(); ++i)
            out << available.Label(i) << '\n';
    }
    if (!out) {
        err << "korvane-cli import: the output could not be written\n";
        return 1;
    }
    return 0;
}

}  // namespace korvane::cli
