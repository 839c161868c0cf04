// Four-operator voices built field by field for the conversion tests: a single-voice dump, in
// which every parameter has a byte of its own, and a bulk dump's 128-byte record, in which
// several share one.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "convert/four_op.h"
#include "convert/four_op_layout.h"
#include "voice/dump.h"

namespace korvane::four_op_dumps {

// An operator's envelope, level scaling and output level: a whole byte each in either format.
struct Envelope {
    std::uint8_t attackRate = 31;
    std::uint8_t decay1Rate = 0;
    std::uint8_t decay2Rate = 0;
    std::uint8_t releaseRate = 15;
    std::uint8_t decay1Level = 15;
    std::uint8_t levelScaling = 0;
    std::uint8_t outputLevel = 99;
};

struct SingleOperator : Envelope {
    std::uint8_t rateScaling = 0;
    std::uint8_t ampModEnable = 0;
    std::uint8_t coarse = 4;
    std::uint8_t detune = 3;
};

// A complete 101-byte single-voice dump (channel 1) of four operators `op`, named
// "SINGLE ONE". The byte count and checksum are left 0: nothing reads them.
class SingleDump {
  public:
    explicit SingleDump(const SingleOperator& op = {}) {
        bytes_[0] = kSysExStart;
        bytes_[1] = kYamahaId;
        bytes_[four_op_single_dump::kFormatByte] = four_op_single_dump::kFormat;
        bytes_.back() = kSysExEnd;
        for (std::size_t b = 0; b < kFourOpOperatorCount; ++b) {
            SetOperator(b, op);
        }
        SetName("SINGLE ONE");
    }

    void SetOperator(std::size_t block, const SingleOperator& f) {
        namespace fu = four_op_unpacked;
        const std::size_t o = fu::kOperatorBlockSize * block;
        Voice(o + fu::kAttackRate) = f.attackRate;
        Voice(o + fu::kDecay1Rate) = f.decay1Rate;
        Voice(o + fu::kDecay2Rate) = f.decay2Rate;
        Voice(o + fu::kReleaseRate) = f.releaseRate;
        Voice(o + fu::kDecay1Level) = f.decay1Level;
        Voice(o + fu::kLevelScaling) = f.levelScaling;
        Voice(o + fu::kRateScaling) = f.rateScaling;
        Voice(o + fu::kAmpModEnable) = f.ampModEnable;
        Voice(o + fu::kOutputLevel) = f.outputLevel;
        Voice(o + fu::kCoarse) = f.coarse;
        Voice(o + fu::kDetune) = f.detune;
    }
    void SetName(const char (&name)[kNameLength + 1]) {
        std::memcpy(&Voice(four_op_unpacked::kName), name, kNameLength);
    }
    std::uint8_t& Voice(std::size_t offset) {
        return bytes_.at(four_op_single_dump::kVoice + offset);
    }
    std::vector<std::uint8_t>& Bytes() { return bytes_; }

  private:
    std::vector<std::uint8_t> bytes_ = std::vector<std::uint8_t>(kFourOpSingleDumpSize);
};

using BulkRecord = std::array<std::uint8_t, kFourOpPackedVoiceSize>;

struct BulkOperator : Envelope {
    std::uint8_t ampModByte = 0;  // enable in bit 6
    std::uint8_t coarseByte = 4;
    std::uint8_t fineByte = 0;
    std::uint8_t detuneAndScaling = 3;  // detune bits 0-2, rate scaling bits 3-4
};

inline void SetOperator(BulkRecord& record, std::size_t block, const BulkOperator& f) {
    namespace fp = four_op_packed;
    std::uint8_t* b = record.data() + fp::kOperatorBlockSize * block;
    b[fp::kAttackRate] = f.attackRate;
    b[fp::kDecay1Rate] = f.decay1Rate;
    b[fp::kDecay2Rate] = f.decay2Rate;
    b[fp::kReleaseRate] = f.releaseRate;
    b[fp::kDecay1Level] = f.decay1Level;
    b[fp::kLevelScaling] = f.levelScaling;
    b[fp::kAmpModEnable] = f.ampModByte;
    b[fp::kOutputLevel] = f.outputLevel;
    b[fp::kCoarse] = f.coarseByte;
    b[fp::kRateScalingDetune] = f.detuneAndScaling;
    record[fp::kFine + fp::kFineStride * block] = f.fineByte;
}

// A record whose four operators are all `op`, named "BULK VOICE".
inline BulkRecord RecordOf(const BulkOperator& op = {}) {
    BulkRecord record{};
    for (std::size_t b = 0; b < kFourOpOperatorCount; ++b) {
        SetOperator(record, b, op);
    }
    std::memcpy(record.data() + four_op_packed::kName, "BULK VOICE", kNameLength);
    return record;
}

}  // namespace korvane::four_op_dumps
