/*
 * Boils an analysed sound down to a fixed row of bytes and finds the nearest rows by adding up
 * byte differences. SignatureOf writes the bytes by note, then stretch, then band group, and
 * comparisons go position by position, so that order is part of what a signature means.
 * SimilarityIndex scans all its entries for each search and keeps only the best few in a sorted
 * list.
 */
#include "collection/sound_signature.h"

#include <algorithm>
#include <cmath>

namespace korvane::collection {

// Reads levels as one run of floats: all frames of the first note, then the next note, with the
// bands of a frame side by side. The frame count is derived from the size, and a sound with no
// frames gives a signature of zeros.
Signature SignatureOf(const fit::VoiceSound& sound, const fit::SoundMeasure& measure) {
    Signature signature{};
    const std::size_t bands = static_cast<std::size_t>(measure.bands);
    const std::size_t notes = fit::kReferenceNotes.size();
    const std::size_t frames = sound.levels.size() / (bands * notes);
    if (frames == 0)
        return signature;
    const std::size_t bandsPerGroup = bands / kSignatureBands;
    std::size_t at = 0;
    for (std::size_t note = 0; note < notes; ++note) {
        const float* levels = sound.levels.data() + note * frames * bands;
        for (std::size_t stretch = 0; stretch < kSignatureStretches; ++stretch) {
            const std::size_t first = frames * stretch / kSignatureStretches;
            // With 20 frames the stretches start at 0, 3, 6, 10, 13 and 16. With fewer frames than
            // stretches some would be empty, so each takes at least one frame, which keeps the
            // mean from dividing by zero.
            const std::size_t last =
                std::max(first + 1, frames * (stretch + 1) / kSignatureStretches);
            for (std::size_t group = 0; group < kSignatureBands; ++group) {
                double sum = 0.0;
                for (std::size_t frame = first; frame < last; ++frame) {
                    for (std::size_t band = group * bandsPerGroup;
                         band < (group + 1) * bandsPerGroup; ++band)
                        sum += levels[frame * bands + band];
                }
                const double mean = sum / static_cast<double>((last - first) * bandsPerGroup);
                // Quarter dB above the floor: 0-240 for the -60-0 dB the analysis gives.
                const double quarters = (mean - fit::kFloorDb) * 4.0;
                // Adding 0.5 before the cut rounds to the nearest: 17.7 dB above the floor is 70.8
                // quarters and gives 71.
                signature[at++] =
                    static_cast<std::uint8_t>(std::clamp(static_cast<int>(quarters + 0.5), 0, 255));
            }
        }
    }
    return signature;
}

int SignatureDistance(const Signature& a, const Signature& b) {
    int sum = 0;
    for (std::size_t i = 0; i < kSignatureSize; ++i)
        sum += std::abs(int{a[i]} - int{b[i]});
    return sum;
}

// Both vectors must grow together, since the bytes of entry i are found at i * kSignatureSize. An
// id added twice is held twice.
void SimilarityIndex::Add(std::int64_t id, const Signature& signature) {
    ids_.push_back(id);
    bytes_.insert(bytes_.end(), signature.begin(), signature.end());
}

std::vector<SimilarityIndex::Neighbour> SimilarityIndex::Nearest(const Signature& to,
                                                                 std::size_t count,
                                                                 std::int64_t except) const {
    std::vector<Neighbour> best;
    best.reserve(count + 1);
    const auto nearer = [](const Neighbour& a, const Neighbour& b) {
        return a.distance != b.distance ? a.distance < b.distance : a.id < b.id;
    };
    int worst = INT32_MAX;
    for (std::size_t i = 0; i < ids_.size(); ++i) {
        if (ids_[i] == except)
            continue;
        const std::uint8_t* bytes = bytes_.data() + i * kSignatureSize;
        int sum = 0;
        for (std::size_t b = 0; b < kSignatureSize; ++b)
            sum += std::abs(int{bytes[b]} - int{to[b]});
        // Only a larger sum is passed over: an equal distance may still win its place by a lower
        // id.
        if (best.size() == count && sum > worst)
            continue;
        const Neighbour candidate{ids_[i], sum};
        // Inserting at the upper bound keeps the list sorted, so the entry dropped when it grows
        // past count is the farthest.
        best.insert(std::upper_bound(best.begin(), best.end(), candidate, nearer), candidate);
        if (best.size() > count)
            best.pop_back();
        if (best.size() == count)
            worst = best.back().distance;
    }
    return best;
}

}  // namespace korvane::collection
