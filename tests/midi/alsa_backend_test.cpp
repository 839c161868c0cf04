// What of the ALSA backend runs without a sound driver: error mapping, the paced pieces of a
// long message and the send loop over them, port classification, a missing sequencer and an
// alsa-lib that cannot be loaded.
// The real sequencer is exercised by the virtual machine test (tests/vm/).
#ifdef __linux__

#include <alsa/asoundlib.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <numeric>

#include "midi/backends/alsa/alsa_library.h"
#include "midi/backends/alsa/alsa_midi_backend.h"
#include "midi/backends/alsa/alsa_midi_input_backend.h"
#include "midi/backends/alsa/alsa_plan.h"
#include "midi/backends/system_backend.h"

namespace korvane {
namespace {

using std::chrono::microseconds;

TEST(AlsaStatusOfErrno, MapsErrnoOntoTheFailureKinds) {
    const struct {
        const char* name;
        int error;
        MidiStatus status;
    } cases[] = {
        {"Success", 0, {}},
        {"BusyIsAllocated", -EBUSY, {MidiResult::Allocated, EBUSY}},
        {"NoEntryIsNoPort", -ENOENT, {MidiResult::NoDevice, ENOENT}},
        {"NoDeviceOrAddressIsNoPort", -ENXIO, {MidiResult::NoDevice, ENXIO}},
        {"NoSuchDeviceIsNoPort", -ENODEV, {MidiResult::NoDevice, ENODEV}},
        {"NoMemory", -ENOMEM, {MidiResult::NoMemory, ENOMEM}},
        {"InvalidArgument", -EINVAL, {MidiResult::InvalidParam, EINVAL}},
        {"PermissionKeepsItsErrno", -EPERM, {MidiResult::SystemError, EPERM}},
        {"InputOutputKeepsItsErrno", -EIO, {MidiResult::SystemError, EIO}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(alsa::StatusOfErrno(c.error), c.status);
    }
}

// The send loop over scripted sequencer steps: which check finds the connection gone, which
// write is refused, which wait is stopped.
struct SendLoopCase {
    const char* name;
    std::size_t length;
    int lostAtCheck;  // 1-based; 0: the connection holds
    int failAtWrite;  // 1-based; 0: every write succeeds
    int writeError;   // the errno of the failing write
    int stopAtWait;   // 1-based; 0: never stopped
    alsa::SendOutcome outcome;
    int writes;
    int checks;
    std::size_t lastProgress;
    MidiStatus status;  // what Unprepare then gives
};

TEST(AlsaPlayPieces, ChecksTheConnectionAroundEveryPieceAndEndsAtTheFirstFailure) {
    using alsa::SendEnd;
    const alsa::SendOutcome sent{SendEnd::Sent};
    const alsa::SendOutcome lost{SendEnd::ConnectionLost};
    const alsa::SendOutcome refused{SendEnd::WriteFailed, -EPIPE};
    const alsa::SendOutcome stopped{SendEnd::Stopped};
    const MidiStatus ok{};
    const MidiStatus lostStatus{MidiResult::ConnectionLost};
    const MidiStatus refusedStatus{MidiResult::SystemError, EPIPE};
    const SendLoopCase cases[] = {
        {"BulkDumpLeavesWhole", 4104, 0, 0, 0, 0, sent, 17, 18, 4104, ok},
        {"NothingToSendStillChecks", 0, 0, 0, 0, 0, sent, 0, 1, 0, ok},
        {"PortGoneBeforeTheFirstPiece", 163, 1, 0, 0, 0, lost, 0, 1, 0, lostStatus},
        {"ConnectionRemovedMidSend", 4104, 8, 0, 0, 0, lost, 7, 8, 1792, lostStatus},
        {"ConnectionRemovedDuringTheLastPiece", 4104, 18, 0, 0, 0, lost, 17, 18, 4104, lostStatus},
        {"WriteRefused", 4104, 0, 3, EPIPE, 0, refused, 3, 4, 512, refusedStatus},
        {"WriteRefusedAsTheConnectionWentAway", 4104, 4, 3, EPIPE, 0, lost, 3, 4, 512, lostStatus},
        {"WriteRefusedAsThePortClosedItsDevice", 4104, 0, 3, ENODEV, 0, lost, 3, 3, 512,
         lostStatus},
        {"StoppedFromOutside", 4104, 0, 0, 0, 2, stopped, 2, 2, 256, ok},
    };
    for (const SendLoopCase& c : cases) {
        SCOPED_TRACE(c.name);
        int checks = 0;
        int writes = 0;
        int waits = 0;
        std::size_t nextOffset = 0;
        std::size_t lastProgress = 0;
        const alsa::SendSteps steps{
            [&] { return ++checks != c.lostAtCheck; },
            [&](const alsa::Piece& piece) {
                EXPECT_EQ(piece.offset, nextOffset) << "pieces in order, none twice";
                nextOffset = piece.offset + piece.size;
                return ++writes == c.failAtWrite ? -c.writeError : 0;
            },
            [&](microseconds pause) {
                EXPECT_EQ(pause, microseconds(320) * (nextOffset - lastProgress));
                return ++waits != c.stopAtWait;
            },
            [&](std::size_t sent) { lastProgress = sent; }};
        const alsa::SendOutcome outcome = alsa::PlayPieces(c.length, steps);
        EXPECT_EQ(outcome, c.outcome);
        EXPECT_EQ(writes, c.writes);
        EXPECT_EQ(checks, c.checks);
        EXPECT_EQ(lastProgress, c.lastProgress);
        EXPECT_EQ(alsa::SendStatus(outcome), c.status);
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

TEST(AlsaNextPieceDue, KeepsToTheScheduleAndCatchesUpAtMostAQuarterSecond) {
    using Time = std::chrono::steady_clock::time_point;
    const Time due{std::chrono::seconds(10)};
    const microseconds pause(81920);
    const struct {
        const char* name;
        microseconds written;  // when the piece's writing ended, after it was due
        microseconds next;     // when the next piece is due, after this one was due
    } cases[] = {
        {"WrittenAtOnce", microseconds(0), pause},
        {"WritingTimeIsNotAddedToThePause", microseconds(5000), pause},
        {"AWholePauseLateTheNextFollowsAtOnce", pause, pause},
        {"StalledForTwoSecondsCatchesUpAQuarterSecond", microseconds(2'000'000),
         microseconds(1'750'000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(alsa::NextPieceDue(due, due + c.written, pause) - due, c.next);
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
    EXPECT_EQ(backend.Open(0, [] {}).result, MidiResult::BadDeviceId);
    EXPECT_EQ(backend.Prepare({}).result, MidiResult::InvalidHandle);
    EXPECT_EQ(backend.SendLong().result, MidiResult::InvalidHandle);
    EXPECT_EQ(backend.Unprepare().result, MidiResult::InvalidHandle);
    backend.Reset();
    backend.Close();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST(AlsaLibrary, LoadsEveryFunctionTheBackendsCall) {
    const alsa::Library* library = alsa::Load();
    ASSERT_NE(library, nullptr) << alsa::LoadFailureText();
    EXPECT_EQ(alsa::LoadFailureText(), "");
    EXPECT_GT(library->seq_port_info_sizeof(), 0u);
}

// Without a usable alsa-lib both directions are a system without MIDI devices, and say why
// where a text is asked for.
TEST(AlsaLibrary, WhenItCannotBeLoadedThereAreNoDevicesAndTheTextSaysWhy) {
    const struct {
        const char* name;
        const char* file;
        const char* why;
    } cases[] = {
        {"NoSuchFile", "libkorvane-no-such-alsa.so.2", "libkorvane-no-such-alsa.so.2: cannot open"},
        {"NotAlsa", "libm.so.6", "libm.so.6 has no snd_lib_error_set_handler"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(alsa::Load(c.file), nullptr);
        const std::string text = alsa::LoadFailureText(c.file);
        EXPECT_EQ(text.rfind("MIDI is not available: the ALSA library could not be loaded (", 0),
                  0u)
            << text;
        EXPECT_NE(text.find(c.why), std::string::npos) << text;

        AlsaMidiBackend output("default", c.file);
        EXPECT_EQ(output.DeviceCount(), 0);
        EXPECT_EQ(output.Open(0, [] {}).result, MidiResult::BadDeviceId);
        EXPECT_EQ(output.ErrorText({MidiResult::SystemError, EIO}), text);

        AlsaMidiInputBackend input("default", c.file);
        EXPECT_EQ(input.DeviceCount(), 0);
        const InputOpenResult opened = input.Open(0, [](std::span<const std::uint8_t>) {});
        EXPECT_EQ(opened.status, InputOpenStatus::NoSuchDevice);
        EXPECT_EQ(opened.text, text);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    }
}

TEST(AlsaMidiBackend, IsTheSystemBackendOnLinux) {
    const auto backend = CreateSystemMidiBackend();
    ASSERT_NE(dynamic_cast<AlsaMidiBackend*>(backend.get()), nullptr);
    EXPECT_FALSE(backend->DeviceInfo(backend->DeviceCount()));
}

}  // namespace
}  // namespace korvane

#endif  // __linux__
