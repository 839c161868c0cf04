// A bulk dump to show what the DX9 makes of voices: one voice per letter of `kinds`, named
// after it ("LVOICE 1", "RVOICE 2", ...). L loads on the DX9 as it is (its algorithm 5), R is
// refused (algorithm 18), C loads with changes (its pitch envelope is ignored), and D is the
// L voice under another name. The other slots of the 32 are empty and skipped by the import.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "voice/dump.h"
#include "voice/dx9.h"
#include "voice/voice.h"

namespace korvane::testing {

inline std::vector<std::uint8_t> Dx9KindsBank(const std::string& kinds) {
    std::vector<std::uint8_t> dump(kBulkHeader.begin(), kBulkHeader.end());
    PackedVoice ready = Dx9RoundTrip(PackedVoice{}, 1);
    ready[packed::kAlgorithm] = 4;
    ready[packed::kOutputLevel] = 90;
    for (std::size_t slot = 0; slot < 32; ++slot) {
        PackedVoice voice = ready;
        const char kind = slot < kinds.size() ? kinds[slot] : '-';
        if (kind == 'R')
            voice[packed::kAlgorithm] = 17;
        if (kind == 'C')
            voice[packed::kPitchEgRate1] = 0;
        const std::string name = std::string(1, kind) + "VOICE " + std::to_string(slot + 1);
        std::fill(voice.begin() + packed::kName, voice.end(), std::uint8_t{' '});
        std::copy(name.begin(), name.end(), voice.begin() + packed::kName);
        if (kind == '-')
            voice.fill(0x2E);  // an empty slot
        dump.insert(dump.end(), voice.begin(), voice.end());
    }
    dump.push_back(DumpChecksum(std::span<const std::uint8_t>(dump).subspan(kDumpPayloadOffset)));
    dump.push_back(kSysExEnd);
    return dump;
}

}  // namespace korvane::testing
