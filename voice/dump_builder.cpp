#include "voice/dump_builder.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include "report/text.h"
#include "voice/dump.h"

namespace korvane {

namespace {

constexpr std::size_t kChannelOffset = 2;
constexpr std::uint8_t kDataMask = 0x7F;  // SysEx data bytes carry seven bits
constexpr std::uint8_t kFillerByte = 0x2E;
constexpr std::uint8_t kBlank = 0x20;
constexpr std::uint8_t kUnsupportedCharacter = '?';

constexpr std::size_t kSingleChecksumOffset = kDumpPayloadOffset + kUnpackedVoiceSize;  // 161
constexpr std::size_t kBulkChecksumOffset = kDumpPayloadOffset + kBulkPayloadSize;      // 4102

// The record with every byte reduced to seven bits: stores may hold 8-bit bytes from odd
// dumps, and a data byte of 0xF0 or 0xF7 would break the frame on its way out.
PackedVoice SevenBitRecord(const PackedVoice& record) {
    PackedVoice clean;
    std::transform(record.begin(), record.end(), clean.begin(),
                   [](std::uint8_t byte) { return static_cast<std::uint8_t>(byte & kDataMask); });
    return clean;
}

// The name as the DX9 can show it: ASCII characters kept, every other character (a whole
// UTF-8 sequence, or a stray byte) written as one "?".
std::string AsciiName(std::string_view utf8) {
    std::string ascii;
    int continuationBytes = 0;
    for (unsigned char byte : utf8) {
        const bool isContinuation = (byte & 0xC0) == 0x80;
        if (continuationBytes > 0 && isContinuation) {
            --continuationBytes;
            continue;
        }
        continuationBytes = 0;
        if (byte < 0x80) {
            ascii.push_back(static_cast<char>(byte));
            continue;
        }
        ascii.push_back(static_cast<char>(kUnsupportedCharacter));
        if ((byte & 0xE0) == 0xC0) {
            continuationBytes = 1;
        } else if ((byte & 0xF0) == 0xE0) {
            continuationBytes = 2;
        } else if ((byte & 0xF8) == 0xF0) {
            continuationBytes = 3;
        }
    }
    return ascii;
}

std::size_t BuildSingle(std::span<std::uint8_t> out, const DumpVoice& source) {
    UnpackedVoice voice = UnpackVoice(SevenBitRecord(source.record));

    // The name sent is the one given, not the bytes held in the record.
    std::uint8_t* name = voice.data() + unpacked::kName;
    std::fill_n(name, kNameLength, kBlank);
    const std::string ascii = AsciiName(source.name);
    std::copy_n(ascii.begin(), std::min(ascii.size(), kNameLength), name);

    std::copy(voice.begin(), voice.end(), out.begin() + kDumpPayloadOffset);
    out[kSingleChecksumOffset] = DumpChecksum(out.subspan(kDumpPayloadOffset, kUnpackedVoiceSize));
    out[kSingleChecksumOffset + 1] = kSysExEnd;
    return kSingleDumpSize;
}

std::size_t BuildBulk(std::span<std::uint8_t> out, std::span<const DumpVoice> voices) {
    std::size_t offset = kDumpPayloadOffset;
    int number = 1;
    for (const DumpVoice& voice : voices) {
        const PackedVoice record = SevenBitRecord(voice.record);
        std::copy(record.begin(), record.end(), out.begin() + offset);
        // "DX9." and the number right-aligned in two columns, padded to ten characters.
        const std::string voiceName = Format("DX9.%*d     ", 2, number);
        std::copy_n(voiceName.begin(), kNameLength, out.begin() + offset + packed::kName);
        offset += kPackedVoiceSize;
        ++number;
    }
    std::fill(out.begin() + offset, out.begin() + kBulkChecksumOffset, kFillerByte);
    out[kBulkChecksumOffset] = DumpChecksum(out.subspan(kDumpPayloadOffset, kBulkPayloadSize));
    out[kBulkChecksumOffset + 1] = kSysExEnd;
    return kBulkDumpSize;
}

}  // namespace

BuiltDump BuildVoiceDump(std::span<const DumpVoice> voices, MidiChannel channel,
                         std::span<std::uint8_t> out) {
    if (voices.empty())
        return {DumpBuild::NoVoices, 0};
    if (voices.size() > static_cast<std::size_t>(kMaxDumpVoices))
        return {DumpBuild::TooManyVoices, 0};
    if (out.size() < static_cast<std::size_t>(kDumpBufferSize))
        return {DumpBuild::BufferTooSmall, 0};

    const auto& header = voices.size() == 1 ? kSingleVoiceHeader : kBulkHeader;
    std::copy(header.begin(), header.end(), out.begin());
    out[kChannelOffset] = channel.StatusBits();
    const std::size_t length =
        voices.size() == 1 ? BuildSingle(out, voices.front()) : BuildBulk(out, voices);
    return {DumpBuild::Built, length};
}

}  // namespace korvane
