#include "voice/voice.h"

namespace korvane {

namespace {

// The bytes 0..10 of an operator block (rates, levels, break point, depths) have the same
// offsets in both layouts.
constexpr std::size_t kWholeOperatorBytes = packed::kRightDepth + 1;
constexpr std::size_t kPitchEgBytes = 8;  // four rates, four levels

std::uint8_t Bits(std::uint8_t byte, unsigned shift, std::uint8_t mask) {
    return static_cast<std::uint8_t>((byte >> shift) & mask);
}

std::uint8_t Field(std::uint8_t value, std::uint8_t mask, unsigned shift) {
    return static_cast<std::uint8_t>((value & mask) << shift);
}

}  // namespace

PackedVoice PackVoice(const UnpackedVoice& voice) {
    PackedVoice out{};
    for (std::size_t op = 0; op < kOperatorCount; ++op) {
        const std::uint8_t* u = voice.data() + op * unpacked::kOperatorBlockSize;
        std::uint8_t* p = out.data() + op * packed::kOperatorBlockSize;
        for (std::size_t i = 0; i < kWholeOperatorBytes; ++i)
            p[i] = u[i];
        p[packed::kCurves] =
            Field(u[unpacked::kRightCurve], 0x03, 2) | Field(u[unpacked::kLeftCurve], 0x03, 0);
        p[packed::kRateScalingDetune] =
            Field(u[unpacked::kDetune], 0x0F, 3) | Field(u[unpacked::kRateScaling], 0x07, 0);
        p[packed::kAmsVelocity] = Field(u[unpacked::kVelocitySensitivity], 0x07, 2) |
                                  Field(u[unpacked::kAmpModSensitivity], 0x03, 0);
        p[packed::kOutputLevel] = u[unpacked::kOutputLevel];
        p[packed::kModeCoarse] =
            Field(u[unpacked::kCoarse], 0x1F, 1) | Field(u[unpacked::kOscillatorMode], 0x01, 0);
        p[packed::kFine] = u[unpacked::kFine];
    }
    for (std::size_t i = 0; i < kPitchEgBytes; ++i) {
        out[packed::kPitchEgRate1 + i] = voice[unpacked::kPitchEgRate1 + i];
    }
    out[packed::kAlgorithm] = voice[unpacked::kAlgorithm];
    out[packed::kFeedbackKeySync] =
        Field(voice[unpacked::kOscKeySync], 0x01, 3) | Field(voice[unpacked::kFeedback], 0x07, 0);
    out[packed::kLfoSpeed] = voice[unpacked::kLfoSpeed];
    out[packed::kLfoDelay] = voice[unpacked::kLfoDelay];
    out[packed::kLfoPitchDepth] = voice[unpacked::kLfoPitchDepth];
    out[packed::kLfoAmpDepth] = voice[unpacked::kLfoAmpDepth];
    out[packed::kLfoSyncWavePms] = Field(voice[unpacked::kPitchModSensitivity], 0x07, 4) |
                                   Field(voice[unpacked::kLfoWave], 0x07, 1) |
                                   Field(voice[unpacked::kLfoKeySync], 0x01, 0);
    out[packed::kTranspose] = voice[unpacked::kTranspose];
    for (std::size_t i = 0; i < kNameLength; ++i)
        out[packed::kName + i] = voice[unpacked::kName + i];
    return out;
}

UnpackedVoice UnpackVoice(const PackedVoice& voice) {
    UnpackedVoice out{};
    for (std::size_t op = 0; op < kOperatorCount; ++op) {
        const std::uint8_t* p = voice.data() + op * packed::kOperatorBlockSize;
        std::uint8_t* u = out.data() + op * unpacked::kOperatorBlockSize;
        for (std::size_t i = 0; i < kWholeOperatorBytes; ++i)
            u[i] = p[i];
        u[unpacked::kLeftCurve] = Bits(p[packed::kCurves], 0, 0x03);
        u[unpacked::kRightCurve] = Bits(p[packed::kCurves], 2, 0x03);
        u[unpacked::kRateScaling] = Bits(p[packed::kRateScalingDetune], 0, 0x07);
        u[unpacked::kDetune] = Bits(p[packed::kRateScalingDetune], 3, 0x0F);
        u[unpacked::kAmpModSensitivity] = Bits(p[packed::kAmsVelocity], 0, 0x03);
        u[unpacked::kVelocitySensitivity] = Bits(p[packed::kAmsVelocity], 2, 0x07);
        u[unpacked::kOutputLevel] = p[packed::kOutputLevel];
        u[unpacked::kOscillatorMode] = Bits(p[packed::kModeCoarse], 0, 0x01);
        u[unpacked::kCoarse] = Bits(p[packed::kModeCoarse], 1, 0x1F);
        u[unpacked::kFine] = p[packed::kFine];
    }
    for (std::size_t i = 0; i < kPitchEgBytes; ++i) {
        out[unpacked::kPitchEgRate1 + i] = voice[packed::kPitchEgRate1 + i];
    }
    out[unpacked::kAlgorithm] = voice[packed::kAlgorithm];
    out[unpacked::kFeedback] = Bits(voice[packed::kFeedbackKeySync], 0, 0x07);
    out[unpacked::kOscKeySync] = Bits(voice[packed::kFeedbackKeySync], 3, 0x01);
    out[unpacked::kLfoSpeed] = voice[packed::kLfoSpeed];
    out[unpacked::kLfoDelay] = voice[packed::kLfoDelay];
    out[unpacked::kLfoPitchDepth] = voice[packed::kLfoPitchDepth];
    out[unpacked::kLfoAmpDepth] = voice[packed::kLfoAmpDepth];
    out[unpacked::kLfoKeySync] = Bits(voice[packed::kLfoSyncWavePms], 0, 0x01);
    out[unpacked::kLfoWave] = Bits(voice[packed::kLfoSyncWavePms], 1, 0x07);
    out[unpacked::kPitchModSensitivity] = Bits(voice[packed::kLfoSyncWavePms], 4, 0x07);
    out[unpacked::kTranspose] = voice[packed::kTranspose];
    for (std::size_t i = 0; i < kNameLength; ++i)
        out[unpacked::kName + i] = voice[packed::kName + i];
    return out;
}

}  // namespace korvane
