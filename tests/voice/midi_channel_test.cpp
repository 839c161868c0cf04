#include "voice/midi_channel.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace korvane {
namespace {

// A channel enters the program from the settings file, the settings dialog and the command
// line; whatever is not 1..16 never becomes a MidiChannel, so nothing below sends on it.
TEST(MidiChannel, OnlyOneToSixteenAreChannels) {
    const struct {
        const char* text;
        std::optional<int> number;
    } cases[] = {
        {"1", 1},
        {"16", 16},
        {"05", 5},
        {"0", std::nullopt},
        {"17", std::nullopt},
        {"-1", std::nullopt},
        {"+3", std::nullopt},
        {" 3", std::nullopt},
        {"3 ", std::nullopt},
        {"", std::nullopt},
        {"x", std::nullopt},
        {"99999999999", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<MidiChannel> parsed = MidiChannel::Parse(c.text);
        ASSERT_EQ(parsed.has_value(), c.number.has_value());
        if (parsed) {
            EXPECT_EQ(parsed->Number(), *c.number);
        }
    }
    for (const int number : {0, 17, -1})
        EXPECT_FALSE(MidiChannel::FromNumber(number)) << number;
}

TEST(MidiChannel, StatusBitsAreTheChannelLessOne) {
    EXPECT_EQ(MidiChannel().Number(), 1);
    EXPECT_EQ(MidiChannel().StatusBits(), 0);
    EXPECT_EQ(MidiChannel::FromNumber(16)->StatusBits(), 15);
}

}  // namespace
}  // namespace korvane
