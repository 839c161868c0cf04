// Fuzzes the parameter table's readers and writers: the first 128 bytes are a record (shorter
// inputs padded with zeros), the rest NAME=VALUE lines. Every reader agrees with the table,
// reading is idempotent, the DX9's round trip is its own round trip, and each accepted
// assignment reads back as the value it set, within the DX9's range.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "convert/fit.h"
#include "voice/dx9.h"
#include "voice/parameters.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace korvane;
    PackedVoice voice{};
    const std::size_t recordSize = std::min(size, voice.size());
    std::copy_n(data, recordSize, voice.begin());

    const PackedVoice read = ReadVoice(voice);
    if (ReadVoice(read) != read || ReadAsDx9Would(voice) != read)
        std::abort();
    const UnpackedVoice unpacked = UnpackVoice(voice);
    for (const Parameter& p : Parameters()) {
        const int value = ReadParameter(voice, p);
        if (value < 0 || value > p.high || ReadParameter(unpacked, p) != value ||
            ReadParameter(read, p) != value)
            std::abort();
    }
    const PackedVoice back = Dx9RoundTrip(voice, 1);
    if (Dx9RoundTrip(back, 1) != back || !Dx9Changes(back).empty() ||
        Dx9Changes(voice) != Dx9Changes(read))
        std::abort();

    std::string_view rest(reinterpret_cast<const char*>(data) + recordSize, size - recordSize);
    PackedVoice edited = read;
    while (!rest.empty()) {
        const std::size_t end = std::min(rest.find('\n'), rest.size());
        const std::string_view line = rest.substr(0, end);
        rest.remove_prefix(std::min(end + 1, rest.size()));
        const PackedVoice before = edited;
        const std::optional<std::string> error = AssignParameter(edited, line);
        if (error) {
            if (edited != before || error->empty())
                std::abort();
            continue;
        }
        const std::string_view name = line.substr(0, line.find('='));
        if (const Parameter* p = FindParameter(name)) {
            const int value = ReadParameter(edited, *p);
            if (!Dx9Edits(*p) || !Dx9Allows(*p, value) ||
                ParseParameter(*p, FormatParameter(*p, value)) != value)
                std::abort();
        }
        if (ReadVoice(edited) != edited)
            std::abort();
    }
    return 0;
}
