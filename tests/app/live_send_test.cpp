#include "app/live_send.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

namespace korvane {
namespace {

using std::chrono::milliseconds;

bool IsKeepAlive(const std::vector<std::uint8_t>& bytes) {
    return bytes ==
           std::vector<std::uint8_t>(KeepAlive::kMessage.begin(), KeepAlive::kMessage.end());
}

// Changes at random in bursts, asked for every millisecond: messages never closer than the
// spacing, never a keep-alive while changes wait, and each parameter's last value arrives.
TEST(LiveSendSchedule, PacesCoalescesAndDeliversTheLatestValueOfEach) {
    LiveSendSchedule schedule(2);
    std::mt19937 random(29);
    std::map<int, int> latest;
    std::map<int, int> received;
    std::optional<milliseconds> previous;
    int messages = 0;
    int changes = 0;
    for (int ms = 0; ms < 4000; ++ms) {
        if (ms < 2000 && random() % 5 == 0) {
            const ParameterChange change{static_cast<int>(random() % 12) + 60,
                                         static_cast<int>(random() % 100)};
            latest[change.number] = change.value;
            schedule.Add(std::span(&change, 1));
            ++changes;
        }
        const auto due = schedule.Due(milliseconds(ms));
        if (!due)
            continue;
        if (previous) {
            EXPECT_GE(milliseconds(ms) - *previous, kChangeSpacing);
        }
        previous = milliseconds(ms);
        if (IsKeepAlive(*due)) {
            EXPECT_EQ(schedule.Waiting(), 0u) << "a keep-alive while changes wait, at " << ms;
            continue;
        }
        ASSERT_EQ(due->size(), 7u);
        EXPECT_EQ((*due)[0], 0xF0);
        EXPECT_EQ((*due)[2], 0x12) << "channel 3";
        received[(*due)[3] * 128 + (*due)[4]] = (*due)[5];
        ++messages;
    }
    EXPECT_EQ(received, latest);
    EXPECT_LT(messages, changes) << "changes made while others waited were merged";
}

TEST(LiveSendSchedule, KeepsTheDx9sNotesWhileIdleAndCountsADumpAsAMessage) {
    LiveSendSchedule schedule(0);
    schedule.Sent(milliseconds(0));  // the whole-voice dump that starts the sending
    std::vector<int> keepAlives;
    for (int ms = 0; ms <= 1000; ++ms) {
        if (const auto due = schedule.Due(milliseconds(ms))) {
            EXPECT_TRUE(IsKeepAlive(*due));
            keepAlives.push_back(ms);
        }
    }
    EXPECT_EQ(keepAlives, (std::vector<int>{150, 300, 450, 600, 750, 900}));
    const ParameterChange level{16, 80};
    schedule.Add(std::span(&level, 1));
    EXPECT_FALSE(schedule.Due(milliseconds(910))) << "20 ms after the last keep-alive at 900";
    const auto change = schedule.Due(milliseconds(920));
    ASSERT_TRUE(change);
    EXPECT_EQ(*change, (std::vector<std::uint8_t>{0xF0, 0x43, 0x10, 0x00, 16, 80, 0xF7}));
    const ParameterChange onOff{kOperatorOnOffNumber, 0b0111};
    schedule.Add(std::span(&onOff, 1));
    const auto high = schedule.Due(milliseconds(940));
    ASSERT_TRUE(high);
    EXPECT_EQ(*high, (std::vector<std::uint8_t>{0xF0, 0x43, 0x10, 0x01, 0x1B, 0x07, 0xF7}));
}

}  // namespace
}  // namespace korvane
