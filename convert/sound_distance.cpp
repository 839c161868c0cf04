#include "convert/sound_distance.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "sound/engine.h"

// The transform's butterflies are independent of one another, so processors with wider
// vector registers run more of them at once. Each element still goes through the same IEEE
// additions and multiplications in the same order (and the build forbids fusing them), so the
// levels are the same to the bit on every processor.
#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
#define KORVANE_WIDE_VECTORS [[gnu::target("avx2")]]
#define KORVANE_ALWAYS_INLINE [[gnu::always_inline]] inline
#else
#define KORVANE_ALWAYS_INLINE inline
#endif

namespace korvane::fit {

namespace {

#ifdef KORVANE_WIDE_VECTORS
// Neighbouring butterflies of a group as one vector of two or four, whatever the vectoriser
// makes of the loop (it left the short groups of the first stages, and most others behind its
// checks for overlap, scalar).
using Pair = double __attribute__((vector_size(16)));
using Quad = double __attribute__((vector_size(32)));

// The butterflies k = 0 to step - 1 of a group, `step` a multiple of the vector's lanes.
template <typename Vector>
KORVANE_ALWAYS_INLINE void Butterflies(double* lowRe, double* lowIm, const double* wRe,
                                       const double* wIm, std::size_t step) {
    constexpr std::size_t kLanes = sizeof(Vector) / sizeof(double);
    double* highRe = lowRe + step;
    double* highIm = lowIm + step;
    for (std::size_t k = 0; k < step; k += kLanes) {
        Vector hRe;
        Vector hIm;
        Vector twRe;
        Vector twIm;
        Vector evenRe;
        Vector evenIm;
        std::memcpy(&hRe, highRe + k, sizeof hRe);
        std::memcpy(&hIm, highIm + k, sizeof hIm);
        std::memcpy(&twRe, wRe + k, sizeof twRe);
        std::memcpy(&twIm, wIm + k, sizeof twIm);
        std::memcpy(&evenRe, lowRe + k, sizeof evenRe);
        std::memcpy(&evenIm, lowIm + k, sizeof evenIm);
        const Vector oddRe = hRe * twRe - hIm * twIm;
        const Vector oddIm = hRe * twIm + hIm * twRe;
        const Vector outLowRe = evenRe + oddRe;
        const Vector outLowIm = evenIm + oddIm;
        const Vector outHighRe = evenRe - oddRe;
        const Vector outHighIm = evenIm - oddIm;
        std::memcpy(lowRe + k, &outLowRe, sizeof outLowRe);
        std::memcpy(lowIm + k, &outLowIm, sizeof outLowIm);
        std::memcpy(highRe + k, &outHighRe, sizeof outHighRe);
        std::memcpy(highIm + k, &outHighIm, sizeof outHighIm);
    }
}
#endif

constexpr double kLn2 = 0.69314718055994530942;
constexpr double kLog10Of2 = 0.30102999566398119521;
// Levels are heard against four carriers at full level, where the 16-bit range used to end:
// the engine's output leaves room above that for six struck hard, and that room must not
// move what the loss hears.
constexpr double kFullScale = 4.0 * sound::kFullLevelPeak;

struct Complex {
    double re;
    double im;
};

Complex Multiply(Complex a, Complex b) {
    return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}

// 1/23, 1/21, ... 1/1 for the series of Log2, divided once here rather than at every call
// (IEEE division rounds the same at compile time as at run time).
constexpr std::array<double, 12> kOddReciprocals = [] {
    std::array<double, 12> r{};
    for (std::size_t i = 0; i < r.size(); ++i)
        r[i] = 1.0 / static_cast<double>(23 - 2 * i);
    return r;
}();

double MelOf(double hz) {
    return 2595.0 * kLog10Of2 * Log2(1.0 + hz / 700.0);
}

double HzOfMel(double mel) {
    return 700.0 * (Exp2(mel / (2595.0 * kLog10Of2)) - 1.0);
}

// Frames analysed as one job: few enough that two processors finish a note's frames at
// nearly the same time, enough that taking a job costs little against its transforms.
constexpr std::size_t kFramesPerJob = 8;

// Threads kept for the whole run: a fit listens some twenty times, and starting a thread
// each time cost more than a note's analysis. Any number of callers may run work at once;
// each gets the helpers that are idle when it starts.
class HelperThreads {
  public:
    explicit HelperThreads(std::size_t count) {
        for (std::size_t i = 0; i < count; ++i)
            threads_.emplace_back([this] { Serve(); });
    }
    ~HelperThreads() {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (std::thread& thread : threads_)
            thread.join();
    }
    HelperThreads(const HelperThreads&) = delete;
    HelperThreads& operator=(const HelperThreads&) = delete;

