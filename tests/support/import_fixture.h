// A patch library over in-memory lists, a fresh folder for the files each test writes, and
// builders of the dumps the import reads.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "convert/four_op_layout.h"
#include "library/entry_label.h"
#include "library/import.h"
#include "library/patch_library.h"
#include "library/patch_list.h"
#include "report/output_sink.h"
#include "support/store_entries.h"
#include "support/temp_folder.h"
#include "voice/dump.h"
#include "voice/voice.h"

namespace korvane::import_test {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint8_t kFiller = 0x2E;

// A voice whose 118 parameter bytes follow from `seed` (different seeds, different voices),
// named `name` padded with blanks to 10 bytes.
inline PackedVoice TestVoice(int seed, std::string_view name) {
    PackedVoice voice{};
    for (std::size_t i = 0; i < packed::kName; ++i) {
        voice[i] = static_cast<std::uint8_t>((i * 7 + static_cast<std::size_t>(seed) * 13) & 0x3F);
    }
    std::fill(voice.begin() + packed::kName, voice.end(), std::uint8_t{' '});
    std::copy(name.begin(),
              name.begin() + static_cast<std::ptrdiff_t>(std::min(name.size(), kNameLength)),
              voice.begin() + packed::kName);
    return voice;
}

inline void AppendChecksumAndEnd(Bytes& dump) {
    const auto payload = std::span<const std::uint8_t>(dump).subspan(kDumpPayloadOffset);
    const std::uint8_t checksum = DumpChecksum(payload);
    dump.push_back(checksum);
    dump.push_back(kSysExEnd);
}

// A complete DX7/DX9 bulk dump; the slots after `voices` hold the 0x2E filler.
inline Bytes Dx7BulkDump(const std::vector<PackedVoice>& voices) {
    Bytes dump(kBulkHeader.begin(), kBulkHeader.end());
    for (std::size_t slot = 0; slot < 32; ++slot) {
        if (slot < voices.size()) {
            dump.insert(dump.end(), voices[slot].begin(), voices[slot].end());
        } else {
            dump.insert(dump.end(), kPackedVoiceSize, kFiller);
        }
    }
    AppendChecksumAndEnd(dump);
    return dump;
}

// 32 distinct voices named VOICE 1 .. VOICE 32.
inline std::vector<PackedVoice> DistinctVoices(int count = 32) {
    std::vector<PackedVoice> voices;
    for (int n = 1; n <= count; ++n)
        voices.push_back(TestVoice(n, "VOICE " + std::to_string(n)));
    return voices;
}

inline Bytes Dx7SingleDump(const UnpackedVoice& voice) {
    Bytes dump(kSingleVoiceHeader.begin(), kSingleVoiceHeader.end());
    dump.insert(dump.end(), voice.begin(), voice.end());
    AppendChecksumAndEnd(dump);
    return dump;
}

inline Bytes Dx7SingleDump(int seed, std::string_view name) {
    return Dx7SingleDump(UnpackVoice(TestVoice(seed, name)));
}

// A four-operator single-voice dump of a plain voice named `name`.
inline Bytes FourOpSingleDump(std::string_view name) {
    Bytes dump = {kSysExStart, kYamahaId, 0x00, 0x03, 0x00, 0x5D};
    Bytes voice(kFourOpUnpackedVoiceSize, 0);
    for (std::size_t op = 0; op < kFourOpOperatorCount; ++op) {
        const std::size_t block = op * four_op_unpacked::kOperatorBlockSize;
        voice[block + four_op_unpacked::kAttackRate] = 31;
        voice[block + four_op_unpacked::kReleaseRate] = 7;
        voice[block + four_op_unpacked::kOutputLevel] = 90;
        voice[block + four_op_unpacked::kCoarse] = 4;
        voice[block + four_op_unpacked::kDetune] = 3;
    }
    std::fill_n(voice.begin() + four_op_unpacked::kName, kNameLength, std::uint8_t{' '});
    std::copy(name.begin(), name.end(), voice.begin() + four_op_unpacked::kName);
    dump.insert(dump.end(), voice.begin(), voice.end());
    AppendChecksumAndEnd(dump);
    return dump;
}

inline std::string Text(std::span<const std::uint8_t> bytes) {
    return std::string(bytes.begin(), bytes.end());
}

using testing::PathText;

class ImportTest : public ::testing::Test {
  protected:
    void SetUp() override {
        lib_->refreshControlStates = [this] { ++refreshes_; };
    }

    std::filesystem::path Write(const std::filesystem::path& name, const Bytes& bytes) {
        return testing::WriteBytes(folder_ / name, bytes);
    }
    std::filesystem::path WriteText(const std::filesystem::path& name, std::string_view text) {
        return Write(name, Bytes(text.begin(), text.end()));
    }

    ImportResult Import(const std::filesystem::path& path) { return ImportDumpFile(*lib_, path); }

    // Fills the available list with `count` entries and distinct records.
    void Preload(int count) {
        for (int i = 0; i < count; ++i) {
            testing::AddEntry(lib_->AvailableStore(), i + 1, "OLD", TestVoice(1000 + i, "OLD"));
        }
    }

    std::vector<std::string> Labels() const {
        std::vector<std::string> labels;
        for (int i = 0; i < available_.Count(); ++i)
            labels.push_back(available_.Label(i));
        return labels;
    }
    std::string LastLabel() const { return available_.Label(available_.Count() - 1); }
    const std::string& Transcript() const { return pane_.Transcript(); }
    // The name-file line the import reports for a dump `name` in the folder: the path as the
    // system resolves an open file's, shown without the long-path prefix Windows gives it.
    std::string NameFileLine(std::string_view nameFile) const {
        return PathText(folder_ / nameFile) + "\r\n";
    }

    testing::TempFolder temp_;
    // Name-file paths are reported as the system resolves them.
    std::filesystem::path folder_ = std::filesystem::canonical(temp_.path);
    TextPane pane_;
    OutputSink sink_{pane_};
    MemoryPatchList available_;
    MemoryPatchList set_;
    std::unique_ptr<PatchLibrary> lib_ = std::make_unique<PatchLibrary>(available_, set_, sink_);
    int refreshes_ = 0;
};

}  // namespace korvane::import_test
