// Keeping the DX9's notes alive while Korvane drives it. The DX9's firmware arms a timer on
// every F0 43 it receives and cuts all notes when about 0.64 s (255 of its timer ticks) pass
// without another, so a note played some time after a SysEx message would be cut early. A
// lone F0 43 re-arms the timer and does nothing else; KeepAlive says when one is due.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>

namespace korvane {

class KeepAlive {
  public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // Well inside the firmware's timeout, whatever its CPU clock turns out to be near 1 MHz
    // (the DX9's own keep-alive comes every 64 ticks, about 160 ms).
    static constexpr std::chrono::milliseconds kInterval{150};
    // F0 43 and the F7 that ends it for the system's MIDI layers; the DX9 skips the F7.
    static constexpr std::array<std::uint8_t, 3> kMessage = {0xF0, 0x43, 0xF7};

    // `clock` is the only source of time: tests pass one they move by hand.
    explicit KeepAlive(Clock clock) : clock_(std::move(clock)) {}

    // Driving begins: the keep-alive is due at once. Stop ends it; Due is then never true.
    void Start();
    void Stop() { running_ = false; }
    bool Running() const { return running_; }

    // Any message starting F0 43 has just left for the DX9 (the keep-alive or another).
    void Sent();
    // While running: kInterval or more has passed since the last F0 43 left.
    bool Due() const;
    // While running, how long until Due; zero when due. For the owner's timer.
    std::chrono::milliseconds UntilDue() const;

  private:
    Clock clock_;
    bool running_ = false;
    std::chrono::steady_clock::time_point last_{};
    bool sentOnce_ = false;
};

}  // namespace korvane
