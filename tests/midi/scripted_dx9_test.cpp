// The DX9 in software against what its firmware does, one fact a row.
#include "midi/backends/scripted/scripted_dx9.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "voice/dump.h"
#include "voice/dx9.h"

namespace korvane {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Dx9 = ScriptedDx9;

// A press of button pp on channel 1 (or `channel`).
Bytes P(std::uint8_t button, int channel = 1) {
    // The channel is sent counting from 0, so channel 2 gives 11 in the third byte. There is no F7
    // at the end: the DX9 acts on the press once its value has arrived.
    return {0xF0, 0x43,   static_cast<std::uint8_t>(0x10 | (channel - 1)),
            0x0C, button, static_cast<std::uint8_t>(button == Dx9::kStoreReleased ? 0x00 : 0x7F)};
}
Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}
// STORE released, FUNCTION, button 1, button 6 twice, YES. Button 1 comes in between so that the
// first press of button 6 only shows the function it was left on; the second one moves it on, from
// MIDI CH to SYS INFO.
const Bytes kSysInfoOn = Cat({P(4), P(5), P(8), P(13), P(13), P(1)});
// STORE released, FUNCTION, button 20 for MEMORY PROTECT, then NO.
const Bytes kProtectOff = Cat({P(4), P(5), P(27), P(2)});

// Bytes go in at the wire's pace (about 7 a tick), then the main loop gets time to handle the
// last of them.
void Feed(Dx9& dx9, const Bytes& bytes) {
    constexpr std::size_t kBytesPerTick = 7;
    for (std::size_t at = 0; at < bytes.size(); at += kBytesPerTick) {
        // The last piece may be shorter: the 36 bytes of kSysInfoOn go in as five pieces of 7 and
        // one of 1.
        dx9.Receive(std::span(bytes).subspan(at, std::min(kBytesPerTick, bytes.size() - at)));
        dx9.Advance(Dx9::kTick);
    }
    dx9.Advance(Dx9::kTick * 4);
}

// The needle must appear as one unbroken run, but anything may stand around it, such as the F0 43
// the DX9 sends by itself.
bool Contains(const Bytes& haystack, const Bytes& needle) {
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) !=
           haystack.end();
}

Bytes SingleDump(const UnpackedVoice& voice, int channel = 1, bool goodChecksum = true) {
    Bytes dump(kSingleVoiceHeader.begin(), kSingleVoiceHeader.end());
    dump[2] = static_cast<std::uint8_t>(channel - 1);
    dump.insert(dump.end(), voice.begin(), voice.end());
    // A bad checksum is the right one plus 1, kept to 7 bits: 7F becomes 00, still a valid data
    // byte.
    dump.push_back(
        static_cast<std::uint8_t>((DumpChecksum(voice) + (goodChecksum ? 0 : 1)) & 0x7F));
    return dump;
}
UnpackedVoice AVoice(std::uint8_t level = 77) {
    PackedVoice record{};
    record[packed::kAlgorithm] = dx9::kAcceptedAlgorithms[2];
    record[packed::kTranspose] = 24;
    UnpackedVoice voice = UnpackVoice(Dx9RoundTrip(record, 1));
    // The level is set after the round trip, so the tests can look for exactly this number in the
    // edit buffer.
    voice[unpacked::kOutputLevel] = level;
    return voice;
}
Bytes BulkDump(int count, std::uint8_t level, bool goodChecksum = true) {
    PackedVoice record = PackVoice(AVoice(level));
    Bytes dump(kBulkHeader.begin(), kBulkHeader.end());
    dump[4] = static_cast<std::uint8_t>(count);
    for (int i = 0; i < count; ++i)
        dump.insert(dump.end(), record.begin(), record.end());
    // The sum covers the voice records only and starts after the six header bytes, so changing the
    // count in the header does not affect it.
    const std::uint8_t sum = DumpChecksum(std::span(dump).subspan(6));
    dump.push_back(static_cast<std::uint8_t>((sum + (goodChecksum ? 0 : 1)) & 0x7F));
    return dump;
}

// A row runs as follows: before brings the DX9 into its state, what it sent until then is dropped,
// received goes in, and holds judges the DX9 together with what it sent since.
struct FactRow {
    const char* name;
    std::function<void(Dx9&)> before;  // the state the fact starts from
    Bytes received;
    std::function<bool(const Dx9&, const Bytes& sent)> holds;
    bool allAtOnce = false;  // faster than the wire: the ring cannot keep up
};

void Avail(Dx9& dx9) {
    Feed(dx9, kSysInfoOn);
}
void AvailUnprotected(Dx9& dx9) {
    // The last two presses release STORE and return to PLAY, because both sequences before them
    // end in function mode.
    Feed(dx9, Cat({kSysInfoOn, kProtectOff, P(4), P(7)}));
}
void Nothing(Dx9&) {}

