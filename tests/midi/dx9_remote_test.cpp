// Driving the DX9 in software from every state it may be found in: what Korvane's sequences
// leave it in, and what they report.
#include "midi/dx9_remote.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "midi/backends/scripted/scripted_dx9.h"
#include "report/output_sink.h"
#include "voice/dx9.h"

namespace korvane {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Dx9 = ScriptedDx9;
using std::chrono::milliseconds;

// The MIDI cable between Korvane and the DX9 in software: bytes go at the wire's pace, time
// passes only through Wait.
class ModelLink : public Dx9Link {
  public:
    // With listening false the link behaves like a setup without a MIDI input: presses still reach
    // the DX9, but nothing comes back.
    ModelLink(Dx9& dx9, bool listening) : dx9_(dx9), listening_(listening) {}

    bool Send(std::span<const std::uint8_t> message) override {
        sent.emplace_back(message.begin(), message.end());
        for (const std::uint8_t byte : message) {
            // Bytes go in one at a time with their wire time in between, so the DX9's main loop
            // can empty the ring during a message as well as after it.
            dx9_.Receive(std::span(&byte, 1));
            // Measured before time passes, while the byte just received is still in the ring;
            // after Pass the peak could be missed.
            largestRing = std::max(largestRing, dx9_.RingBytes());
            Pass(Dx9::kWireTimePerByte);
        }
        return true;
    }
    void Wait(milliseconds time) override { Pass(time); }
    std::chrono::steady_clock::time_point Now() override { return now_; }
    bool Listening() const override { return listening_; }
    Bytes TakeReceived() override {
        // The bytes are taken from the DX9 even when nobody listens, so they are dropped rather
        // than piling up there.
        Bytes received = dx9_.TakeSent();
        if (!listening_)
            received.clear();
        return received;
    }

    // One entry for each Send call, so an empty list proves that a command was refused before it
    // touched the DX9.
    std::vector<Bytes> sent;
    std::size_t largestRing = 0;

  private:
    // The DX9's time and the clock behind Now move together, so timeouts measured by Dx9Remote
    // agree with what the DX9 has had time to do.
    void Pass(std::chrono::microseconds time) {
        dx9_.Advance(time);
        now_ += time;
    }

