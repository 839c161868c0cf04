// Driving the DX9 without its panel. Its firmware takes front-panel button presses as SysEx
// function messages on its receive channel (F0 43 1n 0C pp 7F, without SYS INFO AVAIL) and,
// once SYS INFO is AVAIL, answers the selection of function button 1 with the master tune
// setting (F0 43 10 0C 41 vv). Dx9Remote presses the buttons that prepare the DX9 for a bulk
// send, start its bulk dump, store a voice and select one, checks by that answer where a MIDI
// input from the DX9 is connected, and logs each press with what the DX9's display shows
// after it. All of this is read from the firmware, not tried on an instrument.
//
// Pacing: one message at a time, each followed by a pause for the DX9's main loop (it takes
// one message a pass and redraws its display), so that its 800-byte receive ring never holds
// more than one message.
#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "midi/keep_alive.h"
#include "voice/midi_channel.h"
#include "voice/voice.h"

namespace korvane {

class OutputSink;

// What driving the DX9 needs of the MIDI ports; the application, korvane-cli and the tests
// each give one.
class Dx9Link {
  public:
    virtual ~Dx9Link() = default;
    // Sends one message and returns once it has left; false when it could not be sent (the
    // link has reported why).
    virtual bool Send(std::span<const std::uint8_t> message) = 0;
    // Lets `time` pass: the only way the sequences wait.
    virtual void Wait(std::chrono::milliseconds time) = 0;
    virtual std::chrono::steady_clock::time_point Now() = 0;
    // Whether a MIDI input from the DX9 is connected, so that its answers can be read.
    virtual bool Listening() const = 0;
    // What came from the DX9 since the last call; empty while not listening.
    virtual std::vector<std::uint8_t> TakeReceived() = 0;
};

// One message of a sequence: its bytes, the pause after it, what is pressed (for the log)
// and what the DX9's display shows after it when the DX9 was in the state the sequence assumes.
struct Dx9Step {
    std::vector<std::uint8_t> bytes;
    std::chrono::milliseconds pause;
    std::string what;
    std::string display;
};

namespace dx9remote {
inline constexpr std::chrono::milliseconds kPressPause{60};
// Long enough for the DX9's answer to a press to arrive.
inline constexpr std::chrono::milliseconds kAnswerWait{250};
// A single-voice dump: 163 bytes take 52 ms on the wire, then the voice is reloaded.
inline constexpr std::chrono::milliseconds kVoiceDumpPause{250};
inline constexpr int kFirstVoice = 1;
inline constexpr int kLastVoice = 20;

// The firmware's button numbers.
inline constexpr std::uint8_t kYes = 1, kNo = 2, kStorePressed = 3, kStoreReleased = 4,
                              kFunction = 5, kMemorySelect = 7;
inline constexpr std::uint8_t Button(int n) {
    return static_cast<std::uint8_t>(n + 7);
}
inline constexpr int kMasterTuneButton = 1;
inline constexpr int kMidiButton = 6;
inline constexpr int kMemoryProtectButton = 20;

// F0 43 1n 0C pp dd F7: a press of `button` (data 00 for STORE released, 7F for the others).
std::vector<std::uint8_t> PressMessage(MidiChannel channel, std::uint8_t button);

// The sequences, as they are sent. Each says the state it assumes.
// From any state in which button 6 is not left on SYS INFO with SYS INFO AVAIL: STORE
// released, FUNCTION, button 1, button 6, button 6, YES.
std::vector<Dx9Step> SysInfoOnSteps(MidiChannel channel);
// Straight after SysInfoOnSteps: button 1, whose answer shows SYS INFO AVAIL.
std::vector<Dx9Step> SysInfoCheckSteps(MidiChannel channel);
// Straight after the check: NO on the next channel, button 6 and YES on this one. Undoes a
// YES that landed on MIDI CH (button 6 had been used since power-on); harmless otherwise.
std::vector<Dx9Step> SysInfoRecoverySteps(MidiChannel channel);
// From any mode: STORE released, FUNCTION, button 20, NO.
std::vector<Dx9Step> MemoryProtectOffSteps(MidiChannel channel);
// Back to PLAY: STORE released, MEMORY SELECT.
std::vector<Dx9Step> PlaySteps(MidiChannel channel);
// With SYS INFO AVAIL and button 6 left on SYS INFO by SysInfoOnSteps: STORE released,
// FUNCTION, button 1, button 6, button 6, YES.
std::vector<Dx9Step> TransmitSteps(MidiChannel channel);
// The record into the edit buffer as a single-voice dump (needs SYS INFO AVAIL).
std::vector<Dx9Step> EditBufferSteps(MidiChannel channel, const UnpackedVoice& voice);
// With MEMORY PROTECT off: STORE released, MEMORY SELECT, STORE, button N, STORE released.
std::vector<Dx9Step> StoreSteps(MidiChannel channel, int voice);
// STORE released, MEMORY SELECT, program change N - 1.
std::vector<Dx9Step> SelectSteps(MidiChannel channel, int voice);
}  // namespace dx9remote

enum class RemoteResult {
    Checked,     // done, and the DX9's answers showed it
    Unchecked,   // done, but without a MIDI input from the DX9 nothing could be checked
    NoAnswer,    // the DX9 did not answer: nothing further was sent (reported)
    SendFailed,  // a message could not be sent (reported)
    Refused,     // not started: out of range, or the DX9 is not ready for it (reported)
};

bool RemoteDone(RemoteResult result);

class Dx9Remote {
  public:
    // `link` and `out` must outlive this object; `channel` is the DX9's receive channel.
    Dx9Remote(Dx9Link& link, MidiChannel channel, OutputSink& out);