const FactRow kFacts[] = {
    {"PowerOnProtectsAndHidesSysInfo",
     Nothing,
     {},
     [](const Dx9& d, const Bytes&) { return d.MemoryProtect() && !d.SysInfoAvail(); }},
    {"SysInfoSequenceFromPowerOnSwitchesItOn", Nothing, kSysInfoOn,
     [](const Dx9& d, const Bytes&) { return d.SysInfoAvail() && d.ReceiveChannel() == 1; }},
    {"PressesNeedNoSysInfo", Nothing, P(5),
     [](const Dx9& d, const Bytes&) { return d.CurrentMode() == Dx9::Mode::Function; }},
    {"PressOnAnotherChannelIsIgnored", Nothing, P(5, 2),
     [](const Dx9& d, const Bytes&) { return d.CurrentMode() == Dx9::Mode::Play; }},
    {"MasterTuneButtonAnswersWithSysInfo", Avail, Cat({P(5), P(8)}),
     [](const Dx9&, const Bytes& s) {
         return Contains(s, {0xF0, 0x43, 0x10, 0x0C, 0x41, 64});
     }},
    {"MasterTuneButtonSilentWithoutSysInfo", Nothing, Cat({P(5), P(8)}),
     [](const Dx9&, const Bytes& s) {
         // The needle stops before the value byte, so an answer with any value would fail the row.
         return !Contains(s, {0xF0, 0x43, 0x10, 0x0C, 0x41});
     }},
    {"YesOnMidiChannelRaisesIt",
     [](Dx9& d) {
         // At power-on the first press of button 6 shows MIDI CH, so YES raises the channel from 1
         // to 2 instead of switching SYS INFO on.
         Feed(d, Cat({P(5), P(13)}));
     },
     P(1), [](const Dx9& d, const Bytes&) { return d.ReceiveChannel() == 2 && !d.SysInfoAvail(); }},
    {"Button6UsedMakesTheSequenceMoveTheChannel",
     [](Dx9& d) {
         // Button 6 is left on SYS INFO. In the sequence its first press shows SYS INFO again, the
         // second moves on to MIDI CH, and YES then raises the channel to 2.
         Feed(d, Cat({P(5), P(13), P(13), P(8)}));
     },
     kSysInfoOn,
     [](const Dx9& d, const Bytes&) { return d.ReceiveChannel() == 2 && !d.SysInfoAvail(); }},
    {"SecondPressOnSysInfoAvailReachesTransmit", Avail, Cat({P(8), P(13), P(13), P(1)}),
     [](const Dx9& d, const Bytes& s) {
         // Once SYS INFO is on, button 6 has a third function. Its first press shows SYS INFO, the
         // second reaches the transmit function, and YES there starts the dump.
         return d.BulkDumpsSent() == 1 && Contains(s, {0xF0, 0x43, 0x00, 0x09, 0x20, 0x00});
     }},
    {"YesAndNoSendTheirControllers", Nothing, Cat({P(1), P(2)}),
     [](const Dx9&, const Bytes& s) {
         return Contains(s, {0xB0, 0x60, 0x7F, 0xB0, 0x61, 0x7F});
     }},
    {"NoOnButton20SwitchesProtectOff", Nothing, kProtectOff,
     [](const Dx9& d, const Bytes&) { return !d.MemoryProtect(); }},
    {"SingleDumpNeedsSysInfo", Nothing, SingleDump(AVoice()),
     [](const Dx9& d, const Bytes&) { return !d.EditModified(); }},
    {"SingleDumpLoadsTheEditBufferDespiteProtect", Avail, SingleDump(AVoice()),
     [](const Dx9& d, const Bytes&) {
         return d.EditModified() && d.EditBuffer()[unpacked::kOutputLevel] == 77;
     }},
    {"SingleDumpOnAnotherChannelIsIgnored", Avail, SingleDump(AVoice(), 3),
     [](const Dx9& d, const Bytes&) { return !d.EditModified(); }},
    {"SingleDumpWithBadChecksumIsRefused", Avail, SingleDump(AVoice(), 1, false),
     [](const Dx9& d, const Bytes&) {
         return !d.EditModified() && d.DisplayLog().back() == "MIDI CSUM ERROR";
     }},
    {"BulkRefusedWhileProtected", Avail, BulkDump(32, 55),
     [](const Dx9& d, const Bytes&) { return d.Memory(1)[packed::kOutputLevel] != 55; }},
    {"BulkFillsTheMemories", AvailUnprotected, BulkDump(32, 55),
     [](const Dx9& d, const Bytes&) {
         // The dump carries 32 voices for 20 memories, so the last memory is checked as well as
         // the first.
         return d.Memory(1)[packed::kOutputLevel] == 55 && d.Memory(20)[packed::kOutputLevel] == 55;
     }},
    {"BulkWithBadChecksumKeepsWhatItWrote", AvailUnprotected, BulkDump(20, 55, false),
     [](const Dx9& d, const Bytes&) {
         // The records are written as they come in and the checksum is judged only at the end, so
         // the error does not bring the old voices back.
         return d.Memory(20)[packed::kOutputLevel] == 55 &&
                d.DisplayLog().back() == "MIDI CSUM ERROR";
     }},
    {"StoreWritesTheEditBufferIntoAMemory",
     [](Dx9& d) {
         AvailUnprotected(d);
         // The level 66 marks the edit buffer, so that finding it in memory 7 proves where the
         // voice came from.
         Feed(d, SingleDump(AVoice(66)));
     },
     Cat({P(4), P(7), P(3), P(Dx9::NumberedButton(7)), P(4)}),
     [](const Dx9& d, const Bytes&) {
         return d.Memory(7)[packed::kOutputLevel] == 66 && !d.StoreHeld() && d.CurrentVoice() == 7;
     }},
    {"StoreWhileProtectedRunsAFunctionButtonInstead",
     [](Dx9& d) {
         Avail(d);
         Feed(d, SingleDump(AVoice(66)));
     },
     Cat({P(4), P(7), P(3), P(Dx9::NumberedButton(7))}),
     [](const Dx9& d, const Bytes&) {
         // While protection is on, STORE with a numbered button selects that function instead, so
         // memory 7 stays as it was and the DX9 ends in function mode.
         return d.Memory(7)[packed::kOutputLevel] != 66 && d.CurrentMode() == Dx9::Mode::Function &&
                d.SelectedFunction() == 7;
     }},
    {"StoreHeldUntilReleased", Nothing, P(3),
     [](const Dx9& d, const Bytes&) { return d.StoreHeld(); }},
    {"ProgramChangeSelectsAVoiceAndSendsIt", Avail, Cat({P(7), {0xC0, 4}}),
     [](const Dx9& d, const Bytes& s) {
         // A program change counts from 0, so 4 selects voice 5. P(7) is needed first because
         // Avail ends in function mode, where program changes are ignored.
         return d.CurrentVoice() == 5 && Contains(s, {0xF0, 0x43, 0x00, 0x00, 0x01, 0x1B});
     }},
    {"ProgramChangeAbove19SelectsVoice20",
     Nothing,
     {0xC0, 90},
     [](const Dx9& d, const Bytes&) { return d.CurrentVoice() == 20; }},
    {"ProgramChangeIgnoredOutsidePlay", Nothing, Cat({P(5), {0xC0, 4}}),
     [](const Dx9& d, const Bytes&) { return d.CurrentVoice() == 1; }},
    {"ParameterChangeNeedsSysInfo",
     Nothing,
     {0xF0, 0x43, 0x10, 0x00, 16, 50},
     [](const Dx9& d, const Bytes&) { return !d.EditModified(); }},
    {"ParameterChangeTakenIntoTheEditBuffer",
     Avail,
     {0xF0, 0x43, 0x10, 0x00, 16, 50},
     [](const Dx9& d, const Bytes&) {
         return d.EditModified() && d.EditBuffer()[unpacked::kOutputLevel] == 50;
     }},
    {"ParameterForADroppedFieldIsIgnored",
     Avail,
     {0xF0, 0x43, 0x10, 0x00, 8, 50},
     [](const Dx9& d, const Bytes&) { return !d.EditModified(); }},
    {"AlgorithmOutsideTheEightIsIgnored",
     Avail,
     {0xF0, 0x43, 0x10, 0x01, 6, 2},
     [](const Dx9& d, const Bytes&) { return !d.EditModified(); }},
    {"EditIsKeptInTheCompareBufferOnASelection",
     [](Dx9& d) {
         Avail(d);
         // P(7) has to come before the edit, since the program change that follows counts only in
         // PLAY.
         Feed(d, Cat({P(7), {0xF0, 0x43, 0x10, 0x00, 16, 50}}));
     },
     {0xC0, 2},
     [](const Dx9& d, const Bytes&) { return d.CurrentVoice() == 3 && !d.EditModified(); }},
    {"NoteOnAfterALoneF043IsHeld",
     Nothing,
     {0xF0, 0x43, 0x90, 60, 100},
     [](const Dx9& d, const Bytes&) { return d.HeldNotes().size() == 1 && d.NotesCut() == 0; }},
    {"FullRingCutsNotes", Nothing, Bytes(Dx9::kRingSize + 1, 0xF8),
     [](const Dx9& d, const Bytes&) {
         // One byte more than the ring holds arrives in a single Receive. Through Feed the main
         // loop would empty the ring between pieces and it would not fill up.
         return d.RingOverflowed() && d.DisplayLog().back() == "MIDI BUFFER FULL";
     },
     true},
    {"DumpRequestsAreIgnored",
     Avail,
     {0xF0, 0x43, 0x20, 0x09},
     [](const Dx9&, const Bytes& s) {
         return !Contains(s, {0xF0, 0x43, 0x00, 0x09});
     }},
};

