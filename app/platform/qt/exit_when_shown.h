// Start-up measurement hook (tools/measure-startup.sh): with KORVANE_EXIT_WHEN_SHOWN=1 a
// window prints the wall-clock time of its first show event, in nanoseconds since the epoch,
// and the processor time the process has used by then (all its threads; less disturbed than
// the wall clock when the machine is busy), and closes itself once it has been painted, as
// the user would. On Linux it also prints the peak resident memory (VmHWM) reached by the end
// of that first paint, before anything the window has put off until then has run. Korvane
// and the floor program it is measured against share it, so both report the same moments.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#ifdef __linux__
#include <fstream>
#include <string>
#endif

#include <QCoreApplication>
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
            // At a higher priority than what the window itself queues from its first paint,
            // so the peak is read once the paint is done and before that work runs.
            QCoreApplication::postEvent(this, new QEvent(QEvent::User), Qt::HighEventPriority);
            QMetaObject::invokeMethod(watched, "close", Qt::QueuedConnection);
        }
        return false;
    }

    bool event(QEvent* event) override {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        PrintPeakAtPaint();
        return true;
    }

  private:
    static void PrintPeakAtPaint() {
#ifdef __linux__
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.compare(0, 6, "VmHWM:") == 0) {
                std::printf("peak-at-paint-kb %lld\n", std::atoll(line.c_str() + 6));
                std::fflush(stdout);
                return;
            }
        }
#endif
    }

    bool shown_ = false;
    bool closing_ = false;
};

}  // namespace korvane::qt
