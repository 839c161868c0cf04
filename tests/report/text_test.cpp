#include "report/text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace korvane {
namespace {

using namespace std::string_literals;

struct ShownCase {
    const char* name;
    std::string text;
    std::string shown;
};

TEST(VisibleControlCharactersTest, ShowsEachControlCharacterAsItsPicture) {
    const ShownCase cases[] = {
        {"PlainTextAsItIs", "[001] BRASS   1 ", "[001] BRASS   1 "},
        {"NulAndUnitSeparator", "A\0B\x1F"s, "A\u2400B\u241F"},
        {"TabAndLineBreaks", "\t\r\n", "\u2409\u240D\u240A"},
        {"SpaceAndDeleteStay", " \x7F", " \x7F"},
        {"MultiByteCharactersStay", "Набор €\x01", "Набор €\u2401"},
    };
    for (const ShownCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WithVisibleControlCharacters(c.text), c.shown);
    }
}

TEST(LowerHexTest, GivesTwoDigitsPerByteInOrder) {
    const std::uint8_t bytes[] = {0x00, 0x0F, 0xA0, 0xFF, 0x7E};
    EXPECT_EQ(LowerHex(bytes), "000fa0ff7e");
    EXPECT_EQ(LowerHex({}), "");
}

}  // namespace
}  // namespace korvane
