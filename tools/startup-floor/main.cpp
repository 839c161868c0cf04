// An empty QWidget window. With KORVANE_EXIT_WHEN_SHOWN=1 it reports and quits exactly as
// Korvane does: prints the wall-clock time of the first show event (nanoseconds since the
// epoch) and closes the window once it has been painted.
#include <chrono>
#include <cstdio>

#include <QApplication>
#include <QEvent>
#include <QMetaObject>
#include <QWidget>

namespace {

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
    QApplication application(argc, argv);
    QWidget window;
    ExitWhenShown exitWhenShown;
    if (qEnvironmentVariableIntValue("KORVANE_EXIT_WHEN_SHOWN") == 1)
        window.installEventFilter(&exitWhenShown);
    window.show();
    return QApplication::exec();
}
