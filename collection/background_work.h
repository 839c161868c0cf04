// The library's background work: a sound signature and the fit's loss for every voice that
// has none of today's version. It runs in batches, each stored in one transaction, so that a
// stop loses at most the batch under way and the next run carries on. The listening shares
// each batch's notes out over every processor.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "collection/sound_signature.h"
#include "collection/voice_library.h"

namespace korvane::collection {

struct WorkProgress {
    std::int64_t signatures = 0;  // made so far
    std::int64_t losses = 0;
};

struct WorkSummary {
    std::int64_t signatures = 0;
    std::int64_t losses = 0;
    bool cancelled = false;
    std::string error;
};

// The signature of one record, listened to as it is.
Signature ListenForSignature(const PackedVoice& record);

// Signatures first (cheap: every voice), then at most `maxLosses` fit losses (a fit each).
WorkSummary DoBackgroundWork(VoiceLibrary& library, std::int64_t maxLosses,
                             const std::function<void(const WorkProgress&)>& progress = {},
                             const std::atomic<bool>* cancel = nullptr);

}  // namespace korvane::collection
