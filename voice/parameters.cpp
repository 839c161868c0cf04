#include "voice/parameters.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>

#include "voice/dx9.h"

namespace korvane {

namespace {

using K = ParameterKind;
using D = ParameterDisplay;
using T = Dx9Treatment;

// One field of an operator block: its offset in the unpacked block, in the packed block, its
// bits, range, form, names and what the DX9 does with it in operators 3-6.
struct OperatorField {
    K kind;
    int stage;
    std::size_t packed;
    unsigned shift;
    unsigned width;
    int high;
    D display;
    T dx9;
    int dx9Value;
    bool atNextNote;
    std::string_view suffix;
    std::string_view panel;
};

constexpr OperatorField kOperatorFields[unpacked::kOperatorBlockSize] = {
    {K::EgRate, 1, 0, 0, 8, 99, D::Number, T::Kept, 0, false, "eg.rate1", "EG RATE 1"},
    {K::EgRate, 2, 1, 0, 8, 99, D::Number, T::Kept, 0, false, "eg.rate2", "EG RATE 2"},
    {K::EgRate, 3, 2, 0, 8, 99, D::Number, T::Kept, 0, false, "eg.rate3", "EG RATE 3"},
    {K::EgRate, 4, 3, 0, 8, 99, D::Number, T::Kept, 0, false, "eg.rate4", "EG RATE 4"},
    {K::EgLevel, 1, 4, 0, 8, 99, D::Number, T::Kept, 0, false, "eg.level1", "EG LEVEL 1"},
    {K::EgLevel, 2, 5, 0, 8, 99, D::Number, T::Kept, 0, false, "eg.level2", "EG LEVEL 2"},
    {K::EgLevel, 3, 6, 0, 8, 99, D::Number, T::Kept, 0, false, "eg.level3", "EG LEVEL 3"},
    {K::EgLevel, 4, 7, 0, 8, 99, D::Number, T::Kept, 0, false, "eg.level4", "EG LEVEL 4"},
    {K::BreakPoint, 0, 8, 0, 8, 99, D::BreakPoint, T::Dropped, dx9::kBreakPoint, false,
     "breakpoint", "BREAK POINT"},
    {K::LeftDepth, 0, 9, 0, 8, 99, D::Number, T::Dropped, dx9::kLeftDepth, false, "leftdepth",
     "LEFT DEPTH"},
    {K::RightDepth, 0, 10, 0, 8, 99, D::Number, T::Kept, 0, true, "scaling", "KEYBOARD SCALING"},
    {K::LeftCurve, 0, 11, 0, 2, 3, D::Curve, T::Dropped, 0, false, "leftcurve", "LEFT CURVE"},
    {K::RightCurve, 0, 11, 2, 2, 3, D::Curve, T::Dropped, 1, false, "rightcurve", "RIGHT CURVE"},
    {K::RateScaling, 0, 12, 0, 3, 7, D::Number, T::Kept, 0, false, "ratescaling", "RATE SCALING"},
    {K::AmpModSensitivity, 0, 13, 0, 2, 3, D::Number, T::Kept, 0, false, "ams", "AMP MOD SENS"},
    {K::VelocitySensitivity, 0, 13, 2, 3, 7, D::Number, T::Dropped, 0, false, "velocity",
     "KEY VELOCITY"},
    {K::OutputLevel, 0, 14, 0, 8, 99, D::Number, T::Kept, 0, true, "level", "OUTPUT LEVEL"},
    // The DX9 keeps the mode bit's neighbours, bits 1-6, as its coarse frequency.
    {K::OscillatorMode, 0, 15, 0, 1, 1, D::Mode, T::Dropped, 0, false, "mode", "OSC MODE"},
    {K::Coarse, 0, 15, 1, 6, 31, D::Ratio, T::Kept, 0, false, "coarse", "FREQ COARSE"},
    {K::Fine, 0, 16, 0, 8, 99, D::Number, T::Kept, 0, false, "fine", "FREQ FINE"},
    {K::Detune, 0, 12, 3, 4, 14, D::Detune, T::Kept, 0, false, "detune", "DETUNE"},
};

struct VoiceField {
    K kind;
    int index;
    std::size_t packed;
    unsigned shift;
    unsigned width;
    int high;
    D display;
    T dx9;
    int dx9Value;
    std::string_view name;
    std::string_view panel;
};

constexpr VoiceField kVoiceFields[] = {
    {K::PitchEgRate, 1, 102, 0, 8, 99, D::Number, T::Dropped, dx9::kPitchEgRate, "pitcheg.rate1",
     "PITCH EG RATE 1"},
    {K::PitchEgRate, 2, 103, 0, 8, 99, D::Number, T::Dropped, dx9::kPitchEgRate, "pitcheg.rate2",
     "PITCH EG RATE 2"},
    {K::PitchEgRate, 3, 104, 0, 8, 99, D::Number, T::Dropped, dx9::kPitchEgRate, "pitcheg.rate3",
     "PITCH EG RATE 3"},
    {K::PitchEgRate, 4, 105, 0, 8, 99, D::Number, T::Dropped, dx9::kPitchEgRate, "pitcheg.rate4",
     "PITCH EG RATE 4"},
    {K::PitchEgLevel, 1, 106, 0, 8, 99, D::Number, T::Dropped, dx9::kPitchEgLevel, "pitcheg.level1",
     "PITCH EG LEVEL 1"},
    {K::PitchEgLevel, 2, 107, 0, 8, 99, D::Number, T::Dropped, dx9::kPitchEgLevel, "pitcheg.level2",
     "PITCH EG LEVEL 2"},
    {K::PitchEgLevel, 3, 108, 0, 8, 99, D::Number, T::Dropped, dx9::kPitchEgLevel, "pitcheg.level3",
     "PITCH EG LEVEL 3"},
    {K::PitchEgLevel, 4, 109, 0, 8, 99, D::Number, T::Dropped, dx9::kPitchEgLevel, "pitcheg.level4",
     "PITCH EG LEVEL 4"},
    {K::Algorithm, 0, 110, 0, 8, 31, D::Algorithm, T::Changed, 0, "algorithm", "ALGORITHM"},
    {K::Feedback, 0, 111, 0, 3, 7, D::Number, T::Kept, 0, "feedback", "FEEDBACK"},
    {K::OscKeySync, 0, 111, 3, 1, 1, D::OnOff, T::Kept, 0, "oscsync", "OSC SYNC"},
    {K::LfoSpeed, 0, 112, 0, 8, 99, D::Number, T::Kept, 0, "lfo.speed", "LFO SPEED"},
    {K::LfoDelay, 0, 113, 0, 8, 99, D::Number, T::Kept, 0, "lfo.delay", "LFO DELAY"},
    {K::LfoPitchDepth, 0, 114, 0, 8, 99, D::Number, T::Kept, 0, "lfo.pmd", "LFO PM DEPTH"},
    {K::LfoAmpDepth, 0, 115, 0, 8, 99, D::Number, T::Kept, 0, "lfo.amd", "LFO AM DEPTH"},
    {K::LfoKeySync, 0, 116, 0, 1, 1, D::OnOff, T::Dropped, 0, "lfo.sync", "LFO SYNC"},
    {K::LfoWave, 0, 116, 1, 3, 5, D::Wave, T::Kept, 0, "lfo.wave", "LFO WAVE"},
    {K::PitchModSensitivity, 0, 116, 4, 3, 7, D::Number, T::Kept, 0, "lfo.pms", "PITCH MOD SENS"},
    {K::Transpose, 0, 117, 0, 8, 48, D::Note, T::Changed, 0, "transpose", "TRANSPOSE"},
};

constexpr std::string_view kOperatorPrefixes[kOperatorCount] = {"dx7op1.", "dx7op2.", "op1.",
                                                                "op2.",    "op3.",    "op4."};
constexpr std::string_view kNameNames[kNameLength] = {"name.1", "name.2", "name.3", "name.4",
                                                      "name.5", "name.6", "name.7", "name.8",
                                                      "name.9", "name.10"};

// The names of operator fields, "op1." and the suffix joined once, kept for the table's life.
struct Names {
    std::array<std::string, kOperatorCount * unpacked::kOperatorBlockSize> text;
};

const Names& OperatorNames() {
    static const Names names = [] {
        Names n;
        for (std::size_t block = 0; block < kOperatorCount; ++block) {
            const std::size_t op = kOperatorCount - block;  // DX7 operator 6 first
            for (std::size_t f = 0; f < unpacked::kOperatorBlockSize; ++f) {
                n.text[block * unpacked::kOperatorBlockSize + f] =
                    std::string(kOperatorPrefixes[op - 1]) + std::string(kOperatorFields[f].suffix);
            }
        }
        return n;
    }();
    return names;
}

std::array<Parameter, kParameterCount> MakeTable() {
    std::array<Parameter, kParameterCount> table{};
    const Names& names = OperatorNames();
    for (std::size_t block = 0; block < kOperatorCount; ++block) {
        const int op = static_cast<int>(kOperatorCount - block);
        const bool dx9Keeps = op > static_cast<int>(kOperatorCount - dx9::kKeptOperators);
        for (std::size_t f = 0; f < unpacked::kOperatorBlockSize; ++f) {
            const OperatorField& field = kOperatorFields[f];
            const std::size_t row = block * unpacked::kOperatorBlockSize + f;
            Parameter& p = table[row];
            p.name = names.text[row];
            p.panelName = field.panel;
            p.kind = field.kind;
            p.dx7Operator = op;
            p.index = field.stage;
            p.packedOffset = block * packed::kOperatorBlockSize + field.packed;
            p.shift = field.shift;
            p.width = field.width;
            p.unpackedOffset = row;
            p.high = field.high;
            p.display = field.display;
            p.dx9AtNextNote = field.atNextNote;
            if (dx9Keeps) {
                p.dx9 = field.dx9;
                p.dx9Value = field.dx9Value;
            } else {
                // A dropped operator comes back silent, all 0 but its detune at centre.
                p.dx9 = T::Dropped;
                p.dx9Value = field.kind == K::Detune ? 7 : 0;
            }
        }
    }
    std::size_t row = kOperatorCount * unpacked::kOperatorBlockSize;
    for (const VoiceField& field : kVoiceFields) {
        Parameter& p = table[row];
        p = {field.name,    field.panel, field.kind,     0,    field.index,
             field.packed,  field.shift, field.width,    row,  field.high,
             field.display, field.dx9,   field.dx9Value, false};
        ++row;
    }
    for (std::size_t i = 0; i < kNameLength; ++i, ++row) {
        table[row] = {kNameNames[i],
                      "NAME",
                      K::NameCharacter,
                      0,
                      static_cast<int>(i + 1),
                      packed::kName + i,
                      0,
                      8,
                      row,
                      127,
                      D::Character,
                      T::Dropped,
                      ' ',
                      false};
    }
    return table;
}

const std::array<Parameter, kParameterCount>& Table() {
    static const std::array<Parameter, kParameterCount> table = MakeTable();
    return table;
}

int Mask(const Parameter& p) {
    return (1 << p.width) - 1;
}

constexpr std::string_view kNoteNames[12] = {"C",  "C#", "D",  "D#", "E",  "F",
                                             "F#", "G",  "G#", "A",  "A#", "B"};
constexpr std::string_view kCurveNames[4] = {"-LIN", "-EXP", "+EXP", "+LIN"};
constexpr std::string_view kWaveNames[6] = {"TRIANGLE", "SAW DOWN", "SAW UP",
                                            "SQUARE",   "SINE",     "SAMPLE/HOLD"};

// MIDI note `midi` as "C3" (note 60) or "A-1" (note 21).
std::string NoteName(int midi) {
    const int octave = midi / 12 - 2;
    return std::string(kNoteNames[midi % 12]) + std::to_string(octave);
}

std::optional<int> ParseNote(std::string_view text) {
    for (int n = 11; n >= 0; --n) {  // "C#" before "C"
        const std::string_view name = kNoteNames[n];
        if (text.size() <= name.size())
            continue;
        bool same = true;
        for (std::size_t i = 0; i < name.size(); ++i)
            same = same && std::toupper(static_cast<unsigned char>(text[i])) == name[i];
        if (!same)
            continue;
        int octave = 0;
        const std::string_view rest = text.substr(name.size());
        const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), octave);
        // MIDI notes run from C-2 to G8.
        if (error != std::errc{} || end != rest.data() + rest.size() || octave < -2 || octave > 8)
            return std::nullopt;
        return (octave + 2) * 12 + n;
    }
    return std::nullopt;
}

