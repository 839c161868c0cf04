// A stricter fingerprint than the DX9's: every byte but the name, for tests whose voices differ
// only in what the DX9 drops.
#pragma once

#include <cstdint>
#include <span>

#include "voice/fnv1a.h"
#include "voice/voice.h"

namespace korvane::testing {

inline std::uint64_t ParametersFingerprint(const PackedVoice& voice) {
    return Fnv1a64(std::span(voice).first(packed::kName));
}

}  // namespace korvane::testing
