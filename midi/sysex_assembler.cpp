#include "midi/sysex_assembler.h"

#include "voice/dump.h"

namespace korvane {

namespace {

constexpr std::uint8_t kFirstStatus = 0x80;
constexpr std::uint8_t kFirstRealTime = 0xF8;
constexpr std::size_t kHeaderSize = kDumpPayloadOffset;
constexpr std::uint8_t kSubStatusMask = 0xF0;
constexpr int kCountShift = 7;
// A bare start byte, or start byte and maker number, cut short: the DX9's keep-alive.
constexpr std::size_t kLongestNoise = 2;

bool IsStatus(std::uint8_t byte) {
    return byte >= kFirstStatus;
}

bool IsRealTime(std::uint8_t byte) {
    return byte >= kFirstRealTime;
}

}  // namespace

std::optional<std::size_t> DeclaredDumpLength(std::span<const std::uint8_t> header) {
    if (header.size() < kHeaderSize || header[0] != kSysExStart ||
        header[kDumpMakerOffset] != kYamahaId ||
        (header[kDumpChannelOffset] & kSubStatusMask) != 0) {
        return std::nullopt;
    }
    const std::size_t count = (std::size_t{header[kDumpByteCountOffset]} << kCountShift) |
                              header[kDumpByteCountOffset + 1];
    return kHeaderSize + count + kDumpTrailerSize;
}

void SysExAssembler::Feed(std::span<const std::uint8_t> bytes, const Sink& sink) {
    for (const std::uint8_t byte : bytes)
        Take(byte, sink);
}

void SysExAssembler::Reset() {
    message_.clear();
    inMessage_ = false;
    discarding_ = false;
    declaredLength_.reset();
}

void SysExAssembler::Take(std::uint8_t byte, const Sink& sink) {
    if (IsRealTime(byte))
        return;
    if (!inMessage_) {
        if (byte == kSysExStart) {
            inMessage_ = true;
            message_.assign(1, byte);
        }
        return;
    }
    if (byte == kSysExEnd) {
        if (!discarding_) {
            message_.push_back(byte);
            Emit(SysExEventKind::Message, sink);
        }
        Reset();
        return;
    }
    if (IsStatus(byte)) {
        EndByStatus(sink);
        if (byte == kSysExStart) {
            inMessage_ = true;
            message_.assign(1, byte);
        }
        return;
    }
    if (discarding_)
        return;
    message_.push_back(byte);
    if (message_.size() == kHeaderSize)
        declaredLength_ = DeclaredDumpLength(message_);
    // The declared length counts the 0xF7, which the DX9 never sends: it is put in here.
    if (declaredLength_ && message_.size() + 1 == *declaredLength_) {
        message_.push_back(kSysExEnd);
        Emit(SysExEventKind::Message, sink);
        Reset();
        return;
    }
    if (message_.size() > kMaxSysExBytes) {
        message_.resize(kHeaderSize);
        Emit(SysExEventKind::TooLong, sink);
        discarding_ = true;
        declaredLength_.reset();
    }
}

void SysExAssembler::EndByStatus(const Sink& sink) {
    const bool noise =
        message_.size() <= kLongestNoise && (message_.size() < 2 || message_[1] == kYamahaId);
    if (!discarding_ && !noise)
        Emit(SysExEventKind::Incomplete, sink);
    Reset();
}

void SysExAssembler::Emit(SysExEventKind kind, const Sink& sink) {
    if (sink)
        sink(SysExEvent{kind, message_});
}

}  // namespace korvane
