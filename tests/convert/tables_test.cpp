#include "convert/tables.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <ostream>
#include <string>

namespace korvane {
namespace {

// The chart rows are compared with exact equality against decimal literals: each entry must
// be the double nearest its two-decimal value, because RatioToCoarseFine truncates and a
// neighbouring double can change a fine setting by one.
struct RatioRowCase {
    const char* name;
    std::size_t row;
    std::array<double, kFourOpFineSettings> ratios;
};

void PrintTo(const RatioRowCase& c, std::ostream* os) {
    *os << c.name;
}

const RatioRowCase kRatioRows[] = {
    {"Row0HalfMultipleRepeatsBaseFromColumn8",
     0,
     {0.50, 0.56, 0.62, 0.68, 0.75, 0.81, 0.87, 0.93, 0.50, 0.50, 0.50, 0.50, 0.50, 0.50, 0.50,
      0.50}},
    {"Row4",
     4,
     {1.00, 1.06, 1.12, 1.18, 1.25, 1.31, 1.37, 1.43, 1.50, 1.56, 1.62, 1.68, 1.75, 1.81, 1.87,
      1.93}},
    // Base 4.24, but the fine steps count from 141 x 3 = 4.23.
    {"Row14StepsCountFromFactorTimesMultiple",
     14,
     {4.24, 4.31, 4.40, 4.49, 4.58, 4.67, 4.75, 4.84, 4.93, 5.02, 5.11, 5.19, 5.28, 5.37, 5.46,
      5.55}},
    {"Row63",
     63,
     {25.95, 26.05, 26.16, 26.27, 26.38, 26.49, 26.59, 26.70, 26.81, 26.92, 27.03, 27.13, 27.24,
      27.35, 27.46, 27.57}},
};

class FourOpRatioRowTest : public testing::TestWithParam<RatioRowCase> {};

TEST_P(FourOpRatioRowTest, MatchesChart) {
    const RatioRowCase& c = GetParam();
    for (std::size_t k = 0; k < kFourOpFineSettings; ++k) {
        EXPECT_EQ(FourOpRatioTable[c.row][k], c.ratios[k]) << "column " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Chart, FourOpRatioRowTest, testing::ValuesIn(kRatioRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FourOpRatioTableTest, BaseColumnIsTheListedRatioOfEveryRow) {
    const std::array<double, kFourOpCoarseSettings> bases = {
        0.50,  0.71,  0.78,  0.87,  1.00,  1.41,  1.57,  1.73,  2.00,  2.82,  3.00,  3.14,  3.46,
        4.00,  4.24,  4.71,  5.00,  5.19,  5.65,  6.00,  6.28,  6.92,  7.00,  7.07,  7.85,  8.00,
        8.48,  8.65,  9.00,  9.42,  9.89,  10.00, 10.38, 10.99, 11.00, 11.30, 12.00, 12.11, 12.56,
        12.72, 13.00, 13.84, 14.00, 14.10, 14.13, 15.00, 15.55, 15.57, 15.70, 16.96, 17.27, 17.30,
        18.37, 18.84, 19.03, 19.78, 20.41, 20.76, 21.20, 21.98, 22.49, 23.55, 24.22, 25.95};
    for (std::size_t row = 0; row < kFourOpCoarseSettings; ++row) {
        EXPECT_EQ(FourOpRatioTable[row][0], bases[row]) << "row " << row;
    }
}

TEST(FourOpRatioTableTest, Row50Column11IsTheChartsOneDepartureFromTheRule) {
    // F = 157, m = 11: the rule gives 18.25, 18.34, 18.44; the chart reads 18.35 in the middle.
    EXPECT_EQ(FourOpRatioTable[50][10], 18.25);
    EXPECT_EQ(FourOpRatioTable[50][11], 18.35);
    EXPECT_EQ(FourOpRatioTable[50][12], 18.44);
}

TEST(FourOpRatioTest, ReadsLowSixBitsOfCoarseAndLowFourBitsOfFine) {
    EXPECT_EQ(FourOpRatio(64, 0), FourOpRatio(0, 0));
    EXPECT_EQ(FourOpRatio(5, 16), 1.41);
    EXPECT_EQ(FourOpRatio(0x44, 0x7F), 1.93);
    EXPECT_EQ(FourOpRatio(255, 255), 27.57);
}

TEST(FourOpRatioTest, HalfMultipleRowsGiveTheirBaseFromFine8) {
    for (std::uint8_t coarse = 0; coarse < 4; ++coarse) {
        for (std::uint8_t fine = 8; fine < kFourOpFineSettings; ++fine) {
            EXPECT_EQ(FourOpRatio(coarse, fine), FourOpRatio(coarse, 0))
                << "coarse " << int{coarse} << " fine " << int{fine};
        }
    }
}

struct RatioCase {
    const char* name;
    double ratio;
    CoarseFine expected;
};

void PrintTo(const RatioCase& c, std::ostream* os) {
    *os << c.name;
}

const RatioCase kRatioCases[] = {
    {"Half", 0.50, {0, 0}},
    {"Point71", 0.71, {0, 41}},
    {"Point93", 0.93, {0, 86}},
    {"One", 1.00, {1, 0}},
    // The double of 1.41 lies just below it: the quotient falls short of 41.
    {"OnePoint41TruncatesTo40", 1.41, {1, 40}},
    {"OnePoint93", 1.93, {1, 92}},
    {"TwoPoint06", 2.06, {2, 3}},
    {"TwoPoint82", 2.82, {2, 40}},
    {"FourPoint24", 4.24, {4, 6}},
    {"ThirteenPoint73", 13.73, {13, 5}},
    {"SixteenPoint96", 16.96, {16, 6}},
    {"EighteenPoint35", 18.35, {18, 1}},
    {"EighteenPoint37", 18.37, {18, 2}},
    {"TwentyOnePoint84", 21.84, {21, 3}},
    {"TwentyFivePoint95", 25.95, {25, 3}},
    {"LargestChartRatio", 27.57, {27, 2}},
    {"BelowHalfGivesCoarse0", 0.3, {0, 0}},
    {"NegativeGivesCoarse0", -1.0, {0, 0}},
    {"ThirtyOneExactly", 31.0, {31, 0}},
    {"AboveThirtyOneStepsFrom31", 35.0, {31, 12}},
    // (1e9 - 31) / 0.31 truncates to 3225806351, whose low eight bits are 15.
    {"FineKeepsLowEightBits", 1e9, {31, 15}},
    {"InfinityGivesNoFine", std::numeric_limits<double>::infinity(), {31, 0}},
};

class RatioToCoarseFineTest : public testing::TestWithParam<RatioCase> {};

TEST_P(RatioToCoarseFineTest, ApproachesFromBelow) {
    const RatioCase& c = GetParam();
    const CoarseFine result = RatioToCoarseFine(c.ratio);
    EXPECT_EQ(int{result.coarse}, int{c.expected.coarse});
    EXPECT_EQ(int{result.fine}, int{c.expected.fine});
}

INSTANTIATE_TEST_SUITE_P(Examples, RatioToCoarseFineTest, testing::ValuesIn(kRatioCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RatioToCoarseFineTest, EveryChartRatioStaysWithinDx7Range) {
    for (std::size_t row = 0; row < kFourOpCoarseSettings; ++row) {
        for (std::size_t k = 0; k < kFourOpFineSettings; ++k) {
            const CoarseFine result = RatioToCoarseFine(FourOpRatioTable[row][k]);
            EXPECT_LE(result.coarse, 27) << "row " << row << " column " << k;
            EXPECT_LE(result.fine, 96) << "row " << row << " column " << k;
        }
    }
}

enum class Rise { Strictly, NeverFalls };

// Typing slips in the byte tables show up as a break in their order or range.
template <std::size_t N>
void ExpectRisesFrom0To99(const std::array<std::uint8_t, N>& table, Rise rise) {
    EXPECT_EQ(table.front(), 0);
    EXPECT_EQ(table.back(), 99);
    for (std::size_t i = 1; i < N; ++i) {
        if (rise == Rise::Strictly) {
            EXPECT_LT(table[i - 1], table[i]) << "index " << i;
        } else {
            EXPECT_LE(table[i - 1], table[i]) << "index " << i;
        }
    }
}

TEST(ConversionTablesTest, EnvelopeAndLevelTablesRiseFrom0To99) {
    ExpectRisesFrom0To99(AttackRateTable, Rise::Strictly);
    ExpectRisesFrom0To99(DecayRateTable, Rise::Strictly);
    ExpectRisesFrom0To99(ReleaseRateTable, Rise::Strictly);
    ExpectRisesFrom0To99(DecayLevelTable, Rise::Strictly);
    ExpectRisesFrom0To99(OutputLevelTable, Rise::NeverFalls);
}

TEST(ConversionTablesTest, LookupHoldsAnIndexBeyondTheTableAtItsLastEntry) {
    EXPECT_EQ(TableLookup(ReleaseRateTable, 15), 99);
    EXPECT_EQ(TableLookup(ReleaseRateTable, 16), 99);
    EXPECT_EQ(TableLookup(DetuneTable, 255), 128);
    EXPECT_EQ(TableLookup(LfoWaveTable, 4), 5);
}

}  // namespace
}  // namespace korvane
