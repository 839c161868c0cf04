#include <iostream>
#include <string_view>

#include "cli/commands.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <fcntl.h>
#include <io.h>
#include <windows.h>
// shellapi.h needs windows.h first.
#include <shellapi.h>

#include <string>

#include "files/file_system.h"
#endif

namespace {

constexpr std::string_view kUsage =
    "usage: korvane-cli import [--auto-select] [--json] FILE...\n"
    "       korvane-cli save -o OUT [--select LIST] [--fit] [--json] FILE...\n"
    "       korvane-cli devices [--input]\n"
    "       korvane-cli send --device N [--channel C] [--select LIST] [--fit] FILE...\n"
    "       korvane-cli play-note --device N [--channel C]\n"
    "       korvane-cli check [--json] FILE...\n"
    "       korvane-cli fit [--select LIST] [--json] [-o OUT] FILE...\n"
    "       korvane-cli receive --device N -o OUT [--timeout SECONDS] [--match FILE...] "
    "[--json]\n";

// The arguments after the program's name, as UTF-8.
korvane::cli::Args Arguments([[maybe_unused]] int argc, [[maybe_unused]] char** argv) {
#ifdef _WIN32
    // The narrow arguments have passed through the ANSI code page, which cannot hold every
    // file name: take them from the UTF-16 command line instead.
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    korvane::cli::Args args;
    for (int i = 1; wide != nullptr && i < count; ++i) {
        const std::wstring_view argument(wide[i]);
        args.push_back(
            korvane::files::Utf16ToUtf8(std::u16string(argument.begin(), argument.end())));
    }
    LocalFree(wide);
    return args;
#else
    return korvane::cli::Args(argv + 1, argv + argc);
#endif
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
    // Lines end exactly as the reports and the JSON write them, with no CR added before LF.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    const korvane::cli::Args arguments = Arguments(argc, argv);
    if (arguments.empty()) {
        std::cerr << kUsage;
        return 2;
    }
    const std::string_view command = arguments.front();
    if (command == "--help" || command == "-h" || command == "help") {
        std::cout << kUsage;
        return 0;
    }
    korvane::cli::Args args(arguments.begin() + 1, arguments.end());
    if (command == "import")
        return korvane::cli::RunImport(args, std::cout, std::cerr);
    if (command == "save")
        return korvane::cli::RunSave(args, std::cout, std::cerr);
    if (command == "fit")
        return korvane::cli::RunFit(args, std::cout, std::cerr);
    if (command == "devices")
        return korvane::cli::RunDevices(args, std::cout, std::cerr);
    if (command == "send")
        return korvane::cli::RunSend(args, std::cout, std::cerr);
    if (command == "play-note")
        return korvane::cli::RunPlayNote(args, std::cout, std::cerr);
    if (command == "check")
        return korvane::cli::RunCheck(args, std::cout, std::cerr);
    if (command == "receive")
        return korvane::cli::RunReceive(args, std::cout, std::cerr);
    std::cerr << kUsage;
    return 2;
}