    Dx9& dx9_;
    bool listening_;
    std::chrono::steady_clock::time_point now_{};
};

// Presses on the DX9's own panel, and time to handle them.
void Panel(Dx9& dx9, std::initializer_list<std::uint8_t> buttons) {
    for (const std::uint8_t button : buttons) {
        dx9.PressOnPanel(button);
        // One tick after each press lets the main loop handle it before the next one arrives.
        dx9.Advance(Dx9::kTick);
    }
}
constexpr std::uint8_t B(int n) {
    return Dx9::NumberedButton(n);
}

struct StartingState {
    const char* name;
    std::function<void(Dx9&)> make;
    bool dx9Answers = true;  // false: the DX9 listens on another channel
};

// The tests outside the parameterised suite take kStates[0] as the power-on state, so PowerOn has
// to stay first.
const StartingState kStates[] = {
    {"PowerOn", [](Dx9&) {}},
    {"EditMode", [](Dx9& d) { Panel(d, {Dx9::kEditCompare}); }},
    {"FunctionMode",
     [](Dx9& d) {
         Panel(d, {Dx9::kFunction, B(3)});
     }},
    // Button 6 left on SYS INFO: a second press of it lands on MIDI CH.
    {"Button6Used",
     [](Dx9& d) {
         // The first press of button 6 shows MIDI CH and the second moves on to SYS INFO. Leaving
         // function mode afterwards does not reset where the button stands.
         Panel(d, {Dx9::kFunction, B(6), B(6), Dx9::kMemorySelect});
     }},
    {"Button6ShowingMidiChannel",
     [](Dx9& d) {
         Panel(d, {Dx9::kFunction, B(6)});
     }},
    {"StoreHeld", [](Dx9& d) { Panel(d, {Dx9::kStorePressed}); }},
    {"StoreHeldInFunctionMode",
     [](Dx9& d) {
         Panel(d, {Dx9::kFunction, Dx9::kStorePressed});
     }},
    {"WrongChannel", [](Dx9& d) { d.SetReceiveChannel(5); }, false},
};

struct Case {
    StartingState state;
    bool listening;
};
std::vector<Case> AllCases() {
    std::vector<Case> cases;
    // Every state runs with and without a MIDI input: eight states give sixteen cases.
    for (const StartingState& state : kStates) {
        cases.push_back({state, true});
        cases.push_back({state, false});
    }
    return cases;
}
std::string CaseName(const testing::TestParamInfo<Case>& info) {
    // The test framework needs a unique name for each case, hence the suffix: PowerOn and
    // PowerOnNoMidiInput.
    return std::string(info.param.state.name) + (info.param.listening ? "" : "NoMidiInput");
}

struct Fixture {
    // The members below are built in the order they are declared: dx9 before the link that refers
    // to it, and link, pane and out before remote.
    explicit Fixture(const Case& c) : link(dx9, c.listening) {
        c.state.make(dx9);
        // What the DX9 sent while being brought into the state is thrown away, or Dx9Remote could
        // take it for an answer to its own presses.
        dx9.TakeSent();
        memoriesBefore = Memories();
    }
    std::vector<PackedVoice> Memories() const {
        std::vector<PackedVoice> memories;
        for (int voice = 1; voice <= Dx9::kMemories; ++voice)
            memories.push_back(dx9.Memory(voice));
        return memories;
    }
    // The memories that differ from before.
    std::vector<int> ChangedMemories() const {
        std::vector<int> changed;
        for (int voice = 1; voice <= Dx9::kMemories; ++voice) {
            // Voices count from 1 and the snapshot from 0, so voice 12 is compared with element
            // 11.
            if (dx9.Memory(voice) != memoriesBefore[static_cast<std::size_t>(voice - 1)])
                changed.push_back(voice);
        }
        return changed;
    }
    // What a store depends on: SYS INFO on, protection off, channel 1 as used by remote, PLAY
    // mode, and STORE not left held.
    bool Ready() const {
        return dx9.SysInfoAvail() && !dx9.MemoryProtect() && dx9.ReceiveChannel() == 1 &&
               dx9.CurrentMode() == Dx9::Mode::Play && !dx9.StoreHeld();
    }

