/*
 * Builds the message sequences that press the DX9's buttons from afar, and runs them over a
 * Dx9Link while logging each message next to the display text expected after it. The functions in
 * dx9remote only build lists of steps; Dx9Remote sends them through Run, which paces them with
 * Pause and slips in keep-alives. Prepare comes first for storing and for a bulk dump, since both
 * build on the state it leaves, and its SYS INFO part decides by the DX9's answers how far to go.
 * PrepareForTransmit and Transmit share a one-use flag, so a dump cannot be started without a
 * fresh preparation.
 */
#include "midi/dx9_remote.h"

#include <algorithm>
#include <utility>

#include "report/output_sink.h"
#include "report/text.h"
#include "voice/dump.h"
#include "voice/dx9.h"

namespace korvane {

namespace dx9remote {

namespace {

constexpr std::uint8_t kParameterSubStatus = 0x10;
constexpr std::uint8_t kFunctionGroup = 0x0C;
constexpr std::uint8_t kPressed = 0x7F;
constexpr std::uint8_t kReleased = 0x00;
constexpr std::uint8_t kMasterTuneSetting = 0x41;
constexpr std::uint8_t kProgramChange = 0xC0;

// Names a button for the log only. Numbers without a name of their own are the numbered buttons,
// shifted back by the 7 that Button adds: 13 is logged as "button 6".
std::string ButtonName(std::uint8_t button) {
    switch (button) {
        case kYes:
            return "YES";
        case kNo:
            return "NO";
        case kStorePressed:
            return "STORE";
        case kStoreReleased:
            return "STORE released";
        case kFunction:
            return "FUNCTION";
        case kMemorySelect:
            return "MEMORY SELECT";
        default:
            return Format("button %d", button - 7);
    }
}

// The display text is what the panel should show if the DX9 was in the expected state. It is only
// logged and never compared with anything, so a wrong text misleads the reader but changes no
// behaviour.
Dx9Step Press(MidiChannel channel, std::uint8_t button, std::string display,
              std::chrono::milliseconds pause = kPressPause) {
    return {PressMessage(channel, button), pause, ButtonName(button), std::move(display)};
}

// The channel after `channel`, where a YES on MIDI CH moves the receive channel (the last
// channel stays where it is).
MidiChannel NextChannel(MidiChannel channel) {
    return MidiChannel::FromNumber(channel.Number() + 1).value_or(channel);
}

}  // namespace

// The channel goes into the low four bits of the third byte. With status bits 2, button 6 (number
// 13) gives F0 43 12 0C 0D 7F F7. STORE is the one button whose release is a message too, under
// its own number and with data 00.
std::vector<std::uint8_t> PressMessage(MidiChannel channel, std::uint8_t button) {
    return {kSysExStart,
            kYamahaId,
            static_cast<std::uint8_t>(kParameterSubStatus | channel.StatusBits()),
            kFunctionGroup,
            button,
            button == kStoreReleased ? kReleased : kPressed,
            kSysExEnd};
}

// SwitchSysInfoOn cuts this list after the third step and sends the two parts separately, so the
// presses up to and including button 1 must stay the first three.
std::vector<Dx9Step> SysInfoOnSteps(MidiChannel channel) {
    return {Press(channel, kStoreReleased, ""), Press(channel, kFunction, "FUNCTION CONTROL"),
            // Button 1 first, so that the next press of button 6 is a first press.
            Press(channel, Button(kMasterTuneButton), "MASTER TUNE ADJ"),
            Press(channel, Button(kMidiButton), Format("MIDI CH = %d", channel.Number())),
            Press(channel, Button(kMidiButton), "SYS INFO UNAVAIL"),
            Press(channel, kYes, "SYS INFO AVAIL")};
}

// The longer pause belongs to the check: the answer is read as soon as Run returns, and after an
// ordinary press pause it might not have arrived yet.
std::vector<Dx9Step> SysInfoCheckSteps(MidiChannel channel) {
    return {Press(channel, Button(kMasterTuneButton), "MASTER TUNE ADJ", kAnswerWait)};
}

// If the YES raised the receive channel from 5 to 6, the DX9 now listens on 6 only. The NO must
// therefore go out on 6 to bring it back to 5, and the remaining presses then go out on 5 again.
std::vector<Dx9Step> SysInfoRecoverySteps(MidiChannel channel) {
    std::vector<Dx9Step> steps;
    const MidiChannel next = NextChannel(channel);
    // On the last channel a YES cannot have moved it: nothing to undo.
    if (next != channel) {
        steps.push_back(
            Press(next, kNo, Format("MIDI CH = %d (if the YES moved it)", channel.Number())));
        steps.back().what += Format(" on channel %d", next.Number());
    }
    steps.push_back(Press(channel, Button(kMidiButton), "SYS INFO"));
    steps.push_back(Press(channel, kYes, "SYS INFO AVAIL"));
    return steps;
}

std::vector<Dx9Step> MemoryProtectOffSteps(MidiChannel channel) {
    return {Press(channel, kStoreReleased, ""), Press(channel, kFunction, "FUNCTION CONTROL"),
            Press(channel, Button(kMemoryProtectButton), "MEM. PROTECT: ON"),
            Press(channel, kNo, "MEM. PROTECT:OFF")};
}

std::vector<Dx9Step> PlaySteps(MidiChannel channel) {
    return {Press(channel, kStoreReleased, ""), Press(channel, kMemorySelect, "MEMORY SELECT")};
}

std::vector<Dx9Step> TransmitSteps(MidiChannel channel) {
    return {
        Press(channel, kStoreReleased, ""), Press(channel, kFunction, "FUNCTION CONTROL"),
        Press(channel, Button(kMasterTuneButton), "MASTER TUNE ADJ"),
        Press(channel, Button(kMidiButton), "SYS INFO AVAIL"),
        Press(channel, Button(kMidiButton), " MIDI TRANSMIT ?"),
        // The dump follows at once: nothing more may be sent while it lasts.
        Press(channel, kYes, "(blank while the bulk dump is sent)", std::chrono::milliseconds(0))};
}

// The header is copied so that the channel can be set in the copy. The checksum covers the voice
// bytes alone, not the header, and must be followed directly by the end byte.
std::vector<Dx9Step> EditBufferSteps(MidiChannel channel, const UnpackedVoice& voice) {
    std::vector<std::uint8_t> dump(kSingleVoiceHeader.begin(), kSingleVoiceHeader.end());
    dump[kDumpChannelOffset] = channel.StatusBits();
    dump.insert(dump.end(), voice.begin(), voice.end());
    dump.push_back(DumpChecksum(voice));
    dump.push_back(kSysExEnd);
    return {{std::move(dump), kVoiceDumpPause, "voice into the edit buffer", ""}};
}

// STORE is held while the numbered button is pressed, so its press and release enclose that
// button. Run stops at the first failed send, which can leave STORE pressed; this is why the
// sequences for a new task open with a release.
std::vector<Dx9Step> StoreSteps(MidiChannel channel, int voice) {
    return {Press(channel, kStoreReleased, ""), Press(channel, kMemorySelect, "MEMORY SELECT"),
            Press(channel, kStorePressed, "MEMORY STORE"),
            Press(channel, Button(voice), Format("MEMORY STORE %d", voice)),
            Press(channel, kStoreReleased, "")};
}

std::vector<Dx9Step> SelectSteps(MidiChannel channel, int voice) {
    std::vector<Dx9Step> steps = PlaySteps(channel);
    // Voices count from 1 and program changes from 0, so voice 20 is sent as program 19. The
    // longer wait leaves time for the voice dump that SelectVoice looks for afterwards.
    steps.push_back({{static_cast<std::uint8_t>(kProgramChange | channel.StatusBits()),
                      static_cast<std::uint8_t>(voice - 1)},
                     kAnswerWait,
                     Format("program change %d", voice - 1),
                     Format("MEMORY SELECT %d", voice)});
    return steps;
}

}  // namespace dx9remote

using namespace dx9remote;

namespace {

// Looks for the answer anywhere in the received bytes, so other messages before it do no harm. The
// tuning value that follows 41 is not compared: any setting counts as an answer.
bool HasMasterTuneAnswer(const std::vector<std::uint8_t>& received) {
    static constexpr std::uint8_t kAnswer[] = {kSysExStart, kYamahaId, 0x10, 0x0C, 0x41};
    return std::search(received.begin(), received.end(), std::begin(kAnswer), std::end(kAnswer)) !=
           received.end();
}

// Only the dump's header is looked for. The voice behind it is not examined, so this shows that a
// voice came back, not which one.
bool HasVoiceDump(const std::vector<std::uint8_t>& received) {
    return std::search(received.begin(), received.end(), kSingleVoiceHeader.begin(),
                       kSingleVoiceHeader.end()) != received.end();
}

// `steps` is taken by value, so a caller's named list survives and can be appended again, as
// SwitchSysInfoOn does with `check`, while a temporary is moved along without copying.
template <typename T>
void Append(std::vector<T>& to, std::vector<T> steps) {
    to.insert(to.end(), std::make_move_iterator(steps.begin()),
              std::make_move_iterator(steps.end()));
}

}  // namespace

bool RemoteDone(RemoteResult result) {
    return result == RemoteResult::Checked || result == RemoteResult::Unchecked;
}

// The keep-alive reads its time from the link, the same source that carries out the waits, so a
// link with a simulated clock governs both.
Dx9Remote::Dx9Remote(Dx9Link& link, MidiChannel channel, OutputSink& out)
    : link_(link), channel_(channel), out_(out), keepAlive_([&link] { return link.Now(); }) {}

// A step is logged after it was sent, so the log lists only messages that left. On failure the
// rest is dropped and nothing already sent is undone.
bool Dx9Remote::Run(const std::vector<Dx9Step>& steps) {
    for (const Dx9Step& step : steps) {
        if (!link_.Send(step.bytes))
            return false;
        // Only Yamaha SysEx restarts the keep-alive interval; a program change does not. The size
        // test comes first because the two bytes are read by index.
        if (step.bytes.size() >= 2 && step.bytes[0] == kSysExStart && step.bytes[1] == kYamahaId)
            keepAlive_.Sent();
        out_.AppendOutput(Format("  %-28s| %s\r\n", step.what.c_str(), step.display.c_str()));
        if (!Pause(step.pause))
            return false;
    }
    return true;
}

// Waits in pieces, with a keep-alive whenever one is due, so that notes held on the DX9 are
// not cut while Korvane drives it.
bool Dx9Remote::Pause(std::chrono::milliseconds time) {
    // A pause of zero sends nothing at all, not even a keep-alive that is due. The last step of
    // TransmitSteps depends on this, since the dump starts right after it.
    while (time > std::chrono::milliseconds(0)) {
        if (keepAlive_.Due()) {
            if (!link_.Send(KeepAlive::kMessage))
                return false;
            keepAlive_.Sent();
        }
        // The lower bound of one press pause keeps the pieces from shrinking to nothing when a
        // keep-alive is nearly due. With 250 ms to wait and 30 ms until due, the piece is 60 ms,
        // so the keep-alive goes out about 30 ms late and 190 ms remain.
        const auto piece = std::min(time, std::max(keepAlive_.UntilDue(), kPressPause));
        link_.Wait(piece);
        time -= piece;
    }
    return true;
}

// Reading the answer also empties the input, so each check sees only what arrived since the
// previous one.
bool Dx9Remote::MasterTuneAnswered() {
    const bool answered = HasMasterTuneAnswer(link_.TakeReceived());
    out_.AppendOutput(answered ? "  (the DX9 answered: SYS INFO AVAIL)\r\n"
                               : "  (no answer from the DX9)\r\n");
    return answered;
}

RemoteResult Dx9Remote::SwitchSysInfoOn() {
    const std::vector<Dx9Step> sysInfo = SysInfoOnSteps(channel_);
    const std::vector<Dx9Step> check = SysInfoCheckSteps(channel_);
    const std::vector<Dx9Step> recovery = SysInfoRecoverySteps(channel_);
    sysInfoWasOn_ = false;
    // Without an input no answer can steer the sequence, so everything is sent in one go, recovery
    // included.
    if (!link_.Listening()) {
        std::vector<Dx9Step> all = sysInfo;
        Append(all, check);
        Append(all, recovery);
        return Run(all) ? RemoteResult::Unchecked : RemoteResult::SendFailed;
    }
    // Drops what arrived earlier, so that an old answer cannot pass for the answer to the probe.
    link_.TakeReceived();
    // Button 1 first, alone: its answer shows whether SYS INFO is already AVAIL, in which
    // case the rest of the sequence would reach MIDI TRANSMIT, whose YES starts a dump.
    const std::vector<Dx9Step> probe(sysInfo.begin(), sysInfo.begin() + 3);
    std::vector<Dx9Step> probeWait = probe;
    probeWait.back().pause = kAnswerWait;
    if (!Run(probeWait))
        return RemoteResult::SendFailed;
    if (MasterTuneAnswered()) {
        sysInfoWasOn_ = true;
        out_.AppendOutput("  SYS INFO was already AVAIL: left as it is\r\n");
        return RemoteResult::Checked;
    }
    // What is left is button 6 twice and YES, then button 1 once more to ask for the answer.
    std::vector<Dx9Step> rest(sysInfo.begin() + 3, sysInfo.end());
    Append(rest, check);
    if (!Run(rest))
        return RemoteResult::SendFailed;
    if (MasterTuneAnswered())
        return RemoteResult::Checked;
    out_.AppendOutput(
        "  Button 6 had been used: the YES may have moved the receive channel; moving it "
        "back\r\n");
    std::vector<Dx9Step> again = recovery;
    Append(again, check);
    if (!Run(again))
        return RemoteResult::SendFailed;
    if (MasterTuneAnswered())
        return RemoteResult::Checked;
    out_.AppendOutput(Format(
        "**** The DX9 did not answer on MIDI channel %d: check its receive channel (FUNCTION, "
        "button 6, MIDI CH) and that its MIDI OUT is connected to the chosen input. Nothing "
        "more was sent\r\n",
        channel_.Number()));
    return RemoteResult::NoAnswer;
}

RemoteResult Dx9Remote::Prepare() {
    out_.AppendOutput(
        Format("Preparing the DX9 on MIDI channel %d: Korvane presses its buttons "
               "(pressed | the DX9's display)\r\n",
               channel_.Number()));
    keepAlive_.Start();
    const RemoteResult sysInfo = SwitchSysInfoOn();
    // Stopping here means that MEMORY PROTECT has not been touched. StoreVoice relies on this when
    // it refuses after NoAnswer.
    if (!RemoteDone(sysInfo)) {
        keepAlive_.Stop();
        return sysInfo;
    }
    std::vector<Dx9Step> rest = MemoryProtectOffSteps(channel_);
    Append(rest, PlaySteps(channel_));
    const bool sent = Run(rest);
    keepAlive_.Stop();
    if (!sent)
        return RemoteResult::SendFailed;
    if (sysInfo == RemoteResult::Checked) {
        out_.AppendOutput(
            "The DX9 is prepared: SYS INFO AVAIL (checked by its answer), MEMORY PROTECT off, "
            "PLAY mode\r\n");
    } else {
        out_.AppendOutput(
            "Sent the presses for SYS INFO AVAIL, MEMORY PROTECT off and PLAY mode; without a "
            "MIDI input from the DX9 the result could not be checked\r\n");
    }
    return sysInfo;
}

RemoteResult Dx9Remote::PrepareForTransmit() {
    // Cleared before anything can fail, so that an earlier success does not allow a Transmit after
    // a refused or failed preparation.
    readyToTransmit_ = false;
    if (!link_.Listening()) {
        out_.AppendOutput(
            "**** Starting the dump from Korvane needs the MIDI input the DX9 sends to\r\n");
        return RemoteResult::Refused;
    }
    const RemoteResult prepared = Prepare();
    if (!RemoteDone(prepared))
        return prepared;
    if (sysInfoWasOn_) {
        out_.AppendOutput(
            "**** SYS INFO was already AVAIL, so Korvane cannot know where button 6 was left "
            "(a YES on MIDI CH would change the receive channel): start the dump on the DX9 "
            "(FUNCTION, button 6 until \"MIDI TRANSMIT ?\" shows, then YES)\r\n");
        return RemoteResult::Refused;
    }
    readyToTransmit_ = true;
    return prepared;
}

RemoteResult Dx9Remote::Transmit() {
    if (!readyToTransmit_)
        return RemoteResult::Refused;
    // Used up before sending, even if the sending fails: the presses move button 6 on from SYS
    // INFO, so the same sequence would not start from the state it assumes a second time.
    readyToTransmit_ = false;
    out_.AppendOutput("Starting the DX9's bulk dump:\r\n");
    return Run(TransmitSteps(channel_)) ? RemoteResult::Checked : RemoteResult::SendFailed;
}

RemoteResult Dx9Remote::StartBulkTransmit() {
    const RemoteResult prepared = PrepareForTransmit();
    return RemoteDone(prepared) ? Transmit() : prepared;
}

// The range and the voice are judged before Prepare, so a refusal for either reason presses no
// button on the DX9.
RemoteResult Dx9Remote::StoreVoice(const UnpackedVoice& voice, int memory) {
    if (memory < kFirstVoice || memory > kLastVoice) {
        out_.AppendOutput(Format("**** Not stored: the DX9's memories are %d to %d\r\n",
                                 kFirstVoice, kLastVoice));
        return RemoteResult::Refused;
    }
    if (!JudgeForDx9(PackVoice(voice)).loads) {
        out_.AppendOutput(
            "**** Not stored: the DX9 does not load this voice (its algorithm is not one of "
            "the DX9's eight)\r\n");
        return RemoteResult::Refused;
    }
    const RemoteResult prepared = Prepare();
    if (prepared == RemoteResult::NoAnswer) {
        out_.AppendOutput(Format(
            "**** Not stored as voice %d: MEMORY PROTECT is on and could not be switched off\r\n",
            memory));
        return RemoteResult::Refused;
    }
    if (!RemoteDone(prepared))
        return prepared;
    out_.AppendOutput(Format("Storing the voice on the DX9 as voice %d:\r\n", memory));
    // Prepare stopped the keep-alive when it returned, so it is started again for the dump and the
    // store presses.
    keepAlive_.Start();
    std::vector<Dx9Step> steps = EditBufferSteps(channel_, voice);
    Append(steps, StoreSteps(channel_, memory));
    const bool sent = Run(steps);
    keepAlive_.Stop();
    if (!sent)
        return RemoteResult::SendFailed;
    out_.AppendOutput(Format("Stored as voice %d on the DX9%s\r\n", memory,
                             prepared == RemoteResult::Checked ? "" : " (could not be checked)"));
    // The result is the one from Prepare: Checked means that SYS INFO was confirmed by an answer.
    // No answer to the store itself is read.
    return prepared;
}

RemoteResult Dx9Remote::SelectVoice(int voice) {
    if (voice < kFirstVoice || voice > kLastVoice) {
        out_.AppendOutput(Format("**** Not selected: the DX9's voices are %d to %d\r\n",
                                 kFirstVoice, kLastVoice));
        return RemoteResult::Refused;
    }
    out_.AppendOutput(Format("Selecting voice %d on the DX9:\r\n", voice));
    // A voice dump left over from before would otherwise be taken for the reply to this selection.
    link_.TakeReceived();
    if (!Run(SelectSteps(channel_, voice)))
        return RemoteResult::SendFailed;
    if (!link_.Listening())
        return RemoteResult::Unchecked;
    if (HasVoiceDump(link_.TakeReceived())) {
        out_.AppendOutput("  (the DX9 sent the voice back)\r\n");
        return RemoteResult::Checked;
    }
    out_.AppendOutput(
        "  (no voice came back: the DX9 sends it only with SYS INFO AVAIL and when the voice "
        "changes)\r\n");
    return RemoteResult::Unchecked;
}

}  // namespace korvane
