// Where Qt draws its text through fontconfig (Linux and the other Unix systems), the first
// text the window measures waits for fontconfig to read its configuration: some fifty XML
// files and the font caches, about 15 ms of processor time, longer than the rest of the
// window's making together. Nothing of that needs the display, so it can run on a second
// thread while the application connects to the display server, which is mostly waiting.
//
// FontConfigWarmUp starts that thread when fontconfig is already part of the process (Qt's
// GUI library links it); elsewhere it does nothing. Wait before the first text is measured,
// so that the two threads never read the configuration at once.
#pragma once

#include <thread>

namespace korvane::qt {

class FontConfigWarmUp {
  public:
    FontConfigWarmUp();
    ~FontConfigWarmUp();
    FontConfigWarmUp(const FontConfigWarmUp&) = delete;
    FontConfigWarmUp& operator=(const FontConfigWarmUp&) = delete;

    // Returns once the configuration has been read; at once when there was nothing to do or
    // it has already returned.
    void Wait();

  private:
    std::thread thread_;
};

}  // namespace korvane::qt
