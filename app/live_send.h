// The stream of parameter changes to the DX9 while "Send changes to the DX9" is on, as a
// schedule without a clock of its own: changes are coalesced (the latest value of each
// parameter wins, in the order first changed), sent one at a time no closer together than the
// pacing allows, and while nothing else goes a lone `F0 43` keeps the DX9 from cutting held
// notes. The caller asks at each tick what to send now.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "app/voice_editor.h"
#include "midi/keep_alive.h"

namespace korvane {

// The DX9 reloads the voice and redraws its display for every change and takes one message
// per pass of its main loop; its receive ring holds 800 bytes. One 7-byte change every 20 ms
// is 350 bytes a second, a ninth of what MIDI carries: the ring cannot fill from this stream.
inline constexpr std::chrono::milliseconds kChangeSpacing{20};
// The keep-alive (KeepAlive::kMessage) goes after KeepAlive::kInterval without any message.

class LiveSendSchedule {
  public:
    explicit LiveSendSchedule(int channel) : channel_(channel) {}

    // New changes, merged into those not yet sent.
    void Add(std::span<const ParameterChange> changes);
    // The bytes to send at `now` (milliseconds on the caller's clock, never going back): the
    // oldest change waiting once the spacing since the last message has passed, else the
    // keep-alive once KeepAlive::kInterval has, else nothing.
    std::optional<std::vector<std::uint8_t>> Due(std::chrono::milliseconds now);
    // Something else (a whole-voice dump) went at `now`: it counts as the last message.
    void Sent(std::chrono::milliseconds now) { last_ = now; }
    std::size_t Waiting() const { return waiting_.size(); }

  private:
    int channel_;
    std::vector<ParameterChange> waiting_;
    std::optional<std::chrono::milliseconds> last_;
};

}  // namespace korvane