    // Calls `work` on this thread and on up to `helpers` helper threads at once, and returns
    // once every call has returned. `work` takes its jobs from a shared counter, so it does
    // not matter how many threads join it, nor when.
    void Run(const std::function<void()>& work, std::size_t helpers) {
        Batch batch{&work, std::min(helpers, threads_.size())};
        if (batch.wanted > 0) {
            {
                const std::lock_guard lock(mutex_);
                open_.push_back(&batch);
            }
            wake_.notify_all();
        }
        work();
        std::unique_lock lock(mutex_);
        // Helpers that have not joined yet would find nothing left to do.
        std::erase(open_, &batch);
        finished_.wait(lock, [&] { return batch.running == 0; });
    }

  private:
    struct Batch {
        const std::function<void()>* work;
        std::size_t wanted;  // helpers still to join
        std::size_t running = 0;
    };

    void Serve() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return stopping_ || !open_.empty(); });
            if (stopping_)
                return;
            Batch& batch = *open_.front();
            if (--batch.wanted == 0)
                open_.erase(open_.begin());
            ++batch.running;
            lock.unlock();
            (*batch.work)();
            lock.lock();
            --batch.running;
            // The caller waits under the same mutex, so it cannot miss this.
            finished_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable finished_;
    std::vector<Batch*> open_;  // batches that still take helpers, oldest first
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

HelperThreads& Helpers() {
    static HelperThreads helpers(std::max(1u, std::thread::hardware_concurrency()) - 1);
    return helpers;
}

}  // namespace

double Log2(double x) {
    if (!(x > 0.0))
        return -1100.0;
    int exponent = 0;
    if (x < 0x1p-1000) {
        x *= 0x1p200;
        exponent -= 200;
    }
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
    exponent += static_cast<int>((bits >> 52) & 0x7FF) - 1023;
    double mantissa = std::bit_cast<double>((bits & 0x000FFFFFFFFFFFFFULL) | 0x3FF0000000000000ULL);
    if (mantissa > 1.4142135623730951) {
        mantissa *= 0.5;
        ++exponent;
    }
    // ln m = 2 atanh(t), t = (m - 1) / (m + 1), |t| <= 0.172: the series to t^23 is exact
    // to the last bit.
    const double t = (mantissa - 1.0) / (mantissa + 1.0);
    const double t2 = t * t;
    double series = kOddReciprocals[0];
    for (std::size_t k = 1; k < kOddReciprocals.size(); ++k)
        series = kOddReciprocals[k] + t2 * series;
    return exponent + 2.0 * t * series / kLn2;
}

double Exp2(double x) {
    if (x > 1023.0)
        x = 1023.0;
    if (x < -1022.0)
        return 0.0;
    const double whole = std::floor(x);
    const double y = (x - whole) * kLn2;
    // e^y for 0 <= y < ln 2 by its Taylor series, to y^22 / 22!.
    double sum = 1.0;
    for (int k = 22; k >= 1; --k)
        sum = 1.0 + y * sum / k;
    return std::ldexp(sum, static_cast<int>(whole));
}

struct SoundAnalyzer::Tables {
    SoundMeasure measure;
    std::vector<Complex> twiddles;  // e^(-2 pi i k / N), k < N/2
    // A frame of N real samples is analysed as N/2 complex ones (even samples real, odd
    // imaginary): the half-size transform's bit-reversed order and its twiddles stage by stage
    // (stage `size` takes e^(-2 pi i k / size), k < size/2, so each stage reads them in order).
    // Real and imaginary parts apart, so that neighbouring butterflies run side by side in
    // vector registers; each element still sees the same operations in the same order.
    std::vector<std::uint32_t> bitReversed;
    std::vector<double> stageTwiddlesRe;
    std::vector<double> stageTwiddlesIm;
    std::vector<double> twiddlesRe;  // e^(-2 pi i k / N), k < N/2, for the real frame's spectrum
    std::vector<double> twiddlesIm;
    std::vector<double> window;
    struct Band {
        std::size_t firstBin;
        std::vector<double> weights;
    };
    std::vector<Band> bands;
    double reference = 1.0;  // the band power of a full-scale sine

