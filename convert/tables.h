// The fixed tables that translate four-operator voice parameters into DX7/DX9 ones, and the
// two frequency lookups built on them. Read-only data fixed at build time.
//
// The byte tables are indexed by the four-operator value and give the DX7 value. Their
// indices have fixed ranges; read them through `TableLookup`, which holds an index above the
// range at the table's last entry, so no value from a dump can read outside a table.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace korvane {

// Attack rate 0..31 -> EG rate 1.
inline constexpr std::array<std::uint8_t, 32> AttackRateTable = {
    0,  15, 18, 21, 24, 27, 30, 34, 37, 40, 43, 47, 51, 54, 57, 60,
    63, 67, 71, 74, 77, 80, 82, 85, 87, 89, 91, 93, 94, 96, 97, 99};

// Decay 1 rate -> EG rate 2, decay 2 rate -> EG rate 3; 0..31.
inline constexpr std::array<std::uint8_t, 32> DecayRateTable = {
    0,  10, 13, 16, 19, 21, 24, 27, 30, 33, 36, 39, 42, 45, 48, 51,
    54, 57, 60, 63, 66, 69, 72, 75, 78, 81, 84, 87, 90, 93, 96, 99};

// Release rate 0..15 -> EG rate 4.
inline constexpr std::array<std::uint8_t, 16> ReleaseRateTable = {0,  21, 27, 32, 38, 43, 49, 54,
                                                                  60, 65, 71, 76, 82, 87, 94, 99};

// Decay 1 level 0..15 -> EG level 2 (and EG level 3 when the decay 2 rate is 0).
inline constexpr std::array<std::uint8_t, 16> DecayLevelTable = {0,  35, 39, 44, 48, 53, 57, 62,
                                                                 66, 71, 75, 80, 84, 89, 93, 99};

// Operator output level 0..99 -> output level; never decreases.
inline constexpr std::array<std::uint8_t, 100> OutputLevelTable = {
    0,  3,  4,  5,  7,  8,  10, 11, 12, 13,  // 0..9
    14, 15, 16, 17, 19, 20, 21, 22, 24, 25,  // 10..19
    26, 27, 28, 30, 31, 32, 33, 34, 35, 36,  // 20..29
    37, 38, 39, 40, 41, 42, 43, 44, 45, 46,  // 30..39
    47, 48, 49, 50, 51, 52, 53, 54, 55, 56,  // 40..49
    57, 58, 59, 60, 60, 60, 61, 61, 61, 62,  // 50..59
    62, 63, 63, 63, 64, 64, 66, 67, 68, 69,  // 60..69
    70, 73, 75, 78, 80, 82, 83, 84, 86, 86,  // 70..79
    87, 88, 89, 90, 91, 92, 93, 94, 95, 96,  // 80..89
    97, 98, 99, 99, 99, 99, 99, 99, 99, 99,  // 90..99
};

// Rate scaling 0..3 -> keyboard rate scaling 0..7.
inline constexpr std::array<std::uint8_t, 4> RateScalingTable = {1, 2, 5, 7};

// Detune 0..6 (3 = none) -> detune 4..10 (7 = none). Entry 7 serves the invalid value 7: 128
// has no bits in the 4-bit DX7 detune field, so once packed it reads as detune 0.
inline constexpr std::array<std::uint8_t, 8> DetuneTable = {4, 5, 6, 7, 8, 9, 10, 128};

// Algorithm 0..7 (algorithms 1..8) -> algorithm 0..31 (algorithms 1, 14, 8, 7, 5, 22, 31, 32).
inline constexpr std::array<std::uint8_t, 8> AlgorithmTable = {0, 13, 7, 6, 4, 21, 30, 31};

// By four-operator algorithm: for DX7 operator blocks 0..3 (operators 6, 5, 4, 3), the
// four-operator block (0..3, operators 4, 2, 3, 1) that fills each. Only algorithm 3 puts
// the operators in another order; DX7 operators 2 and 1 take none.
inline constexpr std::array<std::array<std::uint8_t, 4>, 8> OperatorOrderTable = {{
    {0, 2, 1, 3},
    {0, 2, 1, 3},
    {2, 1, 0, 3},
    {0, 2, 1, 3},
    {0, 2, 1, 3},
    {0, 2, 1, 3},
    {0, 2, 1, 3},
    {0, 2, 1, 3},
}};

// LFO wave saw up, square, triangle, sample and hold (0..3) -> the DX7 numbers of the same
// waves.
inline constexpr std::array<std::uint8_t, 4> LfoWaveTable = {2, 3, 0, 5};

// DX7 frequency coarse 0..31 -> frequency ratio. In ratio mode an operator runs at
// CoarseRatioTable[coarse] * (1 + fine / 100) times the key's frequency.
inline constexpr std::array<double, 32> CoarseRatioTable = {
    0.5, 1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
    16,  17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31};

inline constexpr std::size_t kFourOpCoarseSettings = 64;
inline constexpr std::size_t kFourOpFineSettings = 16;
using FourOpRatioRows = std::array<std::array<double, kFourOpFineSettings>, kFourOpCoarseSettings>;

// Four-operator frequency coarse 0..63 (row) and fine 0..15 (column) -> frequency ratio:
// the synthesizers' ratio chart, each entry the double of a two-decimal value.
extern const FourOpRatioRows FourOpRatioTable;

// `table[index]`, with an index beyond the table read as its last entry.
template <std::size_t N>
constexpr std::uint8_t TableLookup(const std::array<std::uint8_t, N>& table, std::size_t index) {
    return table[std::min(index, N - 1)];
}

// FourOpRatioTable entry of the low six bits of `coarse` and the low four bits of `fine`.
double FourOpRatio(std::uint8_t coarse, std::uint8_t fine);

struct CoarseFine {
    std::uint8_t coarse = 0;  // 0..31
    std::uint8_t fine = 0;
    friend bool operator==(const CoarseFine&, const CoarseFine&) = default;
};

// The DX7 coarse and fine settings that approach `ratio` from below: the largest coarse
// ratio not above it (coarse 0 below 0.5), and the number of whole 1/100 steps of that ratio
// that fit in the rest, taken to its low eight bits. Exact IEEE 754 double arithmetic decides
// the truncation, so 1.41 gives (1, 40): the double of 1.41 lies just below it.
CoarseFine RatioToCoarseFine(double ratio);

}  // namespace korvane
