#include "voice/voice_name.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace korvane {
namespace {

struct NameBytesCase {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::string text;
    friend void PrintTo(const NameBytesCase& c, std::ostream* os) { *os << c.name; }
};

class NameBytes : public ::testing::TestWithParam<NameBytesCase> {};

TEST_P(NameBytes, BecomeOneCharacterEach) {
    EXPECT_EQ(NameBytesToLabelText(GetParam().bytes), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NameBytes,
    ::testing::Values(
        NameBytesCase{
            "AsciiAsItStands", {'B', 'R', 'A', 'S', 'S', ' ', ' ', ' ', '1', ' '}, "BRASS   1 "},
        NameBytesCase{
            "StopsAtTheFirstZero", {'M', 'A', 'R', 'I', 'M', 'B', 'O', 'N', 0, 'X'}, "MARIMBON"},
        NameBytesCase{"ControlBytesStay", {0x0F, 0x02, ' ', 0x7F}, "\x0F\x02 \x7F"},
        NameBytesCase{"Windows1252High", {0x80, 0x85, 0x99, 0x9F}, "\u20AC\u2026\u2122\u0178"},
        NameBytesCase{"UnassignedBytesAsC1Controls",
                      {0x81, 0x8D, 0x8F, 0x90, 0x9D},
                      "\u0081\u008D\u008F\u0090\u009D"},
        NameBytesCase{"Latin1Range", {0xA0, 0xC9, 0xE9, 0xFF}, "\u00A0\u00C9\u00E9\u00FF"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvane
