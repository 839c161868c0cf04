// The DX9 menu's commands: the one question before the first, what they send, and what they
// refuse before sending anything.
#include "app/dx9_remote_actions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/receive_session.h"
#include "app/settings_file.h"
#include "app/voice_editor.h"
#include "library/patch_list.h"
#include "midi/backends/scripted/scripted_dx9.h"
#include "midi/backends/scripted/scripted_midi_input_backend.h"
#include "midi_harness.h"
#include "support/store_entries.h"
#include "support/temp_folder.h"
#include "voice/dx9.h"
#include "voice/parameters.h"

namespace korvane::midi_test {
namespace {

// Both wait functions, the base's and the one given to actions, fire the backend's completion, so
// a command made of many messages runs to its end without real time passing.
struct ActionsHarness : MidiHarness {
    ActionsHarness() {
        duringWait = [this] { backend.FireCompletion(); };
    }

    // Every byte sent, without the keep-alives (their number depends on the waits).
    Bytes SentWithoutKeepAlives() const {
        // Only a message equal to the whole keep-alive is dropped; the same bytes at the start of
        // a longer message stay. Joining the rest lets a test compare the byte stream without
        // depending on how it was cut into messages.
        Bytes all;
        for (const Bytes& message : backend.sent) {
            if (message != Bytes(KeepAlive::kMessage.begin(), KeepAlive::kMessage.end()))
                all.insert(all.end(), message.begin(), message.end());
        }
        return all;
    }

    MemoryPatchList available;
    MemoryPatchList set;
    // Member order matters from here: the library takes both lists by reference, and actions
    // dereferences lib while it is being constructed.
    std::unique_ptr<PatchLibrary> lib = std::make_unique<PatchLibrary>(available, set, sink);
    // The null last argument stands where CabledHarness passes its MIDI input. With no input there
    // is no answer to read, so commands that succeed here report Unchecked rather than Checked.
    Dx9RemoteActions actions{*lib, dialogs, *midi,
                             [this](milliseconds time) {
                                 // These waits go into the same list as those of MidiOutput, so
                                 // TotalWaited covers both.
                                 waits.push_back(time);
                                 backend.FireCompletion();
                             },
                             nullptr};
};

Bytes StepBytes(std::initializer_list<std::vector<Dx9Step>> sequences) {
    Bytes all;
    for (const auto& steps : sequences) {
        for (const Dx9Step& step : steps)
            all.insert(all.end(), step.bytes.begin(), step.bytes.end());
    }
    return all;
}

TEST(Dx9RemoteActions, AsksOnceAndKeepsTheAnswer) {
    ActionsHarness h;
    // One scripted answer is enough for the whole test, because the second Prepare must take the
    // answer from the settings.
    h.dialogs.answers.push_back(BoxAnswer::Yes);
    EXPECT_EQ(h.actions.Prepare(), RemoteResult::Unchecked);
    ASSERT_EQ(h.dialogs.boxes.size(), 1u);
    EXPECT_EQ(h.dialogs.boxes[0].title, kPressButtonsTitle);
    EXPECT_EQ(h.lib->settings.pressDx9Buttons, PressDx9Buttons::Allowed);
    const MidiChannel c;
    // Without an input the SYS INFO check gets no answer, so the recovery steps follow it before
    // MEMORY PROTECT is switched off and the DX9 goes back to PLAY. The order of the sequences is
    // part of what is compared.
    EXPECT_EQ(h.SentWithoutKeepAlives(),
              StepBytes({dx9remote::SysInfoOnSteps(c), dx9remote::SysInfoCheckSteps(c),
                         dx9remote::SysInfoRecoverySteps(c), dx9remote::MemoryProtectOffSteps(c),
                         dx9remote::PlaySteps(c)}));
    EXPECT_NE(h.Output().find("No MIDI input from the DX9"), std::string::npos);

    h.actions.Prepare();
    EXPECT_EQ(h.dialogs.boxes.size(), 1u) << "asked only once";
}

TEST(Dx9RemoteActions, RefusedOnceMeansNothingIsSent) {
    ActionsHarness h;
    h.dialogs.answers.push_back(BoxAnswer::No);
    // A refusal gives nullopt, not a RemoteResult: the command was not attempted. The second call
    // gives the same from the stored answer, without a second box.
    EXPECT_EQ(h.actions.Prepare(), std::nullopt);
    EXPECT_EQ(h.actions.Prepare(), std::nullopt);
    EXPECT_EQ(h.dialogs.boxes.size(), 1u);
    EXPECT_TRUE(h.backend.sent.empty());
    EXPECT_EQ(h.lib->settings.pressDx9Buttons, PressDx9Buttons::Refused);
}

TEST(Dx9RemoteActions, StoreAndSelectActOnTheOneSelectedSetEntryAsItsVoice) {
    ActionsHarness h;
    // Setting the answer beforehand skips the question, so an empty result below can only come
    // from the selection.
    h.lib->settings.pressDx9Buttons = PressDx9Buttons::Allowed;
    const struct {
        const char* name;
        std::vector<int> selected;
        const char* said;  // nothing sent
    } refusals[] = {
        {"NoneSelected", {}, "Select one entry of the set"},
        {"TwoSelected", {0, 1}, "Select one entry of the set"},
    };
    // With the set full, positions 0, 1 and 6 all hold an entry, and the refusals depend on how
    // many are selected, not on an empty place.
    for (int i = 0; i < kSetCapacity; ++i)
        testing::AddEntry(h.lib->SetStore(), i + 1, "entry");
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.name);
        h.set.SetAllSelected(false);
        for (const int position : r.selected)
            h.set.Select(position);
        EXPECT_EQ(h.actions.StoreSelectedSetEntry(), std::nullopt);
        EXPECT_EQ(h.actions.SelectSelectedSetEntry(), std::nullopt);
        EXPECT_NE(h.Output().find(r.said), std::string::npos);
        EXPECT_TRUE(h.backend.sent.empty());
    }

