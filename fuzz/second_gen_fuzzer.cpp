// Fuzzes the check and conversion of a second-generation (ACED + VCED) single-voice dump with
// arbitrary bytes of any length.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "convert/four_op.h"
#include "report/output_sink.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace korvane;
    TextPane pane;
    OutputSink out(pane);
    UnpackedVoice voice;
    voice.fill(0xA5);
    const UnpackedVoice untouched = voice;

    const bool converted =
        ConvertSecondGenDump(std::span<const std::uint8_t>(data, size), voice, out);

    // A refused dump leaves the voice as it was, and every outcome is reported.
    if (!converted && voice != untouched)
        std::abort();
    if (pane.Transcript().empty())
        std::abort();
    return 0;
}
