// Each way a real dump file can be damaged, built here as bytes, so that a checkout without
// the corpus of real files still tests what the import reads and what it refuses. The
// expectations are those the corpus files give (import_corpus_test.cpp).
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/import_fixture.h"

namespace korvane::import_test {
namespace {

constexpr const char* kNotSysEx = "**** Not a MIDI Sysex file\r\n";

// Offsets in a 4104-byte bulk dump.
constexpr std::size_t kCountHigh = 4;
constexpr std::size_t kChecksumAt = 4102;
constexpr std::size_t kNameOf31 = kDumpPayloadOffset + 30 * kPackedVoiceSize + packed::kName;

Bytes Bank() {
    return Dx7BulkDump(DistinctVoices());
}

struct FaultCase {
    const char* name;
    std::function<Bytes()> build;
    int count;
    std::vector<std::pair<int, std::string>> labels;  // entry number (1-based), label
    std::string reportEnd = {};                       // refused files: how the report ends
    friend void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }
};

const FaultCase kCases[] = {
    {"WrongChecksumStillRead",
     [] {
         Bytes dump = Bank();
         dump[kChecksumAt] = static_cast<std::uint8_t>((dump[kChecksumAt] + 8) & 0x7F);
         return dump;
     },
     32,
     {{1, "[001] VOICE 1   "}, {32, "[032] VOICE 32  "}}},
    {"ZeroChecksumStillRead",
     [] {
         Bytes dump = Bank();
         if (dump[kChecksumAt] == 0)
             dump[kDumpPayloadOffset] ^= 1;  // keep the stored zero wrong
         dump[kChecksumAt] = 0;
         return dump;
     },
     32,
     {{1, "[001] VOICE 1   "}, {32, "[032] VOICE 32  "}}},
    {"MissingChecksumByteStillRead",
     [] {
         Bytes dump = Bank();
         dump.erase(dump.begin() + kChecksumAt);
         return dump;
     },
     32,
     {{1, "[001] VOICE 1   "}, {32, "[032] VOICE 32  "}}},
    // The byte count says 2048 and the checksum slot holds an 8-bit value: F7 ends the
    // message early for a naive reader, F0 starts a new one.
    {"EightBitChecksumF7StillRead",
     [] {
         Bytes dump = Bank();
         dump[kCountHigh] = 0x10;
         dump[kChecksumAt] = 0xF7;
         return dump;
     },
     32,
     {{1, "[001] VOICE 1   "}, {32, "[032] VOICE 32  "}}},
    {"EightBitChecksumF0StillRead",
     [] {
         Bytes dump = Bank();
         dump[kCountHigh] = 0x10;
         dump[kChecksumAt] = 0xF0;
         return dump;
     },
     32,
     {{1, "[001] VOICE 1   "}, {32, "[032] VOICE 32  "}}},
    // Bytes from 0x80 in a name, an F0 among them, with the checksum over the 8-bit bytes;
    // the name shows them by Windows-1252.
    {"EightBitDataInANameStillRead",
     [] {
         Bytes dump = Bank();
         const std::uint8_t name[] = {0xF0, 0x80, 0xA4, 'A', 'B'};
         std::copy(std::begin(name), std::end(name), dump.begin() + kNameOf31);
         dump.resize(kChecksumAt);
         AppendChecksumAndEnd(dump);
         return dump;
     },
     32,
     {{30, "[030] VOICE 30  "}, {31, "[031] \u00F0\u20AC\u00A4AB 31  "}, {32, "[032] VOICE 32  "}}},
    {"TwoBanksReadsTheFirst",
     [] {
         Bytes dump = Bank();
         std::vector<PackedVoice> others;
         for (int n = 1; n <= 32; ++n)
             others.push_back(TestVoice(100 + n, "OTHER " + std::to_string(n)));
         const Bytes second = Dx7BulkDump(others);
         dump.insert(dump.end(), second.begin(), second.end());
         return dump;
     },
     32,
     {{1, "[001] VOICE 1   "}, {32, "[032] VOICE 32  "}}},
    {"TextBeforeTheDumpRefused",
     [] {
         const std::string text = "Sysex Manager-sjk1995";
         Bytes dump(text.begin(), text.end());
         dump.resize(120, ' ');
         const Bytes bank = Bank();
         dump.insert(dump.end(), bank.begin(), bank.end());
         return dump;
     },
     0,
     {},
     kNotSysEx},
    // Four voices and two bytes of the fifth, then nothing: no checksum, no F7.
    {"TruncatedRefused",
     [] {
         Bytes dump = Bank();
         dump.resize(kDumpPayloadOffset + 4 * kPackedVoiceSize + 2);
         return dump;
     },
     0,
     {},
     "Invalid Sysex File (incorrect last byte)\r\n"},
    {"HeaderlessRefused",
     [] {
         const Bytes bank = Bank();
         return Bytes(bank.begin() + kDumpPayloadOffset, bank.begin() + kChecksumAt);
     },
     0,
     {},
     kNotSysEx},
};

class FaultFixture : public ImportTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(FaultFixture, ReadOrRefusedAsTheRealFiles) {
    const FaultCase& c = GetParam();
    const Bytes bytes = c.build();

    EXPECT_EQ(Import(Write("bank.syx", bytes)),
              c.count > 0 ? ImportResult::Read : ImportResult::NotRead);
    ASSERT_EQ(available_.Count(), c.count) << Transcript();
    for (const auto& [number, label] : c.labels)
        EXPECT_EQ(available_.Label(number - 1), label) << "entry " << number;
    if (c.count == 0) {
        const std::string& report = Transcript();
        ASSERT_GE(report.size(), c.reportEnd.size());
        EXPECT_EQ(report.substr(report.size() - c.reportEnd.size()), c.reportEnd) << report;
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultFixture, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvane::import_test
