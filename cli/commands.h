// The subcommands of korvane-cli. Each takes its arguments (after the subcommand name),
// writes its report to `out`, usage errors to `err`, and returns the exit status:
// 0 done, 1 failed (reported), 2 usage error.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace korvane::cli {

using Args = std::vector<std::string>;

int RunImport(const Args& args, std::ostream& out, std::ostream& err);
int RunSave(const Args& args, std::ostream& out, std::ostream& err);
int RunDevices(const Args& args, std::ostream& out, std::ostream& err);
int RunSend(const Args& args, std::ostream& out, std::ostream& err);
int RunPlayNote(const Args& args, std::ostream& out, std::ostream& err);
int RunCheck(const Args& args, std::ostream& out, std::ostream& err);
int RunReceive(const Args& args, std::ostream& out, std::ostream& err);
int RunFit(const Args& args, std::ostream& out, std::ostream& err);

}  // namespace korvane::cli
