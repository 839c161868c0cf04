// Korvane: a patch librarian for the Yamaha DX9.
#include <filesystem>
#include <system_error>

#include <QApplication>
#include <QStyle>

#include "app/platform/qt/deferred_icon_style.h"
#include "app/platform/qt/exit_when_shown.h"
#include "app/platform/qt/font_warm_up.h"
#include "app/platform/qt/program.h"
#include "audio/backends/system_audio.h"
#include "midi/backends/system_backend.h"

int main(int argc, char* argv[]) {
    // Reads the font configuration while the display connection is made.
    korvane::qt::FontConfigWarmUp fontWarmUp;
    QApplication qtApplication(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Korvane"));
    QApplication::setApplicationVersion(QStringLiteral("1.0"));
    QApplication::setDesktopFileName(QStringLiteral("korvane"));
    // Only the main window's destruction ends the program, after its closing steps.
    QApplication::setQuitOnLastWindowClosed(false);
    // The same kind of style the platform chose (the application deletes the one it made).
    QApplication::setStyle(new korvane::qt::DeferredIconStyle(QApplication::style()->name()));

    // The window measures its text as it is made.
    fontWarmUp.Wait();

    std::error_code error;
    const std::filesystem::path startDirectory = std::filesystem::current_path(error);

    korvane::qt::Program program(
        korvane::CreateSystemMidiBackend(), korvane::CreateSystemAudioOutput(), startDirectory,
        korvane::MidiOutput::SleepFor, korvane::CreateSystemMidiInputBackend());
    // exit(), not quit(): quit() would first ask the (already ended) window to close.
    QObject::connect(
        &program.Window(), &korvane::qt::MainWindow::windowDestroyed, &qtApplication,
        [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    korvane::qt::ExitWhenShown exitWhenShown;
    exitWhenShown.WatchIfRequested(program.Window());
    program.Window().show();
    return QApplication::exec();
}
