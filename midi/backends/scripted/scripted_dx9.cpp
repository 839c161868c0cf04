#include "midi/backends/scripted/scripted_dx9.h"

#include <algorithm>
#include <string>

#include "report/text.h"
#include "voice/dump.h"
#include "voice/dx9.h"

namespace korvane {

namespace {

constexpr std::uint8_t kSubStatusMask = 0xF0;
constexpr std::uint8_t kDataSubStatus = 0x00;
constexpr std::uint8_t kParameterSubStatus = 0x10;
constexpr std::uint8_t kVoiceGroupLow = 0x00;
constexpr std::uint8_t kVoiceGroupHigh = 0x01;
constexpr std::uint8_t kFunctionGroup = 0x0C;
constexpr std::size_t kParameterMessageSize = 6;
constexpr std::size_t kSingleDumpNoF7 = kSingleDumpSize - 1;
constexpr int kMaxBulkVoices = 32;
constexpr int kLastButtonPress = 27;
constexpr int kFirstFunctionSetting = 65;  // master tune
constexpr int kLastFunctionSetting = 77;
constexpr int kOperatorOnOff = 155;
constexpr int kTransposeOffset = 12;
constexpr int kHighestTranspose = 36;
constexpr int kMasterTuneButton = 1;
constexpr int kMidiButton = 6;
constexpr int kMemoryProtectButton = 20;
constexpr int kLastMidiChannel = 16;

// The DX7 parameters the firmware takes into its edit buffer, below the algorithm: per
// operator, EG rates and levels, level scaling (right depth), rate scaling, AMS, output
// level, coarse, fine, detune.
bool OperatorParameterTaken(int number) {
    if (number >= 84)
        return false;
    const int field = number % 21;
    return field <= 7 || field == 10 || field == 13 || field == 14 || field == 16 || field >= 18;
}

bool AlgorithmAccepted(std::uint8_t algorithm) {
    return std::find(dx9::kAcceptedAlgorithms.begin(), dx9::kAcceptedAlgorithms.end(), algorithm) !=
           dx9::kAcceptedAlgorithms.end();
}

bool ChecksumOk(std::span<const std::uint8_t> data, std::uint8_t checksum) {
    return DumpChecksum(data) == checksum;
}

}  // namespace

ScriptedDx9::ScriptedDx9() {
    for (int voice = 1; voice <= kMemories; ++voice) {
        PackedVoice record{};
        record[packed::kAlgorithm] = dx9::kAcceptedAlgorithms[0];
        memories_[static_cast<std::size_t>(voice - 1)] = Dx9RoundTrip(record, voice);
    }
    edit_ = UnpackVoice(memories_[0]);
    PowerOn();
}

void ScriptedDx9::PowerOn() {
    memoryProtect_ = true;
    sysInfoAvail_ = false;
    storeHeld_ = false;
    compare_ = false;
    button6_ = MidiFunction::Channel;
    ring_.clear();
    runningStatus_ = 0;
    ticksSinceF043_ = -1;
    transmitTicks_ = 0;
    notes_.clear();
}

void ScriptedDx9::SetMemory(int voice, const PackedVoice& record) {
    memories_[static_cast<std::size_t>(voice - 1)] = Dx9RoundTrip(record, voice);
    if (voice == voice_ && !modified_)
        edit_ = UnpackVoice(memories_[static_cast<std::size_t>(voice - 1)]);
}

void ScriptedDx9::Receive(std::span<const std::uint8_t> bytes) {
    for (const std::uint8_t byte : bytes) {
        if (ring_.size() >= kRingSize) {
            // The firmware cuts all notes and drops what does not fit.
            if (!overflowed_)
                Show("MIDI BUFFER FULL");
            overflowed_ = true;
            notes_.clear();
            ++notesCut_;
            continue;
        }
        ring_.push_back(byte);
    }
}

void ScriptedDx9::Advance(std::chrono::microseconds time) {
    pending_ += time;
    while (pending_ >= kTick) {
        pending_ -= kTick;
        if (transmitTicks_ > 0) {
            if (--transmitTicks_ == 0)
                Show(" MIDI TRANSMIT ?");
        } else {
            Pass();
        }
        Tick();
    }
}

void ScriptedDx9::Tick() {
    if (++keepAliveTicks_ >= kKeepAliveTicks) {
        keepAliveTicks_ = 0;
        const std::uint8_t keepAlive[] = {kSysExStart, kYamahaId};
        Send(keepAlive);
    }
    if (ticksSinceF043_ >= 0 && ++ticksSinceF043_ >= kNotesCutTicks) {
        ticksSinceF043_ = -1;
        notes_.clear();
        ++notesCut_;
    }
}

void ScriptedDx9::PressOnPanel(std::uint8_t button) {
    Press(button, button == kStoreReleased ? 0x00 : 0x7F);
}

std::vector<std::uint8_t> ScriptedDx9::TakeSent() {
    std::vector<std::uint8_t> sent;
    sent.swap(sent_);
    return sent;
}

// One pass of the main loop: the bytes of one message leave the ring (a dump's bytes all
// leave as they come: the firmware converts its records on arrival), and a message complete
// by then is handled.
void ScriptedDx9::Pass() {
    std::vector<std::uint8_t>& message = partial_;
    while (!ring_.empty()) {
        const std::uint8_t byte = ring_.front();
        if (byte == kSysExEnd || byte >= 0xF8) {
            ring_.pop_front();
            continue;
        }
        if (byte & 0x80) {
            if (!message.empty()) {
                // A status byte ends the message in progress, complete or not.
                Handle(message);
                message.clear();
                return;
            }
            runningStatus_ = byte < kSysExStart ? byte : 0;
            message.push_back(byte);
            ring_.pop_front();
        } else {
            if (message.empty()) {
                if (runningStatus_ == 0) {
                    ring_.pop_front();
                    continue;
                }
                message.push_back(runningStatus_);
            }
            message.push_back(byte);
            ring_.pop_front();
            if (message.size() == 2 && message[0] == kSysExStart && byte == kYamahaId)
                ticksSinceF043_ = 0;
        }
        if (const auto length = CompleteMessageLength(); length && message.size() >= *length) {
            Handle(message);
            message.clear();
            return;
        }
    }
}

std::optional<std::size_t> ScriptedDx9::CompleteMessageLength() const {
    const std::vector<std::uint8_t>& message = partial_;
    const std::uint8_t status = message[0];
    if (status != kSysExStart) {
        const std::uint8_t kind = status & 0xF0;
        return kind == 0xC0 || kind == 0xD0 ? 2 : 3;
    }
    if (message.size() < 4 || message[1] != kYamahaId)
        return std::nullopt;
    if ((message[2] & kSubStatusMask) == kParameterSubStatus)
        return kParameterMessageSize;
    if ((message[2] & kSubStatusMask) != kDataSubStatus)
        return std::nullopt;
    if (message[3] == kSingleVoiceFormat)
        return kSingleDumpNoF7;
    if (message[3] == kBulkVoiceFormat && message.size() >= 5 && message[4] >= 1 &&
        message[4] <= kMaxBulkVoices) {
        return kDumpPayloadOffset + static_cast<std::size_t>(message[4]) * kPackedVoiceSize + 1;
    }
    return std::nullopt;
}

void ScriptedDx9::Handle(std::span<const std::uint8_t> message) {
    if (message[0] == kSysExStart) {
        HandleSysEx(message);
    } else {
        HandleChannel(message);
    }
}

void ScriptedDx9::HandleSysEx(std::span<const std::uint8_t> message) {
    if (message.size() < 3 || message[1] != kYamahaId)
        return;
    const std::uint8_t subStatus = message[2] & kSubStatusMask;
    if ((message[2] & 0x0F) != channel_ - 1)
        return;
    if (subStatus == kDataSubStatus) {
        HandleDump(message);
        return;
    }
    if (subStatus != kParameterSubStatus || message.size() < kParameterMessageSize)
        return;
    const std::uint8_t group = message[3];
    const std::uint8_t number = message[4];
    const std::uint8_t data = message[5];
    if (group == kFunctionGroup) {
        if (number >= 1 && number <= kLastButtonPress) {
            Press(number, data);
        } else if (sysInfoAvail_ && number >= kFirstFunctionSetting &&
                   number <= kLastFunctionSetting) {
            if (number == kFirstFunctionSetting)
                masterTune_ = data;
        }
        return;
    }
    if (!sysInfoAvail_)
        return;
    if (group == kVoiceGroupLow)
        HandleParameter(number, data);
    else if (group == kVoiceGroupHigh)
        HandleParameter(128 + number, data);
}

void ScriptedDx9::HandleDump(std::span<const std::uint8_t> message) {
    if (!sysInfoAvail_ || message.size() < kDumpPayloadOffset)
        return;
    // A dump disarms the notes-cut timer: the firmware does not cut notes after one.
    ticksSinceF043_ = -1;
    const std::uint8_t format = message[kDumpFormatOffset];
    if (format == kSingleVoiceFormat) {
        if (message.size() < kSingleDumpNoF7 || message[4] != 0x01 || message[5] != 0x1B)
            return;
        const auto data = message.subspan(kDumpPayloadOffset, kUnpackedVoiceSize);
        if (!ChecksumOk(data, message[kSingleDumpNoF7 - 1])) {
            Show("MIDI CSUM ERROR");
            return;
        }
        UnpackedVoice voice;
        std::copy(data.begin(), data.end(), voice.begin());
        if (!AlgorithmAccepted(voice[unpacked::kAlgorithm]))
            return;
        edit_ = UnpackVoice(Dx9RoundTrip(PackVoice(voice), voice_));
        modified_ = true;
        return;
    }
    if (format != kBulkVoiceFormat || memoryProtect_)
        return;
    const int count = message[4];
    if (count < 1 || count > kMaxBulkVoices || message[5] != 0)
        return;
    const std::size_t end = kDumpPayloadOffset + static_cast<std::size_t>(count) * kPackedVoiceSize;
    const std::size_t whole = std::min(message.size(), end);
    for (int i = 1; kDumpPayloadOffset + static_cast<std::size_t>(i) * kPackedVoiceSize <= whole;
         ++i) {
        PackedVoice record;
        const auto first = message.begin() + static_cast<std::ptrdiff_t>(
                                                 kDumpPayloadOffset + (i - 1) * kPackedVoiceSize);
        std::copy(first, first + kPackedVoiceSize, record.begin());
        if (!AlgorithmAccepted(record[packed::kAlgorithm]))
            continue;
        if (i <= kMemories)
            memories_[static_cast<std::size_t>(i - 1)] = Dx9RoundTrip(record, i);
        else
            scratch_ = Dx9RoundTrip(record, i);
    }
    // A dump cut short never reaches the checksum: its records written so far stay.
    if (message.size() > end &&
        !ChecksumOk(message.subspan(kDumpPayloadOffset, end - kDumpPayloadOffset), message[end]))
        Show("MIDI CSUM ERROR");
}

void ScriptedDx9::HandleParameter(int parameter, std::uint8_t value) {
    const std::size_t number = static_cast<std::size_t>(parameter);
    if (compare_ && number < 128)
        return;
    if (parameter == kOperatorOnOff) {
        operatorsOn_ = value & 0x0F;
        return;
    }
    std::uint8_t stored = value;
    if (number < 128) {
        if (!OperatorParameterTaken(parameter))
            return;
    } else if (number == unpacked::kAlgorithm) {
        if (!AlgorithmAccepted(value))
            return;
    } else if (number == unpacked::kTranspose) {
        if (value < kTransposeOffset || value > kHighestTranspose)
            return;
    } else if (number == unpacked::kLfoKeySync || number > unpacked::kTranspose ||
               number < unpacked::kAlgorithm) {
        return;
    }
    auto& field = edit_[number];
    if (field == stored)
        return;
    field = stored;
    modified_ = true;
}

void ScriptedDx9::HandleChannel(std::span<const std::uint8_t> message) {
    const std::uint8_t status = message[0];
    if ((status & 0x0F) != channel_ - 1)
        return;
    const std::uint8_t kind = status & 0xF0;
    if (kind == 0xC0 && message.size() >= 2) {
        if (mode_ == Mode::Play && !compare_)
            SelectVoice(std::min<int>(message[1] + 1, kMemories));
        return;
    }
    if (message.size() < 3)
        return;
    if (kind == 0x90 && message[2] > 0)
        notes_.insert(message[1]);
    else if (kind == 0x80 || kind == 0x90)
        notes_.erase(message[1]);
}

void ScriptedDx9::Press(std::uint8_t button, std::uint8_t data) {
    if (button == kStoreReleased) {
        if (data == 0x00)
            storeHeld_ = false;
        return;
    }
    if (data != 0x7F)
        return;
    switch (button) {
        case kYes:
        case kNo:
            YesNo(button == kYes);
            return;
        case kStorePressed:
            storeHeld_ = true;
            if (mode_ == Mode::Play)
                Show("MEMORY STORE");
            return;
        case kFunction:
            mode_ = Mode::Function;
            compare_ = false;
            Show("FUNCTION CONTROL");
            return;
        case kEditCompare:
            if (mode_ == Mode::Edit && modified_) {
                compare_ = !compare_;
                Show(compare_ ? "COMPARE" : "EDIT");
                return;
            }
            mode_ = Mode::Edit;
            Show("EDIT");
            return;
        case kMemorySelect:
            mode_ = Mode::Play;
            compare_ = false;
            operatorsOn_ = 0x0F;
            Show("MEMORY SELECT");
            return;
        default:
            NumberedPress(button - 7);
            return;
    }
}

void ScriptedDx9::NumberedPress(int n) {
    if (storeHeld_ && mode_ == Mode::Play) {
        if (memoryProtect_) {
            // The firmware falls through to the function buttons' code.
            mode_ = Mode::Function;
            FunctionButton(n);
            return;
        }
        memories_[static_cast<std::size_t>(n - 1)] = Dx9RoundTrip(PackVoice(edit_), n);
        voice_ = n;
        modified_ = false;
        Show(Format("MEMORY STORE %d", n));
        return;
    }
    if (storeHeld_ && mode_ == Mode::Edit) {
        Show("EG COPY");
        return;
    }
    switch (mode_) {
        case Mode::Play:
            if (!compare_)
                SelectVoice(n);
            return;
        case Mode::Edit:
            Show(Format("EDIT %d", n));
            return;
        case Mode::Function:
            FunctionButton(n);
            return;
    }
}

void ScriptedDx9::FunctionButton(int n) {
    const bool again = function_ == n;
    function_ = n;
    if (n == kMidiButton) {
        // A first press shows where button 6 was left; a second moves on.
        if (again) {
            switch (button6_) {
                case MidiFunction::Channel:
                    button6_ = MidiFunction::SysInfo;
                    break;
                case MidiFunction::SysInfo:
                    button6_ = sysInfoAvail_ ? MidiFunction::Transmit : MidiFunction::Channel;
                    break;
                case MidiFunction::Transmit:
                    button6_ = MidiFunction::Channel;
                    break;
            }
        }
        switch (button6_) {
            case MidiFunction::Channel:
                Show(Format("MIDI CH = %d", channel_));
                break;
            case MidiFunction::SysInfo:
                Show(sysInfoAvail_ ? "SYS INFO AVAIL" : "SYS INFO UNAVAIL");
                break;
            case MidiFunction::Transmit:
                Show(" MIDI TRANSMIT ?");
                break;
        }
        return;
    }
    if (n == kMemoryProtectButton) {
        Show(memoryProtect_ ? "MEM. PROTECT: ON" : "MEM. PROTECT:OFF");
        return;
    }
    if (n == kMasterTuneButton) {
        Show("MASTER TUNE ADJ");
        if (sysInfoAvail_) {
            const std::uint8_t answer[] = {
                kSysExStart,           kYamahaId,
                kParameterSubStatus,   kFunctionGroup,
                kFirstFunctionSetting, static_cast<std::uint8_t>(masterTune_)};
            Send(answer);
        }
        return;
    }
    Show(Format("FUNCTION %d", n));
}

void ScriptedDx9::YesNo(bool yes) {
    const std::uint8_t controller[] = {0xB0, static_cast<std::uint8_t>(yes ? 0x60 : 0x61), 0x7F};
    Send(controller);
    if (mode_ != Mode::Function)
        return;
    if (function_ == kMemoryProtectButton) {
        memoryProtect_ = yes;
        Show(memoryProtect_ ? "MEM. PROTECT: ON" : "MEM. PROTECT:OFF");
    } else if (function_ == kMasterTuneButton) {
        masterTune_ = std::clamp(masterTune_ + (yes ? 1 : -1), 0, 127);
    } else if (function_ == kMidiButton) {
        switch (button6_) {
            case MidiFunction::Channel:
                channel_ = std::clamp(channel_ + (yes ? 1 : -1), 1, kLastMidiChannel);
                Show(Format("MIDI CH = %d", channel_));
                break;
            case MidiFunction::SysInfo:
                sysInfoAvail_ = yes;
                Show(sysInfoAvail_ ? "SYS INFO AVAIL" : "SYS INFO UNAVAIL");
                break;
            case MidiFunction::Transmit:
                if (yes)
                    SendBulk();
                break;
        }
    }
}

void ScriptedDx9::SelectVoice(int voice) {
    if (voice == voice_ && !modified_)
        return;
    if (modified_)
        compareBuffer_ = edit_;
    voice_ = voice;
    modified_ = false;
    edit_ = UnpackVoice(memories_[static_cast<std::size_t>(voice - 1)]);
    Show(Format("MEMORY SELECT %d", voice));
    if (sysInfoAvail_)
        SendVoice();
}

void ScriptedDx9::SendVoice() {
    std::vector<std::uint8_t> dump(kSingleVoiceHeader.begin(), kSingleVoiceHeader.end());
    dump.insert(dump.end(), edit_.begin(), edit_.end());
    dump.push_back(DumpChecksum(edit_));
    Send(dump);
}

void ScriptedDx9::SendBulk() {
    std::vector<std::uint8_t> dump(kBulkHeader.begin(), kBulkHeader.end());
    for (int i = 1; i <= kMaxBulkVoices; ++i) {
        const PackedVoice& record =
            i <= kMemories ? memories_[static_cast<std::size_t>(i - 1)] : scratch_;
        dump.insert(dump.end(), record.begin(), record.end());
    }
    dump.push_back(DumpChecksum(std::span(dump).subspan(kDumpPayloadOffset, kBulkPayloadSize)));
    Send(dump);
    ++bulkDumpsSent_;
    // The display goes blank and the main loop serves nothing until the dump has left.
    Show("");
    notes_.clear();
    transmitTicks_ = static_cast<int>((kWireTimePerByte * static_cast<long long>(dump.size()) +
                                       kTick - std::chrono::microseconds(1)) /
                                      kTick);
}

void ScriptedDx9::Show(std::string text) {
    display_.push_back(std::move(text));
}

void ScriptedDx9::Send(std::span<const std::uint8_t> bytes) {
    sent_.insert(sent_.end(), bytes.begin(), bytes.end());
}

}  // namespace korvane
