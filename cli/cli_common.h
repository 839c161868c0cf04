// Pieces the korvane-cli subcommands share: option parsing, a library with in-memory lists
// and a pane that keeps every report, importing FILE lists, and JSON output.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/output/output_sink.h"
#include "cli/commands.h"
#include "library/patch_library.h"
#include "library/patch_list.h"
#include "library/settings.h"

namespace korvane::cli {

// What a subcommand accepts besides its FILE list.
struct OptionSpec {
    std::set<std::string, std::less<>> flags;         // "--json": no value
    std::set<std::string, std::less<>> valueOptions;  // "-o": the next argument is its value
};

struct ParsedArgs {
    std::set<std::string, std::less<>> flags;
    std::map<std::string, std::string, std::less<>> values;  // the last value of each option
    std::vector<std::string> files;                          // in the order given

    bool Has(std::string_view flag) const { return flags.contains(flag); }
};

// Options may stand anywhere among the files; "--" ends them. Gives the reason (one line,
// no line end) for an unknown option or an option without its value.
struct ParseResult {
    std::optional<ParsedArgs> args;
    std::string error;
};
ParseResult ParseArgs(const Args& args, const OptionSpec& accepted);

// A patch library over in-memory lists whose pane keeps everything reported; no log file.
class CliLibrary {
  public:
    explicit CliLibrary(const Settings& settings = {});
    CliLibrary(const CliLibrary&) = delete;
    CliLibrary& operator=(const CliLibrary&) = delete;

    PatchLibrary& Library() { return *library_; }
    MemoryPatchList& Available() { return available_; }
    MemoryPatchList& Set() { return set_; }
    // Every report so far, as it reached the pane (UTF-8, line ends as in the messages).
    const std::string& Transcript() const { return pane_.Transcript(); }

  private:
    TextPane pane_;
    OutputSink sink_;
    MemoryPatchList available_;
    MemoryPatchList set_;
    std::unique_ptr<PatchLibrary> library_;  // large: kept on the heap
};

// The absolute form of `file` (not resolved: links and ".." stay), or `file` itself when the
// current directory cannot be had.
std::filesystem::path AbsolutePath(const std::string& file);

// Imports each file in order, handing the import its absolute path.
void ImportFiles(PatchLibrary& library, std::span<const std::string> files);

// `text` as a JSON string, quotes included. Control characters are escaped; bytes that are
// not UTF-8 become U+FFFD.
std::string JsonString(std::string_view text);

// {"label":...,"selected":...,"record":"<256 lowercase hex digits>"}
std::string EntryJson(std::string_view label, bool selected, const PackedVoice& record);

// The entries of a store as a JSON array of EntryJson objects, in list order.
std::string StoreJson(const PatchList& list, std::span<const PackedVoice> records);

}  // namespace korvane::cli
