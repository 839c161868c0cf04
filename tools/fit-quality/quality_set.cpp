/*
 * Turns a directory of voice dumps into a repeatable random sample. The excluded files are parsed
 * first into a set of keys, then each `.syx` file goes through the same parser, and a voice is
 * kept only when its key is neither excluded nor already held. The survivors come out of the map
 * in key order, are shuffled from the seed and cut to the count asked for. File order, key order
 * and generator all have to stay fixed, or the same seed would draw other voices.
 */
#include "quality_set.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "voice/dump.h"

namespace korvane::quality {

namespace {

constexpr std::size_t kVoicesPerBank = 32;
// The record without its name, each byte's top bit cleared: what the synthesizer plays.
using VoiceKey = std::array<std::uint8_t, packed::kName>;

VoiceKey KeyOf(const PackedVoice& v) {
    VoiceKey key{};
    for (std::size_t i = 0; i < key.size(); ++i)
        key[i] = v[i] & 0x7F;
    return key;
}

bool IsInitVoice(const PackedVoice& v) {
    std::string name;
    for (std::size_t i = 0; i < kNameLength; ++i)
        name += static_cast<char>(v[packed::kName + i] & 0x7F);
    return name == kInitVoiceName;
}

// A file that cannot be opened gives an empty vector, in which Dx7VoicesIn finds no voices.
std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool IsSyx(const std::filesystem::path& path) {
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".syx";
}

// SplitMix64: a generator whose every output is fixed by its seed, unlike the standard
// library's distributions, which differ between implementations.
struct SplitMix64 {
    std::uint64_t state;
    std::uint64_t Next() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in 0..bound-1, by rejection so that no value is favoured.
    std::uint64_t Below(std::uint64_t bound) {
        // The limit is a multiple of bound, so each remainder is equally likely below it. For
        // bound 10, the largest 64-bit value ends in 5, so the limit ends in 0 and the few values
        // from there up are drawn again. A bound of 0 would divide by zero; the shuffle passes 2
        // or more.
        const std::uint64_t limit = ~std::uint64_t{0} - (~std::uint64_t{0} % bound);
        std::uint64_t x = Next();
        while (x >= limit)
            x = Next();
        return x % bound;
    }
};

}  // namespace

std::vector<PackedVoice> Dx7VoicesIn(const std::vector<std::uint8_t>& bytes) {
    std::vector<PackedVoice> voices;
    // The caller must have checked that a whole bank follows `at`. Records lie end to end: 4096 /
    // 32 = 128 bytes each, so voice 2 starts at `at` + 256.
    const auto takeBank = [&](std::size_t at) {
        for (std::size_t v = 0; v < kVoicesPerBank; ++v) {
            PackedVoice voice{};
            std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at + v * voice.size()),
                        voice.size(), voice.begin());
            voices.push_back(voice);
        }
    };
    if (bytes.size() == kBulkPayloadSize && bytes[0] != kSysExStart) {
        takeBank(0);
        return voices;
    }
    for (std::size_t i = 0; i + kDumpPayloadOffset + kBulkPayloadSize <= bytes.size(); ++i) {
        // The low four bits of the third byte are the channel, so 0x03 matches while 0x13, another
        // kind of message, does not.
        if (bytes[i] == kSysExStart && bytes[i + 1] == kYamahaId && (bytes[i + 2] & 0xF0) == 0 &&
            bytes[i + 3] == kBulkVoiceFormat && bytes[i + 4] == kBulkHeader[4] &&
            bytes[i + 5] == kBulkHeader[5]) {
            takeBank(i + kDumpPayloadOffset);
            // With the loop's own ++i the search resumes just past the payload, so voice data is
            // not searched for headers.
            i += kDumpPayloadOffset + kBulkPayloadSize - 1;
        }
    }
    return voices;
}

QualitySet DrawQualitySet(const std::filesystem::path& collection,
                          const std::vector<std::filesystem::path>& excluded, std::uint64_t seed,
                          int count) {
    QualitySet set;
    std::set<VoiceKey> left;
    for (const auto& file : excluded) {
        for (const PackedVoice& v : Dx7VoicesIn(ReadBytes(file)))
            left.insert(KeyOf(v));
    }
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(collection)) {
        if (entry.is_regular_file() && IsSyx(entry.path()))
            files.push_back(entry.path());
    }
    // Directory iteration has no specified order, and the first file holding a voice supplies its
    // name and label.
    std::sort(files.begin(), files.end());
    std::map<VoiceKey, SampledVoice> distinct;
    for (const auto& file : files) {
        ++set.files;
        const std::vector<PackedVoice> voices = Dx7VoicesIn(ReadBytes(file));
        for (std::size_t i = 0; i < voices.size(); ++i) {
            ++set.read;
            const VoiceKey key = KeyOf(voices[i]);
            if (IsInitVoice(voices[i]) || left.count(key) != 0 || distinct.count(key) != 0)
                continue;
            // The number counts from 1 over all voices of the file, skipped ones included: the
            // first voice of a second bank is #33.
            const std::string label = std::filesystem::relative(file, collection).generic_string() +
                                      " #" + std::to_string(i + 1);
            distinct.emplace(key, SampledVoice{voices[i], label});
        }
    }
    set.distinct = static_cast<int>(distinct.size());
    std::vector<SampledVoice> all;
    all.reserve(distinct.size());
    for (auto& [key, voice] : distinct)
        all.push_back(std::move(voice));
    SplitMix64 random{seed};
    for (std::size_t i = all.size(); i > 1; --i)
        std::swap(all[i - 1], all[static_cast<std::size_t>(random.Below(i))]);
    // Cutting after the full shuffle makes a smaller count a prefix of a larger one. A negative
    // count gives an empty set.
    all.resize(std::min(all.size(), static_cast<std::size_t>(std::max(count, 0))));
    set.voices = std::move(all);
    return set;
}

}  // namespace korvane::quality
