#include "bench/banks.h"

#include <unistd.h>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>

#include "convert/four_op.h"
#include "convert/four_op_layout.h"
#include "library/import.h"
#include "library/patch_library.h"
#include "library/patch_list.h"
#include "report/output_sink.h"
#include "report/text.h"
#include "voice/dump.h"
#include "voice/voice.h"

namespace korvane::bench {

namespace {

constexpr int kVoicesPerBank = 32;
constexpr std::size_t kFormatByte = 3;
constexpr std::uint8_t kFourOpBulkFormat = 0x04;

// Deterministic values, so that every run measures the same banks.
class Values {
  public:
    explicit Values(std::uint32_t seed) : engine_(seed) {}
    std::uint8_t Below(int limit) {
        return static_cast<std::uint8_t>(engine_() % static_cast<std::uint32_t>(limit));
    }

  private:
    std::minstd_rand engine_;
};

Bytes Frame(const Bytes& payload) {
    Bytes dump(kBulkDumpSize);
    std::copy(kBulkHeader.begin(), kBulkHeader.end(), dump.begin());
    std::copy(payload.begin(), payload.end(), dump.begin() + kDumpPayloadOffset);
    dump[kDumpPayloadOffset + kBulkPayloadSize] = DumpChecksum(payload);
    dump[kDumpPayloadOffset + kBulkPayloadSize + 1] = kSysExEnd;
    return dump;
}

void PutName(Bytes& payload, std::size_t at, const std::string& name) {
    for (std::size_t i = 0; i < kNameLength; ++i)
        payload[at + i] = static_cast<std::uint8_t>(i < name.size() ? name[i] : ' ');
}

Bytes ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// How many voices the import keeps from `bank`.
int ImportedVoices(const Bytes& bank) {
    const ScratchFolder folder;
    WriteFile(folder.Path() / "probe.syx", bank);
    TextPane pane;
    OutputSink out(pane);
    MemoryPatchList available;
    MemoryPatchList set;
    const auto lib = std::make_unique<PatchLibrary>(available, set, out);
    ImportDumpFile(*lib, folder.Path() / "probe.syx");
    return available.Count();
}

}  // namespace

const char* SourceName(BankSource source) {
    return source == BankSource::Corpus ? "corpus" : "synthesised";
}

Bytes SynthesisedDx7Bank(int bankNumber) {
    Values values(static_cast<std::uint32_t>(1000 + bankNumber));
    Bytes payload(kBulkPayloadSize);
    for (int voice = 0; voice < kVoicesPerBank; ++voice) {
        const std::size_t base = kPackedVoiceSize * static_cast<std::size_t>(voice);
        for (std::size_t i = 0; i < packed::kName; ++i)
            payload[base + i] = values.Below(100);
        PutName(payload, base + packed::kName, Format("SYN%02d-%02d", bankNumber, voice + 1));
    }
    return Frame(payload);
}

Bytes SynthesisedFourOpBank(int bankNumber) {
    namespace layout = four_op_packed;
    Values values(static_cast<std::uint32_t>(2000 + bankNumber));
    Bytes payload(kBulkPayloadSize);
    for (int voice = 0; voice < kVoicesPerBank; ++voice) {
        const std::size_t base = kFourOpPackedVoiceSize * static_cast<std::size_t>(voice);
        for (std::size_t op = 0; op < kFourOpOperatorCount; ++op) {
            const std::size_t block = base + layout::kOperatorBlockSize * op;
            payload[block + layout::kAttackRate] = values.Below(32);
            payload[block + layout::kDecay1Rate] = values.Below(32);
            payload[block + layout::kDecay2Rate] = values.Below(32);
            payload[block + layout::kReleaseRate] = static_cast<std::uint8_t>(1 + values.Below(15));
            payload[block + layout::kDecay1Level] = values.Below(16);
            payload[block + layout::kLevelScaling] = values.Below(100);
            payload[block + layout::kAmpModEnable] = values.Below(128);
            payload[block + layout::kOutputLevel] = values.Below(100);
            payload[block + layout::kCoarse] = values.Below(64);
            payload[block + layout::kRateScalingDetune] = values.Below(32);
            payload[base + layout::kFine + layout::kFineStride * op] = values.Below(16);
        }
        payload[base + layout::kAlgorithmFeedback] = values.Below(64);
        payload[base + layout::kLfoSpeed] = values.Below(100);
        payload[base + layout::kLfoDelay] = values.Below(100);
        payload[base + layout::kPitchModDepth] = values.Below(100);
        payload[base + layout::kAmpModDepth] = values.Below(100);
        payload[base + layout::kLfoWaveSensitivities] = values.Below(128);
        payload[base + layout::kTranspose] = values.Below(49);
        PutName(payload, base + layout::kName, Format("4OP%02d-%02d", bankNumber, voice + 1));
    }
    Bytes dump = Frame(payload);
    dump[kFormatByte] = kFourOpBulkFormat;
    return dump;
}

std::string NameFileText(int bankNumber) {
    std::string text = Format(
        "-------------\r\n  Sysex File : bank%02d.syx\r\n  Patch File : bank%02d.txt\r\n"
        "-------------\r\n\r\n     Patches\r\n=================\r\n",
        bankNumber, bankNumber);
    for (int voice = 1; voice <= kVoicesPerBank; ++voice)
        text += Format("%02d - NAMED%02d-%02d\r\n", voice, bankNumber, voice);
    return text;
}

ScratchFolder::ScratchFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "korvane-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        std::abort();
    path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
    std::error_code error;
    std::filesystem::remove_all(path_, error);
}

void WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

void WriteFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::filesystem::path CorpusFolder() {
    if (const char* folder = std::getenv("KORVANE_CORPUS_DIR"))
        return folder;
    return KORVANE_CORPUS_DIR;
}

CorpusBanks LoadCorpusBanks() {
    static const CorpusBanks banks = [] {
        CorpusBanks found;
        const std::filesystem::path folder = CorpusFolder();
        const auto take = [&](const char* file, std::vector<Bytes>& into) {
            const Bytes bank = ReadFile(folder / file);
            if (bank.size() == kBulkDumpSize && ImportedVoices(bank) == kVoicesPerBank)
                into.push_back(bank);
        };
        take("dx7-bulk-rom1a.syx", found.dx7);
        take("dx7-bulk-rom2a.syx", found.dx7);
        take("fourop-bulk-dx21-presets1.syx", found.fourOp);
        take("fourop-bulk-tx81z-01a.syx", found.fourOp);
        return found;
    }();
    return banks;
}

std::vector<Bytes> MixedBanks(BankSource source, int count) {
    std::vector<Bytes> banks;
    const CorpusBanks corpus = source == BankSource::Corpus ? LoadCorpusBanks() : CorpusBanks{};
    if (source == BankSource::Corpus && (corpus.dx7.empty() || corpus.fourOp.empty()))
        return banks;
    for (int i = 0; i < count; ++i) {
        const bool fourOp = i % 2 == 1;
        if (source == BankSource::Corpus) {
            const std::vector<Bytes>& pool = fourOp ? corpus.fourOp : corpus.dx7;
            banks.push_back(pool[static_cast<std::size_t>(i / 2) % pool.size()]);
        } else {
            banks.push_back(fourOp ? SynthesisedFourOpBank(i + 1) : SynthesisedDx7Bank(i + 1));
        }
    }
    return banks;
}

Bytes OneDx7Bank(BankSource source) {
    if (source == BankSource::Synthesised)
        return SynthesisedDx7Bank(1);
    const CorpusBanks corpus = LoadCorpusBanks();
    return corpus.dx7.empty() ? Bytes{} : corpus.dx7.front();
}

Bytes OneFourOpBank(BankSource source) {
    if (source == BankSource::Synthesised)
        return SynthesisedFourOpBank(1);
    const CorpusBanks corpus = LoadCorpusBanks();
    return corpus.fourOp.empty() ? Bytes{} : corpus.fourOp.front();
}

}  // namespace korvane::bench
