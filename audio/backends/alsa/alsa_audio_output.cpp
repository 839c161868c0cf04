#include "audio/backends/alsa/alsa_audio_output.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <vector>

namespace korvane {

namespace {

// A buffer of 100 ms in four periods: Play returns once the first 25 ms are queued, and the
// thread has three more periods' time to render the next before the device runs dry, on a
// machine busy with other work.
constexpr unsigned kLatencyMicroseconds = 100000;
// How long one wait for room in the buffer lasts: Stop is answered within it.
constexpr int kWaitMilliseconds = 20;
// A device that takes nothing for this long has stopped playing: the sound ends there.
constexpr int kStalledMilliseconds = 2000;

std::string ErrorText(const alsa_pcm::Library& alsa, int error) {
    const char* text = alsa.strerror(error);
    return text != nullptr ? text : "error " + std::to_string(error);
}

// What an open's error means to the program: no such device, or one that failed.
AudioStatus OpenFailure(const alsa_pcm::Library& alsa, int error) {
    const bool missing = error == -ENOENT || error == -ENODEV || error == -ENXIO;
    return {missing ? AudioResult::NoDevice : AudioResult::DeviceFailed, ErrorText(alsa, error)};
}

class PcmHandle {
  public:
    PcmHandle(const alsa_pcm::Library& alsa, snd_pcm_t* pcm) : alsa_(alsa), pcm_(pcm) {}
    ~PcmHandle() {
        if (pcm_ != nullptr) {
            alsa_.pcm_drop(pcm_);
            alsa_.pcm_close(pcm_);
        }
    }
    PcmHandle(const PcmHandle&) = delete;
    PcmHandle& operator=(const PcmHandle&) = delete;
    snd_pcm_t* get() const { return pcm_; }

