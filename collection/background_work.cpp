/*
 * Fills in the signatures and fit losses that a VoiceLibrary still lacks. DoBackgroundWork asks
 * the library for a batch, computes it, stores it and asks again, until nothing comes back, the
 * loss limit is reached or a stop is asked for. Progress is reported only after a batch has been
 * stored.
 */
#include "collection/background_work.h"

#include <utility>
#include <vector>

#include "convert/fit.h"

namespace korvane::collection {

namespace {

// Enough notes at once to keep every processor busy; small enough that a stop loses little.
constexpr int kSignatureBatch = 256;
// Smaller than the signature batch because each loss takes a whole fit, and the fits run one after
// another.
constexpr int kLossBatch = 16;

// Built at the first call and shared from then on; C++ makes the initialisation of a local static
// happen once even with several threads.
const fit::SoundAnalyzer& Analyzer() {
    static const fit::SoundAnalyzer analyzer(kSignatureMeasure);
    return analyzer;
}

}  // namespace

// Uses the same analyzer and measure as the batches, so its result can be compared with stored
// signatures.
Signature ListenForSignature(const PackedVoice& record) {
    return SignatureOf(Analyzer().Listen(record), kSignatureMeasure);
}

WorkSummary DoBackgroundWork(VoiceLibrary& library, std::int64_t maxLosses,
                             const std::function<void(const WorkProgress&)>& progress,
                             const std::atomic<bool>* cancel) {
    WorkSummary summary;
    WorkProgress done;
    const auto stopped = [&] { return cancel && cancel->load(); };
    while (!stopped()) {
        const auto voices = library.VoicesNeedingSignature(kSignatureBatch);
        if (voices.empty())
            break;
        std::vector<PackedVoice> records;
        for (const auto& voice : voices)
            records.push_back(voice.second);
        const std::vector<fit::VoiceSound> sounds = Analyzer().ListenAll(records);
        std::vector<std::pair<VoiceId, Signature>> signatures;
        for (std::size_t i = 0; i < voices.size(); ++i)
            signatures.emplace_back(voices[i].first, SignatureOf(sounds[i], kSignatureMeasure));
        // Must succeed before the loop goes on, as the next batch is chosen by what is still
        // missing.
        if (!library.StoreSignatures(signatures)) {
            summary.error = "The library cannot be written: " + library.LastError();
            return summary;
        }
        done.signatures += static_cast<std::int64_t>(voices.size());
        if (progress)
            progress(done);
    }
    // With maxLosses at 20, the batches ask for 16 and then 4.
    while (!stopped() && done.losses < maxLosses) {
        const auto voices = library.VoicesNeedingLoss(
            static_cast<int>(std::min<std::int64_t>(kLossBatch, maxLosses - done.losses)));
        if (voices.empty())
            break;
        std::vector<std::pair<VoiceId, double>> losses;
        for (const auto& [id, record] : voices) {
            // A stop between two fits leaves the batch early, but the losses already worked out
            // are still stored below.
            if (stopped())
                break;
            losses.emplace_back(id, FitToDx9(record).report.lossAfter);
        }
        if (!library.StoreLosses(losses)) {
            summary.error = "The library cannot be written: " + library.LastError();
            return summary;
        }
        done.losses += static_cast<std::int64_t>(losses.size());
        if (progress)
            progress(done);
    }
    summary.signatures = done.signatures;
    summary.losses = done.losses;
    summary.cancelled = stopped();
    return summary;
}

}  // namespace korvane::collection