    // Room for one frame's transform; one per thread.
    struct Scratch {
        std::vector<double> re;
        std::vector<double> im;
        std::vector<double> power;
    };
    Scratch MakeScratch() const;
    std::size_t FrameCount(std::size_t samples) const;
    // The band levels of frames first to first + count - 1 of `samples` into `levels`
    // (count * bands values).
    void AnalyzeFrames(const std::int16_t* samples, std::size_t first, std::size_t count,
                       float* levels, Scratch& scratch) const;
    // kLanes: the most butterflies one vector instruction runs on the processor at hand.
    template <std::size_t kLanes>
    KORVANE_ALWAYS_INLINE void AnalyzeFramesHere(const std::int16_t* samples, std::size_t first,
                                                 std::size_t count, float* levels,
                                                 Scratch& scratch) const;
#ifdef KORVANE_WIDE_VECTORS
    KORVANE_WIDE_VECTORS void AnalyzeFramesWide(const std::int16_t* samples, std::size_t first,
                                                std::size_t count, float* levels,
                                                Scratch& scratch) const;
#endif
};

SoundAnalyzer::SoundAnalyzer(const SoundMeasure& measure) : tables_(std::make_unique<Tables>()) {
    Tables& t = *tables_;
    t.measure = measure;
    const auto n = static_cast<std::size_t>(measure.frameSize);
    int bits = 0;
    while ((std::size_t{1} << bits) < n)
        ++bits;

    // cos and sin of pi / 2^j by halving from pi / 2; e^(i pi k / 2^(bits-1)) as the product
    // of those for the bits of k.
    std::vector<Complex> halvings(static_cast<std::size_t>(bits) + 1);
    if (bits >= 1)
        halvings[1] = {0.0, 1.0};
    for (int j = 2; j <= bits; ++j) {
        const Complex previous = halvings[static_cast<std::size_t>(j - 1)];
        const double c = std::sqrt((1.0 + previous.re) * 0.5);
        halvings[static_cast<std::size_t>(j)] = {c, previous.im / (2.0 * c)};
    }
    t.twiddles.resize(n / 2);
    for (std::size_t k = 0; k < n / 2; ++k) {
        Complex w{1.0, 0.0};
        for (int bit = 0; bit < bits - 1; ++bit) {
            if ((k >> bit) & 1)
                w = Multiply(w, halvings[static_cast<std::size_t>(bits - 1 - bit)]);
        }
        t.twiddles[k] = {w.re, -w.im};
    }
    const std::size_t half = n / 2;
    const int halfBits = bits - 1;
    t.bitReversed.resize(half);
    for (std::size_t i = 0; i < half; ++i) {
        std::uint32_t r = 0;
        for (int bit = 0; bit < halfBits; ++bit)
            r |= static_cast<std::uint32_t>((i >> bit) & 1) << (halfBits - 1 - bit);
        t.bitReversed[i] = r;
    }
    for (std::size_t size = 4; size <= half; size *= 2) {
        for (std::size_t k = 0; k < size / 2; ++k) {
            t.stageTwiddlesRe.push_back(t.twiddles[k * (n / size)].re);
            t.stageTwiddlesIm.push_back(t.twiddles[k * (n / size)].im);
        }
    }
    for (const Complex& w : t.twiddles) {
        t.twiddlesRe.push_back(w.re);
        t.twiddlesIm.push_back(w.im);
    }
    // The periodic Hann window; cos(2 pi i / N) is the twiddle's real part, negated past N/2.
    t.window.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double c = i < n / 2 ? t.twiddles[i].re : -t.twiddles[i - n / 2].re;
        t.window[i] = 0.5 - 0.5 * c;
    }

    // Triangular mel bands over the power spectrum; a band too narrow to hold a bin takes
    // the bin nearest its centre.
    const double nyquist = measure.sampleRate * 0.5;
    const double high = std::min(measure.highestHz, nyquist);
    const double lowMel = MelOf(measure.lowestHz);
    const double highMel = MelOf(high);
    const double binHz = static_cast<double>(measure.sampleRate) / static_cast<double>(n);
    std::vector<double> edges(static_cast<std::size_t>(measure.bands) + 2);
    for (std::size_t i = 0; i < edges.size(); ++i) {
        edges[i] = HzOfMel(lowMel + (highMel - lowMel) * static_cast<double>(i) /
                                        static_cast<double>(edges.size() - 1));
    }
    for (int b = 0; b < measure.bands; ++b) {
        const double left = edges[static_cast<std::size_t>(b)];
        const double centre = edges[static_cast<std::size_t>(b) + 1];
        const double right = edges[static_cast<std::size_t>(b) + 2];
        Tables::Band band{0, {}};
        for (std::size_t k = 1; k <= n / 2; ++k) {
            const double hz = static_cast<double>(k) * binHz;
            double weight = 0.0;
            if (hz > left && hz <= centre)
                weight = (hz - left) / (centre - left);
            else if (hz > centre && hz < right)
                weight = (right - hz) / (right - centre);
            if (weight <= 0.0)
                continue;
            if (band.weights.empty())
                band.firstBin = k;
            band.weights.resize(k - band.firstBin + 1, 0.0);
            band.weights.back() = weight;
        }
        if (band.weights.empty()) {
            band.firstBin =
                std::clamp<std::size_t>(static_cast<std::size_t>(centre / binHz + 0.5), 1, n / 2);
            band.weights = {1.0};
        }
        t.bands.push_back(std::move(band));
    }
    // A full-scale sine at a bin's centre: |X| = A N / 4 there and A N / 8 on either side.
    const double peak = kFullScale * static_cast<double>(n) / 4.0;
    t.reference = 1.5 * peak * peak;
}

