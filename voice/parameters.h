// The voice's parameters: one row for every field of the DX7-format record, the only place
// that knows where a field lives in both layouts, its range, how the DX9's panel names and
// shows it, and what the DX9 does with it. Pack and unpack, the engine, the DX9's round trip
// and the fit all read and write fields through these rows, so that they agree on every byte.
//
// How a field is read, by every reader alike: its bits, as the layout places them; then the
// low seven bits, since a SysEx data byte carries no more (a byte of 128 or more in a file
// reaches the DX9 without its top bit); then held to the field's range, as the engine plays
// it. The DX9's firmware stores some values above the range unclamped and then reads past its
// own tables, which cannot be reproduced; the record Korvane writes holds the value it plays.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "voice/voice.h"

namespace korvane {

enum class ParameterKind {
    EgRate,
    EgLevel,
    BreakPoint,
    LeftDepth,
    RightDepth,  // the DX9's level scaling
    LeftCurve,
    RightCurve,
    RateScaling,
    AmpModSensitivity,
    VelocitySensitivity,
    OutputLevel,
    OscillatorMode,
    Coarse,
    Fine,
    Detune,
    PitchEgRate,
    PitchEgLevel,
    Algorithm,
    Feedback,
    OscKeySync,
    LfoSpeed,
    LfoDelay,
    LfoPitchDepth,
    LfoAmpDepth,
    LfoKeySync,
    LfoWave,
    PitchModSensitivity,
    Transpose,
    NameCharacter,
};

// How a value is shown and typed.
enum class ParameterDisplay {
    Number,      // "35"
    Ratio,       // a coarse frequency: "0.50", "1.00" ... "31.00"
    Detune,      // "-7" ... "0" ... "+7" (7 is centre)
    Note,        // transpose: "C1" ... "C5" (24 is C3)
    BreakPoint,  // "A-1" ... "C8"
    Curve,       // "-LIN", "-EXP", "+EXP", "+LIN"
    Wave,        // "TRIANGLE" ... "SAMPLE/HOLD"
    OnOff,       // "OFF", "ON"
    Mode,        // "RATIO", "FIXED"
    Algorithm,   // the DX9's own number 1-8, or "DX7 n" for one it refuses
    Character,   // one character of the name
};

// What the DX9 does with a field of a voice it loads.
enum class Dx9Treatment {
    Kept,     // played and sent back as the record holds it
    Dropped,  // replaced by the DX9's own value (`dx9Value`)
    Changed,  // kept, but some values are changed (transpose raised, a refused algorithm)
};

struct Parameter {
    std::string_view name;       // as the command line and the editor name it: "op1.level"
    std::string_view panelName;  // as the DX9's panel shows it (the DX7's for one it lacks)
    ParameterKind kind;
    int dx7Operator;  // 1-6; 0 for a field of the whole voice
    int index;        // envelope stage 1-4, name character 1-10; else 0
    std::size_t packedOffset;
    unsigned shift;              // within the packed byte
    unsigned width;              // bits in the packed byte (8 for a byte of its own)
    std::size_t unpackedOffset;  // also its DX7 parameter-change number
    int high;                    // the lowest value of every field is 0
    ParameterDisplay display;
    Dx9Treatment dx9;
    int dx9Value;  // what the DX9 sends back in place of a dropped field
    // The DX9 takes a change of this field, sent as a parameter change, only at the next
    // note-on (output level, level scaling): held notes keep the old value.
    bool dx9AtNextNote;
};

inline constexpr std::size_t kParameterCount = kUnpackedVoiceSize;
// The DX9's operator on/off switches: not a field of the record, only a parameter change.
inline constexpr int kOperatorOnOffNumber = 155;
// DX9 operator n (1-4) is DX7 operator n + 2.
inline constexpr int kDx9OperatorOffset = 2;

// Every field, in the order of the unpacked record: row i has unpacked offset i.
std::span<const Parameter> Parameters();
const Parameter& ParameterAt(std::size_t unpackedOffset);
// A field of DX7 operator `dx7Operator` (1-6) by its offset in an unpacked operator block.
const Parameter& OperatorParameter(int dx7Operator, std::size_t blockOffset);
const Parameter* FindParameter(std::string_view name);

// The field's bits as the layout places them, before any range is applied.
int ParameterBits(const PackedVoice& voice, const Parameter& parameter);
// The value every reader takes: seven bits, held to the range.
int ReadParameter(const PackedVoice& voice, const Parameter& parameter);
int ReadParameter(const UnpackedVoice& voice, const Parameter& parameter);
inline int ReadParameter(const PackedVoice& voice, std::size_t unpackedOffset) {
    return ReadParameter(voice, ParameterAt(unpackedOffset));
}
// Writes a value into the field's bits; the caller keeps it within the range.
void WriteParameter(PackedVoice& voice, const Parameter& parameter, int value);
void WriteParameter(UnpackedVoice& voice, const Parameter& parameter, int value);

// The record as every reader reads it: each field's value written back, unused bits cleared.
PackedVoice ReadVoice(const PackedVoice& voice);

// Whether the DX9 plays this field: a field of operators 3-6 or of the whole voice it keeps.
bool Dx9Edits(const Parameter& parameter);
// The values the DX9 can hold, for the editor and the command line: the field's range, but
// transpose C2-C4 (12-36) and the algorithm only its eight.
int Dx9Lowest(const Parameter& parameter);
int Dx9Highest(const Parameter& parameter);
bool Dx9Allows(const Parameter& parameter, int value);

std::string FormatParameter(const Parameter& parameter, int value);
// A typed value in the shown form (case does not matter), or a plain number where the form is
// a number; nothing for a text that is neither.
std::optional<int> ParseParameter(const Parameter& parameter, std::string_view text);
// The values the DX9 allows, as shown: "0-99", "C2-C4", "-7 to +7", "1-8".
std::string Dx9RangeText(const Parameter& parameter);

// Sets one parameter from "NAME=VALUE" (the value as shown, see ParseParameter; "name=TEXT"
// sets the name, up to ten ASCII characters, blank-padded). Only what the DX9 plays can be set,
// within the DX9's range. Gives nothing on success, else the message for the user, naming the
// parameter and its range.
std::optional<std::string> AssignParameter(PackedVoice& voice, std::string_view assignment);

// A DX7-format voice parameter change, `F0 43 1n gg pp dd F7` (n the channel 0-15).
std::array<std::uint8_t, 7> ParameterChangeMessage(int channel, int number, int value);
// What the DX9 does with a parameter change: whether it takes it (the field is one it keeps,
// an algorithm one of its eight, a transpose 12-36); a taken change is written into `voice`.
bool ApplyDx9ParameterChange(UnpackedVoice& voice, int number, int value);

}  // namespace korvane
