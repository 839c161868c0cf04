// The voice editor's pictures as descriptions, built without a window: boxes, lines, point
// lists and labels in the picture's own units (x to the right, y downwards). Each window only
// paints them. The envelope and the level-scaling curve are measured from the engine's own
// rendering, so that what is shown is what is heard.
#pragma once

#include <string>
#include <vector>

#include "voice/voice.h"

namespace korvane {

struct PicturePoint {
    double x = 0;
    double y = 0;
};

struct PictureBox {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    std::string label;
    bool carrier = false;
};

struct PictureLabel {
    PicturePoint at;  // the text's centre
    std::string text;
};

struct Picture {
    double width = 0;
    double height = 0;
    std::vector<PictureBox> boxes;
    // Each an open line through its points: links, the feedback loop, a curve.
    std::vector<std::vector<PicturePoint>> lines;
    std::vector<PictureLabel> labels;
};

// The DX9's four operators in the algorithm of byte `dx7Algorithm` (0-31): each a box labelled
// with the DX9's number, a link from each modulator down to what it modulates, the feedback
// loop, and the carriers on the bottom row, joined to the output line below them.
Picture AlgorithmPicture(int dx7Algorithm);

struct EnvelopeNote {
    int note = 60;
    int velocity = 100;
    int holdMilliseconds = 1000;
    int releaseMilliseconds = 1000;
};

// The envelope of DX9 operator `dx9Operator` (1-4) as the engine runs it at `note`: its level
// against time, key on at 0, key off after the hold. x is seconds, y the level from 0 (silent,
// at the bottom: y = height) to 1 (a full-level carrier, y = 0), so the output level is its
// height. One point a frame of kEnvelopeFrameSamples at kEnvelopeSampleRate: the highest level
// within it.
inline constexpr int kEnvelopeSampleRate = 8000;
inline constexpr int kEnvelopeFrameSamples = 40;  // 5 ms
inline constexpr double kEnvelopeHeight = 1.0;
Picture EnvelopePicture(const PackedVoice& voice, int dx9Operator, const EnvelopeNote& note);

// The operator alone, as the engine renders it for the pictures: a carrier at a fixed 1 kHz
// with the operator's envelope, output level, rate scaling and keyboard level scaling, and
// nothing else sounding.
PackedVoice OperatorProbe(const PackedVoice& voice, int dx9Operator);
// The level of a full-level carrier held at its peak: the envelope picture's 1.
int FullProbeLevel();

// The level that keyboard level scaling leaves of DX9 operator `dx9Operator` at each key of
// the DX9's keyboard (C1-C6, MIDI notes 36-96): x is the note, y from 0 (silent, at the
// bottom) to 1 (nothing taken away, at the top), with a label at every C.
inline constexpr int kLowestKey = 36;
inline constexpr int kHighestKey = 96;
Picture ScalingPicture(const PackedVoice& voice, int dx9Operator);

}  // namespace korvane