SoundAnalyzer::~SoundAnalyzer() = default;

const SoundMeasure& SoundAnalyzer::Measure() const {
    return tables_->measure;
}

SoundAnalyzer::Tables::Scratch SoundAnalyzer::Tables::MakeScratch() const {
    const auto half = static_cast<std::size_t>(measure.frameSize) / 2;
    return {std::vector<double>(half), std::vector<double>(half), std::vector<double>(half + 1)};
}

std::size_t SoundAnalyzer::Tables::FrameCount(std::size_t samples) const {
    const auto n = static_cast<std::size_t>(measure.frameSize);
    const auto hop = static_cast<std::size_t>(measure.hop);
    return samples < n ? 0 : 1 + (samples - n) / hop;
}

#ifdef KORVANE_WIDE_VECTORS
void SoundAnalyzer::Tables::AnalyzeFramesWide(const std::int16_t* samples, std::size_t first,
                                              std::size_t count, float* levels,
                                              Scratch& scratch) const {
    AnalyzeFramesHere<4>(samples, first, count, levels, scratch);
}
#endif

void SoundAnalyzer::Tables::AnalyzeFrames(const std::int16_t* samples, std::size_t first,
                                          std::size_t count, float* levels,
                                          Scratch& scratch) const {
#ifdef KORVANE_WIDE_VECTORS
    static const bool wide = __builtin_cpu_supports("avx2") != 0;
    if (wide) {
        AnalyzeFramesWide(samples, first, count, levels, scratch);
        return;
    }
#endif
    AnalyzeFramesHere<2>(samples, first, count, levels, scratch);
}

