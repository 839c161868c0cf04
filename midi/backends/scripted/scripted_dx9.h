// A DX9 in software, for tests: the firmware's MIDI side and its panel state as read from the
// firmware (nothing here was tried on an instrument). It takes the bytes a computer sends,
// keeps them in the firmware's 800-byte receive ring, handles one message per pass of its
// main loop (one pass per timer tick here), and gives back what the firmware would send.
// Time passes only through Advance: no clock of its own.
//
// What it models: the modes (PLAY, EDIT, FUNCTION); the function buttons with button 6's
// MIDI CH / SYS INFO / MIDI TRANSMIT cycle and button 20's MEMORY PROTECT; STORE (held until
// released); YES and NO; the edit buffer, its modified mark and the compare buffer; 20
// memories and the scratch buffer behind voices 21-32; single-voice and bulk dumps in and out
// (never with a final F7); parameter changes; button presses and function settings as SysEx;
// program changes; note on and off; the timer that cuts all notes 255 ticks after the last
// F0 43; the firmware's own F0 43 every 64 ticks; power-on; and the faults: a full ring, a
// checksum error, a YES on MIDI CH that moves the receive channel.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "voice/voice.h"

namespace korvane {

class ScriptedDx9 {
  public:
    enum class Mode { Play, Edit, Function };
    // Where button 6 stands in FUNCTION mode.
    enum class MidiFunction { Channel, SysInfo, Transmit };

    static constexpr std::size_t kRingSize = 800;
    static constexpr int kMemories = 20;
    // Inferred from a 1 MHz CPU clock: the disassembly does not give the tick's length.
    static constexpr std::chrono::microseconds kTick{2500};
    static constexpr int kNotesCutTicks = 255;
    static constexpr int kKeepAliveTicks = 64;
    // MIDI runs at 31250 baud, ten bits a byte: what the firmware's own dumps take.
    static constexpr std::chrono::microseconds kWireTimePerByte{320};

    // The firmware's button numbers (pp of F0 43 1n 0C pp dd).
    static constexpr std::uint8_t kYes = 1, kNo = 2, kStorePressed = 3, kStoreReleased = 4,
                                  kFunction = 5, kEditCompare = 6, kMemorySelect = 7;
    static constexpr std::uint8_t NumberedButton(int n) { return static_cast<std::uint8_t>(n + 7); }

    // Powered on for the first time: PLAY mode, voice 1, receive channel 1.
    ScriptedDx9();

    // Switched off and on: keeps the mode, the channel and the memories; MEMORY PROTECT on,
    // SYS INFO UNAVAIL, the sub-functions of buttons 6, 7 and 19 back to their first.
    void PowerOn();

    // Bytes arriving on the DX9's MIDI in: they wait in the ring for the main loop.
    void Receive(std::span<const std::uint8_t> bytes);
    // Time passing: one main-loop pass and one timer tick per kTick.
    void Advance(std::chrono::microseconds time);
    // A button pressed on the panel itself (the same numbers as the SysEx presses).
    void PressOnPanel(std::uint8_t button);

    // What the DX9 sent since the last call, as on its MIDI out.
    std::vector<std::uint8_t> TakeSent();
    // Every text the display showed, in order.
    const std::vector<std::string>& DisplayLog() const { return display_; }

    Mode CurrentMode() const { return mode_; }
    int ReceiveChannel() const { return channel_; }
    void SetReceiveChannel(int channel) { channel_ = channel; }
    bool SysInfoAvail() const { return sysInfoAvail_; }
    bool MemoryProtect() const { return memoryProtect_; }
    bool StoreHeld() const { return storeHeld_; }
    bool Compare() const { return compare_; }
    bool EditModified() const { return modified_; }
    bool Transmitting() const { return transmitTicks_ > 0; }
    int CurrentVoice() const { return voice_; }
    int SelectedFunction() const { return function_; }
    MidiFunction Button6() const { return button6_; }
    int MasterTune() const { return masterTune_; }
    std::size_t RingBytes() const { return ring_.size(); }
    bool RingOverflowed() const { return overflowed_; }
    int BulkDumpsSent() const { return bulkDumpsSent_; }
    const std::set<int>& HeldNotes() const { return notes_; }
    int NotesCut() const { return notesCut_; }

    const UnpackedVoice& EditBuffer() const { return edit_; }
    const PackedVoice& Memory(int voice) const {
        return memories_[static_cast<std::size_t>(voice - 1)];
    }
    void SetMemory(int voice, const PackedVoice& record);

  private:
    void Pass();
    void Tick();
    std::optional<std::size_t> CompleteMessageLength() const;
    void Handle(std::span<const std::uint8_t> message);
    void HandleSysEx(std::span<const std::uint8_t> message);
    void HandleChannel(std::span<const std::uint8_t> message);
    void HandleDump(std::span<const std::uint8_t> message);
    void HandleParameter(int number, std::uint8_t value);
    void Press(std::uint8_t button, std::uint8_t data);
    void NumberedPress(int n);
    void FunctionButton(int n);
    void YesNo(bool yes);
    void SelectVoice(int voice);
    void SendVoice();
    void SendBulk();
    void Show(std::string text);
    void Send(std::span<const std::uint8_t> bytes);

    Mode mode_ = Mode::Play;
    int channel_ = 1;
    bool sysInfoAvail_ = false;
    bool memoryProtect_ = true;
    bool storeHeld_ = false;
    bool compare_ = false;
    bool modified_ = false;
    int voice_ = 1;
    int function_ = 1;
    MidiFunction button6_ = MidiFunction::Channel;
    int masterTune_ = 64;
    std::uint8_t operatorsOn_ = 0x0F;

    UnpackedVoice edit_{};
    UnpackedVoice compareBuffer_{};
    std::array<PackedVoice, kMemories> memories_{};
    PackedVoice scratch_{};

    std::deque<std::uint8_t> ring_;
    std::vector<std::uint8_t> partial_;  // the message the main loop is gathering
    bool overflowed_ = false;
    std::uint8_t runningStatus_ = 0;
    int ticksSinceF043_ = -1;  // -1: no F0 43 since power-on, or the last started a dump
    int keepAliveTicks_ = 0;
    int transmitTicks_ = 0;
    std::chrono::microseconds pending_{0};

    std::set<int> notes_;
    int notesCut_ = 0;
    int bulkDumpsSent_ = 0;
    std::vector<std::uint8_t> sent_;
    std::vector<std::string> display_;
};

}  // namespace korvane
