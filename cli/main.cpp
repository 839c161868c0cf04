#include <iostream>
#include <string_view>

#include "cli/commands.h"

namespace {

constexpr std::string_view kUsage =
    "usage: korvane-cli import [--auto-select] [--json] FILE...\n"
    "       korvane-cli save -o OUT [--select LIST] [--json] FILE...\n"
    "       korvane-cli devices [--input]\n"
    "       korvane-cli send --device N [--channel C] [--select LIST] FILE...\n"
    "       korvane-cli receive --device N -o OUT [--timeout SECONDS] [--match FILE...] "
    "[--json]\n";

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << kUsage;
        return 2;
    }
    const std::string_view command = argv[1];
    korvane::cli::Args args(argv + 2, argv + argc);
    if (command == "import")
        return korvane::cli::RunImport(args, std::cout, std::cerr);
    if (command == "save")
        return korvane::cli::RunSave(args, std::cout, std::cerr);
    if (command == "devices")
        return korvane::cli::RunDevices(args, std::cout, std::cerr);
    if (command == "send")
        return korvane::cli::RunSend(args, std::cout, std::cerr);
    if (command == "receive")
        return korvane::cli::RunReceive(args, std::cout, std::cerr);
    std::cerr << kUsage;
    return 2;
}
