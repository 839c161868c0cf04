// The device list, SendMidiData with each of its refusals, the completion path and the end
// of the program with a send in flight.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "midi_harness.h"

namespace korvane::midi_test {
namespace {

// A short message framed by 0xF0 and 0xF7, as a system exclusive message must be. Most checks here
// compare what reaches the device with these eight bytes; the timing and percent tests use longer
// or shorter messages because their results depend on the length.
const Bytes kMessage = {0xF0, 0x43, 0x00, 0x09, 0x20, 0x00, 0x11, 0xF7};

using Calls = std::vector<MidiCall>;
constexpr MidiCall kOpen = MidiCall::Open;
constexpr MidiCall kPrepare = MidiCall::Prepare;
constexpr MidiCall kSendLong = MidiCall::SendLong;
constexpr MidiCall kUnprepare = MidiCall::Unprepare;
constexpr MidiCall kClose = MidiCall::Close;
constexpr MidiCall kReset = MidiCall::Reset;
// The calls of a send that was accepted and still plays. Unprepare and Close are missing because
// they belong to finishing the send, so a test that finds exactly this list knows the device is
// still held.
const Calls kQueued = {kOpen, kPrepare, kSendLong};

// The device number is the index in the backend's list, not the place in the sorted one, so it can
// be passed to SetSelectedDevice as it is. Index 2 is unreadable and simply drops out without
// shifting 3 and 4. The software port at index 1 is still listed; it is refused only when sending.
// Equal names come out by ascending number, 1 before 4.
TEST(ListMidiDevices, SortsByNameKeepsNumbersAndLeavesOutUnreadableDevices) {
    MidiHarness h;
    h.backend.devices = {{"Zeta Port", true},
                         {"Alpha Synth", false},
                         {"Broken", true, false},
                         {"Midi Out", true},
                         {"Alpha Synth", true}};
    const std::vector<DeviceEntry> devices = h.midi->ListMidiDevices();
    std::vector<std::pair<std::string, int>> seen;
    for (const DeviceEntry& device : devices)
        seen.emplace_back(device.name, device.deviceNumber);
    EXPECT_EQ(seen,
              (std::vector<std::pair<std::string, int>>{
                  {"Alpha Synth", 1}, {"Alpha Synth", 4}, {"Midi Out", 3}, {"Zeta Port", 0}}));
    // 0 is the choice made by the harness constructor.
    EXPECT_EQ(h.midi->SelectedDevice(), 0) << "listing chooses nothing";
}

TEST(ListMidiDevices, NoDevicesGiveAnEmptyListAndNoDeviceIsChosenAtStart) {
    MidiHarness h;
    h.backend.devices.clear();
    EXPECT_TRUE(h.midi->ListMidiDevices().empty());
    // The harness has already chosen device 0, so the starting value can only be seen on a second
    // MidiOutput that nobody has called SetSelectedDevice on.
    MidiOutput fresh(
        h.backend, h.sink, [] {}, [](milliseconds) {});
    EXPECT_EQ(fresh.SelectedDevice(), -1);
}

// Each refusal, in the order SendMidiData checks: what it appends, what it asks of the
// device, and that the next send goes through.
struct Refusal {
    // Labels the trace and also decides whether a box is expected, so renaming "SoftwarePort" here
    // means changing the test that compares with it.
    const char* name;
    // Runs on a new harness that already has one hardware port chosen, so each case changes only
    // what causes its refusal.
    std::function<void(MidiHarness&)> arrange;
    // The whole text of the pane after the refused send, line ending included, so a second report
    // would fail the comparison.
    std::string output;
    // Empty when the refusal comes before the device is opened. Otherwise it shows how far the
    // send got and which steps were undone.
    Calls deviceCalls;
};

const std::vector<Refusal>& Refusals() {
    static const std::vector<Refusal> refusals = {
        {"NoDeviceChosen",
         [](MidiHarness& h) { h.midi->SetSelectedDevice(-1); },
         "**Selected Midi Device (-1) does not exist\r\n",
         {}},
        {"DeviceGoneSinceStart",
         [](MidiHarness& h) { h.midi->SetSelectedDevice(1); },
         "**Selected Midi Device (1) does not exist\r\n",
         {}},
        {"DeviceUnreadable",
         [](MidiHarness& h) { h.backend.devices[0].readable = false; },
         "**Selected Midi Device (0) does not exist\r\n",
         {}},
        {"SoftwarePort",
         [](MidiHarness& h) { h.backend.devices[0].hardwarePort = false; },
         "*** Selected MIDI out device is not a hardware port, cannot send MIDI data to DX9\r\n",
         {}},
        {"OpenBadDeviceId",
         [](MidiHarness& h) {
             // The first value selects the wording and the second is the numeric code. The code
             // shows up in the output only where the kind has no wording of its own, as with 1005
             // below.
             h.backend.QueueResult(kOpen, {MidiResult::BadDeviceId, 2});
         },
         "The specified device identifier is out of range.\r\n",
         {kOpen}},
        {"OpenAllocated",
         [](MidiHarness& h) {
             h.backend.QueueResult(kOpen, {MidiResult::Allocated, 4});
         },
         "The specified resource is already allocated.\r\n",
         {kOpen}},
        {"OpenNoMemory",
         [](MidiHarness& h) {
             h.backend.QueueResult(kOpen, {MidiResult::NoMemory, 7});
         },
         "The system is unable to allocate or lock memory.\r\n",
         {kOpen}},
        {"OpenInvalidParam",
         [](MidiHarness& h) {
             h.backend.QueueResult(kOpen, {MidiResult::InvalidParam, 11});
         },
         "The specified pointer or structure is invalid.\r\n",
         {kOpen}},
        {"OpenNoMidiPort",
         [](MidiHarness& h) {
             h.backend.QueueResult(kOpen, {MidiResult::NoDevice, 68});
         },
         "No MIDI port was found.\r\n",
         {kOpen}},
        {"OpenOtherError",
         [](MidiHarness& h) {
             // This kind has no sentence for opening, so the report falls back to the number.
             h.backend.QueueResult(kOpen, {MidiResult::SystemError, 1005});
         },
         "Error opening out device 1005\r\n",
         {kOpen}},
        {"PrepareFails",
         [](MidiHarness& h) {
             // The header was not prepared, so there is nothing to unprepare, but the device is
             // open by now and has to be closed.
             h.backend.QueueResult(kPrepare, {MidiResult::InvalidParam, 11});
         },
         "Failed to prepare header 0 , scripted error 11\r\n",
         {kOpen, kPrepare, kClose}},
        {"QueueFails",
         [](MidiHarness& h) {
             // Pushes the working port from index 0 to index 1. With device 1 chosen, the 1 in the
             // expected text shows the device number is reported, which a 0 could not tell apart
             // from a constant.
             h.backend.devices.insert(h.backend.devices.begin(), {"Other", true});
             h.midi->SetSelectedDevice(1);
             // Both earlier steps succeeded, so they are undone in reverse: Unprepare, then Close.
             h.backend.QueueResult(kSendLong, {MidiResult::StillPlaying, 65});
         },
         "Failed to Send MIDI Sysex 1 , scripted error 65\r\n",
         {kOpen, kPrepare, kSendLong, kUnprepare, kClose}},
    };
    return refusals;
}

// Covers both halves of a refusal: nothing stays open or in flight, and the same MidiOutput can
// send again afterwards. A new harness for each case keeps scripted results and pane text from
// leaking into the next.
TEST(SendMidiData, EachRefusalReportsOnceAndLeavesTheSendIdle) {
    for (const Refusal& refusal : Refusals()) {
        SCOPED_TRACE(refusal.name);
        MidiHarness h;
        refusal.arrange(h);

        const SendResult result = h.midi->SendMidiData(kMessage);
        EXPECT_NE(result, SendResult::Queued);
        // SendMidiData itself only writes to the pane. The box comes from this separate step,
        // which gets the result and decides whether to show one.
        ask::ShowSendRefusal(h.dialogs, result);
        EXPECT_EQ(h.Output(), refusal.output);
        EXPECT_EQ(h.backend.DeviceCalls(), refusal.deviceCalls);
        EXPECT_FALSE(h.midi->SendInFlight());
        EXPECT_FALSE(h.backend.IsOpen());
        EXPECT_TRUE(h.backend.sent.empty());
        // Only the software port is shown in a box as well.
        EXPECT_EQ(h.dialogs.boxes.size(), std::string(refusal.name) == "SoftwarePort" ? 1u : 0u);

        // Idle again: once the cause is gone, the next send is queued.
        h.backend.devices = {{"DX Interface", true}};
        // Some cases changed the choice to -1 or 1, so restoring the device list alone would not
        // be enough. A scripted failure needs no clearing, since it applies to one call only.
        h.midi->SetSelectedDevice(0);
        EXPECT_EQ(h.midi->SendMidiData(kMessage), SendResult::Queued);
        EXPECT_EQ(h.backend.sent.back(), kMessage);
    }
}

// The box text differs from the line the same refusal writes to the pane, so the two have to be
// kept up separately. Unlike the boxes of SendSelection, this one has no owner window.
TEST(SendMidiData, SoftwarePortShowsTheMidiPortBoxWithoutOwner) {
    MidiHarness h;
    h.backend.devices[0].hardwarePort = false;
    ask::ShowSendRefusal(h.dialogs, h.midi->SendMidiData(kMessage));
    ASSERT_EQ(h.dialogs.boxes.size(), 1u);
    const testing::ShownBox& box = h.dialogs.boxes[0];
    EXPECT_EQ(box.owner, BoxOwner::None);
    EXPECT_EQ(box.text, "Selected MIDI Out device is not a hardware port, cannot send data to DX9");
    EXPECT_EQ(box.title, "MIDI Port");
    EXPECT_EQ(box.icon, BoxIcon::Error);
    EXPECT_EQ(box.buttons, BoxButtons::Ok);
}

TEST(SendMidiData, QueuedSendAppendsNothingAndOpensTheChosenDevice) {
    MidiHarness h;
    h.backend.devices = {{"A", true}, {"B", true}, {"C", true}};
    h.midi->SetSelectedDevice(2);
    EXPECT_EQ(h.midi->SendMidiData(kMessage), SendResult::Queued);
    EXPECT_EQ(h.Output(), "");
    EXPECT_EQ(h.backend.DeviceCalls(), kQueued);
    // Counted from the end because Open is the third last call of a queued send. The 2 shows that
    // the chosen device number reaches Open.
    EXPECT_TRUE((h.backend.calls.end()[-3] == RecordedMidiCall{kOpen, 2}));
    EXPECT_TRUE(h.midi->SendInFlight());
}

// A busy MidiOutput refuses with the same sentence as a device that reports Allocated, but without
// asking the device: there is no second Open in the call list.
TEST(SendMidiData, SecondSendWhileTheFirstPlaysIsRefusedAndTheFirstCompletes) {
    MidiHarness h;
    ASSERT_EQ(h.midi->SendMidiData(kMessage), SendResult::Queued);
    EXPECT_NE(h.midi->SendMidiData(Bytes{0x90, 60, 100}), SendResult::Queued);
    EXPECT_EQ(h.Output(), "The specified resource is already allocated.\r\n");
    EXPECT_EQ(h.backend.DeviceCalls(), kQueued) << "the send in flight is not disturbed";

    h.backend.FireCompletion();
    EXPECT_EQ(h.notifications, 1);
    // The harness only counts the notification, so the test has to make the call the main window
    // would make.
    h.midi->CompleteSend();
    EXPECT_EQ(h.backend.DeviceCalls(), (Calls{kOpen, kPrepare, kSendLong, kUnprepare, kClose}));
    EXPECT_EQ(h.backend.playedOut, std::vector<Bytes>{kMessage});
    EXPECT_FALSE(h.midi->SendInFlight());
    EXPECT_EQ(h.Output(), "The specified resource is already allocated.\r\n");
}

// A done send that was not yet completed must not block the next one. SendMidiData unprepares and
// closes it first, which is why Unprepare and Close stand before the second Open, and it reports
// nothing.
TEST(SendMidiData, FinishesADoneSendBeforeStartingTheNext) {
    MidiHarness h;
    ASSERT_EQ(h.midi->SendMidiData(kMessage), SendResult::Queued);
    h.backend.FireCompletion();  // the notification is not handled yet
    EXPECT_EQ(h.midi->SendMidiData(Bytes{0x90, 36, 100}), SendResult::Queued);
    EXPECT_EQ(h.backend.DeviceCalls(),
              (Calls{kOpen, kPrepare, kSendLong, kUnprepare, kClose, kOpen, kPrepare, kSendLong}));
    EXPECT_EQ(h.Output(), "");
}

TEST(SendMidiData, TheSendOwnsACopyOfTheBytes) {
    MidiHarness h;
    Bytes caller = kMessage;
    ASSERT_EQ(h.midi->SendMidiData(caller), SendResult::Queued);
    // The caller's bytes are wiped and the vector shrunk while the send is in flight. A send that
    // kept a pointer into them would play out zeros or read released memory.
    std::fill(caller.begin(), caller.end(), 0x00);
    caller.resize(1);
    caller.shrink_to_fit();
    h.backend.FireCompletion();
    EXPECT_EQ(h.backend.playedOut, std::vector<Bytes>{kMessage});
}

// Completion is split between two threads: the callback marks the send done and notifies, and
// CompleteSend does the device work later. Until then the send still counts as in flight, even
// though the message has played out.
TEST(CompletionCallback, FromAnotherThreadOnlyMarksDoneAndNotifies) {
    MidiHarness h;
    ASSERT_EQ(h.midi->SendMidiData(kMessage), SendResult::Queued);
    h.backend.FireCompletionFromThread();
    EXPECT_EQ(h.notifications, 1);
    EXPECT_NE(h.notifyThread, std::this_thread::get_id());
    EXPECT_EQ(h.backend.DeviceCalls(), kQueued) << "the callback calls no device operation";
    EXPECT_TRUE(h.midi->SendInFlight());

    h.midi->CompleteSend();
    EXPECT_EQ(h.backend.DeviceCalls(), (Calls{kOpen, kPrepare, kSendLong, kUnprepare, kClose}));
    EXPECT_FALSE(h.midi->SendInFlight());
}

TEST(CompleteSend, DoesNothingWhileIdleOrBeforeTheSendIsDone) {
    MidiHarness h;
    // Idle: there is no header or open device to release, so no call may be made.
    h.midi->CompleteSend();
    EXPECT_TRUE(h.backend.DeviceCalls().empty());

    ASSERT_EQ(h.midi->SendMidiData(kMessage), SendResult::Queued);
    // A notification handled late, after the next send started, must not finish that one.
    h.midi->CompleteSend();
    EXPECT_EQ(h.backend.DeviceCalls(), kQueued);
    EXPECT_TRUE(h.midi->SendInFlight());

    h.backend.FireCompletion();
    h.midi->CompleteSend();
    // The second call finds the send already finished. Unpreparing or closing again would show up
    // as extra entries in the list below.
    h.midi->CompleteSend();
    EXPECT_EQ(h.backend.DeviceCalls(), (Calls{kOpen, kPrepare, kSendLong, kUnprepare, kClose}));
}

// The error texts depend on the operation as well as the kind: NoMemory has a sentence when
// opening, but here it falls back to "Error 7". A lost connection gets its own line without the
// unprepare prefix.
TEST(CompleteSend, ReportsASendThatFailedAtTheEndAndStillCloses) {
    const struct {
        const char* name;
        MidiStatus status;
        const char* output;
        SendEnd end;
    } cases[] = {
        {"Delivered", {}, "", SendEnd::Delivered},
        {"InvalidHandle",
         {MidiResult::InvalidHandle, 5},
         "Failed to unprepare header The specified device handle is invalid.\r\n",
         SendEnd::Failed},
        {"InvalidParam",
         {MidiResult::InvalidParam, 11},
         "Failed to unprepare header The specified pointer or structure is invalid.\r\n",
         SendEnd::Failed},
        {"StillPlaying",
         {MidiResult::StillPlaying, 65},
         "Failed to unprepare header The buffer pointed to by lpMidiOutHdr is still in the "
         "queue.\r\n",
         SendEnd::Failed},
        {"OtherCode",
         {MidiResult::SystemError, 7},
         "Failed to unprepare header Error 7\r\n",
         SendEnd::Failed},
        {"KindWithoutUnprepareText",
         {MidiResult::NoMemory, 7},
         "Failed to unprepare header Error 7\r\n",
         SendEnd::Failed},
        {"ConnectionLostDuringTheSend",
         {MidiResult::ConnectionLost},
         "** The MIDI connection was lost during the send, the DX9 did not get the whole "
         "dump\r\n",
         SendEnd::Failed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MidiHarness h;
        // Queued before the send but used only by CompleteSend, because sending successfully does
        // not reach Unprepare.
        h.backend.QueueResult(kUnprepare, c.status);
        ASSERT_EQ(h.midi->SendMidiData(kMessage), SendResult::Queued);
        h.backend.FireCompletion();
        EXPECT_EQ(h.midi->CompleteSend(), c.end);
        EXPECT_EQ(h.Output(), c.output);
        // A failed Unprepare must not skip Close, or the device would stay held and the next send
        // could not open it.
        EXPECT_EQ(h.backend.DeviceCalls().back(), kClose);
        EXPECT_FALSE(h.backend.IsOpen());
        EXPECT_FALSE(h.midi->SendInFlight());
        // The failure is returned once. After that the output is idle, and a repeated call answers
        // NotFinished.
        EXPECT_EQ(h.midi->CompleteSend(), SendEnd::NotFinished);
        EXPECT_EQ(h.midi->SendMidiData(kMessage), SendResult::Queued);
    }
}

// An idle output gives nullopt rather than 0, so a caller can tell "no send" from "just started".
// For 4104 bytes, 2052 sent gives 50, and 5000 would give 121 without the cap at 100.
TEST(SendPercent, FollowsTheBytesSentWhileInFlightAndIsNothingWhenIdle) {
    MidiHarness h;
    EXPECT_EQ(h.midi->SendPercent(), std::nullopt);
    ASSERT_EQ(h.midi->SendMidiData(Bytes(4104, 0x7F)), SendResult::Queued);
    EXPECT_EQ(h.midi->SendPercent(), 0);
    h.backend.bytesSent = 2052;
    EXPECT_EQ(h.midi->SendPercent(), 50);
    h.backend.bytesSent = 5000;  // a backend that overcounts never shows more than all
    EXPECT_EQ(h.midi->SendPercent(), 100);
    h.backend.FireCompletion();
    h.midi->CompleteSend();
    EXPECT_EQ(h.midi->SendPercent(), std::nullopt);
}

TEST(FinishBeforeClose, WithNothingInFlightWaitsForNothing) {
    MidiHarness h;
    h.midi->FinishBeforeClose();
    EXPECT_TRUE(h.waits.empty());
    EXPECT_TRUE(h.backend.DeviceCalls().empty());
}

TEST(FinishBeforeClose, WaitsForTheSendAndFinishesIt) {
    MidiHarness h;
    ASSERT_EQ(h.midi->SendMidiData(kMessage), SendResult::Queued);
    h.duringWait = [&h] {
        // The harness records a wait before running this, so the size is already 3 inside the
        // third wait. Exactly three waits then show that the done mark is checked after each one.
        // No Reset is expected, since the message finished in time.
        if (h.waits.size() == 3)
            h.backend.FireCompletionFromThread();
    };
    h.midi->FinishBeforeClose();
    EXPECT_EQ(h.waits.size(), 3u);
    EXPECT_EQ(h.backend.DeviceCalls(), (Calls{kOpen, kPrepare, kSendLong, kUnprepare, kClose}));
    EXPECT_FALSE(h.midi->SendInFlight());
}

// The done mark is looked at before the first wait, so closing costs no pause when only the
// handling of the notification is outstanding.
TEST(FinishBeforeClose, ADoneSendIsFinishedWithoutWaiting) {
    MidiHarness h;
    ASSERT_EQ(h.midi->SendMidiData(kMessage), SendResult::Queued);
    h.backend.FireCompletion();
    h.midi->FinishBeforeClose();
    EXPECT_TRUE(h.waits.empty());
    EXPECT_EQ(h.backend.DeviceCalls().back(), kClose);
}

// The limit is the message's time on the wire (320 us a byte) plus 500 ms.
TEST(FinishBeforeClose, GivesUpAfterTheWireTimePlusHalfASecondThenResetsAndCloses) {
    const struct {
        const char* name;
        std::size_t bytes;
        milliseconds limit;  // rounded up to whole milliseconds
    } cases[] = {
        {"Note", 3, milliseconds(501)},          // 0.96 ms + 500 ms
        {"BulkDump", 4104, milliseconds(1814)},  // 1313.28 ms + 500 ms
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MidiHarness h;
        ASSERT_EQ(h.midi->SendMidiData(Bytes(c.bytes, 0x7F)), SendResult::Queued);
        h.midi->FinishBeforeClose();
        EXPECT_GE(h.TotalWaited(), c.limit);
        // Without its last wait the total must still be below the limit, so the last wait is the
        // one that reaches it. This leaves the length of a single step free.
        EXPECT_LT(h.TotalWaited() - h.waits.back(), c.limit) << "waited past the limit";
        // Reset comes before Unprepare because a buffer that is still queued cannot be unprepared;
        // Reset makes the device give it back.
        EXPECT_EQ(h.backend.DeviceCalls(),
                  (Calls{kOpen, kPrepare, kSendLong, kReset, kUnprepare, kClose}));
        EXPECT_FALSE(h.midi->SendInFlight());
        EXPECT_EQ(h.Output(), "");
    }
}

TEST(FinishBeforeClose, RunsWhenTheOutputIsDestroyedWithASendInFlight) {
    MidiHarness h;
    ASSERT_EQ(h.midi->SendMidiData(kMessage), SendResult::Queued);
    // Nothing completes the message here, so the destructor has to run into the limit. The waits
    // are only recorded, so no real time passes. The harness declares midi last, which keeps the
    // backend and the wait list alive for this also when the harness itself is destroyed.
    h.midi.reset();
    EXPECT_FALSE(h.backend.IsOpen());
    EXPECT_EQ(h.backend.DeviceCalls().back(), kClose);
}

}  // namespace
}  // namespace korvane::midi_test