std::optional<int> ParseInteger(std::string_view text) {
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // No field comes near a thousand: a longer number is no value, and cannot overflow.
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() || value < -1000 ||
        value > 1000)
        return std::nullopt;
    return value;
}

bool SameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) ==
                      std::toupper(static_cast<unsigned char>(y));
           });
}

template <std::size_t N>
std::optional<int> ParseName(const std::string_view (&names)[N], std::string_view text) {
    for (std::size_t i = 0; i < N; ++i) {
        if (SameText(names[i], text))
            return static_cast<int>(i);
    }
    return ParseInteger(text);
}

int Dx9AlgorithmOf(int dx7Algorithm) {
    const auto found =
        std::find(dx9::kAcceptedAlgorithms.begin(), dx9::kAcceptedAlgorithms.end(), dx7Algorithm);
    return found == dx9::kAcceptedAlgorithms.end()
               ? 0
               : static_cast<int>(found - dx9::kAcceptedAlgorithms.begin()) + 1;
}

}  // namespace

std::span<const Parameter> Parameters() {
    return Table();
}

const Parameter& ParameterAt(std::size_t unpackedOffset) {
    return Table()[unpackedOffset];
}

const Parameter& OperatorParameter(int dx7Operator, std::size_t blockOffset) {
    return Table()[static_cast<std::size_t>(static_cast<int>(kOperatorCount) - dx7Operator) *
                       unpacked::kOperatorBlockSize +
                   blockOffset];
}

