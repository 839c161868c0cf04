// A voice's sound signature: what Find Similar compares. The fit's own listening (three
// reference notes, band levels frame by frame) boiled down to a few broad bands over a few
// stretches of each note, one byte each, so that a million of them fit in memory and are
// compared in a few tens of milliseconds.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "convert/sound_distance.h"

namespace korvane::collection {

// Raised whenever the engine, the listening or the layout below changes what a signature
// holds: stored signatures of another version are made again.
inline constexpr int kSignatureVersion = 1;
// Raised whenever the fit changes its results: stored losses of another version are made again.
inline constexpr int kLossVersion = 1;

inline constexpr std::size_t kSignatureBands = 8;
inline constexpr std::size_t kSignatureStretches = 6;
inline constexpr std::size_t kSignatureSize =
    fit::kReferenceNotes.size() * kSignatureStretches * kSignatureBands;
using Signature = std::array<std::uint8_t, kSignatureSize>;

// The measure signatures are listened with.
inline constexpr const fit::SoundMeasure& kSignatureMeasure = fit::kCheckMeasure;

// The signature of a sound analysed with kSignatureMeasure: per note, stretch and band group,
// the mean level in quarter dB above the floor.
Signature SignatureOf(const fit::VoiceSound& sound, const fit::SoundMeasure& measure);

// How far apart two signatures are: the sum of their bytes' differences.
int SignatureDistance(const Signature& a, const Signature& b);

// Every signature of a library, in memory, for Find Similar.
class SimilarityIndex {
  public:
    void Add(std::int64_t id, const Signature& signature);
    std::size_t Size() const { return ids_.size(); }

    struct Neighbour {
        std::int64_t id;
        int distance;
    };
    // The `count` signatures nearest `to`, nearest first (equal distances by id), leaving out
    // `except`.
    std::vector<Neighbour> Nearest(const Signature& to, std::size_t count,
                                   std::int64_t except = 0) const;

  private:
    std::vector<std::int64_t> ids_;
    std::vector<std::uint8_t> bytes_;  // kSignatureSize per id
};

}  // namespace korvane::collection
