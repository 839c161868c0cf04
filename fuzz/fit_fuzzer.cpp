// Fuzzes FitToDx9 with arbitrary 128-byte records (shorter inputs padded with zeros): the
// result always loads on the DX9 as written, and fitting it again changes nothing.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "convert/fit.h"
#include "voice/dx9.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace korvane;
    PackedVoice voice{};
    std::copy_n(data, std::min(size, voice.size()), voice.begin());
    // The cheaper loss in the report and few candidates and tuning renders: the fuzzer is
    // after the fit's paths (each of which these still take), not its figures. One thread:
    // helper threads updating the coverage counters at once cost more than the fit itself.
    FitOptions options;
    options.lossReport = FitLossReport::CheckMeasure;
    options.renderedCandidates = 1;
    options.furtherCandidates = 1;
    options.tuningRenders = 1;
    options.threads = 1;
    const FitResult first = FitToDx9(voice, options);
    const PackedVoice& v = first.voice;
    if (!JudgeForDx9(v).loads || v[packed::kTranspose] < dx9::kLowestTranspose ||
        v[packed::kTranspose] >= dx9::kFirstTransposeReplacingLfo)
        std::abort();
    for (std::size_t block = 0; block < dx9::kKeptOperators; ++block) {
        if (v[block * packed::kOperatorBlockSize + packed::kModeCoarse] & 0x01)
            std::abort();
    }
    if (FitToDx9(v, options).voice != v)
        std::abort();
    return 0;
}
