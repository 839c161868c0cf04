// 64-bit FNV-1a: fingerprints of voices that must stay the same from one release to the next,
// since they are printed (korvane-cli --json) and compared with ones printed before.
#pragma once

#include <cstdint>
#include <span>

namespace korvane {

inline std::uint64_t Fnv1a64(std::span<const std::uint8_t> bytes) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const std::uint8_t byte : bytes) {
        hash ^= byte;
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

}  // namespace korvane