template <std::size_t kLanes>
void SoundAnalyzer::Tables::AnalyzeFramesHere(const std::int16_t* samples, std::size_t first,
                                              std::size_t count, float* levels,
                                              Scratch& scratch) const {
    const Tables& t = *this;
    const auto n = static_cast<std::size_t>(t.measure.frameSize);
    const auto hop = static_cast<std::size_t>(t.measure.hop);
    const std::size_t half = n / 2;
    std::vector<double>& re = scratch.re;
    std::vector<double>& im = scratch.im;
    std::vector<double>& power = scratch.power;
    const double floorPower = t.reference * 1e-6;  // -60 dB
    for (std::size_t frame = first; frame < first + count; ++frame) {
        const std::int16_t* in = samples + frame * hop;
        double loudest = 0.0;
        for (std::size_t i = 0; i < half; ++i) {
            const double even = in[2 * i] * t.window[2 * i];
            const double odd = in[2 * i + 1] * t.window[2 * i + 1];
            re[t.bitReversed[i]] = even;
            im[t.bitReversed[i]] = odd;
            loudest = std::max(loudest, even * even + odd * odd);
        }
        // No band holds more than the whole spectrum, N times the windowed frame's energy
        // (Parseval). Below half the floor, rounding cannot lift a band over it: every band
        // is at the floor, as the transform would find, and a decayed tail costs no transform.
        // The energy, summed term after term, is at least its largest term (rounding keeps a
        // sum of terms >= 0 at or above each of them), so only a quiet frame needs the sum,
        // whose long chain of additions would cost as much as a stage of the transform.
        const double quiet = floorPower * 0.5;
        if (static_cast<double>(n) * loudest <= quiet) {
            double energy = 0.0;
            for (std::size_t i = 0; i < half; ++i) {
                const double even = re[t.bitReversed[i]];
                const double odd = im[t.bitReversed[i]];
                energy += even * even + odd * odd;
            }
            if (static_cast<double>(n) * energy <= quiet) {
                levels = std::fill_n(levels, t.bands.size(), static_cast<float>(kFloorDb));
                continue;
            }
        }
        for (std::size_t start = 0; start + 1 < half; start += 2) {
            const double evenRe = re[start];
            const double evenIm = im[start];
            re[start] = evenRe + re[start + 1];
            im[start] = evenIm + im[start + 1];
            re[start + 1] = evenRe - re[start + 1];
            im[start + 1] = evenIm - im[start + 1];
        }
        const double* wRe = t.stageTwiddlesRe.data();
        const double* wIm = t.stageTwiddlesIm.data();
        for (std::size_t size = 4; size <= half; size *= 2) {
            const std::size_t step = size / 2;
            for (std::size_t start = 0; start < half; start += size) {
                double* lowRe = re.data() + start;
                double* lowIm = im.data() + start;
                double* highRe = lowRe + step;
                double* highIm = lowIm + step;
#ifdef KORVANE_WIDE_VECTORS
                if (kLanes == 4 && step >= 4)
                    Butterflies<Quad>(lowRe, lowIm, wRe, wIm, step);
                else
                    Butterflies<Pair>(lowRe, lowIm, wRe, wIm, step);
                continue;
#endif
                for (std::size_t k = 0; k < step; ++k) {
                    const double oddRe = highRe[k] * wRe[k] - highIm[k] * wIm[k];
                    const double oddIm = highRe[k] * wIm[k] + highIm[k] * wRe[k];
                    const double evenRe = lowRe[k];
                    const double evenIm = lowIm[k];
                    lowRe[k] = evenRe + oddRe;
                    lowIm[k] = evenIm + oddIm;
                    highRe[k] = evenRe - oddRe;
                    highIm[k] = evenIm - oddIm;
                }
            }
            wRe += step;
            wIm += step;
        }
        // The spectrum of the real frame from the half-size one: Z[k] and conj(Z[N/2 - k])
        // part into the even samples' transform E and the odd samples' O, X[k] = E + W^k O.
        power[0] = (re[0] + im[0]) * (re[0] + im[0]);
        power[half] = (re[0] - im[0]) * (re[0] - im[0]);
        for (std::size_t k = 1; k < half; ++k) {
            const double aRe = re[k];
            const double aIm = im[k];
            const double bRe = re[half - k];
            const double bIm = -im[half - k];
            const double evenRe = (aRe + bRe) * 0.5;
            const double evenIm = (aIm + bIm) * 0.5;
            const double oddRe = (aIm - bIm) * 0.5;
            const double oddIm = (bRe - aRe) * 0.5;
            const double xRe = evenRe + (oddRe * t.twiddlesRe[k] - oddIm * t.twiddlesIm[k]);
            const double xIm = evenIm + (oddRe * t.twiddlesIm[k] + oddIm * t.twiddlesRe[k]);
            power[k] = xRe * xRe + xIm * xIm;
        }
        for (const Tables::Band& band : t.bands) {
            double sum = 0.0;
            for (std::size_t i = 0; i < band.weights.size(); ++i)
                sum += band.weights[i] * power[band.firstBin + i];
            const double db =
                sum <= floorPower ? kFloorDb : 10.0 * kLog10Of2 * Log2(sum / t.reference);
            *levels++ = static_cast<float>(std::max(db, kFloorDb));
        }
    }
}

std::vector<float> SoundAnalyzer::Analyze(std::span<const std::int16_t> samples) const {
    const Tables& t = *tables_;
    const std::size_t frames = t.FrameCount(samples.size());
    std::vector<float> levels(frames * t.bands.size());
    Tables::Scratch scratch = t.MakeScratch();
    t.AnalyzeFrames(samples.data(), 0, frames, levels.data(), scratch);
    return levels;
}