const Parameter* FindParameter(std::string_view name) {
    for (const Parameter& p : Table()) {
        if (p.name == name)
            return &p;
    }
    return nullptr;
}

int ParameterBits(const PackedVoice& voice, const Parameter& p) {
    return (voice[p.packedOffset] >> p.shift) & Mask(p);
}

int ReadParameter(const PackedVoice& voice, const Parameter& p) {
    return std::min(ParameterBits(voice, p) & 0x7F, p.high);
}

int ReadParameter(const UnpackedVoice& voice, const Parameter& p) {
    return std::min(voice[p.unpackedOffset] & Mask(p) & 0x7F, p.high);
}

void WriteParameter(PackedVoice& voice, const Parameter& p, int value) {
    const int mask = Mask(p) << p.shift;
    voice[p.packedOffset] =
        static_cast<std::uint8_t>((voice[p.packedOffset] & ~mask) | ((value << p.shift) & mask));
}

void WriteParameter(UnpackedVoice& voice, const Parameter& p, int value) {
    voice[p.unpackedOffset] = static_cast<std::uint8_t>(value & Mask(p));
}

PackedVoice ReadVoice(const PackedVoice& voice) {
    PackedVoice read{};
    for (const Parameter& p : Table())
        WriteParameter(read, p, ReadParameter(voice, p));
    return read;
}

