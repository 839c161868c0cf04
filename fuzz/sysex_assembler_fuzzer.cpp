// Fuzzes the SysEx assembler with any byte stream, fed in pieces whose sizes the input chooses:
// every message given out starts with 0xF0, ends with 0xF7 and holds no status byte between;
// incomplete ones hold no status byte after their 0xF0; nothing exceeds the size limit; and
// cutting the stream into other pieces changes nothing.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "midi/sysex_assembler.h"

namespace {

using korvane::SysExEvent;
using korvane::SysExEventKind;

struct Seen {
    SysExEventKind kind;
    std::vector<std::uint8_t> bytes;
    bool operator==(const Seen&) const = default;
};

void Check(const SysExEvent& event) {
    const auto bytes = event.bytes;
    if (bytes.empty() || bytes.front() != 0xF0 || bytes.size() > korvane::kMaxSysExBytes)
        std::abort();
    const bool whole = event.kind == SysExEventKind::Message;
    if (whole && (bytes.size() < 2 || bytes.back() != 0xF7))
        std::abort();
    const std::size_t end = whole ? bytes.size() - 1 : bytes.size();
    for (std::size_t i = 1; i < end; ++i) {
        if (bytes[i] >= 0x80)
            std::abort();
    }
}

std::vector<Seen> Run(std::span<const std::uint8_t> stream, std::size_t pieceSize) {
    korvane::SysExAssembler assembler;
    std::vector<Seen> seen;
    const auto sink = [&seen](const SysExEvent& event) {
        Check(event);
        seen.push_back({event.kind, {event.bytes.begin(), event.bytes.end()}});
    };
    while (!stream.empty()) {
        const std::size_t size = std::min(pieceSize, stream.size());
        assembler.Feed(stream.first(size), sink);
        stream = stream.subspan(size);
    }
    return seen;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    // The first byte chooses the piece size of the second run.
    const std::size_t pieceSize = std::size_t{data[0]} + 1;
    const std::span<const std::uint8_t> stream(data + 1, size - 1);
    if (Run(stream, stream.size() + 1) != Run(stream, pieceSize))
        std::abort();
    return 0;
}
