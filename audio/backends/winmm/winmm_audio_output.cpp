#include "audio/backends/winmm/winmm_audio_output.h"

// clang-format off
#include <windows.h>
#include <mmsystem.h>
// clang-format on

#include <algorithm>
#include <array>
#include <cstdint>
#include <cwchar>
#include <string>
#include <vector>

#include "files/file_system.h"

namespace korvane {

namespace {

// Four buffers of 25 ms: Play returns once the first is queued, and the thread has the other
// three's time to refill one before the device runs dry, on a machine busy with other work.
constexpr std::size_t kBufferCount = 4;
constexpr int kBuffersPerSecond = 40;
// How long one wait for a buffer lasts: Stop is answered at once through its event.
constexpr DWORD kWaitMilliseconds = 100;
// A device that hands back no buffer for this long has stopped playing: the sound ends there.
constexpr DWORD kStalledMilliseconds = 2000;

std::string ErrorText(MMRESULT code) {
    std::array<wchar_t, MAXERRORLENGTH> text{};
    if (waveOutGetErrorTextW(code, text.data(), static_cast<UINT>(text.size())) != MMSYSERR_NOERROR)
        return "WinMM error " + std::to_string(code);
    static_assert(sizeof(wchar_t) == sizeof(char16_t), "wide text is UTF-16 here");
    return files::Utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(text.data()),
                                                  wcsnlen(text.data(), text.size())));
}

AudioStatus Failure(MMRESULT code) {
    const bool missing = code == MMSYSERR_NODRIVER || code == MMSYSERR_BADDEVICEID;
    return {missing ? AudioResult::NoDevice : AudioResult::DeviceFailed, ErrorText(code)};
}

}  // namespace

struct WinmmAudioOutput::Playing {
    HWAVEOUT wave = nullptr;
    HANDLE doneEvent = nullptr;  // set by the system as each buffer comes back
    std::unique_ptr<SampleSource> source;
    std::size_t bufferSamples = 0;
    std::array<std::vector<std::int16_t>, kBufferCount> buffers;
    std::array<WAVEHDR, kBufferCount> headers{};
    std::array<bool, kBufferCount> prepared{};
    bool ended = false;  // the source has given its last samples

    ~Playing() {
        if (wave != nullptr) {
            // Hands back every queued buffer at once, so that each can be unprepared.
            waveOutReset(wave);
            for (std::size_t i = 0; i < kBufferCount; ++i) {
                if (prepared[i])
                    waveOutUnprepareHeader(wave, &headers[i], sizeof(WAVEHDR));
            }
            waveOutClose(wave);
        }
        if (doneEvent != nullptr)
            CloseHandle(doneEvent);
    }

    bool Queued(std::size_t i) const {
        return prepared[i] && (headers[i].dwFlags & WHDR_DONE) == 0;
    }

    // Fills buffer `i` from the source and queues it. False when the sound has ended (nothing
    // queued) or the device refused it (`error` set).
    bool Queue(std::size_t i, MMRESULT& error) {
        if (ended)
            return false;
        const std::size_t count = source->Fill(buffers[i].data(), bufferSamples);
        ended = count < bufferSamples;
        if (count == 0)
            return false;
        WAVEHDR& header = headers[i];
        if (!prepared[i]) {
            header.lpData = reinterpret_cast<LPSTR>(buffers[i].data());
            header.dwBufferLength = static_cast<DWORD>(bufferSamples * sizeof(std::int16_t));
            if ((error = waveOutPrepareHeader(wave, &header, sizeof(WAVEHDR))) != MMSYSERR_NOERROR)
                return false;
            prepared[i] = true;
        }
        // A prepared header keeps its buffer; only the length of the last, shorter one changes.
        header.dwBufferLength = static_cast<DWORD>(count * sizeof(std::int16_t));
        header.dwFlags &= ~static_cast<DWORD>(WHDR_DONE);
        if ((error = waveOutWrite(wave, &header, sizeof(WAVEHDR))) != MMSYSERR_NOERROR) {
            header.dwFlags |= WHDR_DONE;
            return false;
        }
        return true;
    }
};

namespace {

void Run(std::unique_ptr<WinmmAudioOutput::Playing> playing, HANDLE stopEvent) {
    WinmmAudioOutput::Playing& p = *playing;
    const HANDLE events[] = {stopEvent, p.doneEvent};
    DWORD stalled = 0;
    for (;;) {
        // A buffer queued here counts as playing even when the device has already handed it
        // back: its event is then set, and the wait below returns at once.
        bool playing = false;
        for (std::size_t i = 0; i < kBufferCount; ++i) {
            MMRESULT error = MMSYSERR_NOERROR;
            if (p.Queued(i) || p.Queue(i, error))
                playing = true;
            else if (error != MMSYSERR_NOERROR)
                return;
        }
        if (!playing)
            return;  // played out
        const DWORD woken = WaitForMultipleObjects(2, events, FALSE, kWaitMilliseconds);
        if (woken == WAIT_OBJECT_0)
            return;
        if (woken == WAIT_TIMEOUT) {
            if ((stalled += kWaitMilliseconds) >= kStalledMilliseconds)
                return;
        } else if (woken == WAIT_OBJECT_0 + 1) {
            stalled = 0;
        } else {
            return;
        }
    }
}

}  // namespace

WinmmAudioOutput::WinmmAudioOutput() : stopEvent_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

WinmmAudioOutput::~WinmmAudioOutput() {
    Stop();
    if (stopEvent_ != nullptr)
        CloseHandle(stopEvent_);
}

AudioStatus WinmmAudioOutput::Play(std::unique_ptr<SampleSource> source, int sampleRate) {
    std::lock_guard play(playMutex_);
    StopPlaying();
    if (waveOutGetNumDevs() == 0)
        return {AudioResult::NoDevice, "there is no audio output device"};
    auto playing = std::make_unique<Playing>();
    playing->source = std::move(source);
    playing->doneEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (playing->doneEvent == nullptr || stopEvent_ == nullptr)
        return {AudioResult::DeviceFailed, "no event could be created"};

    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 1;
    format.nSamplesPerSec = static_cast<DWORD>(sampleRate);
    format.wBitsPerSample = 16;
    format.nBlockAlign = sizeof(std::int16_t);
    format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
    if (const MMRESULT error =
            waveOutOpen(&playing->wave, WAVE_MAPPER, &format,
                        reinterpret_cast<DWORD_PTR>(playing->doneEvent), 0, CALLBACK_EVENT);
        error != MMSYSERR_NOERROR) {
        playing->wave = nullptr;
        return Failure(error);
    }
    playing->bufferSamples =
        std::max<std::size_t>(1, static_cast<std::size_t>(sampleRate) / kBuffersPerSecond);
    for (auto& buffer : playing->buffers)
        buffer.resize(playing->bufferSamples);

    // The first buffer is queued here, so the sound starts before Play returns.
    MMRESULT error = MMSYSERR_NOERROR;
    if (!playing->Queue(0, error) && error != MMSYSERR_NOERROR)
        return Failure(error);
    ResetEvent(stopEvent_);
    thread_ = std::thread(Run, std::move(playing), stopEvent_);
    return {};
}

void WinmmAudioOutput::Stop() {
    std::lock_guard play(playMutex_);
    StopPlaying();
}

void WinmmAudioOutput::StopPlaying() {
    if (stopEvent_ != nullptr)
        SetEvent(stopEvent_);
    if (thread_.joinable())
        thread_.join();
}

}  // namespace korvane
