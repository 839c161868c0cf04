#include "cli/commands.h"

#include <array>

namespace korvane::cli {

std::span<const CommandSpec* const> Commands() {
    static constexpr std::array<const CommandSpec*, 15> kCommands{
        &kImportCommand, &kSaveCommand,    &kDevicesCommand, &kSendCommand,   &kPlayNoteCommand,
        &kCheckCommand,  &kFitCommand,     &kReceiveCommand, &kRenderCommand, &kShowCommand,
        &kSetCommand,    &kPrepareCommand, &kStoreCommand,   &kSelectCommand, &kLibraryCommand,
    };
    return kCommands;
}

const CommandSpec* FindCommand(std::string_view name) {
    for (const CommandSpec* command : Commands()) {
        if (command->name == name)
            return command;
    }
    return nullptr;
}

std::string ProgramUsage() {
    constexpr std::string_view kUsagePrefix = "usage: ";
    std::string usage;
    for (const CommandSpec* command : Commands()) {
        std::string_view first = command->usage.substr(0, command->usage.find('\n'));
        if (first.starts_with(kUsagePrefix))
            first.remove_prefix(kUsagePrefix.size());
        usage += usage.empty() ? kUsagePrefix : std::string_view("       ");
        usage += first;
        usage += '\n';
    }
    usage += "       korvane-cli --version\n";
    return usage;
}

}  // namespace korvane::cli
