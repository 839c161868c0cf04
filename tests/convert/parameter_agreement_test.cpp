// Every reader of a voice record takes the same value from every byte: pack and unpack, the
// engine as a DX7 and as a DX9 play it, the DX9's round trip, what the DX9 changes, and the
// fit's reading of what the DX9 plays.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "convert/fit.h"
#include "sound/engine.h"
#include "voice/dx9.h"
#include "voice/parameters.h"

namespace korvane {
namespace {

using sound::Playback;
using sound::RenderNote;
using sound::VoiceToRender;

// Six carriers at full level with a slow LFO already running, so that a change of any field
// the engine plays shows in a short render.
PackedVoice AudibleVoice() {
    PackedVoice v{};
    for (std::size_t block = 0; block < 6; ++block) {
        std::uint8_t* op = v.data() + block * packed::kOperatorBlockSize;
        for (std::size_t i = 0; i < 4; ++i)
            op[packed::kEgRate1 + i] = static_cast<std::uint8_t>(60 + block);
        op[packed::kEgLevel1] = 99;
        op[packed::kEgLevel1 + 1] = 90;
        op[packed::kEgLevel1 + 2] = 80;
        op[packed::kBreakPoint] = 39;
        op[packed::kLeftDepth] = 50;
        op[packed::kRightDepth] = 50;
        op[packed::kCurves] = 0x06;
        op[packed::kRateScalingDetune] = static_cast<std::uint8_t>((block + 4) << 3 | 2);
        op[packed::kAmsVelocity] = 0x0D;
        op[packed::kOutputLevel] = static_cast<std::uint8_t>(99 - block);
        op[packed::kModeCoarse] = static_cast<std::uint8_t>((block + 1) << 1);
        op[packed::kFine] = static_cast<std::uint8_t>(block * 7);
    }
    for (std::size_t i = 0; i < 4; ++i) {
        v[packed::kPitchEgRate1 + i] = 70;
        v[packed::kPitchEgLevel1 + i] = static_cast<std::uint8_t>(45 + i * 3);
    }
    v[packed::kAlgorithm] = 31;
    v[packed::kFeedbackKeySync] = 0x0D;
    v[packed::kLfoSpeed] = 90;
    v[packed::kLfoDelay] = 0;
    v[packed::kLfoPitchDepth] = 60;
    v[packed::kLfoAmpDepth] = 60;
    v[packed::kLfoSyncWavePms] = (5 << 4) | (1 << 1);
    v[packed::kTranspose] = 20;
    const char name[] = "AGREEMENT!";
    std::copy(name, name + kNameLength, v.begin() + packed::kName);
    return v;
}

std::vector<std::int16_t> Render(const PackedVoice& voice, Playback playback) {
    return RenderNote(VoiceToRender(voice, playback), {57, 100, 20, 10, 8000});
}

// The rule, stated here on its own: the field's bits, seven of them at most, held to the
// field's range.
int Expected(const Parameter& p, std::uint8_t byte) {
    return std::min((byte >> p.shift) & ((1 << p.width) - 1) & 0x7F, p.high);
}

TEST(ParameterAgreement, EveryReaderTakesTheSameValueFromEveryByte) {
    const PackedVoice base = AudibleVoice();
    const std::span<const Parameter> table = Parameters();
    for (std::size_t offset = 0; offset < kPackedVoiceSize; ++offset) {
        std::vector<const Parameter*> fields;
        for (const Parameter& p : table) {
            if (p.packedOffset == offset)
                fields.push_back(&p);
        }
        ASSERT_FALSE(fields.empty()) << "packed byte " << offset << " holds no field";
        for (int value = 0; value < 256; ++value) {
            SCOPED_TRACE(testing::Message() << "packed byte " << offset << " = " << value);
            PackedVoice voice = base;
            voice[offset] = static_cast<std::uint8_t>(value);
            const PackedVoice read = ReadVoice(voice);
            const UnpackedVoice unpacked = UnpackVoice(voice);
            for (const Parameter* p : fields) {
                const int expected = Expected(*p, voice[offset]);
                ASSERT_EQ(ReadParameter(voice, *p), expected) << p->name;
                ASSERT_EQ(ReadParameter(read, *p), expected) << p->name;
                ASSERT_EQ(ReadParameter(unpacked, *p), expected) << p->name;
            }
            ASSERT_EQ(ReadAsDx9Would(voice), read);
            ASSERT_EQ(Dx9Changes(voice), Dx9Changes(read));
            const PackedVoice back = Dx9RoundTrip(voice, 1);
            const PackedVoice readBack = Dx9RoundTrip(read, 1);
            for (const Parameter& p : table)
                ASSERT_EQ(ReadParameter(back, p), ReadParameter(readBack, p)) << p.name;
            // Names are rewritten by the DX9 and not played: nothing else reads them.
            if (fields.front()->kind == ParameterKind::NameCharacter)
                continue;
            ASSERT_EQ(Render(voice, Playback::Original), Render(read, Playback::Original));
            ASSERT_EQ(Render(voice, Playback::AsDx9), Render(read, Playback::AsDx9));
        }
    }
}

// The fault that made the table: transpose byte 0x41 was played as 48, read by the fit as 1
// and kept as 65 by the round trip.
TEST(ParameterAgreement, TransposeAboveItsRangeIsTheTopOfItsRangeForEveryReader) {
    PackedVoice voice = AudibleVoice();
    voice[packed::kTranspose] = 0x41;
    PackedVoice top = voice;
    top[packed::kTranspose] = 48;
    EXPECT_EQ(ReadAsDx9Would(voice)[packed::kTranspose], 48);
    EXPECT_EQ(Dx9RoundTrip(voice, 1)[packed::kTranspose], 48);
    EXPECT_EQ(Render(voice, Playback::AsDx9), Render(top, Playback::AsDx9));
    EXPECT_EQ(Dx9PlaysToday(voice), Dx9PlaysToday(top));
}

// Each field by itself, every value of its range, through unpack and pack and through the
// DX9's parameter change by its number.
TEST(ParameterAgreement, EveryFieldSurvivesPackUnpackAndItsParameterChange) {
    const PackedVoice base = Dx9RoundTrip(AudibleVoice(), 1);
    for (const Parameter& p : Parameters()) {
        for (int value = 0; value <= p.high; ++value) {
            SCOPED_TRACE(testing::Message() << p.name << " = " << value);
            UnpackedVoice unpacked = UnpackVoice(base);
            unpacked[p.unpackedOffset] = static_cast<std::uint8_t>(value);
            const PackedVoice packedVoice = PackVoice(unpacked);
            ASSERT_EQ(ReadParameter(packedVoice, p), value);
            ASSERT_EQ(UnpackVoice(packedVoice), unpacked);

            const auto message =
                ParameterChangeMessage(3, static_cast<int>(p.unpackedOffset), value);
            ASSERT_EQ(message[0], 0xF0);
            ASSERT_EQ(message[2], 0x13);
            const int number = message[3] * 128 + message[4];
            ASSERT_EQ(number, static_cast<int>(p.unpackedOffset));
            UnpackedVoice dx9 = UnpackVoice(base);
            const bool taken = ApplyDx9ParameterChange(dx9, number, message[5]);
            const bool takes =
                Dx9Edits(p) && p.kind != ParameterKind::NameCharacter && Dx9Allows(p, value);
            ASSERT_EQ(taken, takes);
            ASSERT_EQ(ReadParameter(PackVoice(dx9), p), taken ? value : ReadParameter(base, p));
        }
    }
}

}  // namespace
}  // namespace korvane
