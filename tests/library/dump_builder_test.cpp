#include "library/store_dump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "library/patch_list.h"
#include "support/store_entries.h"
#include "support/test_files.h"
#include "voice/dump.h"

namespace korvane {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kUntouched = 0xA5;

// Dump offsets, written out here as the DX9 documents them.
constexpr std::size_t kSingleNameAt = 151;  // 6 + 145
constexpr std::size_t kSingleChecksumAt = 161;
constexpr std::size_t kBulkChecksumAt = 4102;
constexpr std::size_t kPackedNameOffset = 118;

// A store of `size` records, each distinct and all 7-bit, named "VOICE n".
struct Store {
    explicit Store(int size) {
        for (int position = 0; position < size; ++position) {
            PackedVoice record;
            for (std::size_t i = 0; i < record.size(); ++i) {
                record[i] = static_cast<std::uint8_t>((i * 3 + 17 * position + 1) & 0x7F);
            }
            testing::AddEntry(entries, position + 1, "VOICE " + std::to_string(position), record);
        }
    }
    explicit Store(const std::vector<PackedVoice>& records) {
        for (const PackedVoice& record : records)
            testing::AddEntry(entries, entries.Count() + 1, "", record);
    }
    const PackedVoice& Record(int k) const { return entries.Record(k); }
    void SetName(int k, std::string name) {
        Entry entry = entries[k];
        entry.name = std::move(name);
        entries.Replace(k, std::move(entry));
    }
    void Fill(int k, std::uint8_t byte) {
        Entry entry = entries[k];
        entry.record.fill(byte);
        entries.Replace(k, std::move(entry));
    }
    MemoryPatchList list;
    EntryId lastId = 0;
    PatchStore entries{list, 1024, lastId};
};

// The dump of `count` entries of a store, as its length, or -1 when refused.
int Build(const Store& store, int channelNumber, std::span<std::uint8_t> out, int count,
          std::span<const int> entries = {}) {
    const std::optional<MidiChannel> channel = MidiChannel::FromNumber(channelNumber);
    if (!channel)
        return -1;
    const BuiltDump dump = BuildStoreDump(store.entries, count, entries, *channel, out);
    return dump.result == DumpBuild::Built ? static_cast<int>(dump.length) : -1;
}

std::size_t VoiceAt(std::size_t k) {
    return 6 + 128 * k;
}

struct Output {
    Output() { bytes.fill(kUntouched); }
    std::array<std::uint8_t, kDumpBufferSize> bytes;
    std::span<const std::uint8_t> Range(std::size_t from, std::size_t count) const {
        return std::span<const std::uint8_t>(bytes).subspan(from, count);
    }
    std::string Text(std::size_t from, std::size_t count) const {
        return std::string(bytes.begin() + from, bytes.begin() + from + count);
    }
};

unsigned Sum(std::span<const std::uint8_t> bytes) {
    return std::accumulate(bytes.begin(), bytes.end(), 0u);
}

// A bulk dump's slot k must hold the record with its name replaced by "DX9." + number.
void ExpectBulkVoice(const Output& out, std::size_t k, const PackedVoice& record) {
    SCOPED_TRACE("voice " + std::to_string(k + 1));
    const auto slot = out.Range(VoiceAt(k), 128);
    EXPECT_TRUE(std::equal(record.begin(), record.begin() + kPackedNameOffset, slot.begin()));
    char name[11];
    std::snprintf(name, sizeof name, "DX9.%2zu    ", k + 1);
    EXPECT_EQ(out.Text(VoiceAt(k) + kPackedNameOffset, 10), name);
}

void ExpectBulkTail(const Output& out, std::size_t voices) {
    const std::size_t fillerFrom = VoiceAt(voices);
    const auto filler = out.Range(fillerFrom, kBulkChecksumAt - fillerFrom);
    EXPECT_TRUE(std::all_of(filler.begin(), filler.end(), [](auto b) { return b == 0x2E; }))
        << "filler from " << fillerFrom;
    EXPECT_EQ(Sum(out.Range(6, 4097)) % 128, 0u) << "checksum";
    EXPECT_EQ(out.bytes[4103], 0xF7);
}

TEST(SingleVoiceDump, ThreeLetterNameFromTheLabel) {
    Store store(3);
    store.SetName(0, "Abc");
    Output out;
    ASSERT_EQ(Build(store, 1, out.bytes, 1), 163);

    const Bytes header = {0xF0, 0x43, 0x00, 0x00, 0x01, 0x1B};
    EXPECT_TRUE(std::equal(header.begin(), header.end(), out.bytes.begin()));
    // The parameters are the stored record unpacked; the name is the label's, not the record's.
    const UnpackedVoice voice = UnpackVoice(store.Record(0));
    EXPECT_TRUE(std::equal(voice.begin(), voice.begin() + 145, out.bytes.begin() + 6));
    EXPECT_EQ(out.Text(kSingleNameAt, 10), "Abc       ");
    EXPECT_EQ(Sum(out.Range(6, 156)) % 128, 0u);
    EXPECT_EQ(out.bytes[162], 0xF7);
    EXPECT_TRUE(std::all_of(out.bytes.begin() + 163, out.bytes.end(),
                            [](auto b) { return b == kUntouched; }));
}

struct NameCase {
    const char* name;
    const char* label;  // the entry's name
    const char* expected;
    friend void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }
};