class ScriptedDx9Fact : public testing::TestWithParam<FactRow> {};

TEST_P(ScriptedDx9Fact, Holds) {
    Dx9 dx9;
    GetParam().before(dx9);
    // The setup sends bytes of its own, such as the controller for YES, and these must not count
    // as the row's result.
    dx9.TakeSent();
    if (GetParam().allAtOnce) {
        dx9.Receive(GetParam().received);
    } else {
        Feed(dx9, GetParam().received);
    }
    EXPECT_TRUE(GetParam().holds(dx9, dx9.TakeSent()));
}

INSTANTIATE_TEST_SUITE_P(Firmware, ScriptedDx9Fact, testing::ValuesIn(kFacts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ScriptedDx9Timer, CutsHeldNotesOnly255TicksAfterTheLastF043) {
    Dx9 dx9;
    Feed(dx9, {0xF0, 0x43, 0x90, 60, 100});
    dx9.Advance(Dx9::kTick * 200);
    // By the end of the next wait more than 400 ticks have passed since the first F0 43, but only
    // 200 since this one, so the note is still held. Another 60 make 260, past the limit of 255.
    dx9.Receive(Bytes{0xF0, 0x43, 0xF8});
    dx9.Advance(Dx9::kTick * 200);
    EXPECT_EQ(dx9.HeldNotes().size(), 1u) << "a new F0 43 re-arms the timer";
    dx9.Advance(Dx9::kTick * 60);
    EXPECT_TRUE(dx9.HeldNotes().empty());
}

TEST(ScriptedDx9Timer, SendsItsOwnF043Every64Ticks) {
    Dx9 dx9;
    dx9.Advance(Dx9::kTick * 128);
    // 128 ticks hold two intervals of 64, hence two pairs and nothing else.
    EXPECT_EQ(dx9.TakeSent(), (Bytes{0xF0, 0x43, 0xF0, 0x43}));
}

TEST(ScriptedDx9PowerOn, KeepsModeChannelAndMemoriesAndResetsButton6) {
    Dx9 dx9;
    // This changes whatever power-on should put back: SYS INFO is on, protection is off, and
    // button 6 stands on SYS INFO. The mode is left on FUNCTION, which differs from a new DX9's
    // PLAY, so that keeping it can be seen.
    Feed(dx9, Cat({kSysInfoOn, kProtectOff, P(4)}));
    dx9.SetReceiveChannel(5);
    dx9.PowerOn();
    EXPECT_EQ(dx9.CurrentMode(), Dx9::Mode::Function);
    EXPECT_EQ(dx9.ReceiveChannel(), 5);
    EXPECT_EQ(dx9.Button6(), Dx9::MidiFunction::Channel);
    EXPECT_TRUE(dx9.MemoryProtect());
    EXPECT_FALSE(dx9.SysInfoAvail());
}

TEST(ScriptedDx9Transmit, BulkDumpHasNoF7AndKeepsTheMainLoopBusy) {
    Dx9 dx9;
    // The presses stop at the transmit function, one YES short of starting the dump.
    Feed(dx9, Cat({kSysInfoOn, P(8), P(13), P(13)}));
    dx9.TakeSent();
    // YES and FUNCTION arrive together. The main loop takes YES and is then busy with the dump, so
    // the 6 bytes of the FUNCTION press stay in the ring.
    dx9.Receive(Cat({P(1), P(5)}));
    dx9.Advance(Dx9::kTick * 2);
    const Bytes sent = dx9.TakeSent();
    const auto dump = std::search(sent.begin(), sent.end(), kBulkHeader.begin(), kBulkHeader.end());
    ASSERT_NE(dump, sent.end());
    // kBulkDumpSize counts the closing F7, which the DX9 leaves out, so the dump is one byte
    // shorter. Measuring to the end also shows that nothing was sent after it.
    EXPECT_EQ(sent.end() - dump, static_cast<long>(kBulkDumpSize - 1));
    EXPECT_TRUE(dx9.Transmitting());
    EXPECT_EQ(dx9.RingBytes(), 6u) << "the FUNCTION press waits for the dump to end";
    // Long enough for the dump to end; only then does the main loop come back and empty the ring.
    dx9.Advance(std::chrono::seconds(2));
    EXPECT_FALSE(dx9.Transmitting());
    EXPECT_EQ(dx9.RingBytes(), 0u);
}

}  // namespace
}  // namespace korvane
