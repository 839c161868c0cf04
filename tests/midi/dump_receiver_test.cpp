// Receiving a voice dump through the scripted input backend: what arrives, what is written,
// the names given back, and what is imported.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "library/name_file.h"
#include "midi/backends/scripted/scripted_midi_input_backend.h"
#include "midi/dump_receiver.h"
#include "support/import_fixture.h"
#include "support/parameters_fingerprint.h"

namespace korvane {
namespace {

using import_test::Bytes;
using import_test::DistinctVoices;
using import_test::Dx7BulkDump;
using import_test::Dx7SingleDump;
using import_test::TestVoice;

namespace fs = std::filesystem;

constexpr LocalTime kNow{2026, 12, 16, 9, 15, 0};
const std::string kFileName = "DX9 2026-12-16 091500.syx";

Bytes WithoutEnd(Bytes dump) {
    dump.pop_back();
    return dump;
}

std::size_t Occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// The library, a scripted input with one device, and a receiver writing into a fresh folder.
class Receive : public import_test::ImportTest {
  protected:
    void SetUp() override {
        ImportTest::SetUp();
        input_.devices = {{"DX9 In", true}};
    }

    ReceiveState StartIn(const fs::path& folder) {
        return receiver_->Start(0, "DX9 In", {folder, std::nullopt}, LibraryVoices(*lib_));
    }

    // Delivers the stream as the device would and lets the owner take it.
    ReceiveState Arrive(const Bytes& stream, std::size_t pieceSize = 64) {
        EXPECT_TRUE(input_.Deliver(stream, pieceSize));
        return receiver_->Poll();
    }

    // Puts the voices into the available list as entries of the given names.
    void Hold(const std::vector<PackedVoice>& voices, const std::vector<std::string>& names) {
        for (std::size_t i = 0; i < voices.size(); ++i) {
            PatchStore& store = lib_->AvailableStore();
            testing::AddEntry(store, store.Count() + 1, names[i], voices[i]);
        }
    }

