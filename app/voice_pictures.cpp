/*
 * Turns a voice into pictures made of boxes, lines and labels. The algorithm picture is worked out
 * from the engine's routing table alone. The envelope and scaling pictures instead build a probe
 * voice in which one operator sounds as a steady tone, render it through the engine and read the
 * peaks of the samples. Both divide by a reference peak, so their curves run from 0 to 1 with y
 * pointing down. The envelope's reference is rendered once and then kept; the scaling picture
 * renders its own for each key.
 */
#include "app/voice_pictures.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "sound/algorithms.h"
#include "sound/engine.h"
#include "voice/dx9.h"
#include "voice/parameters.h"

namespace korvane {

namespace {

constexpr int kDx9Operators = 4;
constexpr double kBox = 20;     // a box's width and height
constexpr double kGap = 12;     // between boxes
constexpr double kBus = 10;     // from the bottom row down to the output line
constexpr int kProbeBlock = 6;  // the probe sounds in DX7 operator 6's place

// The DX9's 1-4 become the DX7's 3-6, the numbering that the engine's tables and the voice format
// use.
int Dx7Operator(int dx9Operator) {
    return dx9Operator + kDx9OperatorOffset;
}

// Note 36 gives 36 / 12 - 2 = 1, so "C1", and 60 gives "C3". `midi` must not be negative, or the
// remainder would index before the table.
std::string NoteName(int midi) {
    constexpr const char* kNames[] = {"C",  "C#", "D",  "D#", "E",  "F",
                                      "F#", "G",  "G#", "A",  "A#", "B"};
    return std::string(kNames[midi % 12]) + std::to_string(midi / 12 - 2);
}

// The highest sample magnitude of `samples` in [first, last).
int Peak(const std::vector<std::int16_t>& samples, std::size_t first, std::size_t last) {
    int peak = 0;
    for (std::size_t i = first; i < last && i < samples.size(); ++i)
        peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
    return peak;
}

}  // namespace

Picture AlgorithmPicture(int dx7Algorithm) {
    const sound::Algorithm& algorithm =
        sound::kAlgorithms[static_cast<std::size_t>(std::clamp(dx7Algorithm, 0, 31))];
    // Row 0 is the carriers'; a modulator sits one row above the highest it modulates. DX7
    // operators 3-6 are the DX9's 1-4; links from the dropped operators 1 and 2 are not shown.
    std::array<int, kDx9Operators + 1> row{};
    // A target's row must be final before its modulators use it, hence the ascending order. If 2
    // modulates 1, 3 modulates 2, and 4 modulates both 1 and 3, the rows are 0, 1, 2 and 3:
    // operator 4 goes above the higher of its targets. Index 0 of the arrays is unused and stays
    // 0.
    for (int op = 1; op <= kDx9Operators; ++op) {  // DX9 order: lower DX7 numbers first
        const int dx7 = Dx7Operator(op);
        for (int target = 1; target < op; ++target) {
            if (algorithm.modulators[static_cast<std::size_t>(Dx7Operator(target) - 1)] &
                (1u << (dx7 - 1)))
                row[static_cast<std::size_t>(op)] = std::max(
                    row[static_cast<std::size_t>(op)], row[static_cast<std::size_t>(target)] + 1);
        }
    }
    const int rows = *std::max_element(row.begin(), row.end()) + 1;
    std::array<int, kDx9Operators + 1> column{};
    std::array<int, kDx9Operators + 1> perRow{};
    int columns = 0;
    for (int op = 1; op <= kDx9Operators; ++op) {
        // Operators sharing a row take columns from the left in number order; the widest row sets
        // the picture's width. Four operators on one row give columns 0-3 and a width of 4 * 32 +
        // 12 = 140.
        column[static_cast<std::size_t>(op)] = perRow[static_cast<std::size_t>(row[op])]++;
        columns = std::max(columns, perRow[static_cast<std::size_t>(row[op])]);
    }

    Picture picture;
    picture.width = columns * (kBox + kGap) + kGap;
    picture.height = rows * (kBox + kGap) + kBus + kGap;
    const auto boxOf = [&](int op) -> PictureBox {
        const double x = kGap + column[static_cast<std::size_t>(op)] * (kBox + kGap);
        const double y = kGap + (rows - 1 - row[static_cast<std::size_t>(op)]) * (kBox + kGap);
        // Read from the algorithm's mask and not from the row: an operator whose only targets are
        // dropped ones also stays on row 0 without being a carrier.
        const bool carrier = (algorithm.carriers & (1u << (Dx7Operator(op) - 1))) != 0;
        return {x, y, kBox, kBox, std::to_string(op), carrier};
    };
    for (int op = 1; op <= kDx9Operators; ++op)
        picture.boxes.push_back(boxOf(op));
    for (int op = 1; op <= kDx9Operators; ++op) {
        const PictureBox from = boxOf(op);
        for (int target = 1; target <= kDx9Operators; ++target) {
            if (algorithm.modulators[static_cast<std::size_t>(Dx7Operator(target) - 1)] &
                (1u << (Dx7Operator(op) - 1))) {
                const PictureBox to = boxOf(target);
                picture.lines.push_back(
                    {{from.x + kBox / 2, from.y + kBox}, {to.x + kBox / 2, to.y}});
            }
        }
    }
    // The bottom boxes end one gap short of rows * 32 + 12, and the line lies 10 below them. With
    // one row the boxes end at 32 and the line is at 42.
    const double busY = kGap + rows * (kBox + kGap) - kGap + kBus;
    // Start values are crossed over, so with no carrier busRight stays below busLeft and no output
    // line is drawn. A single carrier gives a line of no length.
    double busLeft = picture.width;
    double busRight = 0;
    for (const PictureBox& box : picture.boxes) {
        if (!box.carrier)
            continue;
        picture.lines.push_back({{box.x + kBox / 2, box.y + kBox}, {box.x + kBox / 2, busY}});
        busLeft = std::min(busLeft, box.x + kBox / 2);
        busRight = std::max(busRight, box.x + kBox / 2);
    }
    if (busRight >= busLeft)
        picture.lines.push_back({{busLeft, busY}, {busRight, busY}});
    // The feedback loop: out of the right side of the operator fed back, round and into the
    // top of the one that takes it.
    const int fromOp = algorithm.feedbackFrom - kDx9OperatorOffset;
    const int intoOp = algorithm.feedbackInto - kDx9OperatorOffset;
    // An end that falls on dropped operator 1 or 2 comes out below 1, and the loop is left out.
    if (fromOp >= 1 && intoOp >= 1) {
        const PictureBox from = boxOf(fromOp);
        const PictureBox into = boxOf(intoOp);
        // The loop runs 4 units clear of the box further right and 4 above the receiving box,
        // which keeps it within the 12-unit gaps. It also works when an operator feeds itself.
        const double side = std::max(from.x, into.x) + kBox + kGap / 3;
        const double top = into.y - kGap / 3;
        picture.lines.push_back({{from.x + kBox, from.y + kBox / 2},
                                 {side, from.y + kBox / 2},
                                 {side, top},
                                 {into.x + kBox / 2, top},
                                 {into.x + kBox / 2, into.y}});
    }
    return picture;
}

// Copies the chosen operator into block 6, mutes the other five, then overrides whatever would
// disturb the measurement. The overrides must follow the copy, or the voice's own values would
// replace them. An operator number outside 1-4 is clamped.
PackedVoice OperatorProbe(const PackedVoice& voice, int dx9Operator) {
    PackedVoice probe{};
    const int source = Dx7Operator(std::clamp(dx9Operator, 1, kDx9Operators));
    for (int op = 1; op <= 6; ++op) {
        for (std::size_t field = 0; field < unpacked::kOperatorBlockSize; ++field) {
            const Parameter& into = OperatorParameter(op, field);
            int value = op == kProbeBlock ? ReadParameter(voice, OperatorParameter(source, field))
                                          : into.dx9Value;
            // With every operator a carrier, the other five would be heard unless their output
            // level is 0.
            if (op != kProbeBlock && field == unpacked::kOutputLevel)
                value = 0;
            WriteParameter(probe, into, value);
        }
    }
    // A fixed 1 kHz (ten to the power 3): every frame of the picture holds whole periods.
    WriteParameter(probe, OperatorParameter(kProbeBlock, unpacked::kOscillatorMode), 1);
    WriteParameter(probe, OperatorParameter(kProbeBlock, unpacked::kCoarse), 3);
    WriteParameter(probe, OperatorParameter(kProbeBlock, unpacked::kFine), 0);
    WriteParameter(probe, OperatorParameter(kProbeBlock, unpacked::kDetune), 7);
    WriteParameter(probe, OperatorParameter(kProbeBlock, unpacked::kAmpModSensitivity), 0);
    // None of these values comes from the voice, so its LFO and feedback settings cannot move the
    // measured level. The algorithm and transpose are written afterwards because this loop
    // overwrites them too.
    for (const Parameter& p : Parameters()) {
        if (p.dx7Operator == 0)
            WriteParameter(probe, p, p.dx9 == Dx9Treatment::Dropped ? p.dx9Value : 0);
    }
    WriteParameter(probe, ParameterAt(unpacked::kAlgorithm), 31);  // every operator a carrier
    // The pitch is fixed, so the transpose does not change the tone, but it still shifts the key
    // that keyboard scaling works from.
    WriteParameter(probe, ParameterAt(unpacked::kTranspose),
                   ReadParameter(voice, unpacked::kTranspose));
    return probe;
}

// Rendered on the first call and kept, since it depends on no voice. The eight writes cover four
// rates and the four levels that follow them.
int FullProbeLevel() {
    static const int level = [] {
        PackedVoice full{};
        for (std::size_t i = 0; i < 8; ++i)
            WriteParameter(full, OperatorParameter(Dx7Operator(1), unpacked::kEgRate1 + i), 99);
        WriteParameter(full, OperatorParameter(Dx7Operator(1), unpacked::kOutputLevel), 99);
        WriteParameter(full, ParameterAt(unpacked::kTranspose), 24);
        const std::vector<std::int16_t> samples =
            sound::RenderNote(OperatorProbe(full, 1), {60, 127, 50, 0, kEnvelopeSampleRate});
        // Only the second half is measured, to leave out the attack. The result is at least 1
        // because EnvelopePicture divides by it.
        return std::max(1, Peak(samples, samples.size() / 2, samples.size()));
    }();
    return level;
}

// The curve is the first line in the picture and the key-off mark the second. The level is linear
// in sample magnitude: a frame peaking at half the reference is drawn at y = 0.5.
Picture EnvelopePicture(const PackedVoice& voice, int dx9Operator, const EnvelopeNote& note) {
    const std::vector<std::int16_t> samples = sound::RenderNote(
        OperatorProbe(voice, dx9Operator), {note.note, note.velocity, note.holdMilliseconds,
                                            note.releaseMilliseconds, kEnvelopeSampleRate});
    const double full = FullProbeLevel();
    Picture picture;
    picture.width = (note.holdMilliseconds + note.releaseMilliseconds) / 1000.0;
    picture.height = kEnvelopeHeight;
    std::vector<PicturePoint> curve;
    // Each point sits at the start of its frame, 0.005 s apart; with a hold of 1000 ms, frame 200
    // starts at sample 8000, exactly on the key-off line. Peaks above the reference are cut to 1.
    for (std::size_t first = 0; first < samples.size(); first += kEnvelopeFrameSamples) {
        const double level =
            std::min(1.0, Peak(samples, first, first + kEnvelopeFrameSamples) / full);
        curve.push_back(
            {static_cast<double>(first) / kEnvelopeSampleRate, kEnvelopeHeight * (1.0 - level)});
    }
    picture.lines.push_back(std::move(curve));
    const double keyOff = note.holdMilliseconds / 1000.0;
    picture.lines.push_back({{keyOff, 0}, {keyOff, kEnvelopeHeight}});
    picture.labels.push_back({{keyOff, 0}, "key off"});
    return picture;
}

// Renders each of the 61 keys twice, with and without scaling, and plots the ratio, so whatever
// affects both renderings alike cancels out.
Picture ScalingPicture(const PackedVoice& voice, int dx9Operator) {
    // The operator held at full envelope with its output level and scaling, against the same
    // without the scaling.
    PackedVoice held = voice;
    const int op = Dx7Operator(std::clamp(dx9Operator, 1, kDx9Operators));
    for (std::size_t i = 0; i < 8; ++i)
        WriteParameter(held, OperatorParameter(op, unpacked::kEgRate1 + i), 99);
    // Replaces the voice's own output level, so an operator turned right down still shows its
    // scaling.
    WriteParameter(held, OperatorParameter(op, unpacked::kOutputLevel), 99);
    PackedVoice plain = held;
    WriteParameter(plain, OperatorParameter(op, unpacked::kRightDepth), 0);
    WriteParameter(plain, OperatorParameter(op, unpacked::kLeftDepth), 0);
    const auto level = [&](const PackedVoice& v, int key) {
        // The transpose moves the keys the scaling sees; the picture is over the keys played.
        const std::vector<std::int16_t> samples = sound::RenderNote(
            OperatorProbe(v, dx9Operator), {key, 127, 16, 0, kEnvelopeSampleRate});
        return Peak(samples, samples.size() / 2, samples.size());
    };
    Picture picture;
    picture.width = kHighestKey - kLowestKey;
    picture.height = 1.0;
    std::vector<PicturePoint> curve;
    for (int key = kLowestKey; key <= kHighestKey; ++key) {
        // The divisor is at least 1, so a silent reference gives 0 and no division by zero.
        // Scaling that raises the level is cut to 1 and drawn flat along the top.
        const double kept =
            std::min(1.0, static_cast<double>(level(held, key)) / std::max(1, level(plain, key)));
        curve.push_back({static_cast<double>(key - kLowestKey), 1.0 - kept});
        // True for 36, 48, 60, 72, 84 and 96, which puts the labels C1 to C6 at x = 0, 12 and so
        // on up to 60.
        if (key % 12 == 0)
            picture.labels.push_back({{static_cast<double>(key - kLowestKey), 1.0}, NoteName(key)});
    }
    picture.lines.push_back(std::move(curve));
    return picture;
}

}  // namespace korvane
