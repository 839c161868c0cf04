// SysEx dump frames: recognition of an incoming dump and the checksum of an outgoing one.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace korvane {

class OutputSink;

enum class DumpKind {
    FourOpSingle = 0,
    FourOpBulk = 1,
    Dx7Single = 2,
    Dx7Bulk = 3,
    SecondGenSingle = 4
};

inline constexpr std::array<std::uint8_t, 6> kSingleVoiceHeader = {0xF0, 0x43, 0x00,
                                                                   0x00, 0x01, 0x1B};
inline constexpr std::array<std::uint8_t, 6> kBulkHeader = {0xF0, 0x43, 0x00, 0x09, 0x20, 0x00};
inline constexpr std::string_view kSecondGenHeader = "LM  8976AE";
inline constexpr std::string_view kInitVoiceName = "INIT VOICE";

inline constexpr std::size_t kMaxDumpFileBytes = 32768;
inline constexpr std::size_t kDumpPayloadOffset = 6;
inline constexpr std::size_t kSingleDumpSize = 163;  // checksum at 161, 0xF7 at 162
inline constexpr std::size_t kBulkDumpSize = 4104;   // checksum at 4102, 0xF7 at 4103
inline constexpr std::size_t kBulkPayloadSize = 4096;
inline constexpr std::size_t kFourOpSingleDumpSize = 101;
inline constexpr std::size_t kSecondGenMinSize = 142;
inline constexpr std::uint8_t kSysExStart = 0xF0;
inline constexpr std::uint8_t kSysExEnd = 0xF7;
inline constexpr std::uint8_t kYamahaId = 0x43;

// Where a voice dump's header keeps what it says: 0xF0, the maker number, the sub-status and
// channel, the format, then the byte count in two 7-bit bytes (high first).
inline constexpr std::size_t kDumpMakerOffset = 1;
inline constexpr std::size_t kDumpChannelOffset = 2;
inline constexpr std::size_t kDumpFormatOffset = 3;
inline constexpr std::size_t kDumpByteCountOffset = 4;
inline constexpr std::uint8_t kSingleVoiceFormat = 0x00;
inline constexpr std::uint8_t kBulkVoiceFormat = 0x09;
// The checksum and the closing 0xF7 after the data.
inline constexpr std::size_t kDumpTrailerSize = 2;

// Examines bytes 0..2 and the last byte; reports each finding to `out`. Never reads a byte
// beyond those given (an input too short for a test fails that test).
bool CheckDumpHeader(std::span<const std::uint8_t> bytes, OutputSink& out);

// CheckDumpHeader, then the format byte; reports the kind's announcement on success.
std::optional<DumpKind> RecogniseDump(std::span<const std::uint8_t> bytes, OutputSink& out);

// Checksum of a payload (the bytes from offset 6): 0..127.
std::uint8_t DumpChecksum(std::span<const std::uint8_t> payload);

}  // namespace korvane