    Dx9 dx9;
    ModelLink link;
    TextPane pane;
    OutputSink out{pane};
    Dx9Remote remote{link, MidiChannel(), out};
    std::vector<PackedVoice> memoriesBefore;
};

UnpackedVoice VoiceToStore() {
    PackedVoice record{};
    record[packed::kAlgorithm] = dx9::kAcceptedAlgorithms[3];
    record[packed::kOutputLevel] = 91;
    // The round trip leaves only what the DX9 keeps, so the voice read back from its memory can be
    // compared exactly with the one sent.
    return UnpackVoice(Dx9RoundTrip(record, 1));
}

class FromEachState : public testing::TestWithParam<Case> {};

TEST_P(FromEachState, PrepareLeavesTheDx9ReadyOrSaysItCouldNot) {
    Fixture f(GetParam());
    const RemoteResult result = f.remote.Prepare();
    const bool answers = GetParam().state.dx9Answers;
    if (GetParam().listening) {
        EXPECT_EQ(result, answers ? RemoteResult::Checked : RemoteResult::NoAnswer);
    } else {
        EXPECT_EQ(result, RemoteResult::Unchecked);
        EXPECT_NE(f.pane.Text().find("could not be checked"), std::string::npos);
    }
    EXPECT_EQ(f.Ready(), answers) << f.pane.Text();
    // Pressing YES while button 6 shows MIDI CH would raise the channel, so an unchanged channel
    // proves that the sequence did not land there, or put it right again.
    EXPECT_EQ(f.dx9.ReceiveChannel(), answers ? 1 : 5);
    EXPECT_EQ(f.dx9.BulkDumpsSent(), 0);
    EXPECT_TRUE(f.ChangedMemories().empty());
    // A press message is 7 bytes long, F0 43 1n 0C, button, value, F7. A larger peak would mean
    // that a message was sent before the previous one was handled.
    EXPECT_LE(f.link.largestRing, 7u) << "one message at a time";
    EXPECT_FALSE(f.dx9.RingOverflowed());
}

TEST_P(FromEachState, BackupStartsOneDumpOnlyWithAMidiInputFromAPreparedDx9) {
    Fixture f(GetParam());
    const RemoteResult result = f.remote.StartBulkTransmit();
    f.link.Wait(std::chrono::seconds(2));  // as the receiver waits for the dump
    const bool starts = GetParam().listening && GetParam().state.dx9Answers;
    // The missing input decides first: without one the result is Refused whatever state the DX9 is
    // in, since nobody could receive the dump.
    EXPECT_EQ(result, !GetParam().listening         ? RemoteResult::Refused
                      : GetParam().state.dx9Answers ? RemoteResult::Checked
                                                    : RemoteResult::NoAnswer);
    EXPECT_EQ(f.dx9.BulkDumpsSent(), starts ? 1 : 0);
    EXPECT_EQ(f.dx9.ReceiveChannel(), GetParam().state.dx9Answers ? 1 : 5);
    EXPECT_TRUE(f.ChangedMemories().empty());
}

TEST_P(FromEachState, StoreWritesOneMemoryOrRefusesWithAClearLine) {
    Fixture f(GetParam());
    const UnpackedVoice voice = VoiceToStore();
    const RemoteResult result = f.remote.StoreVoice(voice, 12);
    if (GetParam().state.dx9Answers) {
        // RemoteDone instead of Checked, because without a MIDI input the store is carried out but
        // cannot be confirmed.
        EXPECT_TRUE(RemoteDone(result));
        // This covers the states with STORE already held, where a stray press of a numbered button
        // would write a second memory.
        EXPECT_EQ(f.ChangedMemories(), std::vector<int>{12}) << f.pane.Text();
        EXPECT_EQ(f.dx9.Memory(12), Dx9RoundTrip(PackVoice(voice), 12));
        EXPECT_FALSE(f.dx9.StoreHeld());
    } else {
        EXPECT_TRUE(f.ChangedMemories().empty());
        // Without an input Korvane cannot tell that the DX9 is on another channel, so for that
        // case only the untouched memories are checked.
        if (GetParam().listening) {
            EXPECT_EQ(result, RemoteResult::Refused);
            EXPECT_NE(f.pane.Text().find("MEMORY PROTECT is on and could not be switched off"),
                      std::string::npos);
        }
    }
}

TEST_P(FromEachState, SelectReachesTheVoiceInPlayMode) {
    Fixture f(GetParam());
    // There is no Prepare before this, so SelectVoice has to reach PLAY mode by itself; the DX9
    // ignores a program change in the other modes.
    f.remote.SelectVoice(9);
    if (GetParam().state.dx9Answers) {
        EXPECT_EQ(f.dx9.CurrentMode(), Dx9::Mode::Play);
        EXPECT_EQ(f.dx9.CurrentVoice(), 9);
    } else {
        EXPECT_EQ(f.dx9.CurrentVoice(), 1);
    }
    EXPECT_TRUE(f.ChangedMemories().empty());
}

INSTANTIATE_TEST_SUITE_P(Dx9Remote, FromEachState, testing::ValuesIn(AllCases()), CaseName);

// SYS INFO already AVAIL and button 6 left on it: the plain sequence's YES would start a dump.
TEST(Dx9RemotePrepare, AskingFirstKeepsASysInfoAlreadyOnFromStartingADump) {
    Fixture f({kStates[0], true});
    Panel(f.dx9, {Dx9::kFunction, B(6), B(6), Dx9::kYes, Dx9::kMemorySelect});
    ASSERT_TRUE(f.dx9.SysInfoAvail());
    f.dx9.TakeSent();
    EXPECT_EQ(f.remote.Prepare(), RemoteResult::Checked);
    EXPECT_TRUE(f.remote.SysInfoWasOn());
    EXPECT_TRUE(f.Ready());
    EXPECT_EQ(f.dx9.BulkDumpsSent(), 0);
    // Having found SYS INFO on, the remote refuses to start a dump itself, although Prepare
    // succeeded.
    EXPECT_EQ(f.remote.StartBulkTransmit(), RemoteResult::Refused);
    EXPECT_EQ(f.dx9.BulkDumpsSent(), 0);
}

TEST(Dx9RemotePrepare, ItsLogShowsWhatTheDisplayShows) {
    Fixture f({kStates[0], true});
    f.remote.Prepare();
    std::vector<std::string> shown;
    // At power-on no button has been pressed, so the display log holds only what Prepare caused.
    for (const std::string& line : f.dx9.DisplayLog())
        shown.push_back(line);
    std::vector<std::string> logged;
    // The recovery steps are not in this list because the DX9 answers the check. Steps without a
    // display text are left out, so the two lists match line by line.
    for (const auto& steps :
         {dx9remote::SysInfoOnSteps(MidiChannel()), dx9remote::SysInfoCheckSteps(MidiChannel()),
          dx9remote::MemoryProtectOffSteps(MidiChannel()), dx9remote::PlaySteps(MidiChannel())}) {
        for (const Dx9Step& step : steps) {
            if (!step.display.empty())
                logged.push_back(step.display);
        }
    }
    EXPECT_EQ(logged, shown);
    EXPECT_NE(f.pane.Text().find("FUNCTION                    | FUNCTION CONTROL"),
              std::string::npos)
        << f.pane.Text();
}

TEST(Dx9RemotePrepare, HeldNotesAreNotCutWhileKorvaneDrivesTheDx9) {
    Fixture f({kStates[0], true});
    // Once the DX9 has seen F0 43 it cuts held notes when 255 ticks pass without another. Prepare
    // must therefore keep F0 43 coming during its waits, or this note would end.
    f.link.Send(std::vector<std::uint8_t>{0x90, 60, 100});
    f.remote.Prepare();
    EXPECT_EQ(f.dx9.NotesCut(), 0);
    EXPECT_EQ(f.dx9.HeldNotes().size(), 1u);
}

TEST(Dx9RemoteStore, RefusesAMemoryOutsideTheTwentyAndAVoiceTheDx9DoesNotLoad) {
    Fixture f({kStates[0], true});
    EXPECT_EQ(f.remote.StoreVoice(VoiceToStore(), 21), RemoteResult::Refused);
    UnpackedVoice foreign = VoiceToStore();
    foreign[unpacked::kAlgorithm] = 2;
    EXPECT_EQ(f.remote.StoreVoice(foreign, 3), RemoteResult::Refused);
    // Both refusals come before the first byte, so not even the preparation is sent.
    EXPECT_TRUE(f.link.sent.empty());
}

TEST(Dx9RemoteSelect, IsCheckedByTheVoiceTheDx9SendsBack) {
    Fixture f({kStates[0], true});
    // The DX9 sends a selected voice back only while SYS INFO is on, so the check needs Prepare to
    // have run.
    f.remote.Prepare();
    EXPECT_EQ(f.remote.SelectVoice(4), RemoteResult::Checked);
    EXPECT_EQ(f.remote.SelectVoice(0), RemoteResult::Refused);
}

TEST(Dx9RemoteSequences, PressesCarryTheChannelAndEndWithF7) {
    const Bytes press = dx9remote::PressMessage(*MidiChannel::FromNumber(3), dx9remote::kFunction);
    // Channel 3 goes into the low half of the third byte as 2, giving 12. A press ends with the
    // value 7F, the release of STORE with 00.
    EXPECT_EQ(press, (Bytes{0xF0, 0x43, 0x12, 0x0C, 0x05, 0x7F, 0xF7}));
    const Bytes release = dx9remote::PressMessage(MidiChannel(), dx9remote::kStoreReleased);
    EXPECT_EQ(release, (Bytes{0xF0, 0x43, 0x10, 0x0C, 0x04, 0x00, 0xF7}));
    const auto select = dx9remote::SelectSteps(*MidiChannel::FromNumber(2), 20);
    // Both numbers are sent counting from 0: channel 2 gives C1 and voice 20 gives 19.
    EXPECT_EQ(select.back().bytes, (Bytes{0xC1, 19}));
}

}  // namespace
}  // namespace korvane
