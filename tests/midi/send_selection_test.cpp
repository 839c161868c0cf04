// SendSelection (the two Send buttons) and PlayNote (the Play Note button).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/entry_label.h"
#include "library/patch_list.h"
#include "library/store_dump.h"
#include "midi/backends/scripted/scripted_dx9.h"
#include "midi_harness.h"
#include "support/store_entries.h"
#include "voice/dump.h"

namespace korvane::midi_test {
namespace {

// A store of distinct 7-bit records labelled "[00n] Voice n".
struct Store {
    explicit Store(int size) {
        for (int position = 0; position < size; ++position) {
            PackedVoice record;
            for (std::size_t i = 0; i < record.size(); ++i) {
                // Byte i of the record at position p is (i + 7p) & 0x7F, so position 0 starts 0,
                // 1, 2 and position 3 starts 21, 22, 23. The mask keeps each value a legal MIDI
                // data byte. As 7 is odd, first bytes do not repeat within 128 positions.
                record[i] = static_cast<std::uint8_t>((i + 7 * position) & 0x7F);
            }
            // Entry numbers and names count from 1, while positions in the list count from 0.
            testing::AddEntry(own.store, position + 1, "Voice " + std::to_string(position + 1),
                              record);
        }
    }
    // Adds to the selection and clears nothing, so a test that selects twice on one Store has to
    // deselect in between.
    void Select(const std::vector<int>& positions) {
        for (int position : positions)
            list.Select(position);
    }
    PatchStore& Ref() { return own.store; }

