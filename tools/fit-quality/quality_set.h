// The quality set: a fixed sample of the voices of a collection of DX7 files, drawn by a seed,
// on which the fit is judged apart from the factory banks it was first tuned on.
//
// Every DX7 voice of the collection's `.syx` files is read (each 32-voice bulk message, and
// each headerless 4096-byte image), and voices are told apart by their record without the
// name and without the top bit of each byte, as the synthesizer plays them. Voices that
// stand in the excluded files (the factory banks) and INIT VOICE are left out; the remaining
// distinct voices are put in the order of their records' bytes and shuffled by a fixed
// generator from the seed, and the first `count` are the set. Each voice is taken as it
// stands in the first file that holds it, in the order of the files' paths. The same
// collection and seed give the same set on every system.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "voice/voice.h"

namespace korvane::quality {

inline constexpr std::uint64_t kSeed = 35;
inline constexpr int kCount = 1000;

struct SampledVoice {
    PackedVoice voice;
    std::string label;  // the file (relative to the collection) and the voice's place in it
};

struct QualitySet {
    std::vector<SampledVoice> voices;
    int files = 0;     // .syx files read
    int read = 0;      // DX7 voices found in them
    int distinct = 0;  // distinct voices, the excluded ones left out
};

// The DX7 voices of one file's bytes: every bulk message's 32 records, or the 32 records of a
// headerless 4096-byte image.
std::vector<PackedVoice> Dx7VoicesIn(const std::vector<std::uint8_t>& bytes);

QualitySet DrawQualitySet(const std::filesystem::path& collection,
                          const std::vector<std::filesystem::path>& excluded, std::uint64_t seed,
                          int count);

}  // namespace korvane::quality
