#include "convert/tables.h"

#include <cmath>

namespace korvane {

namespace {

// The four-operator ratio chart, in hundredths. Column 0 of each row is the row's listed
// base ratio.
constexpr std::array<int, kFourOpCoarseSettings> kBaseHundredths = {
    50,   71,   78,   87,   100,  141,  157,  173,  200,  282,  300,  314,  346,  400,  424,  471,
    500,  519,  565,  600,  628,  692,  700,  707,  785,  800,  848,  865,  900,  942,  989,  1000,
    1038, 1099, 1100, 1130, 1200, 1211, 1256, 1272, 1300, 1384, 1400, 1410, 1413, 1500, 1555, 1557,
    1570, 1696, 1727, 1730, 1837, 1884, 1903, 1978, 2041, 2076, 2120, 2198, 2249, 2355, 2422, 2595};

// Every row is a multiple m of one of four factors F (in hundredths); a family's rows take
// m = 1/2, 1, 2, ..., 15 in the order listed. Column k (1..15) of a row is
// floor(F * (16m + k) / 16) hundredths: the fine step is F/16 whatever the multiple, counted
// from F * m, which differs from the listed base in some rows (row 14: base 4.24, F * m 4.23).
struct RatioFamily {
    int factor;
    std::array<std::uint8_t, 16> rows;
};
constexpr std::array<RatioFamily, 4> kRatioFamilies = {{
    {100, {0, 4, 8, 10, 13, 16, 19, 22, 25, 28, 31, 34, 36, 40, 42, 45}},
    {141, {1, 5, 9, 14, 18, 23, 26, 30, 35, 39, 43, 46, 49, 52, 55, 58}},
    {157, {2, 6, 11, 15, 20, 24, 29, 33, 38, 44, 48, 50, 53, 56, 59, 61}},
    {173, {3, 7, 12, 17, 21, 27, 32, 37, 41, 47, 51, 54, 57, 60, 62, 63}},
}};

// The m = 1/2 rows follow the rule only up to this column; the rest repeat the base ratio.
constexpr std::size_t kHalfMultipleLastRuleColumn = 7;

// The chart's one entry off the rule: row 50, column 11 reads 18.35 where the rule gives 18.34.
constexpr std::size_t kOffRuleRow = 50;
constexpr std::size_t kOffRuleColumn = 11;
constexpr int kOffRuleHundredths = 1835;

using HundredthsRows = std::array<std::array<int, kFourOpFineSettings>, kFourOpCoarseSettings>;

constexpr HundredthsRows MakeRatioHundredths() {
    HundredthsRows rows{};
    for (const RatioFamily& family : kRatioFamilies) {
        for (std::size_t place = 0; place < family.rows.size(); ++place) {
            const std::size_t row = family.rows[place];
            const int sixteenthMultiple = place == 0 ? 8 : 16 * static_cast<int>(place);
            rows[row][0] = kBaseHundredths[row];
            for (std::size_t k = 1; k < kFourOpFineSettings; ++k) {
                const bool repeatsBase = place == 0 && k > kHalfMultipleLastRuleColumn;
                rows[row][k] = repeatsBase
                                   ? kBaseHundredths[row]
                                   : family.factor * (sixteenthMultiple + static_cast<int>(k)) / 16;
            }
        }
    }
    rows[kOffRuleRow][kOffRuleColumn] = kOffRuleHundredths;
    return rows;
}

constexpr HundredthsRows kRatioHundredths = MakeRatioHundredths();

constexpr bool EveryRowFromOneFamily() {
    std::array<int, kFourOpCoarseSettings> seen{};
    for (const RatioFamily& family : kRatioFamilies) {
        for (std::uint8_t row : family.rows) {
            ++seen[row];
        }
    }
    return std::all_of(seen.begin(), seen.end(), [](int count) { return count == 1; });
}
static_assert(EveryRowFromOneFamily());

constexpr bool BasesStrictlyRise() {
    for (std::size_t row = 1; row < kFourOpCoarseSettings; ++row) {
        if (kBaseHundredths[row] <= kBaseHundredths[row - 1]) {
            return false;
        }
    }
    return true;
}
static_assert(BasesStrictlyRise());

// Dividing the exact whole number of hundredths by 100.0 gives the double nearest the
// two-decimal value, the same double as its decimal literal.
constexpr FourOpRatioRows MakeFourOpRatioTable() {
    FourOpRatioRows table{};
    for (std::size_t row = 0; row < kFourOpCoarseSettings; ++row) {
        for (std::size_t k = 0; k < kFourOpFineSettings; ++k) {
            table[row][k] = static_cast<double>(kRatioHundredths[row][k]) / 100.0;
        }
    }
    return table;
}

}  // namespace

constexpr FourOpRatioRows FourOpRatioTable = MakeFourOpRatioTable();

double FourOpRatio(std::uint8_t coarse, std::uint8_t fine) {
    return FourOpRatioTable[coarse % kFourOpCoarseSettings][fine % kFourOpFineSettings];
}

CoarseFine RatioToCoarseFine(double ratio) {
    // Count the coarse ratios not above `ratio`; the last of them is the coarse setting.
    std::size_t count = 0;
    while (count < CoarseRatioTable.size() && !(CoarseRatioTable[count] > ratio)) {
        ++count;
    }
    const std::size_t coarse = count > 0 ? count - 1 : 0;
    const double base = CoarseRatioTable[coarse];
    const double difference = ratio - base;

    CoarseFine result;
    result.coarse = static_cast<std::uint8_t>(coarse);
    if (difference > 0) {
        // The order of the operations is part of the result: base / 100 first, then the
        // quotient, truncated. fmod keeps the low eight bits of any finite quotient without
        // an out-of-range integer conversion.
        const double divisor = base / 100.0;
        const double steps = std::trunc(difference / divisor);
        if (std::isfinite(steps)) {
            result.fine = static_cast<std::uint8_t>(std::fmod(steps, 256.0));
        }
    }
    return result;
}

}  // namespace korvane
