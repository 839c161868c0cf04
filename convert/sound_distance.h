// How far one rendered voice sounds from another: the mean absolute difference of their
// log-mel spectrograms over three reference notes, and the loss, that distance divided by the
// distance from the first voice to silence (0 the same sound, 1 as far as silence).
//
// Every figure that decides something must come out the same on every system, and the last
// bits of std::log, std::exp and std::cos differ between C libraries. So nothing here calls
// them: logarithms and powers are built from bit operations and + - * / only, and the FFT's
// twiddles from half-angle square roots, which IEEE arithmetic rounds the same everywhere.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "voice/voice.h"

namespace korvane::fit {

// log2(x) for x > 0 and 2^x, to within a few units in the last place, identical everywhere.
double Log2(double x);
double Exp2(double x);

// What is rendered and how it is analysed.
struct SoundMeasure {
    int sampleRate;
    int holdMilliseconds;
    int releaseMilliseconds;
    int frameSize;  // a power of two
    int hop;
    int bands;
    double lowestHz;
    double highestHz;  // lowered to half the sample rate when above it
};

// The measure the loss is defined by: 80 mel bands 20 Hz-20 kHz, 2048-sample Hann frames,
// hop 512, notes held 1.0 s and released 0.5 s at 44.1 kHz.
inline constexpr SoundMeasure kLossMeasure{44100, 1000, 500, 2048, 512, 80, 20.0, 20000.0};
// The fit's own comparisons: the same notes at 16 kHz, 1024-sample frames with hop 512 and 40
// bands up to 8 kHz, about a sixth of the work. Shorter notes or a lower rate ranked the
// candidates worse (mean factory loss 0.265 against 0.184 at 11 kHz and 0.75 s).
inline constexpr SoundMeasure kCheckMeasure{16000, 1000, 500, 1024, 512, 40, 20.0, 8000.0};

inline constexpr std::array<int, 3> kReferenceNotes = {48, 60, 72};
inline constexpr int kReferenceVelocity = 100;
// Band levels are in dB under a sine four times as loud as one full-level carrier, and nothing
// counts below this.
inline constexpr double kFloorDb = -60.0;

// One voice's three reference notes, rendered and analysed.
struct VoiceSound {
    std::vector<std::int16_t> samples;  // the three notes one after the other
    std::vector<float> levels;          // dB per band and frame, note after note
};

class SoundAnalyzer {
  public:
    explicit SoundAnalyzer(const SoundMeasure& measure);
    ~SoundAnalyzer();
    SoundAnalyzer(const SoundAnalyzer&) = delete;
    SoundAnalyzer& operator=(const SoundAnalyzer&) = delete;

    const SoundMeasure& Measure() const;
    // Renders the record exactly as given (pass it through sound::VoiceToRender first to
    // hear what a DX9 plays) and analyses it.
    // At most `threads` threads (this one included) render and analyse at once; 0 is one per
    // processor. The sounds are the same whatever the number.
    VoiceSound Listen(const PackedVoice& voice, int threads = 0) const;
    // Listen for each record, the notes shared out over the machine's processors; the sounds
    // come back in the records' order, the same as Listen's one by one. Safe to call from
    // several threads at once: the analyzer changes nothing after its construction.
    std::vector<VoiceSound> ListenAll(std::span<const PackedVoice> voices, int threads = 0) const;
    // The band levels of one note's samples.
    std::vector<float> Analyze(std::span<const std::int16_t> samples) const;

  private:
    struct Tables;
    std::unique_ptr<Tables> tables_;
};

// The mean absolute difference in dB of two analyses made with one measure.
double Distance(const VoiceSound& a, const VoiceSound& b);
// The distance from `sound` to silence (every band at the floor).
double DistanceToSilence(const VoiceSound& sound);
// Distance(original, other) / DistanceToSilence(original); 0 when both are silent, 1 when
// only the original is.
double Loss(const VoiceSound& original, const VoiceSound& other);

}  // namespace korvane::fit
