// The window's commands that press the DX9's buttons through MIDI (midi/dx9_remote.h): Prepare
// DX9, Store on the DX9 and Select on the DX9. Each asks, the first time only, whether Korvane
// may press the DX9's buttons, saying which; the answer is kept in the settings. The DX9's
// answers are read on the input last received from (File > Receive from DX9...) when it is
// there. The editor stores its voice through Store.
#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "app/platform/dialogs.h"
#include "library/patch_library.h"
#include "midi/dx9_remote.h"
#include "midi/midi_input.h"
#include "midi/midi_output.h"

namespace korvane {

inline constexpr std::string_view kPressButtonsTitle = "Press the DX9's Buttons";
inline constexpr std::string_view kPressButtonsText =
    "To prepare the DX9, start its dump, store or select a voice, Korvane presses the DX9's "
    "buttons through MIDI, on the send channel: STORE, FUNCTION, MEMORY SELECT, button 1, "
    "button 6 (SYS INFO AVAIL), button 20 (MEMORY PROTECT off), YES and NO, and a numbered "
    "button to store a voice. If button 6 was left on MIDI CH, a YES may move the DX9's "
    "receive channel for a moment: Korvane moves it back. The output pane shows every press "
    "and what the DX9's display shows.\r\n\r\n"
    "This is read from the DX9's firmware, not tried on an instrument.\r\n\r\n"
    "May Korvane press the DX9's buttons? (Asked once; Korvane.ini keeps the answer.)";

class Dx9RemoteActions {
  public:
    // `input` may be null (a system without MIDI input). All must outlive this object.
    Dx9RemoteActions(PatchLibrary& lib, DialogHost& dialogs, MidiOutput& midi,
                     MidiOutput::Wait wait, MidiInputBackend* input);

    // Asks the first time; true when Korvane may press the DX9's buttons (said in the output
    // pane when it may not).
    bool MayPressButtons();

    // Each gives nothing when the user did not allow it, or when nothing could be done (said in
    // the output pane); otherwise the result.
    // On `channel`, or on the send channel of the settings.
    std::optional<RemoteResult> Prepare(std::optional<MidiChannel> channel = std::nullopt);
    // The one selected entry of the set, as the DX9 voice of its position (entry 1 is voice 1);
    // Select likewise selects that voice.
    std::optional<RemoteResult> StoreSelectedSetEntry();
    std::optional<RemoteResult> SelectSelectedSetEntry();
    std::optional<RemoteResult> Store(const PackedVoice& record, int voice);
    // Receive from DX9's "Start the dump from Korvane": prepares the DX9, checked on the input
    // `inputDevice` (opened here and closed again), calls `startReceiving` (which opens it for
    // the dump; false when it could not), then presses MIDI TRANSMIT and YES. When SYS INFO
    // was already AVAIL nothing is pressed after the check, but the wait still starts, for
    // the user to start the dump on the panel.
    std::optional<RemoteResult> StartDump(int inputDevice,
                                          const std::function<bool()>& startReceiving);

  private:
    template <typename Run>
    std::optional<RemoteResult> Drive(Run run, std::optional<MidiChannel> channel = std::nullopt);
    // The selected set entry's position, or nothing (said in the output pane).
    std::optional<int> SelectedSetPosition();

    PatchLibrary& lib_;
    DialogHost& dialogs_;
    MidiOutput& midi_;
    MidiOutput::Wait wait_;
    MidiInputBackend* input_;
};

}  // namespace korvane
