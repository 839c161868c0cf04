// Real banks made by others: each imports with the right count and names, and each odd file
// is either read sensibly or refused with a clear message and nothing added.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "report/text.h"
#include "support/import_fixture.h"

namespace korvane::import_test {
namespace {

const std::filesystem::path kCorpus = KORVANE_CORPUS_DIR;

constexpr const char* kNotSysEx = "**** Not a MIDI Sysex file\r\n";

struct CorpusCase {
    const char* name;
    const char* file;
    int count;
    std::vector<std::pair<int, std::string>> labels;  // entry number (1-based), label
    std::string reportEnd = {};                       // refused files: how the report ends
    std::string reportHolds = {};                     // a line the report must hold
    friend void PrintTo(const CorpusCase& c, std::ostream* os) { *os << c.name; }
};

class Corpus : public ImportTest, public ::testing::WithParamInterface<CorpusCase> {};

TEST_P(Corpus, ImportsWithTheRightNamesAndCount) {
    const CorpusCase& c = GetParam();
    const std::filesystem::path path = kCorpus / c.file;
    if (!std::filesystem::exists(path))
        GTEST_SKIP() << "corpus file absent: " << path;

    const ImportResult result = Import(path);
    EXPECT_TRUE(result == ImportResult::Read || result == ImportResult::NotRead);
    ASSERT_EQ(available_.Count(), c.count) << Transcript();
    for (const auto& [number, label] : c.labels) {
        EXPECT_EQ(available_.Label(number - 1), label) << "entry " << number;
    }
    if (c.count == 0) {
        const std::string& report = Transcript();
        ASSERT_GE(report.size(), c.reportEnd.size());
        EXPECT_EQ(report.substr(report.size() - c.reportEnd.size()), c.reportEnd);
    }
    if (!c.reportHolds.empty()) {
        EXPECT_NE(Transcript().find(c.reportHolds), std::string::npos) << Transcript();
    }
}

const CorpusCase kCases[] = {
    {"Rom1a",
     "dx7-bulk-rom1a.syx",
     32,
     {{1, "[001] BRASS   1 "}, {2, "[002] BRASS   2 "}, {32, "[032] TAKE OFF  "}}},
    {"Rom2a", "dx7-bulk-rom2a.syx", 32, {{1, "[001] PICCOLO   "}, {32, "[032] LOG DRUM  "}}},
    // A DX9 holds 20 voices: slots 21-32 repeat one voice under twelve names, and only the
    // first of them is kept.
    {"Dx9Voice",
     "dx9-bulk-dx9voice.syx",
     21,
     {{1, "[001] DX9.BRASS "}, {20, "[020] DX9.MARIMB"}, {21, "[021] DX9.21    "}}},
    {"Dx9BlankNames",
     "dx9-bulk-dx9-blanknames.syx",
     21,
     {{11, "[011] DX9.E.BASS"}, {18, "[018] DX9.E.P.#2"}, {21, "[021]           "}}},
    {"Dx7SingleRhodes", "dx7-single-rhodes73.syx", 1, {{1, "[001] Rhodes 73 "}}},
    {"Dx7SingleBeefkick", "dx7-single-beefkick.syx", 1, {{1, "[001] Beefkick  "}}},
    {"FourOpDx21",
     "fourop-bulk-dx21-presets1.syx",
     32,
     {{1, "[001] Deep Grand"}, {22, "[022] <6 Tease> "}, {32, "[032] Pizzicato "}}},
    {"FourOpTx81z",
     "fourop-bulk-tx81z-01a.syx",
     32,
     {{1, "[001]  \\ ISAO \\ "}, {32, "[032] LeadSynth3"}}},
    {"FourOpBadChecksumStillRead",
     "fourop-bulk-badchecksum.syx",
     32,
     {{1, "[001] B.DRM-SNAR"}, {32, "[032] BANKOK   2"}}},
    {"SecondGenFilterBass", "fourop-acedvced-tx81z-filterbass.syx", 1, {{1, "[001] FilterBass"}}},
    {"Channel5GarbageNames",
     "odd-dx7-bulk-ch5-garbage-names.syx",
     32,
     {{1, "[001] -THE PIANO"},
      {16, "[016] MARIMBON"},
      {18, "[018] "},
      {32, "[032] ******+I\x14\""}},
     "",
     "SysEx MIDI Channel value (5)\r\n"},
    // Voices 24 and 25 are INIT VOICE.
    {"BulkPlusSecondMessage",
     "odd-dx7-bulk-plus-amem.syx",
     30,
     {{1, "[001] RUMBLE   1"},
      {2, "[002] \x0F\x02 \x06\x01\x0C\x0C```"},
      {30, "[030] LdSubHarm\\"}}},
    {"TwoBanksReadsTheFirst",
     "odd-dx7-two-banks.syx",
     32,
     {{1, "[001] GET FUNKY "}, {32, "[032] CHIMES    "}}},
    {"EightBitChecksumF7",
     "odd-dx7-bulk-cs8bit-f7.syx",
     32,
     {{1, "[001] PIANO 1   "}, {32, "[032] HK PIANO 2"}}},
    {"EightBitChecksumF0",
     "odd-dx7-bulk-cs8bit-f0.syx",
     32,
     {{1, "[001] METALBAND "}, {32, "[032] CRAZY ANA "}}},
    {"WrongChecksum",
     "odd-dx7-bulk-cs-wrong.syx",
     32,
     {{1, "[001] ALT-SAX.  "}, {32, "[032] TUB-BRAS A"}}},
    {"ZeroChecksum",
     "odd-dx7-bulk-cs-zero.syx",
     32,
     {{1, "[001] PIANO 1   "}, {32, "[032] EXPRESSION"}}},
    {"NoChecksumByte",
     "odd-dx7-bulk-no-checksum.syx",
     32,
     {{1, "[001] RAD-BASS  "}, {32, "[032] B-3 LESLIE"}}},
    // Bytes above 0x7F in names show by Windows-1252; voice 32's name begins with a zero.
    {"EightBitData",
     "odd-dx7-bulk-8bit-data.syx",
     32,
     {{1, "[001] BAD SUNDAY"},
      {31, "[031] \u00A4\u2014\u017E\u2030\u00D04\u00A7\u00AC3\u00C0"},
      {32, "[032] "}}},
    {"Truncated",
     "odd-dx7-bulk-truncated.syx",
     0,
     {},
     "Invalid Sysex File (incorrect last byte)\r\n"},
    {"SixMessagesStartingWithAParameterChange",
     "odd-dx7ii-6msgs-kv103.syx",
     0,
     {},
     "**** Invalid Midi channel in Sysex file\r\n"},
    {"TextPrefix", "odd-dx7-text-prefix.syx", 0, {}, kNotSysEx},
    {"Headerless", "odd-dx7-headerless-4096.syx", 0, {}, kNotSysEx},
    {"RawUnpackedVoices", "odd-dx7-raw-32x155.syx", 0, {}, kNotSysEx},
    {"AppleDouble", "odd-macos-appledouble.syx", 0, {}, kNotSysEx},
};

INSTANTIATE_TEST_SUITE_P(Files, Corpus, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ImportTest, WholeCorpusFillsTheListInOrder) {
    if (!std::filesystem::exists(kCorpus))
        GTEST_SKIP() << "corpus folder absent: " << kCorpus;
    int expected = 0;
    for (const CorpusCase& c : kCases) {
        Import(kCorpus / c.file);
        expected += c.count;
    }
    ASSERT_EQ(available_.Count(), expected);
    EXPECT_EQ(LastLabel().substr(0, 6), Format("[%03d] ", expected));
}

}  // namespace
}  // namespace korvane::import_test
