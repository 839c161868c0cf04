/*
 * Works out the time to the next F0 43 from the last one sent, reading the injected clock at each
 * query.
 */
#include "midi/keep_alive.h"

#include <algorithm>

namespace korvane {

void KeepAlive::Start() {
    running_ = true;
    sentOnce_ = false;
}

void KeepAlive::Sent() {
    last_ = clock_();
    sentOnce_ = true;
}

bool KeepAlive::Due() const {
    return running_ && UntilDue() == std::chrono::milliseconds(0);
}

std::chrono::milliseconds KeepAlive::UntilDue() const {
    if (!running_ || !sentOnce_)
        return std::chrono::milliseconds(0);
    const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(clock_() - last_);
    // With 40 ms elapsed 110 remain; at 200 the difference is -50, raised to zero.
    return std::max(std::chrono::milliseconds(0), kInterval - since);
}

}  // namespace korvane
