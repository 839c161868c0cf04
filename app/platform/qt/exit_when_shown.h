// Start-up measurement hook (tools/measure-startup.sh): with KORVANE_EXIT_WHEN_SHOWN=1 a
// window prints the wall-clock time of its first show event, in nanoseconds since the epoch,
// and the processor time the process has used by then (all its threads; less disturbed than
// the wall clock when the machine is busy), and closes itself once it has been painted, as
// the user would. Korvane and the floor program
// it is measured against share it, so both report the same moment.
#pragma once

#include <chrono>
#include <cstdio>
#include <ctime>

#include <QEvent>
#include <QMetaObject>
#include <QObject>
#include <QWidget>

namespace korvane::qt {

class ExitWhenShown : public QObject {
  public:
    // Watches `window` when the environment asks for it.
    void WatchIfRequested(QWidget& window) {
        if (qEnvironmentVariableIntValue("KORVANE_EXIT_WHEN_SHOWN") == 1)
            window.installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && !shown_) {
            shown_ = true;
            const auto now = std::chrono::system_clock::now().time_since_epoch();
            const std::clock_t cpu = std::clock();
            std::printf("shown-at-ns %lld\n",
                        static_cast<long long>(std::chrono::nanoseconds(now).count()));
            std::printf("cpu-at-shown-us %lld\n",
                        static_cast<long long>(cpu) * 1000000 / CLOCKS_PER_SEC);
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

}  // namespace korvane::qt
