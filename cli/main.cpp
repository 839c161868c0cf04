#include <iostream>
#include <string_view>

#include "cli/commands.h"
#include "korvane_version.h"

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
        std::cerr << korvane::cli::ProgramUsage();
        return 2;
    }
    const std::string_view command = arguments.front();
    if (command == "--help" || command == "-h" || command == "help") {
        std::cout << korvane::cli::ProgramUsage();
        return 0;
    }
    if (command == "--version") {
        std::cout << "korvane-cli " KORVANE_VERSION "\n";
        return 0;
    }
    const korvane::cli::CommandSpec* const found = korvane::cli::FindCommand(command);
    if (found == nullptr) {
        std::cerr << "korvane-cli: unknown command " << command << '\n'
                  << korvane::cli::ProgramUsage();
        return 2;
    }
    return found->run(korvane::cli::Args(arguments.begin() + 1, arguments.end()), std::cout,
                      std::cerr);
}
