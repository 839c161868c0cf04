/*
 * Runs the commands that work the DX9's panel through MIDI. Drive serves Prepare, Store and
 * Select: it checks the permission and the output device, looks for an input to read answers from,
 * then builds a link and a remote that last for one command. StartDump makes the same two checks
 * but handles its input itself, because the receiving side must take that input over halfway. The
 * user's permission is shared through the library's settings.
 */
#include "app/dx9_remote_actions.h"

#include <memory>
#include <utility>

#include "midi/output_dx9_link.h"
#include "report/output_sink.h"
#include "report/text.h"

namespace korvane {

Dx9RemoteActions::Dx9RemoteActions(PatchLibrary& lib, DialogHost& dialogs, MidiOutput& midi,
                                   MidiOutput::Wait wait, MidiInputBackend* input)
    : lib_(lib), dialogs_(dialogs), midi_(midi), wait_(std::move(wait)), input_(input) {}

bool Dx9RemoteActions::MayPressButtons() {
    // A reference into the settings, so assigning to it below is what keeps the answer. Whatever
    // is not Yes is stored as Refused, and the question is not put again while that value stands.
    PressDx9Buttons& answer = lib_.settings.pressDx9Buttons;
    if (answer == PressDx9Buttons::NotAsked) {
        const BoxAnswer asked =
            dialogs_.ShowMessageBox(BoxOwner::MainWindow, kPressButtonsText, kPressButtonsTitle,
                                    BoxIcon::Question, BoxButtons::YesNo);
        answer = asked == BoxAnswer::Yes ? PressDx9Buttons::Allowed : PressDx9Buttons::Refused;
    }
    if (answer != PressDx9Buttons::Allowed) {
        lib_.out.AppendOutput(
            "Korvane does not press the DX9's buttons: that was the answer to its question "
            "(PressDX9Buttons in Korvane.ini)\r\n");
        return false;
    }
    return true;
}

// Runs the callable before returning, so callers may capture by reference; the callable must not
// keep the remote, which ends with this call.
template <typename Run>
std::optional<RemoteResult> Dx9RemoteActions::Drive(Run run, std::optional<MidiChannel> channel) {
    if (!MayPressButtons())
        return std::nullopt;
    if (midi_.SelectedDevice() < 0) {
        lib_.out.AppendOutput("Choose the MIDI device the DX9 is connected to first\r\n");
        return std::nullopt;
    }
    // The DX9's answers come back on the input last received from, when it is there.
    std::unique_ptr<MidiInput> input;
    bool listening = false;
    const std::string& name = lib_.settings.receiveMidiDevice;
    if (input_ && !name.empty()) {
        input = std::make_unique<MidiInput>(*input_, nullptr);
        // The device is found by name, not by a stored number. If one with that name does not
        // open, the search goes on to the next of the same name.
        for (int device = 0; device < input_->DeviceCount() && !listening; ++device) {
            const auto info = input_->DeviceInfo(device);
            listening =
                info && info->name == name && input->Open(device).status == InputOpenStatus::Opened;
        }
    }
    if (!listening) {
        lib_.out.AppendOutput(
            "No MIDI input from the DX9 (File > Receive from DX9... chooses one): its answers "
            "cannot be read\r\n");
    }
    // Without an opened input the link gets null and the command still runs. The input is declared
    // before the link and the link before the remote, so each is destroyed after the one that uses
    // it.
    OutputDx9Link link(midi_, listening ? input.get() : nullptr, wait_);
    Dx9Remote remote(link, channel.value_or(lib_.settings.sendMidiChannel), lib_.out);
    return run(remote);
}

std::optional<RemoteResult> Dx9RemoteActions::StartDump(
    int inputDevice, const std::function<bool()>& startReceiving) {
    if (!MayPressButtons())
        return std::nullopt;
    if (midi_.SelectedDevice() < 0) {
        lib_.out.AppendOutput("Choose the MIDI device the DX9 is connected to first\r\n");
        return std::nullopt;
    }
    if (input_ == nullptr)
        return std::nullopt;
    MidiInput input(*input_, nullptr);
    const InputOpenResult opened = input.Open(inputDevice);
    // Unlike Drive, which goes on without an input, a failure to open ends the command here.
    if (opened.status != InputOpenStatus::Opened) {
        lib_.out.AppendOutput(
            Format("**** Unable to open the MIDI input: %s\r\n", opened.text.c_str()));
        return std::nullopt;
    }
    OutputDx9Link link(midi_, &input, wait_);
    Dx9Remote remote(link, lib_.settings.sendMidiChannel, lib_.out);
    const RemoteResult prepared = remote.PrepareForTransmit();
    // Closed before startReceiving opens the same device for the dump. The link keeps pointing at
    // this input, so the object has to live until Transmit is done.
    input.Close();
    // A refusal because SYS INFO was already on does not end the command: receiving still starts,
    // and the Refused result is returned without Transmit. Any other failed preparation returns
    // before startReceiving is called.
    const bool waitAnyway = prepared == RemoteResult::Refused && remote.SysInfoWasOn();
    if (!RemoteDone(prepared) && !waitAnyway)
        return prepared;
    // Receiving starts before Transmit, so that the start of the dump is not missed.
    if (!startReceiving())
        return RemoteResult::Refused;
    return waitAnyway ? prepared : remote.Transmit();
}

std::optional<RemoteResult> Dx9RemoteActions::Prepare(std::optional<MidiChannel> channel) {
    return Drive([](Dx9Remote& remote) { return remote.Prepare(); }, channel);
}

std::optional<int> Dx9RemoteActions::SelectedSetPosition() {
    const std::vector<int> selected = lib_.set.SelectedPositions();
    if (selected.size() != 1) {
        lib_.out.AppendOutput("Select one entry of the set: its position is the DX9 voice\r\n");
        return std::nullopt;
    }
    // Positions count from 0 and voices from 1: position 0 is voice 1, and position kLastVoice - 1
    // is the last one let through.
    if (selected.front() >= dx9remote::kLastVoice) {
        lib_.out.AppendOutput(Format("The DX9 has voices 1 to %d: entry %d has none\r\n",
                                     dx9remote::kLastVoice, selected.front() + 1));
        return std::nullopt;
    }
    return selected.front();
}

std::optional<RemoteResult> Dx9RemoteActions::StoreSelectedSetEntry() {
    const std::optional<int> position = SelectedSetPosition();
    if (!position)
        return std::nullopt;
    return Store(lib_.SetStore().Record(*position), *position + 1);
}

std::optional<RemoteResult> Dx9RemoteActions::SelectSelectedSetEntry() {
    const std::optional<int> position = SelectedSetPosition();
    if (!position)
        return std::nullopt;
    // Drive gets no channel here or in Store, so both use the send channel of the settings.
    return Drive([voice = *position + 1](Dx9Remote& remote) { return remote.SelectVoice(voice); });
}

std::optional<RemoteResult> Dx9RemoteActions::Store(const PackedVoice& record, int voice) {
    return Drive([&record, voice](Dx9Remote& remote) {
        return remote.StoreVoice(UnpackVoice(record), voice);
    });
}

}  // namespace korvane