    PackedVoice record{};
    // The DX9 takes only some algorithms, so the record needs an accepted one; a voice with
    // another is refused before anything is sent.
    record[packed::kAlgorithm] = dx9::kAcceptedAlgorithms[1];
    Entry seventh = h.lib->SetStore()[6];
    seventh.record = record;
    // Positions in the set count from 0 and voices from 1, so position 6 is stored as voice 7.
    h.lib->SetStore().Replace(6, seventh);
    h.set.SetAllSelected(false);
    h.set.Select(6);
    EXPECT_EQ(h.actions.StoreSelectedSetEntry(), RemoteResult::Unchecked);
    const Bytes sent = h.SentWithoutKeepAlives();
    const Bytes store = StepBytes({dx9remote::StoreSteps(MidiChannel(), 7)});
    // Comparing from the back leaves out whatever was sent before the store presses, such as the
    // preparation, and still proves that nothing follows them.
    EXPECT_TRUE(std::equal(store.rbegin(), store.rend(), sent.rbegin())) << "ends storing voice 7";

    h.backend.sent.clear();
    EXPECT_EQ(h.actions.SelectSelectedSetEntry(), RemoteResult::Unchecked);
    // A program change counts voices from 0: voice 7 on channel 1 goes out as C0 06, and it must
    // be the last message.
    EXPECT_EQ(h.backend.sent.back(), (Bytes{0xC0, 6}));
}

TEST(Dx9RemoteActions, NothingIsSentWithoutAChosenDevice) {
    ActionsHarness h;
    h.lib->settings.pressDx9Buttons = PressDx9Buttons::Allowed;
    // This undoes the device chosen by MidiHarness. The question is already answered, so the
    // missing device is the only ground left for refusing.
    h.midi->SetSelectedDevice(-1);
    EXPECT_EQ(h.actions.Prepare(), std::nullopt);
    EXPECT_TRUE(h.backend.sent.empty());
    EXPECT_NE(h.Output().find("Choose the MIDI device"), std::string::npos);
}

TEST(Dx9RemoteActions, TheSettingsFileKeepsTheAnswerOnceGiven) {
    korvane::testing::TempFolder folder;
    const auto path = folder.path / "Korvane.ini";
    // The same file is written three times, so an answer left over from the previous round would
    // show up as a mismatch. NotAsked must survive too, or the question would be skipped.
    for (const PressDx9Buttons answer :
         {PressDx9Buttons::NotAsked, PressDx9Buttons::Allowed, PressDx9Buttons::Refused}) {
        Settings settings;
        settings.pressDx9Buttons = answer;
        ASSERT_TRUE(SaveSettings(path, settings));
        EXPECT_EQ(LoadSettings(path).pressDx9Buttons, answer);
    }
}

}  // namespace
}  // namespace korvane::midi_test

namespace korvane::midi_test {
namespace {

// The MIDI cable both ways between the scripted ports and the DX9 in software: what Korvane
// sends reaches it as each wait passes, and what it sends arrives on the scripted input.
struct CabledHarness : ActionsHarness {
    CabledHarness() {
        input.devices = {{"DX Interface In", true}};
        // This actions hides the base member of the same name; the tests reach the DX9 through
        // this one because it has the input.
        actions = std::make_unique<Dx9RemoteActions>(
            *lib, dialogs, *midi, [this](milliseconds time) { Pass(time); }, &input);
    }
    // Only waits made by actions, or a direct call, move the DX9's time. A wait inside MidiOutput
    // just fires the completion, and the message played out is handed over at the next Pass.
    void Pass(milliseconds time) {
        backend.FireCompletion();
        // The counter lives on between calls, so a message played out is fed to the DX9 once. It
        // is an index into playedOut, which must therefore only grow.
        for (; fed < backend.playedOut.size(); ++fed)
            dx9.Receive(backend.playedOut[fed]);
        dx9.Advance(time);
        const Bytes answer = dx9.TakeSent();
        if (!answer.empty())
            input.Deliver(answer);
    }

