// Pieces the korvane-cli subcommands share: option parsing, a library with in-memory lists
// and a pane that keeps every report, importing FILE lists, and JSON output.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/commands.h"
#include "library/patch_library.h"
#include "library/patch_list.h"
#include "library/patch_store.h"
#include "library/settings.h"
#include "report/output_sink.h"

namespace korvane::cli {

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

// Prints "korvane-cli NAME: REASON" and the usage to `err`; gives the usage error status, 2.
int UsageError(const CommandSpec& command, std::ostream& err, std::string_view reason);

// A subcommand's arguments parsed: `args` to go on with, or else the exit status to end with
// (0 after "--help" printed the usage to `out`, 2 after a usage error on `err`).
struct CommandLine {
    std::optional<ParsedArgs> args;
    int exitStatus = 0;
};
CommandLine ParseCommandLine(const Args& args, const CommandSpec& command, std::ostream& out,
                             std::ostream& err);

// The value of a value option, when given.
std::optional<std::string> OptionValue(const ParsedArgs& args, std::string_view option);

// A whole decimal number, sign allowed, that fits an int: "12", "-3". Nothing for "", "1x",
// "0x10" or a number out of range. Every number the commands take is read by this.
std::optional<int> ParseInteger(std::string_view text);

// The one grammar of every LIST: entry numbers from 1 and ranges, "1,3,5-8". Gives the ranges
// in the order written (a single number is a range of one), not expanded, or nothing when an
// item is malformed.
struct EntryRange {
    int first;
    int last;  // >= first
};
std::optional<std::vector<EntryRange>> ParseEntryList(std::string_view list);

// The --select LIST of a command as 0-based positions among `count` entries (default: all of
// them, in order), or the reason it cannot be used: a malformed LIST (a usage error) or an
// entry the files did not give.
struct EntrySelection {
    std::vector<int> positions;
    std::string error;
    bool usageError = false;
};
EntrySelection SelectEntries(const ParsedArgs& args, int count);
// Ends a command whose selection failed: a usage error (2) for a malformed LIST, else
// "korvane-cli NAME: there is no entry N: ..." and 1.
int SelectionError(const CommandSpec& command, std::ostream& err, const EntrySelection& selection);
// The reason a --select LIST is malformed, or nothing when it is well-formed (or absent).
std::optional<std::string> CheckEntryListSyntax(const ParsedArgs& args);

// The report as plain output: each CR LF of the messages becomes this system's line end.
std::string PlainReport(std::string_view transcript);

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

// Imports each file in order, handing the import its absolute path. True when every file was
// read as a voice dump.
bool ImportFiles(PatchLibrary& library, std::span<const std::string> files);

// `text` as a JSON string, quotes included. Control characters are escaped; bytes that are
// not UTF-8 become U+FFFD.
std::string JsonString(std::string_view text);

// {"label":...,"selected":...,"record":"<256 lowercase hex digits>"}
std::string EntryJson(std::string_view label, bool selected, const PackedVoice& record);

// The entries of a store as a JSON array of EntryJson objects, in list order.
std::string StoreJson(const PatchStore& store);

}  // namespace korvane::cli
