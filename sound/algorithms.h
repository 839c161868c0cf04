// The 32 algorithms of the DX7: which operators feed which, which sound, and where the
// feedback loop closes. Operators are numbered 1-6 as on the panel; every modulation link
// runs from a higher-numbered operator to a lower one, so computing 6 down to 1 sees each
// modulator's output of the same sample.
#pragma once

#include <array>
#include <cstdint>

namespace korvane::sound {

inline constexpr int kAlgorithmCount = 32;

struct Algorithm {
    // modulators[i]: bit j set when operator j+1 modulates operator i+1.
    std::array<std::uint8_t, 6> modulators;
    // Bit i set when operator i+1 is a carrier (heard).
    std::uint8_t carriers;
    // The operator (1-6) whose input takes the feedback, and the operator (1-6) whose output
    // is fed back: the same for self-feedback; 6 and 4 (algorithm 4) or 6 and 5 (algorithm
    // 6) for the loops that span several operators.
    std::uint8_t feedbackInto;
    std::uint8_t feedbackFrom;
};

namespace detail {
constexpr std::uint8_t Ops(std::initializer_list<int> operators) {
    std::uint8_t bits = 0;
    for (int op : operators)
        bits = static_cast<std::uint8_t>(bits | (1u << (op - 1)));
    return bits;
}
}  // namespace detail

// Indexed by the algorithm byte (0-31): algorithm n of the panel is kAlgorithms[n - 1].
inline constexpr std::array<Algorithm, kAlgorithmCount> kAlgorithms = [] {
    using detail::Ops;
    // Each row: the modulators of operators 1..6, the carriers, feedback into, from.
    return std::array<Algorithm, kAlgorithmCount>{{
        {{Ops({2}), 0, Ops({4}), Ops({5}), Ops({6}), 0}, Ops({1, 3}), 6, 6},        // 1
        {{Ops({2}), 0, Ops({4}), Ops({5}), Ops({6}), 0}, Ops({1, 3}), 2, 2},        // 2
        {{Ops({2}), Ops({3}), 0, Ops({5}), Ops({6}), 0}, Ops({1, 4}), 6, 6},        // 3
        {{Ops({2}), Ops({3}), 0, Ops({5}), Ops({6}), 0}, Ops({1, 4}), 6, 4},        // 4
        {{Ops({2}), 0, Ops({4}), 0, Ops({6}), 0}, Ops({1, 3, 5}), 6, 6},            // 5
        {{Ops({2}), 0, Ops({4}), 0, Ops({6}), 0}, Ops({1, 3, 5}), 6, 5},            // 6
        {{Ops({2}), 0, Ops({4, 5}), 0, Ops({6}), 0}, Ops({1, 3}), 6, 6},            // 7
        {{Ops({2}), 0, Ops({4, 5}), 0, Ops({6}), 0}, Ops({1, 3}), 4, 4},            // 8
        {{Ops({2}), 0, Ops({4, 5}), 0, Ops({6}), 0}, Ops({1, 3}), 2, 2},            // 9
        {{Ops({2}), Ops({3}), 0, Ops({5, 6}), 0, 0}, Ops({1, 4}), 3, 3},            // 10
        {{Ops({2}), Ops({3}), 0, Ops({5, 6}), 0, 0}, Ops({1, 4}), 6, 6},            // 11
        {{Ops({2}), 0, Ops({4, 5, 6}), 0, 0, 0}, Ops({1, 3}), 2, 2},                // 12
        {{Ops({2}), 0, Ops({4, 5, 6}), 0, 0, 0}, Ops({1, 3}), 6, 6},                // 13
        {{Ops({2}), 0, Ops({4}), Ops({5, 6}), 0, 0}, Ops({1, 3}), 6, 6},            // 14
        {{Ops({2}), 0, Ops({4}), Ops({5, 6}), 0, 0}, Ops({1, 3}), 2, 2},            // 15
        {{Ops({2, 3, 5}), 0, Ops({4}), 0, Ops({6}), 0}, Ops({1}), 6, 6},            // 16
        {{Ops({2, 3, 5}), 0, Ops({4}), 0, Ops({6}), 0}, Ops({1}), 2, 2},            // 17
        {{Ops({2, 3, 4}), 0, 0, Ops({5}), Ops({6}), 0}, Ops({1}), 3, 3},            // 18
        {{Ops({2}), Ops({3}), 0, Ops({6}), Ops({6}), 0}, Ops({1, 4, 5}), 6, 6},     // 19
        {{Ops({3}), Ops({3}), 0, Ops({5, 6}), 0, 0}, Ops({1, 2, 4}), 3, 3},         // 20
        {{Ops({3}), Ops({3}), 0, Ops({6}), Ops({6}), 0}, Ops({1, 2, 4, 5}), 3, 3},  // 21
        {{Ops({2}), 0, Ops({6}), Ops({6}), Ops({6}), 0}, Ops({1, 3, 4, 5}), 6, 6},  // 22
        {{0, Ops({3}), 0, Ops({6}), Ops({6}), 0}, Ops({1, 2, 4, 5}), 6, 6},         // 23
        {{0, 0, Ops({6}), Ops({6}), Ops({6}), 0}, Ops({1, 2, 3, 4, 5}), 6, 6},      // 24
        {{0, 0, 0, Ops({6}), Ops({6}), 0}, Ops({1, 2, 3, 4, 5}), 6, 6},             // 25
        {{0, Ops({3}), 0, Ops({5, 6}), 0, 0}, Ops({1, 2, 4}), 6, 6},                // 26
        {{0, Ops({3}), 0, Ops({5, 6}), 0, 0}, Ops({1, 2, 4}), 3, 3},                // 27
        {{Ops({2}), 0, Ops({4}), Ops({5}), 0, 0}, Ops({1, 3, 6}), 5, 5},            // 28
        {{0, 0, Ops({4}), 0, Ops({6}), 0}, Ops({1, 2, 3, 5}), 6, 6},                // 29
        {{0, 0, Ops({4}), Ops({5}), 0, 0}, Ops({1, 2, 3, 6}), 5, 5},                // 30
        {{0, 0, 0, 0, Ops({6}), 0}, Ops({1, 2, 3, 4, 5}), 6, 6},                    // 31
        {{0, 0, 0, 0, 0, 0}, Ops({1, 2, 3, 4, 5, 6}), 6, 6},                        // 32
    }};
}();

}  // namespace korvane::sound
