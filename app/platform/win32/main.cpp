// Korvane: a patch librarian for the Yamaha DX9 (the native Windows program).
#include <windows.h>

#include <filesystem>
#include <system_error>

#include "app/application.h"
#include "app/platform/win32/exit_when_shown.h"
#include "app/platform/win32/main_window.h"
#include "audio/backends/system_audio.h"
#include "midi/backends/system_backend.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
    std::error_code error;
    const std::filesystem::path startDirectory = std::filesystem::current_path(error);

    // Declared in this order so that the application goes first and the backends last. The
    // settings are loaded as the application is made, before the window exists.
    const auto midi = korvane::CreateSystemMidiBackend();
    const auto midiInput = korvane::CreateSystemMidiInputBackend();
    const auto audio = korvane::CreateSystemAudioOutput();
    korvane::win32::MainWindow window(instance);
    korvane::Application application(window, window.AvailableList(), window.SetList(),
                                     window.Pane(), *midi, *audio, startDirectory,
                                     [&window] { window.PostSendDone(); });
    application.SetMidiInput(midiInput.get());

    if (!window.Create(application))
        return -1;
    ShowWindow(window.Handle(), showCommand);
    if (korvane::win32::ExitWhenShownRequested())
        korvane::win32::ReportShownAndClose(window.Handle());
    return window.RunMessageLoop();
}
