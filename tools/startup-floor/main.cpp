// An empty QWidget window. With KORVANE_EXIT_WHEN_SHOWN=1 it reports and quits exactly as
// Korvane does.
#include <QApplication>
#include <QWidget>

#include "app/platform/qt/exit_when_shown.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QWidget window;
    korvane::qt::ExitWhenShown exitWhenShown;
    exitWhenShown.WatchIfRequested(window);
    window.show();
    return QApplication::exec();
}