bool Dx9Edits(const Parameter& p) {
    return p.dx9 != Dx9Treatment::Dropped;
}

int Dx9Lowest(const Parameter& p) {
    return p.kind == K::Transpose ? dx9::kLowestTranspose : 0;
}

int Dx9Highest(const Parameter& p) {
    return p.kind == K::Transpose ? dx9::kLowestTranspose + 24 : p.high;
}

bool Dx9Allows(const Parameter& p, int value) {
    if (p.kind == K::Algorithm)
        return Dx9AlgorithmOf(value) != 0;
    return value >= Dx9Lowest(p) && value <= Dx9Highest(p);
}

std::string FormatParameter(const Parameter& p, int value) {
    switch (p.display) {
        case D::Number:
            return std::to_string(value);
        case D::Ratio:
            return value == 0 ? std::string("0.50") : std::to_string(value) + ".00";
        case D::Detune:
            return value > 7 ? "+" + std::to_string(value - 7) : std::to_string(value - 7);
        case D::Note:
            return NoteName(value + 36);  // 0 is C1, MIDI note 36
        case D::BreakPoint:
            return NoteName(value + 21);  // 0 is A-1, MIDI note 21
        case D::Curve:
            return std::string(kCurveNames[std::clamp(value, 0, 3)]);
        case D::Wave:
            return std::string(kWaveNames[std::clamp(value, 0, 5)]);
        case D::OnOff:
            return value != 0 ? "ON" : "OFF";
        case D::Mode:
            return value != 0 ? "FIXED" : "RATIO";
        case D::Algorithm: {
            const int own = Dx9AlgorithmOf(value);
            return own != 0 ? std::to_string(own) : "DX7 " + std::to_string(value + 1);
        }
        case D::Character:
            return std::string(1, value >= 32 && value < 127 ? static_cast<char>(value) : '?');
    }
    return {};
}

