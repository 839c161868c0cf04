// Fitting a DX7 voice to the DX9: choosing the four operators, the DX9 algorithm and the
// slots that keep most of its sound, and folding into the kept fields what the DX9 would
// otherwise drop (velocity, keyboard scaling, fixed frequencies, extreme transpose). The
// result is a DX7-format record the DX9 loads and plays exactly as written, with a report
// of what was done, as data.
//
// The choice is made in two steps: every layout (which four of the six operators, which of
// the eight algorithms, which slot for each: 15 x 8 x 24) is scored by what it keeps of the
// original's structure, then the best few are rendered with the engine (a few more where
// none of them comes close) and the one that sounds closest to the original is kept, its
// levels then moved a few steps each where the render comes closer. What the DX9 plays of the voice
// today is always among the candidates, so a fit never sounds further from the original than
// leaving the voice alone (by the fit's own measure), and it replaces it only where it comes
// closer by more than that measure's own error (FitOptions::noFitMargin). Where the original
// sounds, a candidate that sounds silent is never chosen.
//
// Every decision rests on integer rendering and on arithmetic that rounds the same on every
// system (see sound_distance.h), so a voice fits to the same bytes everywhere. A fitted voice
// fits to itself, and a voice the DX9 already plays as the DX7 does comes back unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "voice/voice.h"

namespace korvane {

// Operators are numbered as on the panels: DX7 operators 1-6, DX9 operators 1-4 (the DX9's
// operator n is the DX7's operator n + 2).
struct FitKeptOperator {
    int dx7Operator = 0;
    int dx9Operator = 0;
};

struct FitDroppedOperator {
    int dx7Operator = 0;
    int level = 0;  // its output level in the original
};

struct FitLevelChange {
    int dx7Operator = 0;
    int from = 0;
    int to = 0;
};

// A fixed-frequency operator: the ratio that sounds its frequency at the reference key, or
// silence when no ratio comes within a quarter semitone.
struct FitFrequencyMove {
    int dx7Operator = 0;
    int fixedCentiHz = 0;  // the fixed frequency in hundredths of a hertz
    bool silenced = false;
    int coarse = 0;  // the ratio taken (coarse 0 = 0.5), when not silenced
    int fine = 0;
};

struct FitTransposeMove {
    int from = 0;
    int to = 0;
    int octavesIntoRatios = 0;  // > 0: ratios raised, < 0: lowered, by whole octaves
    bool clamped = false;       // no octave move: the transpose was clamped instead
    // 0 when the ratios took the octaves exactly; else the largest distance, in cents, from a
    // moved ratio to the nearest one that exists (at most a quarter semitone).
    int ratioErrorCents = 0;
};

struct FitFeedbackChange {
    int from = 0;
    int to = 0;
};

// A byte outside its field's range, and the value the DX9 reads it as (each field masked to
// its bits, then clamped to its range).
struct FitOutOfRangeByte {
    std::size_t offset = 0;
    std::uint8_t value = 0;
    std::uint8_t readAs = 0;
};

enum class FitOutcome {
    NothingNeeded,  // the DX9 plays the voice as the DX7 does: returned unchanged
    // The DX9 plays the voice as written and no fit sounds closer to the original by more
    // than the listening's own error: returned unchanged.
    NoCloserFit,
    Fitted,
};

struct FitReport {
    FitOutcome outcome = FitOutcome::NothingNeeded;
    int dx7Algorithm = 1;  // of the original, 1-32
    int dx9Algorithm = 1;  // of the result, 1-8
    // True when the result is what the DX9 plays of the voice today, cleaned of what it
    // drops: no other layout sounded closer.
    bool keptAsTheDx9PlaysIt = false;
    std::vector<FitKeptOperator> kept;  // in DX9 operator order
    std::vector<FitDroppedOperator> dropped;
    std::vector<FitLevelChange> levelChanges;
    std::vector<FitFrequencyMove> frequencyMoves;
    std::optional<FitTransposeMove> transpose;
    std::optional<FitFeedbackChange> feedback;
    std::vector<FitOutOfRangeByte> outOfRange;
    // How far from the original (see sound_distance.h) what the DX9 plays of the voice
    // today is (for a voice it refuses: the same voice on the DX9 algorithm closest to its
    // own, operators 6-3 in place), and what it plays of the result.
    double lossBefore = 0.0;
    double lossAfter = 0.0;
    // The thorough fit's moves beyond the fast fit (FitOptions::thorough): each one step of a
    // level, rate, ratio, detune or the feedback that came closer.
    int searchMoves = 0;
};

struct FitResult {
    PackedVoice voice;
    FitReport report;
};

// Which measure the report's losses use: the cheaper one the fit compares its candidates
// with, or the full loss measure (three full-length renders more: what the user is shown).
enum class FitLossReport { CheckMeasure, FullMeasure };

struct FitOptions {
    FitLossReport lossReport = FitLossReport::CheckMeasure;
    int renderedCandidates = 6;  // structural best layouts rendered besides today's sound
    int furtherCandidates = 10;  // rendered next when none of those comes close
    int tuningRenders = 16;      // renders spent moving the chosen layout's levels
    // The levels move only where the chosen layout's loss, by the fit's own measure, is above
    // this: closer fits gained almost nothing from the moves, which were half of their time.
    double tuneAboveLoss = 0.15;
    // A fit replaces what the DX9 plays today only when the fit's listening finds it closer by
    // more than this: how far the fit's 16 kHz measure and the full one disagree on a fit's
    // gain (docs/performance.md).
    double noFitMargin = 0.02;
    // The thorough fit: after the fast fit, a search over the kept operators' levels, envelope
    // rates and levels, ratios and detune and the feedback, the listening its objective, at
    // most `thoroughRenders` records heard. It keeps the fast fit where it finds nothing closer.
    bool thorough = false;
    int thoroughRenders = 600;
    // At most this many threads listen at once (0: one per processor). The result is the
    // same whatever the number; the fuzzer fits on one.
    int threads = 0;
};

FitResult FitToDx9(const PackedVoice& voice, const FitOptions& options = {});

// The record as the DX9 reads it (ReadVoice: every field through the parameter table, seven
// bits held to its range, unused bits cleared). Each byte that changed is listed in `outOfRange`
// when given.
PackedVoice ReadAsDx9Would(const PackedVoice& voice,
                           std::vector<FitOutOfRangeByte>* outOfRange = nullptr);

// What the DX9 plays of a voice today, as a record it loads (the baseline the fit is judged
// against): the voice after the DX9's round trip with its name kept; for a voice it refuses,
// operators 6-3 in place on the DX9 algorithm whose structure is closest to the voice's own.
PackedVoice Dx9PlaysToday(const PackedVoice& voice);

}  // namespace korvane
