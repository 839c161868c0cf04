// Subcommands whose implementation has not landed yet answer with a usage error.
// Each is removed from here as its own file arrives.
#include "cli/commands.h"

namespace korvane::cli {

int RunImport(const Args&, std::ostream&, std::ostream& err) {
    err << "korvane-cli: import is not available yet\n";
    return 2;
}
int RunSave(const Args&, std::ostream&, std::ostream& err) {
    err << "korvane-cli: save is not available yet\n";
    return 2;
}
int RunDevices(const Args&, std::ostream&, std::ostream& err) {
    err << "korvane-cli: devices is not available yet\n";
    return 2;
}
int RunSend(const Args&, std::ostream&, std::ostream& err) {
    err << "korvane-cli: send is not available yet\n";
    return 2;
}

}  // namespace korvane::cli
