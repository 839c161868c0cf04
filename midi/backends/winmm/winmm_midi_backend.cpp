#include "midi/backends/winmm/winmm_midi_backend.h"

// clang-format off
#include <windows.h>
#include <mmsystem.h>
// clang-format on

#include <cwchar>
#include <mutex>
#include <utility>

#include "midi/backends/winmm/winmm_text.h"
#include "report/text.h"

namespace korvane {

struct WinmmMidiBackend::State {
    HMIDIOUT handle = nullptr;
    MIDIHDR header{};
    // Held while the callback runs, so Close can wait for a callback in progress.
    std::mutex callbackMutex;
    DoneCallback done;
};

namespace {

// Called by the system on a thread of its own; MOM_OPEN and MOM_CLOSE come here too.
void CALLBACK OnMidiOutMessage(HMIDIOUT, UINT message, DWORD_PTR instance, DWORD_PTR, DWORD_PTR) {
    if (message != MOM_DONE)
        return;
    auto* state = reinterpret_cast<WinmmMidiBackend::State*>(instance);
    std::lock_guard lock(state->callbackMutex);
    if (state->done)
        state->done();
}

// The system's codes as the sending logic tells them apart; the code itself is kept for the
// reports and for the system's text.
MidiStatus StatusOf(MMRESULT result) {
    const int code = static_cast<int>(result);
    switch (result) {
        case MMSYSERR_NOERROR:
            return {MidiResult::Ok, code};
        case MMSYSERR_INVALHANDLE:
            return {MidiResult::InvalidHandle, code};
        case MMSYSERR_BADDEVICEID:
            return {MidiResult::BadDeviceId, code};
        case MMSYSERR_ALLOCATED:
            return {MidiResult::Allocated, code};
        case MMSYSERR_NOMEM:
            return {MidiResult::NoMemory, code};
        case MMSYSERR_INVALPARAM:
            return {MidiResult::InvalidParam, code};
        case MIDIERR_STILLPLAYING:
            return {MidiResult::StillPlaying, code};
        case MIDIERR_NODEVICE:
            return {MidiResult::NoDevice, code};
        default:
            return {MidiResult::SystemError, code};
    }
}

}  // namespace

WinmmMidiBackend::WinmmMidiBackend() : state_(std::make_unique<State>()) {}

WinmmMidiBackend::~WinmmMidiBackend() {
    Close();
}

int WinmmMidiBackend::DeviceCount() {
    return static_cast<int>(midiOutGetNumDevs());
}

std::optional<MidiDeviceInfo> WinmmMidiBackend::DeviceInfo(int device) {
    if (device < 0)
        return std::nullopt;
    MIDIOUTCAPSW caps{};
    if (midiOutGetDevCapsW(static_cast<UINT_PTR>(device), &caps, sizeof caps) != MMSYSERR_NOERROR) {
        return std::nullopt;
    }
    return MidiDeviceInfo{WinmmText(caps.szPname, MAXPNAMELEN), caps.wTechnology == MOD_MIDIPORT};
}

MidiStatus WinmmMidiBackend::Open(int device, DoneCallback done) {
    State& s = *state_;
    if (s.handle)
        return StatusOf(MMSYSERR_ALLOCATED);
    {
        std::lock_guard lock(s.callbackMutex);
        s.done = std::move(done);
    }
    HMIDIOUT handle = nullptr;
    const MMRESULT result = midiOutOpen(&handle, static_cast<UINT>(device),
                                        reinterpret_cast<DWORD_PTR>(&OnMidiOutMessage),
                                        reinterpret_cast<DWORD_PTR>(&s), CALLBACK_FUNCTION);
    if (result != MMSYSERR_NOERROR) {
        std::lock_guard lock(s.callbackMutex);
        s.done = nullptr;
        return StatusOf(result);
    }
    s.handle = handle;
    return {};
}

MidiStatus WinmmMidiBackend::Prepare(std::span<const std::uint8_t> message) {
    State& s = *state_;
    s.header = MIDIHDR{};
    // The system only reads the data of an output header.
    s.header.lpData = reinterpret_cast<LPSTR>(const_cast<std::uint8_t*>(message.data()));
    s.header.dwBufferLength = static_cast<DWORD>(message.size());
    s.header.dwFlags = 0;
    return StatusOf(midiOutPrepareHeader(s.handle, &s.header, sizeof s.header));
}

MidiStatus WinmmMidiBackend::SendLong() {
    State& s = *state_;
    return StatusOf(midiOutLongMsg(s.handle, &s.header, sizeof s.header));
}

MidiStatus WinmmMidiBackend::Unprepare() {
    State& s = *state_;
    return StatusOf(midiOutUnprepareHeader(s.handle, &s.header, sizeof s.header));
}

void WinmmMidiBackend::Close() {
    State& s = *state_;
    if (s.handle)
        midiOutClose(s.handle);
    s.handle = nullptr;
    std::lock_guard lock(s.callbackMutex);
    s.done = nullptr;
}

void WinmmMidiBackend::Reset() {
    State& s = *state_;
    if (s.handle)
        midiOutReset(s.handle);
}

std::string WinmmMidiBackend::ErrorText(MidiStatus status) {
    return WinmmErrorText(static_cast<MMRESULT>(status.code), midiOutGetErrorTextW);
}

}  // namespace korvane