VoiceSound SoundAnalyzer::Listen(const PackedVoice& voice, int threads) const {
    std::vector<VoiceSound> sounds = ListenAll(std::span(&voice, 1), threads);
    return std::move(sounds.front());
}

std::vector<VoiceSound> SoundAnalyzer::ListenAll(std::span<const PackedVoice> voices,
                                                 int threads) const {
    const Tables& t = *tables_;
    const SoundMeasure& m = t.measure;
    const std::size_t notes = kReferenceNotes.size();
    const std::size_t renders = voices.size() * notes;
    const auto request = [&](std::size_t render) {
        return sound::RenderRequest{kReferenceNotes[render % notes], kReferenceVelocity,
                                    m.holdMilliseconds, m.releaseMilliseconds, m.sampleRate};
    };
    const std::size_t noteLength = sound::NoteLength(request(0));
    const std::size_t frames = t.FrameCount(noteLength);
    const std::size_t noteLevels = frames * t.bands.size();
    std::vector<VoiceSound> sounds(voices.size());
    for (VoiceSound& sound : sounds) {
        sound.samples.resize(noteLength * notes);
        sound.levels.resize(noteLevels * notes);
    }

    // Every note is rendered, then analysed a few frames at a time: three notes on two
    // processors would leave one idle for a third of the time, frames share out evenly.
    // Each job writes only its own part of the results, so their order is fixed whatever
    // thread takes which job.
    const std::size_t chunks = (frames + kFramesPerJob - 1) / kFramesPerJob;
    const std::size_t jobs = renders + renders * chunks;
    // Which notes are rendered, under a mutex rather than as atomics waited on: libstdc++ 12
    // without futexes (the MinGW build) can lose an atomic's notify, and a job waiting for
    // its note then waits for ever.
    std::vector<bool> rendered(renders, false);
    std::mutex renderedMutex;
    std::condition_variable renderedChanged;
    std::atomic<std::size_t> next{0};
    const auto samplesOf = [&](std::size_t render) {
        return sounds[render / notes].samples.data() + (render % notes) * noteLength;
    };
    const std::function<void()> work = [&] {
        std::optional<Tables::Scratch> scratch;
        for (std::size_t job = next++; job < jobs; job = next++) {
            if (job < renders) {
                sound::RenderNoteInto(voices[job / notes], request(job), samplesOf(job));
                {
                    const std::lock_guard lock(renderedMutex);
                    rendered[job] = true;
                }
                renderedChanged.notify_all();
                continue;
            }
            const std::size_t render = (job - renders) / chunks;
            const std::size_t first = (job - renders) % chunks * kFramesPerJob;
            // Taken before its note is finished only when every other job is taken too.
            {
                std::unique_lock lock(renderedMutex);
                renderedChanged.wait(lock, [&] { return rendered[render]; });
            }
            if (!scratch)
                scratch = t.MakeScratch();
            float* levels = sounds[render / notes].levels.data() + (render % notes) * noteLevels;
            t.AnalyzeFrames(samplesOf(render), first, std::min(kFramesPerJob, frames - first),
                            levels + first * t.bands.size(), *scratch);
        }
    };
    // One thread does every job itself, without even starting the helpers.
    if (threads == 1)
        work();
    else if (jobs > 0)
        Helpers().Run(
            work, threads > 1 ? std::min(jobs, static_cast<std::size_t>(threads)) - 1 : jobs - 1);
    return sounds;
}

double Distance(const VoiceSound& a, const VoiceSound& b) {
    const std::size_t count = std::min(a.levels.size(), b.levels.size());
    if (count == 0)
        return 0.0;
    double sum = 0.0;
    for (std::size_t i = 0; i < count; ++i)
        sum += std::fabs(static_cast<double>(a.levels[i]) - static_cast<double>(b.levels[i]));
    return sum / static_cast<double>(count);
}

double DistanceToSilence(const VoiceSound& sound) {
    if (sound.levels.empty())
        return 0.0;
    double sum = 0.0;
    for (const float level : sound.levels)
        sum += static_cast<double>(level) - kFloorDb;
    return sum / static_cast<double>(sound.levels.size());
}

double Loss(const VoiceSound& original, const VoiceSound& other) {
    const double distance = Distance(original, other);
    const double toSilence = DistanceToSilence(original);
    if (toSilence <= 0.0)
        return distance > 0.0 ? 1.0 : 0.0;
    return distance / toSilence;
}

}  // namespace korvane::fit
