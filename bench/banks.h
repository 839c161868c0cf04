// The voice banks the benchmarks import: real banks from the corpus when it is there, else
// banks made here, so that every figure can be measured on any machine.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace korvane::bench {

using Bytes = std::vector<std::uint8_t>;

enum class BankSource { Corpus, Synthesised };
const char* SourceName(BankSource source);

// A 4104-byte DX7/DX9 bulk dump of 32 different voices that the import keeps all of.
Bytes SynthesisedDx7Bank(int bankNumber);
// A 4104-byte four-operator bulk dump of 32 different voices.
Bytes SynthesisedFourOpBank(int bankNumber);

// The text of a name file for a bank of 32 voices, as a save writes it.
std::string NameFileText(int bankNumber);

// A folder of its own under the system's temporary folder, removed with its contents.
class ScratchFolder {
  public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& Path() const { return path_; }

  private:
    std::filesystem::path path_;
};

void WriteFile(const std::filesystem::path& path, const Bytes& bytes);
void WriteFile(const std::filesystem::path& path, const std::string& text);

// The corpus folder: KORVANE_CORPUS_DIR from the environment, else the one built in.
std::filesystem::path CorpusFolder();

// Banks from the corpus that import as 32 voices each: DX7 banks first, then four-operator
// ones. Empty when the corpus is absent.
struct CorpusBanks {
    std::vector<Bytes> dx7;
    std::vector<Bytes> fourOp;
};
CorpusBanks LoadCorpusBanks();

// `count` banks, half of them DX7 and half four-operator, alternating, from `source`. Empty
// when the corpus was asked for and holds no usable bank of either kind.
std::vector<Bytes> MixedBanks(BankSource source, int count);
// One DX7 bank, and one four-operator bank, from `source` (empty when not available).
Bytes OneDx7Bank(BankSource source);
Bytes OneFourOpBank(BankSource source);

}  // namespace korvane::bench