class SingleVoiceName : public ::testing::TestWithParam<NameCase> {};

TEST_P(SingleVoiceName, IsTheEntryNameInTenAsciiBytes) {
    Store store(1);
    store.SetName(0, GetParam().label);
    Output out;
    ASSERT_EQ(Build(store, 1, out.bytes, 1), 163);
    EXPECT_EQ(out.Text(kSingleNameAt, 10), GetParam().expected);
    EXPECT_EQ(Sum(out.Range(6, 156)) % 128, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Names, SingleVoiceName,
    ::testing::Values(NameCase{"TenCharacters", "DX9.BRASS!", "DX9.BRASS!"},
                      NameCase{"LongerIsCut", "E.PIANO BRIGHT", "E.PIANO BR"},
                      NameCase{"BracketIsKept", "AB]CD", "AB]CD     "},
                      NameCase{"InnerBlanksKept", " lead ", " lead     "},
                      NameCase{"EachNonAsciiCharacterIsOneQuestionMark", "Gr\u00fc\u00dfe \u20ac",
                               "Gr??e ?   "},
                      NameCase{"FourByteCharacterIsOneQuestionMark", "A\U0001F3B9B", "A?B       "},
                      NameCase{"CharacterAtTheCutIsNotSplit", "ABCDEFGHI\u00e9XYZ", "ABCDEFGHI?"},
                      NameCase{"NoName", "", "          "}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return info.param.name; });

TEST(SingleVoiceDump, EntryListChoosesRecordAndLabel) {
    Store store(4);
    Output out;
    const int entries[] = {3};
    ASSERT_EQ(Build(store, 1, out.bytes, 1, entries), 163);
    const UnpackedVoice voice = UnpackVoice(store.Record(3));
    EXPECT_TRUE(std::equal(voice.begin(), voice.begin() + 145, out.bytes.begin() + 6));
    EXPECT_EQ(out.Text(kSingleNameAt, 10), "VOICE 3   ");
}

// Whole bytes of a stored record may carry an eighth bit (from odd dumps); none may reach
// the wire, where it would read as a status byte.
TEST(SingleVoiceDump, EightBitRecordBytesAreCleared) {
    Store store(1);
    store.Fill(0, 0xF7);
    Output out;
    ASSERT_EQ(Build(store, 1, out.bytes, 1), 163);
    EXPECT_TRUE(std::all_of(out.bytes.begin() + 1, out.bytes.begin() + 162,
                            [](auto b) { return b < 0x80; }));
    EXPECT_EQ(out.bytes[6 + 134], 0x77);  // the algorithm byte, otherwise copied whole
    EXPECT_EQ(Sum(out.Range(6, 156)) % 128, 0u);
}

struct BulkCase {
    const char* name;
    int storeSize;
    int entries;
    friend void PrintTo(const BulkCase& c, std::ostream* os) { *os << c.name; }
};

class BulkDumpFill : public ::testing::TestWithParam<BulkCase> {};

TEST_P(BulkDumpFill, EntriesThenFillerSlots) {
    const BulkCase& c = GetParam();
    Store store(c.storeSize);
    Output out;
    ASSERT_EQ(Build(store, 1, out.bytes, c.entries, {}), 4104);
    const Bytes header = {0xF0, 0x43, 0x00, 0x09, 0x20, 0x00};
    EXPECT_TRUE(std::equal(header.begin(), header.end(), out.bytes.begin()));
    const auto entries = static_cast<std::size_t>(c.entries);
    for (std::size_t k = 0; k < entries; ++k)
        ExpectBulkVoice(out, k, store.Record(k));
    EXPECT_EQ(VoiceAt(entries), 6 + 128 * entries);
    ExpectBulkTail(out, entries);
}

INSTANTIATE_TEST_SUITE_P(Counts, BulkDumpFill,
                         ::testing::Values(BulkCase{"TwoLeaveThirtyFillerSlots", 2, 2},
                                           BulkCase{"TwentyLeaveTwelve", 20, 20},
                                           BulkCase{"ThirtyTwoLeaveNone", 40, 32}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BulkDump, EntriesGiveTheOrder) {
    Store store(6);
    Output out;
    const int entries[] = {5, 2};
    ASSERT_EQ(Build(store, 1, out.bytes, 2, entries), 4104);
    ExpectBulkVoice(out, 0, store.Record(5));
    ExpectBulkVoice(out, 1, store.Record(2));
    ExpectBulkTail(out, 2);
}

TEST(BulkDump, NamesPlayNoPart) {
    Store store(2);
    store.SetName(0, "NAMED");
    Output out;
    ASSERT_EQ(Build(store, 1, out.bytes, 2, {}), 4104);
    ExpectBulkVoice(out, 0, store.Record(0));
}

TEST(BulkDump, EightBitRecordBytesAreCleared) {
    Store store(2);
    store.Fill(0, 0xF0);
    store.Fill(1, 0xFF);
    Output out;
    ASSERT_EQ(Build(store, 1, out.bytes, 2, {}), 4104);
    EXPECT_EQ(out.bytes[VoiceAt(0)], 0x70);
    EXPECT_EQ(out.bytes[VoiceAt(1)], 0x7F);
    EXPECT_TRUE(std::all_of(out.bytes.begin() + 1, out.bytes.begin() + 4103,
                            [](auto b) { return b < 0x80; }));
    ExpectBulkTail(out, 2);
}

// A real bank with 8-bit junk in its last two voices (one of them 0xF0) goes out as a
// single clean SysEx message.
TEST(BulkDump, RealBankWithEightBitDataGoesOutClean) {
    const std::filesystem::path file =
        std::filesystem::path(KORVANE_CORPUS_DIR) / "odd-dx7-bulk-8bit-data.syx";
    if (!std::filesystem::exists(file))
        GTEST_SKIP() << "corpus file absent: " << file;
    const Bytes bank = testing::ReadBytes(file);
    ASSERT_EQ(bank.size(), 4104u);
    ASSERT_TRUE(
        std::any_of(bank.begin() + 6, bank.begin() + 4102, [](auto b) { return b >= 0x80; }));

    std::vector<PackedVoice> records(32);
    for (std::size_t k = 0; k < 32; ++k)
        std::copy_n(bank.begin() + VoiceAt(k), 128, records[k].begin());
    const Store store(records);
    Output out;
    ASSERT_EQ(Build(store, 1, out.bytes, 32), 4104);

    EXPECT_TRUE(std::all_of(out.bytes.begin() + 1, out.bytes.begin() + 4103,
                            [](auto b) { return b < 0x80; }));
    for (std::size_t i = 0; i < kPackedNameOffset; ++i) {
        EXPECT_EQ(out.bytes[VoiceAt(31) + i], bank[VoiceAt(31) + i] & 0x7F) << "byte " << i;
    }
    ExpectBulkTail(out, 32);
}

struct ChannelCase {
    const char* name;
    int channel;
    int count;
    std::uint8_t byte2;
};

TEST(VoiceDump, ChannelGoesToByteTwo) {
    const ChannelCase cases[] = {
        {"single on 1", 1, 1, 0x00}, {"single on 16", 16, 1, 0x0F}, {"bulk on 1", 1, 2, 0x00},
        {"bulk on 16", 16, 2, 0x0F}, {"bulk on 10", 10, 3, 0x09},
    };
    for (const ChannelCase& c : cases) {
        Store store(3);
        Output out;
        ASSERT_GT(Build(store, c.channel, out.bytes, c.count, {}), 0) << c.name;
        EXPECT_EQ(out.bytes[2], c.byte2) << c.name;
        // The checksum covers the payload only.
        const std::size_t checksumAt = c.count == 1 ? kSingleChecksumAt : kBulkChecksumAt;
        EXPECT_EQ(Sum(out.Range(6, checksumAt - 5)) % 128, 0u) << c.name;
    }
}

struct RefusalCase {
    const char* name;
    int channel;
    int count;
    std::vector<int> entries;
    std::size_t bufferSize;
};

TEST(VoiceDump, RefusesAndWritesNothing) {
    const RefusalCase cases[] = {
        {"count 0", 1, 0, {}, kDumpBufferSize},
        {"count -1", 1, -1, {}, kDumpBufferSize},
        {"count 33", 1, 33, {}, kDumpBufferSize},
        {"channel 0", 0, 2, {}, kDumpBufferSize},
        {"channel 17", 17, 1, {}, kDumpBufferSize},
        {"channel -1", -1, 2, {}, kDumpBufferSize},
        {"position past the store", 1, 2, {0, 40}, kDumpBufferSize},
        {"single position past the store", 1, 1, {40}, kDumpBufferSize},
        {"negative position", 1, 2, {-1, 0}, kDumpBufferSize},
        {"fewer entries than count", 1, 3, {0, 1}, kDumpBufferSize},
        {"buffer smaller than a bulk dump", 1, 1, {}, 4103},
    };
    for (const RefusalCase& c : cases) {
        Store store(40);
        Output out;
        const std::span<std::uint8_t> buffer(out.bytes.data(), c.bufferSize);
        EXPECT_EQ(Build(store, c.channel, buffer, c.count, c.entries), -1) << c.name;
        EXPECT_TRUE(std::all_of(out.bytes.begin(), out.bytes.end(), [](auto b) {
            return b == kUntouched;
        })) << c.name;
    }
}

TEST(VoiceDump, PositionsMustLieInTheStore) {
    Store store(2);
    Output out;
    EXPECT_EQ(Build(store, 1, out.bytes, 3, {}), -1);
    const int entries[] = {1, 2};
    EXPECT_EQ(Build(store, 1, out.bytes, 2, entries), -1);
    EXPECT_EQ(Build(store, 1, out.bytes, 2, {}), 4104);
}

}  // namespace
}  // namespace korvane