    // Reaches FUNCTION mode, switches SYS INFO AVAIL on and MEMORY PROTECT off, and leaves
    // the DX9 in PLAY. With a MIDI input: first asks whether SYS INFO is already AVAIL (then
    // leaves it alone), checks the YES by the DX9's answer, and recovers from a YES that
    // moved the receive channel. Without one: sends the whole sequence, recovery included,
    // which ends the same from every state but one (SYS INFO already AVAIL with button 6 left
    // on it, where it also starts a bulk dump).
    RemoteResult Prepare();
    // Prepare for a bulk dump: needs a MIDI input (the dump must be received) and refuses when
    // SYS INFO was already AVAIL: button 6 may then be left anywhere, and a YES on MIDI CH
    // would move the receive channel.
    RemoteResult PrepareForTransmit();
    // After a PrepareForTransmit that succeeded (refused otherwise): MIDI TRANSMIT and YES.
    // The DX9 starts its bulk dump; nothing more may be sent while it lasts. The input may be
    // handed to the dump's receiver in between.
    RemoteResult Transmit();
    // Both.
    RemoteResult StartBulkTransmit();
    // Prepare, the voice into the edit buffer, then STORE and button N (1-20). Refused when
    // the DX9 did not answer, since MEMORY PROTECT then may still be on.
    RemoteResult StoreVoice(const UnpackedVoice& voice, int memory);
    // MEMORY SELECT, then the program change for voice N (1-20). With a MIDI input, checked by
    // the voice dump the DX9 sends back (it sends none when that voice is already current
    // and unmodified, which also counts as checked: the voice is selected).
    RemoteResult SelectVoice(int voice);

    // True after a Prepare that found SYS INFO already AVAIL.
    bool SysInfoWasOn() const { return sysInfoWasOn_; }

  private:
    bool Run(const std::vector<Dx9Step>& steps);
    bool Pause(std::chrono::milliseconds time);
    bool MasterTuneAnswered();
    RemoteResult SwitchSysInfoOn();

    Dx9Link& link_;
    MidiChannel channel_;
    OutputSink& out_;
    KeepAlive keepAlive_;
    bool sysInfoWasOn_ = false;
    bool readyToTransmit_ = false;
};

}  // namespace korvane
