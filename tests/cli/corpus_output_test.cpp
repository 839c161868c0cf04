// What korvane-cli prints and saves for every real bank, pinned as digests: import, check,
// save and fit must give the same bytes after any change to how entries are kept. A digest
// that changes on purpose is taken again from the failure's message.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "cli/commands.h"
#include "files/file_system.h"
#include "library/entry_label.h"
#include "report/text.h"
#include "support/cli_run.h"
#include "support/temp_folder.h"
#include "support/test_files.h"

namespace korvane::cli {
namespace {

// 64-bit FNV-1a: each byte is XORed in before the multiplication, which wraps modulo 2^64. Empty
// text returns the starting hash, and passing an earlier result as the start continues that
// digest.
std::uint64_t Fnv1a(std::string_view text, std::uint64_t hash = 0xcbf29ce484222325ULL) {
    for (const char c : text) {
        // Where char is signed, a byte of 0x80 or more would be sign-extended and also flip the
        // upper 56 bits, giving another digest.
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

// An empty search text would be found at every position and the loop would not end. The search
// resumes after the inserted text, so a replacement that contains the search text is not replaced
// again.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    if (from.empty())
        return;
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

struct CorpusDigests {
    const char* file;
    // The digest of import, import --json --auto-select, check, check --json, save -o with the
    // files it writes, fit --json, and fit -o --select 1-8 with its files, in that order.
    std::uint64_t digest;
};

// Four of the odd files share one digest: once their paths are replaced, the commands print and
// save the same for all four. The input's own path does not count, so a file can move without a
// new digest.
constexpr CorpusDigests kDigests[] = {
    {"dx7-bulk-rom1a.syx", 0x02b43f04ecc9b0bcULL},
    {"dx7-bulk-rom2a.syx", 0x3be58aa562d47333ULL},
    {"dx7-single-beefkick.syx", 0xd05601ac818b3f31ULL},
    {"dx7-single-rhodes73.syx", 0xf115324f9f0c6f36ULL},
    {"dx9-bulk-dx9-blanknames.syx", 0x4cb7ba08c6fb5a7fULL},
    {"dx9-bulk-dx9voice.syx", 0xa2b0e725b160759fULL},
    {"fourop-acedvced-tx81z-filterbass.syx", 0x9150daa5c7b8f48aULL},
    {"fourop-bulk-badchecksum.syx", 0x4c6fc6d1124934e7ULL},
    {"fourop-bulk-dx21-presets1.syx", 0x312f0858fb6e4ebeULL},
    {"fourop-bulk-tx81z-01a.syx", 0x519ab5528e0d3f3bULL},
    {"odd-dx7-bulk-8bit-data.syx", 0xda4504404ee09ad0ULL},
    {"odd-dx7-bulk-ch5-garbage-names.syx", 0x87273ec4a0428f69ULL},
    {"odd-dx7-bulk-cs-wrong.syx", 0x2a4b7080c6fa7879ULL},
    {"odd-dx7-bulk-cs-zero.syx", 0xdde6d86fa643ddabULL},
    {"odd-dx7-bulk-cs8bit-f0.syx", 0x87c5b580beaaf2a6ULL},
    {"odd-dx7-bulk-cs8bit-f7.syx", 0xc6373f25e6d47a62ULL},
    {"odd-dx7-bulk-no-checksum.syx", 0x76c1619b78911b94ULL},
    {"odd-dx7-bulk-plus-amem.syx", 0x39e8d7ac6700b1c1ULL},
    {"odd-dx7-bulk-truncated.syx", 0x95a6cf6e6d73f8f1ULL},
    {"odd-dx7-headerless-4096.syx", 0x8c0e1bae6d77e9efULL},
    {"odd-dx7-raw-32x155.syx", 0x8c0e1bae6d77e9efULL},
    {"odd-dx7-text-prefix.syx", 0x8c0e1bae6d77e9efULL},
    {"odd-dx7-two-banks.syx", 0xedf059bf0f90d194ULL},
    {"odd-dx7ii-6msgs-kv103.syx", 0xa440bc1029223fabULL},
    {"odd-macos-appledouble.syx", 0x8c0e1bae6d77e9efULL},
};

class CorpusOutput : public ::testing::TestWithParam<CorpusDigests> {};

TEST_P(CorpusOutput, IsWhatItWas) {
#ifdef _WIN32
    GTEST_SKIP() << "the digests are of this system's paths and line ends as Linux prints them";
#endif
    const std::filesystem::path input = std::filesystem::path(KORVANE_CORPUS_DIR) / GetParam().file;
    if (!std::filesystem::exists(input))
        GTEST_SKIP() << "corpus file absent: " << files::PathText(input);
    // The folder's path can differ from run to run, which is why it must be replaced in the text
    // before hashing.
    testing::TempFolder folder;
    const std::filesystem::path saved = folder.path / "saved.syx";
    const std::filesystem::path fitted = folder.path / "fitted.syx";
    const std::string in = files::PathText(input);

    // Paths as handed and as the system resolves them, name files first (they contain the
    // dump's path minus its extension).
    std::vector<std::pair<std::string, std::string>> paths;
    // std::canonical needs a path that exists, so it is applied to the input, checked above, and
    // not to the two outputs, which no command has written yet.
    for (const auto& [path, token] :
         {std::pair{input, "<in>"}, std::pair{std::filesystem::canonical(input), "<in>"},
          std::pair{saved, "<saved>"}, std::pair{fitted, "<fitted>"}}) {
        paths.push_back({files::PathText(DeriveNameFilePath(path)), std::string(token) + ".txt"});
        paths.push_back({files::PathText(path), token});
    }

    std::string all;
    // Runs one command and appends its status, standard output, standard error and the files it
    // wrote to the common text. The paths are captured by reference and must be complete before
    // the first call.
    const auto add = [&](const Args& args, const auto& command,
                         const std::vector<std::filesystem::path>& written) {
        CliRun run = RunCli(command, args);
        std::string text = std::to_string(run.status) + "\n" + run.out + run.err;
        for (const auto& file : written) {
            // The heading carries the file name without its folder. A file that was not written
            // leaves its heading with nothing after it.
            text += "\n=" + files::PathText(file.filename()) + "\n";
            if (std::filesystem::exists(file))
                text += testing::ReadText(file);
        }
        // Done after the files are appended, so a path inside a saved file is replaced as well as
        // one in the printed output.
        for (const auto& [from, to] : paths)
            ReplaceAll(text, from, to);
        all += text;
        return Fnv1a(text);
    };
    // The order of these calls and of the files listed for each is part of the digest: swapping
    // two of them changes every row of the table.
    add({in}, RunImport, {});
    add({"--json", "--auto-select", in}, RunImport, {});
    add({in}, RunCheck, {});
    add({"--json", in}, RunCheck, {});
    add({"-o", files::PathText(saved), in}, RunSave, {saved, DeriveNameFilePath(saved)});
    add({"--json", in}, RunFit, {});
    add({"-o", files::PathText(fitted), "--select", "1-8", in}, RunFit,
        {fitted, DeriveNameFilePath(fitted)});

    // One digest covers all seven runs, so a mismatch tells which bank changed but not which
    // command.
    const std::uint64_t digest = Fnv1a(all);
    // The message is a finished table row, ready to paste. The cast matches %llx, as std::uint64_t
    // may be unsigned long.
    EXPECT_EQ(digest, GetParam().digest)
        << "{\"" << GetParam().file << "\", " << Format("0x%016llx", (unsigned long long)digest)
        << "ULL},";
}

INSTANTIATE_TEST_SUITE_P(Banks, CorpusOutput, ::testing::ValuesIn(kDigests),
                         [](const ::testing::TestParamInfo<CorpusDigests>& info) {
                             // GoogleTest takes only letters, digits and underscores in these
                             // names, so dx7-bulk-rom1a.syx becomes dx7_bulk_rom1a_syx. Two files
                             // that differ only in punctuation would get the same name, which
                             // GoogleTest rejects.
                             std::string name = info.param.file;
                             for (char& c : name) {
                                 // std::isalnum is undefined for negative values other than EOF,
                                 // which a plain char can hold.
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             }
                             return name;
                         });

}  // namespace
}  // namespace korvane::cli
