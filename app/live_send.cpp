/*
 * Holds at most one waiting change per parameter number and releases one message per call. Add
 * merges into the queue, Due drains it from the front, and both kinds of message restart the same
 * timer, last_.
 */
#include "app/live_send.h"

#include <algorithm>

#include "voice/parameters.h"

namespace korvane {

void LiveSendSchedule::Add(std::span<const ParameterChange> changes) {
    for (const ParameterChange& change : changes) {
        const auto same = std::find_if(waiting_.begin(), waiting_.end(),
                                       [&](const auto& w) { return w.number == change.number; });
        if (same != waiting_.end())
            same->value = change.value;
        else
            waiting_.push_back(change);
    }
}

std::optional<std::vector<std::uint8_t>> LiveSendSchedule::Due(std::chrono::milliseconds now) {
    // Before any message the full interval counts as elapsed, so an empty queue yields the
    // keep-alive on the first call.
    const auto since = last_ ? now - *last_ : KeepAlive::kInterval;
    if (!waiting_.empty() && since >= kChangeSpacing) {
        // Copied, since the erase invalidates a reference to the front.
        const ParameterChange next = waiting_.front();
        waiting_.erase(waiting_.begin());
        last_ = now;
        const auto message = ParameterChangeMessage(channel_, next.number, next.value);
        return std::vector<std::uint8_t>(message.begin(), message.end());
    }
    if (waiting_.empty() && since >= KeepAlive::kInterval) {
        last_ = now;
        return std::vector<std::uint8_t>(KeepAlive::kMessage.begin(), KeepAlive::kMessage.end());
    }
    return std::nullopt;
}

}  // namespace korvane
