// When the keep-alive is due, by a clock the test moves.
#include "midi/keep_alive.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

using std::chrono::milliseconds;

TEST(KeepAlive, IsDueAtTheStartAndOnceTheIntervalPassedSinceTheLastF043) {
    std::chrono::steady_clock::time_point now{};
    KeepAlive keepAlive([&now] { return now; });
    EXPECT_FALSE(keepAlive.Due()) << "not while stopped";
    keepAlive.Start();
    EXPECT_TRUE(keepAlive.Due());
    keepAlive.Sent();
    now += KeepAlive::kInterval - milliseconds(1);
    EXPECT_FALSE(keepAlive.Due());
    EXPECT_EQ(keepAlive.UntilDue(), milliseconds(1));
    now += milliseconds(1);
    EXPECT_TRUE(keepAlive.Due());
    keepAlive.Stop();
    EXPECT_FALSE(keepAlive.Due());
}

}  // namespace
}  // namespace korvane