std::optional<int> ParseParameter(const Parameter& p, std::string_view text) {
    switch (p.display) {
        case D::Number:
            return ParseInteger(text);
        case D::Ratio:
            if (text == "0.5" || text == "0.50")
                return 0;
            if (text.size() > 3 && text.substr(text.size() - 3) == ".00")
                text.remove_suffix(3);
            return ParseInteger(text);
        case D::Detune: {
            const std::optional<int> offset = ParseInteger(text);
            return offset ? std::optional<int>(*offset + 7) : std::nullopt;
        }
        case D::Note: {
            const std::optional<int> note = ParseNote(text);
            return note ? std::optional<int>(*note - 36) : std::nullopt;
        }
        case D::BreakPoint: {
            const std::optional<int> note = ParseNote(text);
            return note ? std::optional<int>(*note - 21) : std::nullopt;
        }
        case D::Curve:
            return ParseName(kCurveNames, text);
        case D::Wave:
            return ParseName(kWaveNames, text);
        case D::OnOff: {
            constexpr std::string_view kOnOff[] = {"OFF", "ON"};
            return ParseName(kOnOff, text);
        }
        case D::Mode: {
            constexpr std::string_view kModes[] = {"RATIO", "FIXED"};
            return ParseName(kModes, text);
        }
        case D::Algorithm: {
            const std::optional<int> own = ParseInteger(text);
            if (!own || *own < 1 || *own > static_cast<int>(dx9::kAcceptedAlgorithms.size()))
                return std::nullopt;
            return dx9::kAcceptedAlgorithms[static_cast<std::size_t>(*own - 1)];
        }
        case D::Character:
            if (text.size() != 1)
                return std::nullopt;
            return static_cast<unsigned char>(text.front());
    }
    return std::nullopt;
}

std::string Dx9RangeText(const Parameter& p) {
    if (p.kind == K::Algorithm)
        return "1-" + std::to_string(dx9::kAcceptedAlgorithms.size());
    if (p.display == D::Detune)
        return "-7 to +7";
    if (p.display == D::Number)
        return std::to_string(Dx9Lowest(p)) + "-" + std::to_string(Dx9Highest(p));
    return FormatParameter(p, Dx9Lowest(p)) + "-" + FormatParameter(p, Dx9Highest(p));
}

std::optional<std::string> AssignParameter(PackedVoice& voice, std::string_view assignment) {
    const std::size_t equals = assignment.find('=');
    if (equals == std::string_view::npos || equals == 0)
        return "expected NAME=VALUE, got \"" + std::string(assignment) + "\"";
    const std::string_view name = assignment.substr(0, equals);
    const std::string_view text = assignment.substr(equals + 1);
    if (name == "name") {
        if (text.size() > kNameLength)
            return "name: \"" + std::string(text) + "\" is longer than 10 characters";
        if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= ' ' && c < 127; }))
            return "name: only ASCII letters, digits, signs and blanks";
        for (std::size_t i = 0; i < kNameLength; ++i) {
            WriteParameter(voice, ParameterAt(unpacked::kName + i),
                           i < text.size() ? static_cast<unsigned char>(text[i]) : ' ');
        }
        return std::nullopt;
    }
    const Parameter* p = FindParameter(name);
    if (p == nullptr || p->kind == K::NameCharacter)
        return "unknown parameter \"" + std::string(name) + "\" (show lists the names)";
    if (!Dx9Edits(*p))
        return std::string(name) + " is not kept by the DX9";
    const std::optional<int> value = ParseParameter(*p, text);
    if (!value || !Dx9Allows(*p, *value)) {
        return std::string(name) + ": \"" + std::string(text) + "\" is out of range (" +
               Dx9RangeText(*p) + ")";
    }
    WriteParameter(voice, *p, *value);
    return std::nullopt;
}

std::array<std::uint8_t, 7> ParameterChangeMessage(int channel, int number, int value) {
    return {0xF0,
            0x43,
            static_cast<std::uint8_t>(0x10 | (channel & 0x0F)),
            static_cast<std::uint8_t>(number >> 7),
            static_cast<std::uint8_t>(number & 0x7F),
            static_cast<std::uint8_t>(value & 0x7F),
            0xF7};
}

bool ApplyDx9ParameterChange(UnpackedVoice& voice, int number, int value) {
    if (number < 0 || number >= static_cast<int>(kParameterCount))
        return false;
    const Parameter& p = ParameterAt(static_cast<std::size_t>(number));
    if (!Dx9Edits(p) || p.kind == K::NameCharacter)
        return false;
    if (p.kind == K::Algorithm && Dx9AlgorithmOf(value) == 0)
        return false;
    if (p.kind == K::Transpose && (value < dx9::kLowestTranspose || value > Dx9Highest(p)))
        return false;
    voice[p.unpackedOffset] = static_cast<std::uint8_t>(value);
    return true;
}

}  // namespace korvane
