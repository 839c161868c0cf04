// What of the ALSA backend runs without a sound driver: error mapping, the paced pieces of a
// long message, port classification, and a missing sequencer.
#ifdef __linux__

#include <alsa/asoundlib.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <numeric>

#include "midi/backends/alsa/alsa_midi_backend.h"
#include "midi/backends/alsa/alsa_plan.h"
#include "midi/backends/system_backend.h"

namespace korvane {
namespace {

using std::chrono::microseconds;

TEST(AlsaOpenErrorCode, MapsErrnoOntoTheOpenErrorTable) {
    const struct {
        const char* name;
        int error;
        int code;
    } cases[] = {
        {"Success", 0, midi_error::kOk},
        {"BusyIsAllocated", -EBUSY, midi_error::kAllocated},
        {"NoEntryIsNoPort", -ENOENT, midi_error::kNoDevice},
        {"NoDeviceOrAddressIsNoPort", -ENXIO, midi_error::kNoDevice},
        {"NoSuchDeviceIsNoPort", -ENODEV, midi_error::kNoDevice},
        {"NoMemory", -ENOMEM, midi_error::kNoMemory},
        {"InvalidArgument", -EINVAL, midi_error::kInvalidParam},
        {"PermissionKeepsItsErrno", -EPERM, 1000 + EPERM},
        {"InputOutputKeepsItsErrno", -EIO, 1000 + EIO},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(alsa::OpenErrorCode(c.error), c.code);
    }
}

TEST(AlsaOpenErrorCode, UnmappedCodesNeverCollideWithMappedOnes) {
    for (int error = 1; error < 200; ++error) {
        const int code = alsa::OpenErrorCode(-error);
        if (code > alsa::kOtherErrorBase) {
            EXPECT_EQ(alsa::ErrnoOfCode(code), error);
        } else {
            EXPECT_TRUE(code == midi_error::kAllocated || code == midi_error::kNoDevice ||
                        code == midi_error::kNoMemory || code == midi_error::kInvalidParam)
                << "errno " << error << " gave " << code;
        }
    }
    EXPECT_EQ(alsa::ErrnoOfCode(midi_error::kNoDevice), 0);
}

TEST(AlsaUnprepareCode, ADamagedSendIsAnErrorThatNamesItsErrno) {
    EXPECT_EQ(alsa::UnprepareCode(0), midi_error::kOk);
    for (int error = 1; error < 200; ++error) {
        const int code = alsa::UnprepareCode(-error);
        EXPECT_GT(code, alsa::kOtherErrorBase) << "errno " << error;
        EXPECT_EQ(alsa::ErrnoOfCode(code), error);
    }
}

TEST(AlsaPlanPieces, CutsIntoPiecesOfAtMost256BytesPacedAt3125BytesASecond) {
    const struct {
        const char* name;
        std::size_t length;
        std::vector<alsa::Piece> pieces;
    } cases[] = {
        {"Nothing", 0, {}},
        {"Note", 3, {{0, 3, microseconds(960)}}},
        {"SingleVoiceDump", 163, {{0, 163, microseconds(52160)}}},
        {"ExactlyOnePiece", 256, {{0, 256, microseconds(81920)}}},
        {"OneByteOver", 257, {{0, 256, microseconds(81920)}, {256, 1, microseconds(320)}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(alsa::PlanPieces(c.length), c.pieces);
    }
}

TEST(AlsaPlanPieces, ABulkDumpTakesItsWireTimeInContiguousPieces) {
    const std::vector<alsa::Piece> pieces = alsa::PlanPieces(4104);
    ASSERT_EQ(pieces.size(), 17u);
    std::size_t next = 0;
    for (const alsa::Piece& piece : pieces) {
        EXPECT_EQ(piece.offset, next);
        EXPECT_LE(piece.size, alsa::kMaxPieceBytes);
        next += piece.size;
    }
    EXPECT_EQ(next, 4104u);
    EXPECT_EQ(pieces.back().size, 8u);
    const microseconds total = std::accumulate(
        pieces.begin(), pieces.end(), microseconds(0),
        [](microseconds sum, const alsa::Piece& piece) { return sum + piece.pause; });
    EXPECT_EQ(total, microseconds(4104 * 320));
}

TEST(AlsaHardwarePort, OnlyPortsToPhysicalConnectionsAreHardware) {
    const struct {
        const char* name;
        unsigned type;
        bool hardware;
    } cases[] = {
        {"UsbInterface",
         SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_HARDWARE | SND_SEQ_PORT_TYPE_PORT,
         true},
        {"HardwareOnly", SND_SEQ_PORT_TYPE_HARDWARE, true},
        {"GenericPortWithoutHardwareBit", SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_PORT,
         true},
        {"MidiThrough",
         SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_SOFTWARE | SND_SEQ_PORT_TYPE_PORT,
         false},
        {"SoftwareSynth",
         SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_SYNTHESIZER |
             SND_SEQ_PORT_TYPE_SOFTWARE | SND_SEQ_PORT_TYPE_APPLICATION,
         false},
        {"Application", SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsHardwarePortType(c.type), c.hardware);
    }
}

TEST(AlsaMidiBackend, WithoutASequencerListsNothingAndPrintsNothing) {
    ::testing::internal::CaptureStderr();
    AlsaMidiBackend backend("korvane-no-such-sequencer");
    EXPECT_EQ(backend.DeviceCount(), 0);
    EXPECT_FALSE(backend.DeviceInfo(0));
    EXPECT_EQ(backend.Open(0, [] {}), midi_error::kBadDeviceId);
    EXPECT_EQ(backend.Prepare({}), midi_error::kInvalidHandle);
    EXPECT_EQ(backend.SendLong(), midi_error::kInvalidHandle);
    backend.Reset();
    backend.Close();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST(AlsaMidiBackend, IsTheSystemBackendOnLinux) {
    const auto backend = CreateSystemMidiBackend();
    ASSERT_NE(dynamic_cast<AlsaMidiBackend*>(backend.get()), nullptr);
    EXPECT_FALSE(backend->DeviceInfo(backend->DeviceCount()));
}

}  // namespace
}  // namespace korvane

#endif  // __linux__
