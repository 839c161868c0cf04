#include "convert/four_op.h"

#include <algorithm>
#include <array>
#include <string>

#include "convert/four_op_layout.h"
#include "convert/tables.h"
#include "report/output_sink.h"
#include "report/text.h"
#include "voice/dump.h"
#include "voice/voice_name.h"

namespace korvane {

namespace {

// One operator as read from either four-operator record, before translation.
struct FourOpOperator {
    std::uint8_t attackRate = 0;
    std::uint8_t decay1Rate = 0;
    std::uint8_t decay2Rate = 0;
    std::uint8_t releaseRate = 0;
    std::uint8_t decay1Level = 0;
    std::uint8_t levelScaling = 0;
    std::uint8_t rateScaling = 0;
    std::uint8_t outputLevel = 0;
    std::uint8_t coarse = 0;  // 0..63
    std::uint8_t fine = 0;    // 0..15
    std::uint8_t detune = 0;
    // The voice's amplitude modulation sensitivity as it reaches this operator: 0 where the
    // operator's amplitude modulation is off.
    std::uint8_t ampModSensitivity = 0;
};

// One voice as read from either four-operator record.
struct FourOpVoice {
    std::array<FourOpOperator, kFourOpOperatorCount> operators{};  // record block order
    std::uint8_t algorithm = 0;
    std::uint8_t feedback = 0;
    std::uint8_t lfoSpeed = 0;
    std::uint8_t lfoDelay = 0;
    std::uint8_t pitchModDepth = 0;
    std::uint8_t ampModDepth = 0;
    std::uint8_t lfoWave = 0;
    std::uint8_t pitchModSensitivity = 0;
    std::uint8_t transpose = 0;
    std::array<std::uint8_t, kNameLength> name{};
};

// What a four-operator voice lacks, the same in every converted voice: a full-level attack
// that ends at 0, keyboard level scaling to the right only (break point 15, negative linear
// left and negative exponential right curve), no velocity, ratio mode, a flat pitch envelope
// and the oscillators in key sync with a free-running LFO.
constexpr std::uint8_t kEgLevel1 = 99;
constexpr std::uint8_t kEgLevel4 = 0;
constexpr std::uint8_t kBreakPoint = 15;
constexpr std::uint8_t kLeftDepth = 0;
constexpr std::uint8_t kLeftCurve = 0;
constexpr std::uint8_t kRightCurve = 1;
constexpr std::uint8_t kVelocitySensitivity = 0;
constexpr std::uint8_t kRatioMode = 0;
constexpr std::uint8_t kPitchEgRate = 99;
constexpr std::uint8_t kPitchEgLevel = 50;
constexpr std::uint8_t kOscKeySync = 1;
constexpr std::uint8_t kLfoKeySync = 0;
constexpr std::size_t kEgStages = 4;

constexpr std::uint8_t kDx7CoarseMask = 0x1F;
constexpr std::uint8_t kFourOpCoarseMask = 0x3F;
constexpr std::uint8_t kFourOpFineMask = 0x0F;

// The translation shared by both records, into the unpacked DX7 record. The four operators
// take DX7 operators 6 to 3 in the arrangement the algorithm needs; DX7 operators 2 and 1
// stay silent, all zero.
UnpackedVoice Translate(const FourOpVoice& voice) {
    UnpackedVoice result{};
    const std::size_t algorithm = std::min<std::size_t>(voice.algorithm, AlgorithmTable.size() - 1);
    const std::array<std::uint8_t, kFourOpOperatorCount>& order = OperatorOrderTable[algorithm];
    for (std::size_t dx7Block = 0; dx7Block < order.size(); ++dx7Block) {
        const FourOpOperator& op = voice.operators[order[dx7Block]];
        const std::span<std::uint8_t> block(result.data() + unpacked::kOperatorBlockSize * dx7Block,
                                            unpacked::kOperatorBlockSize);
        const std::uint8_t decayLevel = TableLookup(DecayLevelTable, op.decay1Level);
        // A zero decay 2 rate holds the decay 1 level until release; the DX7 gets there by
        // making level 3 the same as level 2.
        const std::uint8_t sustainLevel = op.decay2Rate == 0 ? decayLevel : 0;
        const std::array<std::uint8_t, kEgStages> rates = {
            TableLookup(AttackRateTable, op.attackRate), TableLookup(DecayRateTable, op.decay1Rate),
            TableLookup(DecayRateTable, op.decay2Rate),
            TableLookup(ReleaseRateTable, op.releaseRate)};
        const std::array<std::uint8_t, kEgStages> levels = {kEgLevel1, decayLevel, sustainLevel,
                                                            kEgLevel4};
        std::copy(rates.begin(), rates.end(), block.begin() + unpacked::kEgRate1);
        std::copy(levels.begin(), levels.end(), block.begin() + unpacked::kEgLevel1);
        block[unpacked::kBreakPoint] = kBreakPoint;
        block[unpacked::kLeftDepth] = kLeftDepth;
        block[unpacked::kRightDepth] = op.levelScaling;
        block[unpacked::kLeftCurve] = kLeftCurve;
        block[unpacked::kRightCurve] = kRightCurve;
        block[unpacked::kRateScaling] = TableLookup(RateScalingTable, op.rateScaling);
        block[unpacked::kAmpModSensitivity] = op.ampModSensitivity;
        block[unpacked::kVelocitySensitivity] = kVelocitySensitivity;
        block[unpacked::kOutputLevel] = TableLookup(OutputLevelTable, op.outputLevel);
        block[unpacked::kOscillatorMode] = kRatioMode;
        const CoarseFine frequency = RatioToCoarseFine(FourOpRatio(op.coarse, op.fine));
        block[unpacked::kCoarse] = frequency.coarse & kDx7CoarseMask;
        block[unpacked::kFine] = frequency.fine;
        block[unpacked::kDetune] = TableLookup(DetuneTable, op.detune);
    }

    std::fill_n(result.begin() + unpacked::kPitchEgRate1, kEgStages, kPitchEgRate);
    std::fill_n(result.begin() + unpacked::kPitchEgLevel1, kEgStages, kPitchEgLevel);
    result[unpacked::kAlgorithm] = AlgorithmTable[algorithm];
    result[unpacked::kFeedback] = voice.feedback;
    result[unpacked::kOscKeySync] = kOscKeySync;
    result[unpacked::kLfoSpeed] = voice.lfoSpeed;
    result[unpacked::kLfoDelay] = voice.lfoDelay;
    result[unpacked::kLfoPitchDepth] = voice.pitchModDepth;
    result[unpacked::kLfoAmpDepth] = voice.ampModDepth;
    result[unpacked::kLfoKeySync] = kLfoKeySync;
    result[unpacked::kLfoWave] = TableLookup(LfoWaveTable, voice.lfoWave);
    result[unpacked::kPitchModSensitivity] = voice.pitchModSensitivity;
    result[unpacked::kTranspose] = voice.transpose;
    std::copy(voice.name.begin(), voice.name.end(), result.begin() + unpacked::kName);
    return result;
}

FourOpVoice ReadBulkVoice(std::span<const std::uint8_t, kFourOpPackedVoiceSize> record) {
    namespace layout = four_op_packed;
    FourOpVoice voice;
    const std::uint8_t waveAndSensitivities = record[layout::kLfoWaveSensitivities];
    const std::uint8_t ampModSensitivity = (waveAndSensitivities >> 2) & 0x03;
    for (std::size_t b = 0; b < kFourOpOperatorCount; ++b) {
        const auto block =
            record.subspan(layout::kOperatorBlockSize * b, layout::kOperatorBlockSize);
        FourOpOperator& op = voice.operators[b];
        op.attackRate = block[layout::kAttackRate];
        op.decay1Rate = block[layout::kDecay1Rate];
        op.decay2Rate = block[layout::kDecay2Rate];
        op.releaseRate = block[layout::kReleaseRate];
        op.decay1Level = block[layout::kDecay1Level];
        op.levelScaling = block[layout::kLevelScaling];
        const bool ampModOn = (block[layout::kAmpModEnable] & layout::kAmpModEnableBit) != 0;
        op.ampModSensitivity = ampModOn ? ampModSensitivity : 0;
        op.outputLevel = block[layout::kOutputLevel];
        op.coarse = block[layout::kCoarse] & kFourOpCoarseMask;
        op.fine = record[layout::kFine + layout::kFineStride * b] & kFourOpFineMask;
        op.detune = block[layout::kRateScalingDetune] & 0x07;
        op.rateScaling = (block[layout::kRateScalingDetune] >> 3) & 0x03;
    }
    voice.algorithm = record[layout::kAlgorithmFeedback] & 0x07;
    voice.feedback = (record[layout::kAlgorithmFeedback] >> 3) & 0x07;
    voice.lfoSpeed = record[layout::kLfoSpeed];
    voice.lfoDelay = record[layout::kLfoDelay];
    voice.pitchModDepth = record[layout::kPitchModDepth];
    voice.ampModDepth = record[layout::kAmpModDepth];
    voice.lfoWave = waveAndSensitivities & 0x03;
    voice.pitchModSensitivity = (waveAndSensitivities >> 4) & 0x07;
    voice.transpose = record[layout::kTranspose];
    std::copy_n(record.begin() + layout::kName, kNameLength, voice.name.begin());
    return voice;
}

// A byte the caller may not have: reads as 0 beyond the end of `bytes`.
std::uint8_t ByteOrZero(std::span<const std::uint8_t> bytes, std::size_t index) {
    return index < bytes.size() ? bytes[index] : 0;
}

FourOpVoice ReadSingleVoice(std::span<const std::uint8_t> dump,
                            std::span<const std::uint8_t> additional) {
    namespace layout = four_op_unpacked;
    const auto at = [dump](std::size_t offset) {
        return ByteOrZero(dump, four_op_single_dump::kVoice + offset);
    };
    FourOpVoice voice;
    const std::uint8_t ampModSensitivity = at(layout::kAmpModSensitivity);
    for (std::size_t b = 0; b < kFourOpOperatorCount; ++b) {
        const std::size_t block = layout::kOperatorBlockSize * b;
        FourOpOperator& op = voice.operators[b];
        op.attackRate = at(block + layout::kAttackRate);
        op.decay1Rate = at(block + layout::kDecay1Rate);
        op.decay2Rate = at(block + layout::kDecay2Rate);
        op.releaseRate = at(block + layout::kReleaseRate);
        op.decay1Level = at(block + layout::kDecay1Level);
        op.levelScaling = at(block + layout::kLevelScaling);
        op.rateScaling = at(block + layout::kRateScaling);
        // The enable byte multiplies the sensitivity, so an enable value other than 0 or 1
        // scales it; the product keeps its low eight bits.
        op.ampModSensitivity =
            static_cast<std::uint8_t>(ampModSensitivity * at(block + layout::kAmpModEnable));
        op.outputLevel = at(block + layout::kOutputLevel);
        op.coarse = at(block + layout::kCoarse) & kFourOpCoarseMask;
        op.detune = at(block + layout::kDetune);
        // Without an additional block every operator sits on its coarse setting's base ratio.
        op.fine = ByteOrZero(additional,
                             additional_block::kOperatorBlockSize * b + additional_block::kFine) &
                  kFourOpFineMask;
    }
    voice.algorithm = at(layout::kAlgorithm);
    voice.feedback = at(layout::kFeedback);
    voice.lfoSpeed = at(layout::kLfoSpeed);
    voice.lfoDelay = at(layout::kLfoDelay);
    voice.pitchModDepth = at(layout::kPitchModDepth);
    voice.ampModDepth = at(layout::kAmpModDepth);
    voice.lfoWave = at(layout::kLfoWave);
    voice.pitchModSensitivity = at(layout::kPitchModSensitivity);
    voice.transpose = at(layout::kTranspose);
    // The name is taken as text: it ends at a zero byte, and the positions after it stay 0.
    for (std::size_t i = 0; i < kNameLength; ++i) {
        const std::uint8_t c = at(layout::kName + i);
        if (c == 0) {
            break;
        }
        voice.name[i] = c;
    }
    return voice;
}

}  // namespace

PackedVoice ConvertFourOpBulkVoice(std::span<const std::uint8_t, kFourOpPackedVoiceSize> voice,
                                   unsigned position, OutputSink& out) {
    const std::string name =
        NameBytesToLabelText(voice.subspan(four_op_packed::kName, kNameLength));
    out.AppendOutput(
        Format("Converting Voice (%d) : %s\r\n", static_cast<int>(position + 1), name.c_str()));
    // Translated as an unpacked record and packed: each value the translation makes from a
    // bulk record fits its packed field, and the detune 128 of an invalid 4-op detune packs
    // to DX7 detune 0.
    return PackVoice(Translate(ReadBulkVoice(voice)));
}

UnpackedVoice ConvertFourOpSingleVoice(std::span<const std::uint8_t> dump,
                                       std::span<const std::uint8_t> additional, OutputSink& out) {
    const FourOpVoice voice = ReadSingleVoice(dump, additional);
    out.AppendOutput(Format("Converting Voice : %s\r\n", NameBytesToLabelText(voice.name).c_str()));
    return Translate(voice);
}

bool ConvertSecondGenDump(std::span<const std::uint8_t> dump, UnpackedVoice& voice,
                          OutputSink& out) {
    static_assert(kSecondGenMinSize > second_gen_dump::kInnerFormatByte);
    static_assert(kSecondGenMinSize >=
                  second_gen_dump::kAdditionalBlock + kAdditionalVoiceBlockSize);
    static_assert(kSecondGenMinSize == second_gen_dump::kInnerDump + kFourOpSingleDumpSize);

    if (dump.size() < kSecondGenMinSize) {
        out.AppendOutput(Format(
            "**** File size (%d) is too small for 2Gen Additional + Standard Voice Params\r\n",
            static_cast<int>(dump.size())));
        return false;
    }
    const auto header = dump.subspan(second_gen_dump::kTextHeader, kSecondGenHeader.size());
    if (!std::equal(header.begin(), header.end(), kSecondGenHeader.begin(),
                    [](std::uint8_t b, char c) { return b == static_cast<std::uint8_t>(c); })) {
        out.AppendOutput("***** 2Gen voice has incorrect text header\r\n");
        return false;
    }
    const auto inner = dump.subspan(second_gen_dump::kInnerDump);
    if (!CheckDumpHeader(inner, out)) {
        out.AppendOutput("**** Invalid SYSEX Format in 2Gen dump , aborting \r\n");
        return false;
    }
    if (dump[second_gen_dump::kInnerFormatByte] != four_op_single_dump::kFormat) {
        out.AppendOutput("***** Format of 2Gen dump is incorrect, aborting \r\n");
        return false;
    }
    out.AppendOutput("Single voice data found in 2Gen dump - converting\r\n");
    voice = ConvertFourOpSingleVoice(
        inner, dump.subspan(second_gen_dump::kAdditionalBlock, kAdditionalVoiceBlockSize), out);
    return true;
}

}  // namespace korvane