  private:
    const alsa_pcm::Library& alsa_;
    snd_pcm_t* pcm_;
};

// Sets 16-bit mono at `rate` with the buffer above, the device starting as soon as one period
// is queued. An error code of alsa-lib, or 0.
int Configure(const alsa_pcm::Library& alsa, snd_pcm_t* pcm, int rate,
              snd_pcm_uframes_t& bufferFrames, snd_pcm_uframes_t& periodFrames) {
    int error = alsa.pcm_set_params(pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1,
                                    static_cast<unsigned>(rate), 1, kLatencyMicroseconds);
    if (error < 0)
        return error;
    if ((error = alsa.pcm_get_params(pcm, &bufferFrames, &periodFrames)) < 0)
        return error;
    if (periodFrames == 0 || periodFrames > bufferFrames)
        periodFrames = bufferFrames;
    std::vector<std::max_align_t> storage(
        (alsa.pcm_sw_params_sizeof() + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t));
    auto* software = reinterpret_cast<snd_pcm_sw_params_t*>(storage.data());
    if ((error = alsa.pcm_sw_params_current(pcm, software)) < 0)
        return error;
    if ((error = alsa.pcm_sw_params_set_start_threshold(pcm, software, periodFrames)) < 0)
        return error;
    return alsa.pcm_sw_params(pcm, software);
}

}  // namespace

struct AlsaAudioOutput::Playing {
    const alsa_pcm::Library& alsa;
    PcmHandle pcm;
    std::unique_ptr<SampleSource> source;
    int rate;
    snd_pcm_uframes_t bufferFrames;
    std::vector<std::int16_t> block;  // one period
    bool ended = false;               // the source has given its last samples
};

AlsaAudioOutput::AlsaAudioOutput(std::string device, std::string libraryFile)
    : device_(std::move(device)), libraryFile_(std::move(libraryFile)) {}

AlsaAudioOutput::~AlsaAudioOutput() {
    Stop();
}

AudioStatus AlsaAudioOutput::Play(std::unique_ptr<SampleSource> source, int sampleRate) {
    std::lock_guard play(playMutex_);
    StopPlaying();
    const alsa_pcm::Library* alsa = alsa_pcm::Load(libraryFile_);
    if (alsa == nullptr) {
        return {AudioResult::NoDevice, "the ALSA library could not be loaded (" +
                                           alsa_pcm::LoadFailure(libraryFile_) + ")"};
    }
    snd_pcm_t* opened = nullptr;
    if (const int error =
            alsa->pcm_open(&opened, device_.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
        error < 0)
        return OpenFailure(*alsa, error);
    std::unique_ptr<Playing> playing(
        new Playing{*alsa, PcmHandle(*alsa, opened), std::move(source), sampleRate, 0, {}});
    snd_pcm_uframes_t periodFrames = 0;
    if (const int error = Configure(*alsa, opened, sampleRate, playing->bufferFrames, periodFrames);
        error < 0)
        return {AudioResult::DeviceFailed, ErrorText(*alsa, error)};

    // The first period is queued here, so the sound starts before Play returns; a fresh buffer
    // has room for all of it.
    playing->block.resize(periodFrames);
    const std::size_t first = playing->source->Fill(playing->block.data(), periodFrames);
    playing->ended = first < periodFrames;
    if (first > 0) {
        const snd_pcm_sframes_t written = alsa->pcm_writei(opened, playing->block.data(), first);
        if (written < 0)
            return {AudioResult::DeviceFailed, ErrorText(*alsa, static_cast<int>(written))};
    }
    {
        std::lock_guard lock(stopMutex_);
        stopping_ = false;
    }
    thread_ = std::thread(&AlsaAudioOutput::Run, this, std::move(playing));
    return {};
}

void AlsaAudioOutput::Stop() {
    std::lock_guard play(playMutex_);
    StopPlaying();
}

void AlsaAudioOutput::StopPlaying() {
    {
        std::lock_guard lock(stopMutex_);
        stopping_ = true;
    }
    stopChanged_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

bool AlsaAudioOutput::WaitOrStop(int milliseconds) {
    std::unique_lock lock(stopMutex_);
    return stopChanged_.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                 [this] { return stopping_; });
}

void AlsaAudioOutput::Run(std::unique_ptr<Playing> playing) {
    const alsa_pcm::Library& alsa = playing->alsa;
    snd_pcm_t* pcm = playing->pcm.get();
    std::vector<std::int16_t>& block = playing->block;
    std::size_t pending = 0;  // samples of `block` to write, from `offset`
    std::size_t offset = 0;
    int stalledMilliseconds = 0;
    for (;;) {
        if (WaitOrStop(0))
            return;
        if (offset == pending) {
            if (playing->ended)
                break;
            pending = playing->source->Fill(block.data(), block.size());
            offset = 0;
            playing->ended = pending < block.size();
            if (pending == 0)
                break;
        }
        const snd_pcm_sframes_t written =
            alsa.pcm_writei(pcm, block.data() + offset, pending - offset);
        if (written > 0) {
            offset += static_cast<std::size_t>(written);
            stalledMilliseconds = 0;
            continue;
        }
        if (written == 0 || written == -EAGAIN) {
            const int ready = alsa.pcm_wait(pcm, kWaitMilliseconds);
            if (ready == 0 && (stalledMilliseconds += kWaitMilliseconds) >= kStalledMilliseconds)
                return;
            if (ready >= 0 || alsa.pcm_recover(pcm, ready, 1) >= 0)
                continue;
            return;
        }
        // An underrun (the machine was too busy) or a suspend: start again where it stopped.
        if (alsa.pcm_recover(pcm, static_cast<int>(written), 1) < 0)
            return;
    }

    // The last samples play out; a drain without blocking only starts it.
    if (alsa.pcm_drain(pcm) < 0 && alsa.pcm_state(pcm) != SND_PCM_STATE_DRAINING)
        return;
    const auto bufferMilliseconds =
        static_cast<int>(playing->bufferFrames * 1000 / static_cast<unsigned>(playing->rate));
    for (int waited = 0;
         alsa.pcm_state(pcm) == SND_PCM_STATE_DRAINING && waited < bufferMilliseconds + 1000;
         waited += kWaitMilliseconds) {
        if (WaitOrStop(kWaitMilliseconds))
            return;
    }
}

}  // namespace korvane
