#include "voice/dump.h"

#include "report/output_sink.h"
#include "report/text.h"

namespace korvane {

namespace {

constexpr std::uint8_t kMaxChannelByte = 0x0F;

struct KnownFormat {
    std::uint8_t number;
    DumpKind kind;
    const char* announcement;
};

constexpr KnownFormat kKnownFormats[] = {
    {0x00, DumpKind::Dx7Single, "Original DX single voice dump (DX7/DX9)\r\nAdding Patch\r\n"},
    {0x03, DumpKind::FourOpSingle,
     "Single voice data dump (DX11/21/27/100)\r\nComverting and adding\r\n"},
    {0x04, DumpKind::FourOpBulk,
     "Bulk voice data dump (DX11/21/27/100)\r\nComverting and adding\r\n"},
    {0x09, DumpKind::Dx7Bulk, "Origingal DX bulk voice dump (DX7/9)\r\nAdding Patches\r\n"},
    {0x7E, DumpKind::SecondGenSingle,
     "2GEN Single voice (DX11/TX81Z)\r\nComverting and adding\r\n"},
};

}  // namespace

bool CheckDumpHeader(std::span<const std::uint8_t> bytes, OutputSink& out) {
    // A byte that is not there fails the test that would look at it.
    if (bytes.empty() || bytes[0] != kSysExStart) {
        out.AppendOutput("**** Not a MIDI Sysex file\r\n");
        return false;
    }
    if (bytes.size() <= kDumpMakerOffset || bytes[kDumpMakerOffset] != kYamahaId) {
        out.AppendOutput("**** Not a Yamaha SysEx File\r\n");
    }
    if (bytes.size() <= kDumpChannelOffset || bytes[kDumpChannelOffset] > kMaxChannelByte) {
        out.AppendOutput("**** Invalid Midi channel in Sysex file\r\n");
        return false;
    }
    out.AppendOutput(Format("SysEx MIDI Channel value (%d)\r\n", bytes[kDumpChannelOffset] + 1));
    if (bytes.back() != kSysExEnd) {
        out.AppendOutput("Invalid Sysex File (incorrect last byte)\r\n");
        return false;
    }
    return true;
}

std::optional<DumpKind> RecogniseDump(std::span<const std::uint8_t> bytes, OutputSink& out) {
    if (!CheckDumpHeader(bytes, out))
        return std::nullopt;
    if (bytes.size() > kDumpFormatOffset) {
        for (const KnownFormat& format : kKnownFormats) {
            if (bytes[kDumpFormatOffset] == format.number) {
                out.AppendOutput(format.announcement);
                return format.kind;
            }
        }
    }
    out.AppendOutput("Invalid or Unsupported Voice Dump format\r\n");
    return std::nullopt;
}

std::uint8_t DumpChecksum(std::span<const std::uint8_t> payload) {
    std::uint8_t sum = 0;
    for (std::uint8_t byte : payload)
        sum = static_cast<std::uint8_t>(sum + byte);
    return static_cast<std::uint8_t>(-sum & 0x7F);
}

}  // namespace korvane
