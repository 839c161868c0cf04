// Korvane: a patch librarian for the Yamaha DX9.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include <QApplication>
#include <QEvent>
#include <QMetaObject>

#include "app/platform/qt/program.h"
#include "midi/backends/system_backend.h"

namespace {

// With KORVANE_EXIT_WHEN_SHOWN=1 (tools/measure-startup.sh): prints the wall-clock time of the
// window's first show event, in nanoseconds since the epoch, and closes the window once it has
// been painted, as the user would.
class ExitWhenShown : public QObject {
  public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && !shown_) {
            shown_ = true;
            const auto now = std::chrono::system_clock::now().time_since_epoch();
            std::printf("shown-at-ns %lld\n",
                        static_cast<long long>(std::chrono::nanoseconds(now).count()));
            std::fflush(stdout);
        } else if (event->type() == QEvent::Paint && shown_ && !closing_) {
            closing_ = true;
            QMetaObject::invokeMethod(watched, "close", Qt::QueuedConnection);
        }
        return false;
    }

  private:
    bool shown_ = false;
    bool closing_ = false;
};

}  // namespace

int main(int argc, char* argv[]) {
    QApplication qtApplication(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Korvane"));
    QApplication::setApplicationVersion(QStringLiteral("1.0"));
    QApplication::setDesktopFileName(QStringLiteral("korvane"));
    // Only the main window's destruction ends the program, after its closing steps.
    QApplication::setQuitOnLastWindowClosed(false);

    std::error_code error;
    const std::filesystem::path startDirectory = std::filesystem::current_path(error);

    korvane::qt::Program program(korvane::CreateSystemMidiBackend(), startDirectory);
    // exit(), not quit(): quit() would first ask the (already ended) window to close.
    QObject::connect(
        &program.Window(), &korvane::qt::MainWindow::windowDestroyed, &qtApplication,
        [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    ExitWhenShown exitWhenShown;
    if (qEnvironmentVariableIntValue("KORVANE_EXIT_WHEN_SHOWN") == 1)
        program.Window().installEventFilter(&exitWhenShown);
    program.Window().show();
    return QApplication::exec();
}