    ScriptedMidiInputBackend input_;
    int notifications_ = 0;
    ReceiveServices services_{[] { return kNow; }, CreateNewFileAtomically,
                              testing::ParametersFingerprint};
    std::unique_ptr<DumpReceiver> receiver_ = std::make_unique<DumpReceiver>(
        *lib_, input_, [this] { ++notifications_; }, services_);
};

struct ArrivalCase {
    std::string name;
    Bytes stream;
    std::size_t pieceSize;
    ReceiveState state;
    Bytes file;                          // what the received file holds
    int entries;                         // entries imported
    std::map<std::string, int> reports;  // lines of the report and how often each appears
};

class Arrival : public Receive, public ::testing::WithParamInterface<ArrivalCase> {};

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

Bytes WithClock(const Bytes& bytes) {
    Bytes out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        out.push_back(bytes[i]);
        if (i % 50 == 49)
            out.push_back(0xF8);
    }
    return out;
}

Bytes WrongChecksum(Bytes dump) {
    dump[dump.size() - 2] ^= 0x01;
    return dump;
}

Bytes OnChannel(Bytes dump, std::uint8_t channelByte) {
    dump[2] = channelByte;
    return dump;
}

Bytes Big(std::size_t size) {
    Bytes message(size, 0x22);
    message.front() = 0xF0;
    message[1] = 0x43;
    message[2] = 0x10;
    message.back() = 0xF7;
    return message;
}

const Bytes kBulk = Dx7BulkDump(DistinctVoices(20));
const Bytes kSingle = Dx7SingleDump(7, "SEVEN");
const Bytes kIdentity = {0xF0, 0x7E, 0x7F, 0x06, 0x02, 0x00, 0xF7};
const Bytes kRequest = {0xF0, 0x43, 0x20, 0x09, 0xF7};
const std::string kBulkLine = "Received a bulk voice dump of 4104 bytes on MIDI channel 1\r\n";
const std::string kWritten = "Received dump written to '";

TEST_P(Arrival, WritesTheDumpAndImportsItWhenSound) {
    const ArrivalCase& c = GetParam();
    ASSERT_EQ(StartIn(folder_), ReceiveState::Waiting);
    EXPECT_EQ(Arrive(c.stream, c.pieceSize), c.state);

    EXPECT_EQ(testing::ReadBytes(folder_ / kFileName), c.file);
    EXPECT_EQ(available_.Count(), c.entries);
    EXPECT_FALSE(input_.IsOpen()) << "the device is closed once the dump is in";
    for (const auto& [line, count] : c.reports)
        EXPECT_EQ(Occurrences(pane_.Transcript(), line), static_cast<std::size_t>(count)) << line;
}

INSTANTIATE_TEST_SUITE_P(
    Streams, Arrival,
    ::testing::Values(
        ArrivalCase{"BulkInSmallPiecesWithoutEnd",
                    WithoutEnd(kBulk),
                    3,
                    ReceiveState::Received,
                    kBulk,
                    20,
                    {{kBulkLine, 1}, {kWritten, 1}, {"Import - Start", 1}}},
        ArrivalCase{
            "BulkWithItsEnd", kBulk, 4104, ReceiveState::Received, kBulk, 20, {{kBulkLine, 1}}},
        ArrivalCase{"RealTimeBytesInside",
                    WithClock(WithoutEnd(kBulk)),
                    100,
                    ReceiveState::Received,
                    kBulk,
                    20,
                    {{kBulkLine, 1}}},
        ArrivalCase{"SingleVoiceOnChannel5",
                    OnChannel(WithoutEnd(kSingle), 0x04),
                    10,
                    ReceiveState::Received,
                    OnChannel(kSingle, 0x04),
                    1,
                    {{"Received a single voice dump of 163 bytes on MIDI channel 5\r\n", 1}}},
        ArrivalCase{"WrongChecksumIsKeptButNotImported",
                    WrongChecksum(kBulk),
                    64,
                    ReceiveState::Damaged,
                    WrongChecksum(kBulk),
                    0,
                    {{"**** The received dump is damaged (checksum ", 1}, {"Import - Start", 0}}},
        ArrivalCase{
            "IncompleteDumpThenAWholeOne",
            Cat({Bytes(kBulk.begin(), kBulk.begin() + 2000), {0xC0, 0x01}, WithoutEnd(kBulk)}),
            64,
            ReceiveState::Received,
            kBulk,
            20,
            {{"**** Incomplete voice dump ignored (2000 bytes), waiting for another\r\n", 1},
             {kBulkLine, 1}}},
        ArrivalCase{
            "TwentyKibMessageThenADump",
            Cat({Big(20480), kSingle}),
            256,
            ReceiveState::Received,
            kSingle,
            1,
            {{"**** Ignored a SysEx message longer than 16384 bytes (F0 43 10 22 ...)\r\n", 1}}},
        ArrivalCase{"OtherMessagesAreIgnoredEachOnce",
                    Cat({kIdentity,
                         {0x90, 0x40, 0x40},
                         kRequest,
                         kIdentity,
                         {0xF0, 0x43, 0xFE, 0x80},
                         kBulk}),
                    5,
                    ReceiveState::Received,
                    kBulk,
                    20,
                    {{"Ignored a SysEx message of 7 bytes (F0 7E 7F 06 ...)\r\n", 2},
                     {"Ignored a SysEx message of 5 bytes (F0 43 20 09 ...)\r\n", 1},
                     {"Ignored an incomplete", 0}}},
        ArrivalCase{"DumpEndedShortIsDamaged",
                    Cat({Bytes(kBulk.begin(), kBulk.begin() + 300), {0xF7}}),
                    64,
                    ReceiveState::Damaged,
                    Cat({Bytes(kBulk.begin(), kBulk.begin() + 300), {0xF7}}),
                    0,
                    {{"(301 bytes where 4104 were expected)", 1}}}),
    [](const ::testing::TestParamInfo<ArrivalCase>& info) { return info.param.name; });

TEST_F(Receive, WaitsUntilTheWholeDumpIsInAndShowsItsProgress) {
    ASSERT_EQ(StartIn(folder_), ReceiveState::Waiting);
    EXPECT_EQ(receiver_->Progress().received, 0u);
    EXPECT_EQ(receiver_->Progress().total, kBulkDumpSize) << "a bulk is what a DX9 sends";

    EXPECT_EQ(Arrive(Bytes(kSingle.begin(), kSingle.begin() + 100)), ReceiveState::Waiting);
    EXPECT_EQ(receiver_->Progress().received, 100u);
    EXPECT_EQ(receiver_->Progress().total, kSingleDumpSize);
    EXPECT_FALSE(fs::exists(folder_ / kFileName));

    EXPECT_EQ(Arrive({0xC0, 0x01, 0xF0, 0x7E, 0x01, 0x02}), ReceiveState::Waiting);
    EXPECT_EQ(receiver_->Progress().received, 0u) << "other messages show no progress";

    EXPECT_TRUE(input_.DeliverFromThread(WithoutEnd(kBulk), 512));
    EXPECT_GT(notifications_, 0) << "the device's thread notifies the owner";
    EXPECT_EQ(receiver_->Poll(), ReceiveState::Received);
    EXPECT_EQ(testing::ReadBytes(folder_ / kFileName), kBulk);
}

TEST_F(Receive, CancelClosesTheDeviceAndKeepsNothing) {
    ASSERT_EQ(StartIn(folder_), ReceiveState::Waiting);
    EXPECT_EQ(Arrive(Bytes(kBulk.begin(), kBulk.begin() + 1000)), ReceiveState::Waiting);
    receiver_->Cancel();
    EXPECT_EQ(receiver_->State(), ReceiveState::Cancelled);
    EXPECT_FALSE(input_.IsOpen());
    EXPECT_FALSE(input_.Deliver(kBulk));
    EXPECT_EQ(receiver_->Poll(), ReceiveState::Cancelled);
    EXPECT_TRUE(fs::is_empty(folder_));
    EXPECT_NE(pane_.Transcript().find("Receive cancelled\r\n"), std::string::npos);

    ASSERT_EQ(StartIn(folder_), ReceiveState::Waiting) << "a new wait may follow";
    EXPECT_EQ(Arrive(kBulk), ReceiveState::Received);
}

TEST_F(Receive, ADeviceThatCannotBeOpenedFails) {
    input_.QueueOpenResult({InputOpenStatus::Busy, "Device or resource busy"});
    EXPECT_EQ(StartIn(folder_), ReceiveState::Failed);
    EXPECT_NE(pane_.Transcript().find(
                  "**** Unable to open MIDI input 'DX9 In': Device or resource busy\r\n"),
              std::string::npos);
}

TEST_F(Receive, NeverWritesOverAFileAndSkipsNamesLeftBesideOne) {
    testing::WriteBytes(folder_ / kFileName, Bytes{0x01});
    testing::WriteBytes(folder_ / "DX9 2026-12-16 091500-2.txt", Bytes{0x02});
    ASSERT_EQ(StartIn(folder_), ReceiveState::Waiting);
    EXPECT_EQ(Arrive(kSingle), ReceiveState::Received);
    EXPECT_EQ(testing::ReadBytes(folder_ / kFileName), Bytes{0x01});
    EXPECT_EQ(testing::ReadBytes(folder_ / "DX9 2026-12-16 091500-3.syx"), kSingle);
    EXPECT_EQ(*receiver_->ReceivedFile(), folder_ / "DX9 2026-12-16 091500-3.syx");
}

TEST_F(Receive, AFileThatCannotBeWrittenFailsAndImportsNothing) {
    services_.createFile = [](const fs::path&, std::span<const std::uint8_t>) {
        return CreateFileResult::Failed;
    };
    receiver_ = std::make_unique<DumpReceiver>(
        *lib_, input_, [] {}, services_);
    ASSERT_EQ(StartIn(folder_), ReceiveState::Waiting);
    EXPECT_EQ(Arrive(kBulk), ReceiveState::Failed);
    EXPECT_EQ(available_.Count(), 0);
    EXPECT_NE(pane_.Transcript().find("**** Unable to write the received dump to '"),
              std::string::npos);
}

TEST_F(Receive, TheFileGoesExactlyWhereAskedAndIsNotReplaced) {
    const fs::path out = folder_ / "backup.syx";
    ASSERT_EQ(receiver_->Start(0, "DX9 In", {folder_, out}, {}), ReceiveState::Waiting);
    EXPECT_EQ(Arrive(WithoutEnd(kSingle)), ReceiveState::Received);
    EXPECT_EQ(testing::ReadBytes(out), kSingle);

    ASSERT_EQ(receiver_->Start(0, "DX9 In", {folder_, out}, {}), ReceiveState::Waiting);
    EXPECT_EQ(Arrive(kBulk), ReceiveState::Failed);
    EXPECT_EQ(testing::ReadBytes(out), kSingle);
}

// What the DX9 sends back: the voices with its own names ("DX9. 1" ...).
std::vector<PackedVoice> RenamedByTheDx9(std::vector<PackedVoice> voices) {
    for (std::size_t i = 0; i < voices.size(); ++i) {
        const std::string name = "DX9." + std::string(i < 9 ? " " : "") + std::to_string(i + 1);
        voices[i] = TestVoice(static_cast<int>(i) + 1, name);
    }
    return voices;
}

TEST_F(Receive, NamesAreGivenBackFromTheListsAndWrittenBesideTheDump) {
    const std::vector<PackedVoice> library = DistinctVoices(4);
    Hold({library[0], library[2]}, {"BRASS 1", "E.PIANO"});
    // Voice 3 is also in the set, and under a second name in the available list.
    testing::AddEntry(lib_->SetStore(), 2, "E.PIANO", library[2]);
    Hold({library[2]}, {"OLD PIANO"});

    ASSERT_EQ(StartIn(folder_), ReceiveState::Waiting);
    EXPECT_EQ(Arrive(WithoutEnd(Dx7BulkDump(RenamedByTheDx9(library)))), ReceiveState::Received);

    const std::string report = pane_.Transcript();
    EXPECT_NE(report.find("Voice 01 is [001] BRASS 1\r\n"), std::string::npos);
    EXPECT_NE(report.find("Voice 03 matches [002] E.PIANO, [003] OLD PIANO: named after the "
                          "first\r\n"),
              std::string::npos);
    const fs::path names = folder_ / "DX9 2026-12-16 091500.txt";
    const std::string dump = testing::ReadText(folder_ / kFileName);
    EXPECT_EQ(testing::ReadText(names),
              "-------------\r\n  Sysex File : " + kFileName +
                  "\r\n  Patch File : DX9 2026-12-16 091500.txt\r\n  Dump Check : " +
                  DumpFingerprint(
                      std::span(reinterpret_cast<const std::uint8_t*>(dump.data()), dump.size())) +
                  "\r\n-------------\r\n"
                  "\r\n     Patches\r\n=================\r\n01 - BRASS 1\r\n03 - E.PIANO\r\n");
    EXPECT_EQ(Labels(), (std::vector<std::string>{
                            "[001] BRASS 1", "[002] E.PIANO", "[003] OLD PIANO", "[004] BRASS 1",
                            "[005] DX9. 2    ", "[006] E.PIANO", "[007] DX9. 4    "}));
}

TEST_F(Receive, WithoutAMatchNoNameFileIsWritten) {
    Hold({TestVoice(40, "OTHER")}, {"OTHER"});
    ASSERT_EQ(StartIn(folder_), ReceiveState::Waiting);
    EXPECT_EQ(Arrive(kBulk), ReceiveState::Received);
    EXPECT_FALSE(fs::exists(folder_ / "DX9 2026-12-16 091500.txt"));
    EXPECT_NE(pane_.Transcript().find("No received voice matches an entry"), std::string::npos);
    EXPECT_EQ(available_.Label(1), "[002] VOICE 1   ");
}

TEST_F(Receive, RealDx9VoicesGetTheirNamesBackFromABankThatHoldsThem) {
    const fs::path corpus = fs::path(KORVANE_CORPUS_DIR) / "dx9-bulk-dx9voice.syx";
    if (!fs::exists(corpus))
        GTEST_SKIP() << "corpus file " << corpus << " is absent";
    const Bytes sent = testing::ReadBytes(corpus);
    ASSERT_EQ(sent.size(), kBulkDumpSize);

    // The user's bank: the twenty real voices in another order, under names of their own.
    std::vector<PackedVoice> bank;
    std::vector<std::string> names;
    for (int v = 19; v >= 0; --v) {
        PackedVoice voice;
        std::copy_n(sent.begin() + 6 + 128 * v, kPackedVoiceSize, voice.begin());
        std::fill(voice.begin() + packed::kName, voice.end(), std::uint8_t{'*'});
        bank.push_back(voice);
        names.push_back("MINE " + std::to_string(v + 1));
    }
    Hold(bank, names);

    ASSERT_EQ(StartIn(folder_), ReceiveState::Waiting);
    EXPECT_EQ(Arrive(WithoutEnd(sent), 17), ReceiveState::Received);
    EXPECT_EQ(testing::ReadBytes(folder_ / kFileName), sent);
    ASSERT_GE(available_.Count(), 40);
    EXPECT_EQ(available_.Label(20), "[021] MINE 1");
    EXPECT_EQ(available_.Label(39), "[040] MINE 20");
    EXPECT_EQ(available_.Label(40), "[041] DX9.21    ") << "voices 21-32 keep the names received";
}

}  // namespace
}  // namespace korvane
