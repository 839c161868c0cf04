/*
 * Holds the parameter table to its own rules and to what a DX9 shows. The first test walks the
 * table row by row to prove that no two fields share a bit; the others find parameters by name and
 * compare operator, DX9 treatment, shown text and range with values written out here. A name the
 * table lacks gives nullptr, so names here must match the table's spelling.
 */
#include "voice/parameters.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>

namespace korvane {
namespace {

TEST(ParameterTable, GivesEveryRecordBitToAtMostOneFieldAndEveryFieldOneName) {
    std::array<int, kPackedVoiceSize> used{};
    std::set<std::string_view> names;
    std::size_t row = 0;
    for (const Parameter& p : Parameters()) {
        SCOPED_TRACE(std::string(p.name));
        // Rows stand in order of unpacked offset without gaps; with the count checked after the
        // loop, that gives each unpacked byte exactly one row.
        EXPECT_EQ(p.unpackedOffset, row++);
        // A field 3 bits wide at shift 2 takes (8 - 1) << 2 = 0x1C of its packed byte.
        const int bits = ((1 << p.width) - 1) << p.shift;
        EXPECT_EQ(used[p.packedOffset] & bits, 0) << "overlaps another field";
        used[p.packedOffset] |= bits;
        EXPECT_LT(p.high, 1 << p.width);
        EXPECT_TRUE(names.insert(p.name).second) << "named twice";
        EXPECT_EQ(FindParameter(p.name), &p);
    }
    EXPECT_EQ(row, kUnpackedVoiceSize);
    EXPECT_EQ(FindParameter("op5.level"), nullptr);
}

TEST(ParameterTable, NamesTheDx9sOperatorsAsItsPanelNumbersThem) {
    // DX9 operator 1 is DX7 operator 3, the last block the DX9 keeps.
    EXPECT_EQ(FindParameter("op1.level")->dx7Operator, 3);
    EXPECT_EQ(FindParameter("op4.level")->dx7Operator, 6);
    // DX7 operator 6 fills the first 17-byte block, so its level is at byte 14 of the whole
    // record.
    EXPECT_EQ(FindParameter("op4.level")->packedOffset, 14u);
    EXPECT_EQ(FindParameter("dx7op1.level")->dx9, Dx9Treatment::Dropped);
    EXPECT_TRUE(Dx9Edits(*FindParameter("op2.scaling")));
    EXPECT_FALSE(Dx9Edits(*FindParameter("op2.breakpoint")));
    EXPECT_TRUE(FindParameter("op3.level")->dx9AtNextNote);
    EXPECT_FALSE(FindParameter("op3.eg.rate1")->dx9AtNextNote);
}

struct FormCase {
    const char* name;
    const char* shown;
    int value;
};

// How the DX9's panel shows a value, and that the shown text reads back.
TEST(ParameterTable, ShowsValuesAsThePanelDoesAndReadsThemBack) {
    // The same text can mean different values: transpose counts semitones from C1, so C3 is 24,
    // while a breakpoint counts from A-1, so C3 is 39. Detune is centred on 7, which makes 10 read
    // +3.
    const FormCase cases[] = {
        {"op1.coarse", "0.50", 0},      {"op1.coarse", "1.00", 1},    {"op1.coarse", "31.00", 31},
        {"op1.detune", "-7", 0},        {"op1.detune", "0", 7},       {"op1.detune", "+3", 10},
        {"transpose", "C1", 0},         {"transpose", "C3", 24},      {"transpose", "C#4", 37},
        {"op1.breakpoint", "A-1", 0},   {"op1.breakpoint", "C3", 39}, {"op1.leftcurve", "+EXP", 2},
        {"lfo.wave", "SAMPLE/HOLD", 5}, {"oscsync", "ON", 1},         {"op1.mode", "FIXED", 1},
        {"algorithm", "1", 0},          {"algorithm", "2", 13},       {"algorithm", "8", 31},
        {"op1.level", "90", 90},
    };
    for (const FormCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.shown);
        const Parameter& p = *FindParameter(c.name);
        EXPECT_EQ(FormatParameter(p, c.value), c.shown);
        EXPECT_EQ(ParseParameter(p, c.shown), c.value);
    }
    // Value 1 is no DX9 algorithm, so it is shown by its DX7 number, one higher.
    EXPECT_EQ(FormatParameter(*FindParameter("algorithm"), 1), "DX7 2");
    EXPECT_EQ(ParseParameter(*FindParameter("lfo.wave"), "sine"), 4);
    EXPECT_EQ(ParseParameter(*FindParameter("op1.coarse"), "2"), 2);
    EXPECT_EQ(ParseParameter(*FindParameter("transpose"), "H3"), std::nullopt);
    EXPECT_EQ(ParseParameter(*FindParameter("op1.level"), "9x"), std::nullopt);
    EXPECT_EQ(ParseParameter(*FindParameter("algorithm"), "9"), std::nullopt);
    for (const Parameter& p : Parameters()) {
        if (p.display == ParameterDisplay::Algorithm || p.display == ParameterDisplay::Character)
            continue;
        for (int value = Dx9Lowest(p); value <= Dx9Highest(p); ++value)
            ASSERT_EQ(ParseParameter(p, FormatParameter(p, value)), value) << p.name;
    }
}

TEST(ParameterTable, SaysTheDx9sRangeAsItIsShown) {
    EXPECT_EQ(Dx9RangeText(*FindParameter("op1.level")), "0-99");
    // Narrower than what can be read: C1 and C#4 parse above, but the DX9 covers only 12 to 36.
    EXPECT_EQ(Dx9RangeText(*FindParameter("transpose")), "C2-C4");
    EXPECT_EQ(Dx9RangeText(*FindParameter("op1.detune")), "-7 to +7");
    EXPECT_EQ(Dx9RangeText(*FindParameter("algorithm")), "1-8");
    EXPECT_EQ(Dx9RangeText(*FindParameter("op1.coarse")), "0.50-31.00");
    EXPECT_EQ(Dx9RangeText(*FindParameter("lfo.wave")), "TRIANGLE-SAMPLE/HOLD");
}

}  // namespace
}  // namespace korvane
