// Builds one outgoing DX7/DX9 dump from voices given as data: each voice's record and the name
// it goes out under.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "voice/midi_channel.h"
#include "voice/voice.h"

namespace korvane {

inline constexpr int kDumpBufferSize = 4104;
inline constexpr int kMaxDumpVoices = 32;

struct DumpVoice {
    PackedVoice record;
    std::string name;  // UTF-8; only a single-voice dump carries it
};

enum class DumpBuild {
    Built,
    NoVoices,        // no voice to send
    TooManyVoices,   // more than kMaxDumpVoices
    BufferTooSmall,  // `out` holds fewer than kDumpBufferSize bytes
    NoSuchEntry,     // a voice was asked for that its store does not hold
};

struct BuiltDump {
    DumpBuild result = DumpBuild::NoVoices;
    std::size_t length = 0;  // bytes written; 0 unless Built
};

// One voice gives a 163-byte single-voice dump carrying the voice's name, two to 32 a
// 4104-byte bulk dump with voices named "DX9. n" and 0x2E filler slots. `out` must hold
// kDumpBufferSize bytes; nothing is written unless the dump is built.
// The dump is always valid SysEx: record bytes are cut to seven bits, and each character of
// a name outside ASCII goes out as one "?" (before the name is cut to ten bytes).
BuiltDump BuildVoiceDump(std::span<const DumpVoice> voices, MidiChannel channel,
                         std::span<std::uint8_t> out);

}  // namespace korvane