    ScriptedDx9 dx9;
    ScriptedMidiInputBackend input;
    std::size_t fed = 0;
    // Declared last, so it is destroyed before the input it points to.
    std::unique_ptr<Dx9RemoteActions> actions;
};

TEST(Dx9RemoteActions, StartTheDumpFromKorvaneReceivesTheDx9sVoices) {
    CabledHarness h;
    h.lib->settings.pressDx9Buttons = PressDx9Buttons::Allowed;
    korvane::testing::TempFolder folder;
    ReceiveSession session(*h.lib, &h.input, folder.path);
    session.SetDumpStarter([&h](int device, const std::function<bool()>& wait) {
        h.actions->StartDump(device, wait);
    });
    ASSERT_TRUE(session.CanStartDump());
    EXPECT_EQ(session.StartFromKorvane(0, {}), ReceiveState::Waiting) << h.Output();
    // The dump has only been started at this point. The two seconds let the DX9 finish sending it
    // and put the bytes on the input for Poll to find.
    h.Pass(milliseconds(2000));
    EXPECT_EQ(session.Poll(), ReceiveState::Received) << h.Output();
    EXPECT_EQ(h.dx9.BulkDumpsSent(), 1);
    EXPECT_GE(h.available.Count(), 20);
    EXPECT_NE(h.Output().find("checked by its answer"), std::string::npos);
}

// The editor's "Store on the DX9 as voice N", through the store the application gives it.
TEST(Dx9RemoteActions, TheEditorStoresItsVoiceOrSaysWhyNot) {
    // With the DX9 on channel 5 the presses sent on channel 1 are ignored, MEMORY PROTECT stays on
    // and the store has to fail.
    for (const bool answers : {true, false}) {
        SCOPED_TRACE(answers ? "the DX9 answers" : "the DX9 listens on another channel");
        CabledHarness h;
        h.lib->settings.pressDx9Buttons = PressDx9Buttons::Allowed;
        h.lib->settings.receiveMidiDevice = "DX Interface In";
        if (!answers)
            h.dx9.SetReceiveChannel(5);
        PackedVoice opened{};
        opened[packed::kAlgorithm] = dx9::kAcceptedAlgorithms[1];
        VoiceEditorSession session(Dx9KeptVoice(opened));
        // The callback folds two kinds of failure into false: nullopt, when the command was not
        // attempted, and a result that RemoteDone does not accept. The 3 is the voice offered at
        // first, which SetStoreVoice(12) then replaces.
        session.SetStoreOnDx9(
            [&h](const PackedVoice& voice, int dx9Voice) {
                const auto result = h.actions->Store(voice, dx9Voice);
                return result && RemoteDone(*result);
            },
            3);
        session.SetValue(*FindParameter("op1.level"), 77);
        session.SetStoreVoice(12);
        const PackedVoice before = h.dx9.Memory(12);
        const PackedVoice offered = h.dx9.Memory(3);
        EXPECT_EQ(session.StoreOnTheDx9(), answers) << h.Output();
        if (answers) {
            // The expected record goes through Dx9RoundTrip because the DX9 does not keep every
            // field of a voice. The next check reads the edited level by itself, so the edit
            // cannot get lost on both sides unnoticed.
            EXPECT_EQ(h.dx9.Memory(12), Dx9RoundTrip(session.Result(), 12));
            EXPECT_EQ(ReadParameter(h.dx9.Memory(12), *FindParameter("op1.level")), 77);
        } else {
            EXPECT_EQ(h.dx9.Memory(12), before);
            EXPECT_NE(h.Output().find("Not stored as voice 12: MEMORY PROTECT is on and could not "
                                      "be switched off"),
                      std::string::npos);
        }
        EXPECT_EQ(h.dx9.Memory(3), offered) << "only the voice chosen";
    }
}

TEST(Dx9RemoteActions, StartTheDumpFromKorvaneStillWaitsWhenSysInfoWasAlreadyOn) {
    CabledHarness h;
    h.lib->settings.pressDx9Buttons = PressDx9Buttons::Allowed;
    // FUNCTION, then button 6 twice to pass MIDI CH and reach SYS INFO, then YES to switch it on,
    // as a player might have done before Korvane was started.
    for (const std::uint8_t button : {ScriptedDx9::kFunction, ScriptedDx9::NumberedButton(6),
                                      ScriptedDx9::NumberedButton(6), ScriptedDx9::kYes}) {
        h.dx9.PressOnPanel(button);
    }
    korvane::testing::TempFolder folder;
    ReceiveSession session(*h.lib, &h.input, folder.path);
    session.SetDumpStarter([&h](int device, const std::function<bool()>& wait) {
        h.actions->StartDump(device, wait);
    });
    // The session waits even though no dump was started, so that the player can still start one by
    // hand. The output line asks for that.
    EXPECT_EQ(session.StartFromKorvane(0, {}), ReceiveState::Waiting);
    h.Pass(milliseconds(2000));
    EXPECT_EQ(h.dx9.BulkDumpsSent(), 0) << "nothing pressed after the check";
    EXPECT_NE(h.Output().find("start the dump on the DX9"), std::string::npos);
    EXPECT_EQ(session.Poll(), ReceiveState::Waiting);
}

}  // namespace
}  // namespace korvane::midi_test
