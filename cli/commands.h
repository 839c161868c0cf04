// The subcommands of korvane-cli. Each takes its arguments (after the subcommand name),
// writes its report to `out`, usage errors to `err`, and returns the exit status:
// 0 done, 1 failed (reported), 2 usage error.
#pragma once

#include <functional>
#include <ostream>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::cli {

using Args = std::vector<std::string>;

// What a subcommand accepts besides its FILE list.
struct OptionSpec {
    std::set<std::string, std::less<>> flags;         // "--json": no value
    std::set<std::string, std::less<>> valueOptions;  // "-o": the next argument is its value
};

// A subcommand as main, the option parser and the usage messages know it. Every command
// parses its arguments with ParseCommandLine (cli_common.h) against its own entry, so that
// "--help" and the usage errors are the same everywhere.
struct CommandSpec {
    std::string_view name;   // "save"
    std::string_view usage;  // "usage: korvane-cli save ...\n", more lines allowed
    OptionSpec options;
    int (*run)(const Args& args, std::ostream& out, std::ostream& err) = nullptr;
};

extern const CommandSpec kImportCommand;
extern const CommandSpec kSaveCommand;
extern const CommandSpec kDevicesCommand;
extern const CommandSpec kSendCommand;
extern const CommandSpec kPlayNoteCommand;
extern const CommandSpec kCheckCommand;
extern const CommandSpec kReceiveCommand;
extern const CommandSpec kRenderCommand;
extern const CommandSpec kFitCommand;
extern const CommandSpec kPrepareCommand;
extern const CommandSpec kStoreCommand;
extern const CommandSpec kSelectCommand;
extern const CommandSpec kShowCommand;
extern const CommandSpec kSetCommand;
extern const CommandSpec kLibraryCommand;

// Every subcommand, in the order the program's usage lists them. A new command defines its
// CommandSpec beside its code and takes one line in this table (commands.cpp).
std::span<const CommandSpec* const> Commands();

// The command called `name`, or null.
const CommandSpec* FindCommand(std::string_view name);

// The program's usage: the first usage line of every command, under one "usage:".
std::string ProgramUsage();

int RunImport(const Args& args, std::ostream& out, std::ostream& err);
int RunLibrary(const Args& args, std::ostream& out, std::ostream& err);
int RunSave(const Args& args, std::ostream& out, std::ostream& err);
int RunDevices(const Args& args, std::ostream& out, std::ostream& err);
int RunSend(const Args& args, std::ostream& out, std::ostream& err);
int RunPlayNote(const Args& args, std::ostream& out, std::ostream& err);
int RunCheck(const Args& args, std::ostream& out, std::ostream& err);
int RunReceive(const Args& args, std::ostream& out, std::ostream& err);
int RunPrepare(const Args& args, std::ostream& out, std::ostream& err);
int RunStore(const Args& args, std::ostream& out, std::ostream& err);
int RunSelect(const Args& args, std::ostream& out, std::ostream& err);
int RunRender(const Args& args, std::ostream& out, std::ostream& err);
int RunFit(const Args& args, std::ostream& out, std::ostream& err);
int RunShow(const Args& args, std::ostream& out, std::ostream& err);
int RunSet(const Args& args, std::ostream& out, std::ostream& err);

}  // namespace korvane::cli