    testing::OwnStore own;
    // Another name for the list inside own: what is selected through it is what SendSelection
    // finds through Ref().
    MemoryPatchList& list = own.list;
};

// Zero-based, so a count of 21 gives positions 0 to 20 and needs a store of at least 21 entries.
std::vector<int> FirstPositions(int count) {
    std::vector<int> positions;
    for (int i = 0; i < count; ++i)
        positions.push_back(i);
    return positions;
}

// The channel is the player's number, counted from 1, and must be one that FromNumber accepts
// because its result is dereferenced unchecked.
Settings WithConfirmSend(bool confirm, int channel = 1) {
    Settings settings;
    settings.confirmSend = confirm;
    settings.sendMidiChannel = *MidiChannel::FromNumber(channel);
    return settings;
}

// One row of the decision table: store, selection, setting and queued answers go in; the return
// value, the boxes shown and the dump size are expected out.
struct SelectionCase {
    const char* name;
    int storeSize;
    std::vector<int> selected;
    bool confirmSend;
    std::vector<BoxAnswer> answers;
    // The expected return value. True means the send was attempted, not that it worked:
    // AFailedSendIsReportedOnlyBySendMidiData gets true with no device.
    bool handedOver;
    std::vector<std::string> boxTitles;
    std::size_t sentBytes;  // 0: nothing sent
};

TEST(SendSelection, AsksRefusesOrSendsByTheNumberSelected) {
    // The rows sit on both sides of each limit: 1 against 2 selected switches from single to bulk
    // dump and brings in the question, 20 against 21 brings in the refusal. The last row queues a
    // Yes that must stay unused, so a question asked by mistake would show up as an extra title.
    const SelectionCase cases[] = {
        {"NothingSelected", 3, {}, true, {}, false, {}, 0},
        {"OneIsNeverAsked", 3, {1}, true, {}, true, {}, kSingleDumpSize},
        {"TwoWithoutConfirmSend", 3, {0, 2}, false, {}, true, {}, kBulkDumpSize},
        {"TwoConfirmedWithYes",
         3,
         {0, 2},
         true,
         {BoxAnswer::Yes},
         true,
         {"Multiple Patches Selected"},
         kBulkDumpSize},
        {"TwoDeclinedWithNo",
         3,
         {0, 2},
         true,
         {BoxAnswer::No},
         false,
         {"Multiple Patches Selected"},
         0},
        {"TwentyAreSent", 25, FirstPositions(20), false, {}, true, {}, kBulkDumpSize},
        {"TwentyOneAreRefusedWithoutAsking",
         25,
         FirstPositions(21),
         true,
         {BoxAnswer::Yes},
         false,
         {"Too Many Patches"},
         0},
    };
    for (const SelectionCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Harness and store are new for each row, so boxes, calls and output start empty.
        MidiHarness h;
        Store store(c.storeSize);
        store.Select(c.selected);
        h.dialogs.answers.assign(c.answers.begin(), c.answers.end());

        EXPECT_EQ(
            ask::SendSelection(*h.midi, store.Ref(), WithConfirmSend(c.confirmSend), h.dialogs),
            c.handedOver);
        std::vector<std::string> titles;
        for (const testing::ShownBox& box : h.dialogs.boxes)
            titles.push_back(box.title);
        EXPECT_EQ(titles, c.boxTitles);
        // The refused rows look at every backend call, not just at delivered data, so a call that
        // sent nothing would fail them too.
        if (c.sentBytes == 0) {
            EXPECT_TRUE(h.backend.calls.empty()) << "nothing built or sent";
        } else {
            ASSERT_EQ(h.backend.sent.size(), 1u);
            EXPECT_EQ(h.backend.sent[0].size(), c.sentBytes);
        }
        EXPECT_EQ(h.Output(), "");
    }
}

TEST(SendSelection, BoxesAreOwnedByTheMainWindowAndWordedExactly) {
    MidiHarness h;
    Store store(25);
    store.Select(FirstPositions(21));
    ask::SendSelection(*h.midi, store.Ref(), WithConfirmSend(true), h.dialogs);
    // Without this the 21 entries would stay selected and the second call would be refused again
    // instead of asking.
    store.list.SetAllSelected(false);
    store.Select({3, 4});
    ask::SendSelection(*h.midi, store.Ref(), WithConfirmSend(true), h.dialogs);

    ASSERT_EQ(h.dialogs.boxes.size(), 2u);
    const testing::ShownBox& tooMany = h.dialogs.boxes[0];
    EXPECT_EQ(tooMany.owner, BoxOwner::MainWindow);
    // The comparison is exact, including the space at the end of the text.
    EXPECT_EQ(tooMany.text,
              "More than 20 Patches Selected, unable to send this many patches to DX9 ");
    EXPECT_EQ(tooMany.icon, BoxIcon::Warning);
    EXPECT_EQ(tooMany.buttons, BoxButtons::Ok);
    const testing::ShownBox& question = h.dialogs.boxes[1];
    EXPECT_EQ(question.owner, BoxOwner::MainWindow);
    EXPECT_EQ(question.text, "Send Patches to DX9 (will replace all current sounds) ?");
    EXPECT_EQ(question.icon, BoxIcon::Question);
    EXPECT_EQ(question.buttons, BoxButtons::YesNo);
}

// The bytes that reach the device are the dump of exactly the selected entries, in list
// order, on the send channel.
TEST(SendSelection, SendsTheDumpOfTheSelectedEntriesOnTheSendChannel) {
    const struct {
        const char* name;
        int channel;
        std::vector<int> selected;
        std::uint8_t formatByte;  // byte 3: 0 single voice, 9 bulk
    } cases[] = {
        {"SingleOnChannel1", 1, {2}, 0x00},
        {"SingleOnChannel16", 16, {2}, 0x00},
        {"BulkOnChannel1", 1, {4, 1, 3}, 0x09},
        {"BulkOnChannel16", 16, {4, 1, 3}, 0x09},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MidiHarness h;
        Store store(6);
        store.Select(c.selected);
        ASSERT_TRUE(
            ask::SendSelection(*h.midi, store.Ref(), WithConfirmSend(false, c.channel), h.dialogs));
        ASSERT_EQ(h.backend.sent.size(), 1u);
        const Bytes& sent = h.backend.sent[0];

        // Selecting 4, 1, 3 reads back as 1, 3, 4, the order in which the expected dump is built.
        const std::vector<int> ascending = store.list.SelectedPositions();
        Bytes expected(kDumpBufferSize);
        const BuiltDump built =
            BuildStoreDump(store.Ref(), static_cast<int>(ascending.size()), ascending,
                           *MidiChannel::FromNumber(c.channel), expected);
        // The buffer is made at full size for the builder, then cut to the built length, since
        // comparing Bytes also compares their sizes.
        expected.resize(built.length);
        EXPECT_EQ(sent, expected);
        // The channel byte counts from 0: channel 16 is sent as 15.
        EXPECT_EQ(sent[2], c.channel - 1);
        EXPECT_EQ(sent[3], c.formatByte);
        if (c.formatByte == 0x09) {
            // List order, whatever order the entries were clicked in: positions 1, 3, 4.
            EXPECT_EQ(sent[kDumpPayloadOffset + 1], store.Ref().Record(1)[1]);
            // Packed voices follow one another without gaps. With Store's pattern the two bytes
            // checked are 8 and 22; in click order the first would be 29, from position 4.
            EXPECT_EQ(sent[kDumpPayloadOffset + kPackedVoiceSize + 1], store.Ref().Record(3)[1]);
        }
    }
}

TEST(SendSelection, AFailedSendIsReportedOnlyBySendMidiData) {
    MidiHarness h;
    Store store(2);
    store.Select({0});
    h.midi->SetSelectedDevice(-1);
    // One entry is selected, so confirmSend brings up no box. The exact match on the output below
    // also rules out a second report.
    EXPECT_TRUE(ask::SendSelection(*h.midi, store.Ref(), WithConfirmSend(true), h.dialogs));
    EXPECT_EQ(h.Output(), "**Selected Midi Device (-1) does not exist\r\n");
}

// The main window's part: the notification leads to CompleteSend on the main thread.
void PlayOut(MidiHarness& h) {
    // The completion has to fire before CompleteSend, which then finishes the send and leaves the
    // device closed.
    h.backend.FireCompletion();
    h.midi->CompleteSend();
}

TEST(PlayNote, CyclesThroughFourOctavesWithMatchingNoteOffs) {
    const struct {
        const char* name;
        int channel;
        std::uint8_t on;
        std::uint8_t off;
    } cases[] = {{"Channel1", 1, 0x90, 0x80}, {"Channel16", 16, 0x9F, 0x8F}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MidiHarness h;
        // Runs inside PlayNote's pause. Only the completion is fired, so PlayNote itself must
        // finish the note on before it sends the note off.
        h.duringWait = [&h] { h.backend.FireCompletion(); };  // the note on plays out
        std::vector<Bytes> expected;
        // The fifth pass proves the wrap from 72 back to 36.
        for (std::uint8_t note : {36, 48, 60, 72, 36}) {
            EXPECT_EQ(h.midi->NextTestNote(), note);
            h.midi->PlayNote(WithConfirmSend(true, c.channel));
            PlayOut(h);
            // An empty SysEx and the note on travel in one buffer. The channel is the low half of
            // the status byte, so channel 16 gives 0x9F.
            expected.push_back({0xF0, 0x43, 0xF7, c.on, note, 100});
            expected.push_back({c.off, note, 0});
        }
        EXPECT_EQ(h.backend.sent, expected);
        EXPECT_EQ(h.waits, std::vector<milliseconds>(5, milliseconds(300)));
        EXPECT_EQ(h.Output(), "");
        EXPECT_FALSE(h.midi->SendInFlight());
    }
}

TEST(PlayNote, AFailedNoteOnStopsAndKeepsTheNote) {
    MidiHarness h;
    // The queued failure serves one Open, so the second PlayNote below succeeds and repeats note
    // 36 before moving on to 48.
    h.backend.QueueResult(MidiCall::Open, {MidiResult::Allocated, 4});
    h.midi->PlayNote(Settings{});
    EXPECT_TRUE(h.waits.empty()) << "no pause";
    EXPECT_TRUE(h.backend.sent.empty()) << "no note off";
    EXPECT_EQ(h.midi->NextTestNote(), 36);

    h.duringWait = [&h] { h.backend.FireCompletion(); };
    h.midi->PlayNote(Settings{});
    EXPECT_EQ(h.backend.sent,
              (std::vector<Bytes>{{0xF0, 0x43, 0xF7, 0x90, 36, 100}, {0x80, 36, 0}}));
    EXPECT_EQ(h.midi->NextTestNote(), 48);
}

// A note played half a second after the last SysEx: the DX9's timer would cut it 140 ms in.
TEST(PlayNote, TheDx9DoesNotCutTheNoteBeforeItsNoteOff) {
    MidiHarness h;
    h.duringWait = [&h] { h.backend.FireCompletion(); };
    // The simulated DX9 is not connected to the backend: the test hands it the sent buffers itself
    // and moves its clock by hand.
    ScriptedDx9 dx9;
    dx9.Receive(Bytes{0xF0, 0x43, 0xF7});
    dx9.Advance(milliseconds(500));
    h.midi->PlayNote(Settings{});
    PlayOut(h);
    ASSERT_EQ(h.backend.sent.size(), 2u);
    // The SysEx in front of the note on restarts the timer. Without it the note would be cut 640
    // ms after the earlier SysEx, and the 500 ms gap plus the 300 ms hold comes to 800.
    dx9.Receive(h.backend.sent[0]);
    dx9.Advance(milliseconds(300));
    EXPECT_EQ(dx9.HeldNotes().size(), 1u);
    EXPECT_EQ(dx9.NotesCut(), 0);
    dx9.Receive(h.backend.sent[1]);
    dx9.Advance(milliseconds(10));
    EXPECT_TRUE(dx9.HeldNotes().empty());
}

// No duringWait is set, so the note on is still in flight when the pause ends. Unlike a failed
// note on, it did go out, so the next note still advances to 48.
TEST(PlayNote, ANoteOnStillPlayingAfterThePauseRefusesTheNoteOff) {
    MidiHarness h;
    h.midi->PlayNote(Settings{});
    EXPECT_EQ(h.backend.sent, (std::vector<Bytes>{{0xF0, 0x43, 0xF7, 0x90, 36, 100}}));
    EXPECT_EQ(h.Output(), "The specified resource is already allocated.\r\n");
    EXPECT_EQ(h.midi->NextTestNote(), 48);
    PlayOut(h);
    EXPECT_FALSE(h.backend.IsOpen());
}

}  // namespace
}  // namespace korvane::midi_test
