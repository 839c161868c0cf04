// Runs one korvane-cli subcommand in the test's process, its output and errors caught as text.
#pragma once

#include <sstream>
#include <string>
#include <utility>

#include "cli/commands.h"

namespace korvane::cli {

struct CliRun {
    int status;
    std::string out;
    std::string err;
};

// `command` takes the arguments, the output and error streams, then whatever `more` holds (the
// backends a test puts in place of the system's).
template <typename Command, typename... More>
CliRun RunCli(Command&& command, const Args& args, More&&... more) {
    std::ostringstream out;
    std::ostringstream err;
    const int status = command(args, out, err, std::forward<More>(more)...);
    return {status, out.str(), err.str()};
}

}  // namespace korvane::cli
