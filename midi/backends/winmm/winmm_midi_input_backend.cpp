#include "midi/backends/winmm/winmm_midi_input_backend.h"

// clang-format off
#include <windows.h>
#include <mmsystem.h>
// clang-format on

#include <array>
#include <cwchar>
#include <mutex>
#include <string>
#include <utility>

#include "midi/backends/winmm/winmm_text.h"
#include "report/text.h"

namespace korvane {

namespace {

// The system hands a SysEx buffer back only when it is full or the message has ended, and the
// DX9 never ends its dumps with 0xF7: any byte left in a partly filled buffer would stay there
// until the instrument sends something else. One-byte buffers leave nothing behind. At the
// 3125 bytes a second of the MIDI wire, this many queued buffers cover 80 ms of delay in
// handing them back.
constexpr std::size_t kBufferCount = 256;
constexpr std::size_t kBufferBytes = 1;

InputOpenResult Refusal(MMRESULT code) {
    InputOpenStatus status = InputOpenStatus::SystemError;
    if (code == MMSYSERR_ALLOCATED)
        status = InputOpenStatus::Busy;
    else if (code == MMSYSERR_BADDEVICEID || code == MMSYSERR_NODRIVER)
        status = InputOpenStatus::NoSuchDevice;
    return {status, WinmmErrorText(code, midiInGetErrorTextW)};
}

// The length of a short message by its status byte.
std::size_t ShortMessageLength(std::uint8_t status) {
    if (status < 0xF0)
        return (status & 0xE0) == 0xC0 ? 2 : 3;
    switch (status) {
        case 0xF1:
        case 0xF3:
            return 2;
        case 0xF2:
            return 3;
        default:
            return 1;
    }
}

}  // namespace

struct WinmmMidiInputBackend::State {
    HMIDIIN handle = nullptr;
    std::array<MIDIHDR, kBufferCount> headers{};
    std::array<std::array<char, kBufferBytes>, kBufferCount> buffers{};
    // Held while the callback delivers, so Close can wait for a delivery in progress.
    std::mutex callbackMutex;
    Received received;
    bool closing = false;  // guarded by callbackMutex: buffers handed back are not queued again

    void Deliver(std::span<const std::uint8_t> bytes) {
        std::lock_guard lock(callbackMutex);
        if (received && !closing && !bytes.empty())
            received(bytes);
    }
    // Under the lock, so no buffer goes back into the queue once Close has begun.
    void Requeue(MIDIHDR* header) {
        std::lock_guard lock(callbackMutex);
        if (closing)
            return;
        header->dwBytesRecorded = 0;
        midiInAddBuffer(handle, header, sizeof *header);
    }
    void ReleaseBuffers() {
        for (MIDIHDR& header : headers) {
            if (header.dwFlags & MHDR_PREPARED)
                midiInUnprepareHeader(handle, &header, sizeof header);
        }
    }
};

namespace {

// Called by the system on a thread of its own; MIM_OPEN and MIM_CLOSE come here too.
void CALLBACK OnMidiInMessage(HMIDIIN, UINT message, DWORD_PTR instance, DWORD_PTR param1,
                              DWORD_PTR) {
    auto* state = reinterpret_cast<WinmmMidiInputBackend::State*>(instance);
    switch (message) {
        case MIM_DATA: {
            const std::uint8_t bytes[3] = {static_cast<std::uint8_t>(param1 & 0xFF),
                                           static_cast<std::uint8_t>((param1 >> 8) & 0xFF),
                                           static_cast<std::uint8_t>((param1 >> 16) & 0xFF)};
            state->Deliver(std::span<const std::uint8_t>(bytes, ShortMessageLength(bytes[0])));
            break;
        }
        case MIM_LONGDATA:
        case MIM_LONGERROR: {
            // A full buffer, or the bytes of a message the system found broken; the assembler
            // judges both alike.
            auto* header = reinterpret_cast<MIDIHDR*>(param1);
            state->Deliver(std::span<const std::uint8_t>(
                reinterpret_cast<const std::uint8_t*>(header->lpData), header->dwBytesRecorded));
            state->Requeue(header);
            break;
        }
        default:
            break;
    }
}

}  // namespace

WinmmMidiInputBackend::WinmmMidiInputBackend() : state_(std::make_unique<State>()) {}

WinmmMidiInputBackend::~WinmmMidiInputBackend() {
    Close();
}

int WinmmMidiInputBackend::DeviceCount() {
    return static_cast<int>(midiInGetNumDevs());
}

std::optional<MidiDeviceInfo> WinmmMidiInputBackend::DeviceInfo(int device) {
    if (device < 0)
        return std::nullopt;
    MIDIINCAPSW caps{};
    if (midiInGetDevCapsW(static_cast<UINT_PTR>(device), &caps, sizeof caps) != MMSYSERR_NOERROR)
        return std::nullopt;
    return MidiDeviceInfo{WinmmText(caps.szPname, MAXPNAMELEN), true};
}

InputOpenResult WinmmMidiInputBackend::Open(int device, Received received) {
    State& s = *state_;
    if (s.handle)
        return Refusal(MMSYSERR_ALLOCATED);
    {
        std::lock_guard lock(s.callbackMutex);
        s.received = std::move(received);
        s.closing = false;
    }
    HMIDIIN handle = nullptr;
    MMRESULT result = midiInOpen(&handle, static_cast<UINT>(device),
                                 reinterpret_cast<DWORD_PTR>(&OnMidiInMessage),
                                 reinterpret_cast<DWORD_PTR>(&s), CALLBACK_FUNCTION);
    if (result != MMSYSERR_NOERROR) {
        std::lock_guard lock(s.callbackMutex);
        s.received = nullptr;
        return Refusal(result);
    }
    s.handle = handle;
    for (std::size_t i = 0; i < kBufferCount && result == MMSYSERR_NOERROR; ++i) {
        MIDIHDR& header = s.headers[i];
        header = MIDIHDR{};
        header.lpData = s.buffers[i].data();
        header.dwBufferLength = static_cast<DWORD>(kBufferBytes);
        result = midiInPrepareHeader(handle, &header, sizeof header);
        if (result == MMSYSERR_NOERROR)
            result = midiInAddBuffer(handle, &header, sizeof header);
    }
    if (result == MMSYSERR_NOERROR)
        result = midiInStart(handle);
    if (result != MMSYSERR_NOERROR) {
        Close();
        return Refusal(result);
    }
    return {};
}

void WinmmMidiInputBackend::Close() {
    State& s = *state_;
    if (s.handle) {
        {
            std::lock_guard lock(s.callbackMutex);
            s.closing = true;
        }
        midiInStop(s.handle);
        // Hands every queued buffer back (MIM_LONGDATA), so they can be released.
        midiInReset(s.handle);
        s.ReleaseBuffers();
        midiInClose(s.handle);
    }
    s.handle = nullptr;
    std::lock_guard lock(s.callbackMutex);
    s.received = nullptr;
}

}  // namespace korvane
