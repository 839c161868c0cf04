#include "voice/dump.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "report/output_sink.h"
#include "support/test_files.h"

namespace korvane {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A frame with the given header bytes, `payload` bytes of 0x00 and a closing 0xF7 (the
// checksum slot is left 0x00: recognition never reads it).
Bytes Frame(std::uint8_t manufacturer, std::uint8_t channel, std::uint8_t format,
            std::size_t payload) {
    Bytes bytes = {0xF0, manufacturer, channel, format, 0x00, 0x00};
    bytes.resize(6 + payload + 1, 0x00);
    bytes.push_back(0xF7);
    return bytes;
}

Bytes Dx7Bulk() {
    return Frame(0x43, 0x00, 0x09, 4096);
}

Bytes WithTrailer(Bytes bytes, Bytes trailer) {
    bytes.insert(bytes.end(), trailer.begin(), trailer.end());
    return bytes;
}

constexpr const char* kNotSysEx = "**** Not a MIDI Sysex file\r\n";
constexpr const char* kNotYamaha = "**** Not a Yamaha SysEx File\r\n";
constexpr const char* kBadChannel = "**** Invalid Midi channel in Sysex file\r\n";
constexpr const char* kBadLastByte = "Invalid Sysex File (incorrect last byte)\r\n";
constexpr const char* kBadFormat = "Invalid or Unsupported Voice Dump format\r\n";
constexpr const char* kBulkAnnouncement =
    "Origingal DX bulk voice dump (DX7/9)\r\nAdding Patches\r\n";

struct RecognitionCase {
    const char* name;
    Bytes bytes;
    std::string messages;
    std::optional<DumpKind> kind;
    friend void PrintTo(const RecognitionCase& c, std::ostream* os) { *os << c.name; }
};

class Recognition : public ::testing::TestWithParam<RecognitionCase> {};

// The vectors are sized exactly, so the sanitizer catches a look at a byte not given.
TEST_P(Recognition, ReportsInOrderAndTellsTheKind) {
    const RecognitionCase& c = GetParam();
    TextPane pane;
    OutputSink sink(pane);
    EXPECT_EQ(RecogniseDump(c.bytes, sink), c.kind);
    EXPECT_EQ(pane.Transcript(), c.messages);
}

std::string Channel(int n) {
    return "SysEx MIDI Channel value (" + std::to_string(n) + ")\r\n";
}

INSTANTIATE_TEST_SUITE_P(
    Dumps, Recognition,
    ::testing::Values(
        RecognitionCase{"Dx7Bulk", Dx7Bulk(), Channel(1) + kBulkAnnouncement, DumpKind::Dx7Bulk},
        RecognitionCase{"Dx7Single", Frame(0x43, 0x00, 0x00, 155),
                        Channel(1) + "Original DX single voice dump (DX7/DX9)\r\nAdding Patch\r\n",
                        DumpKind::Dx7Single},
        RecognitionCase{
            "FourOpSingle", Frame(0x43, 0x00, 0x03, 93),
            Channel(1) + "Single voice data dump (DX11/21/27/100)\r\nComverting and adding\r\n",
            DumpKind::FourOpSingle},
        RecognitionCase{
            "FourOpBulk", Frame(0x43, 0x00, 0x04, 4096),
            Channel(1) + "Bulk voice data dump (DX11/21/27/100)\r\nComverting and adding\r\n",
            DumpKind::FourOpBulk},
        RecognitionCase{"SecondGenSingle", Frame(0x43, 0x00, 0x7E, 134),
                        Channel(1) + "2GEN Single voice (DX11/TX81Z)\r\nComverting and adding\r\n",
                        DumpKind::SecondGenSingle},
        RecognitionCase{"ForeignMakerIsOnlyWarned", Frame(0x41, 0x00, 0x09, 4096),
                        kNotYamaha + Channel(1) + kBulkAnnouncement, DumpKind::Dx7Bulk},
        RecognitionCase{"Channel0x0FIsChannel16", Frame(0x43, 0x0F, 0x09, 4096),
                        Channel(16) + kBulkAnnouncement, DumpKind::Dx7Bulk},
        RecognitionCase{"Channel0x10IsRejectedWithoutChannelLine", Frame(0x43, 0x10, 0x09, 4096),
                        kBadChannel, std::nullopt},
        RecognitionCase{"ForeignMakerAndBadChannel", Frame(0x41, 0x20, 0x09, 4096),
                        std::string(kNotYamaha) + kBadChannel, std::nullopt},
        RecognitionCase{"NoSysExStart", WithTrailer({0xF1}, Dx7Bulk()), kNotSysEx, std::nullopt},
        RecognitionCase{"TrailingLineEnd", WithTrailer(Dx7Bulk(), {0x0D, 0x0A}),
                        Channel(1) + kBadLastByte, std::nullopt},
        RecognitionCase{"FormatOneIsUnsupported", Frame(0x43, 0x00, 0x01, 155),
                        Channel(1) + kBadFormat, std::nullopt},
        RecognitionCase{"FormatTwoIsUnsupported", Frame(0x43, 0x00, 0x02, 4096),
                        Channel(1) + kBadFormat, std::nullopt},
        RecognitionCase{"WrongChecksumIsNotExamined",
                        [] {
                            Bytes bytes = Dx7Bulk();
                            bytes[4102] = 0x55;
                            return bytes;
                        }(),
                        Channel(1) + kBulkAnnouncement, DumpKind::Dx7Bulk},
        RecognitionCase{"ShortFrameIsNotLengthChecked",
                        {0xF0, 0x43, 0x00, 0x09, 0xF7},
                        Channel(1) + kBulkAnnouncement,
                        DumpKind::Dx7Bulk},
        RecognitionCase{
            "FormatByteIsTheEnd", {0xF0, 0x43, 0x00, 0xF7}, Channel(1) + kBadFormat, std::nullopt},
        RecognitionCase{"Empty", {}, kNotSysEx, std::nullopt},
        RecognitionCase{
            "OnlyStartByte", {0xF0}, std::string(kNotYamaha) + kBadChannel, std::nullopt},
        RecognitionCase{"NoChannelByte", {0xF0, 0x43}, kBadChannel, std::nullopt},
        RecognitionCase{
            "NoFormatByte", {0xF0, 0x43, 0x00}, Channel(1) + kBadLastByte, std::nullopt},
        RecognitionCase{"OneWrongByte", {0xF7}, kNotSysEx, std::nullopt}),
    [](const ::testing::TestParamInfo<RecognitionCase>& info) { return info.param.name; });

// The inner four-operator dump of a second-generation file is checked on its own, without
// a format byte test.
TEST(CheckDumpHeader, ChecksFrameButNotFormat) {
    TextPane pane;
    OutputSink sink(pane);
    const Bytes frame = {0xF0, 0x43, 0x05, 0x01, 0xF7};
    EXPECT_TRUE(CheckDumpHeader(frame, sink));
    EXPECT_EQ(pane.Transcript(), Channel(6));
}

struct CorpusCase {
    const char* file;
    std::optional<DumpKind> kind;
    const char* lastMessage;
};

// Real files whose framing is odd in a way the built frames above do not show.
TEST(RealFileRecognition, KindsAndLastMessages) {
    const std::filesystem::path corpus = KORVANE_CORPUS_DIR;
    if (!std::filesystem::is_directory(corpus))
        GTEST_SKIP() << "corpus folder absent: " << corpus;
    const CorpusCase cases[] = {
        {"fourop-acedvced-tx81z-filterbass.syx", DumpKind::SecondGenSingle,
         "2GEN Single voice (DX11/TX81Z)\r\nComverting and adding\r\n"},
        {"odd-dx7-bulk-ch5-garbage-names.syx", DumpKind::Dx7Bulk, kBulkAnnouncement},
        {"odd-dx7-bulk-cs-wrong.syx", DumpKind::Dx7Bulk, kBulkAnnouncement},
        {"odd-dx7-two-banks.syx", DumpKind::Dx7Bulk, kBulkAnnouncement},
        {"odd-dx7-bulk-plus-amem.syx", DumpKind::Dx7Bulk, kBulkAnnouncement},
        {"odd-dx7-bulk-truncated.syx", std::nullopt, kBadLastByte},
        {"odd-dx7-text-prefix.syx", std::nullopt, kNotSysEx},
        {"odd-dx7ii-6msgs-kv103.syx", std::nullopt, kBadChannel},
        {"odd-macos-appledouble.syx", std::nullopt, kNotSysEx},
    };
    for (const CorpusCase& c : cases) {
        const Bytes bytes = testing::ReadBytes(corpus / c.file);
        ASSERT_FALSE(bytes.empty()) << c.file;
        TextPane pane;
        OutputSink sink(pane);
        EXPECT_EQ(RecogniseDump(bytes, sink), c.kind) << c.file;
        EXPECT_TRUE(pane.Transcript().ends_with(c.lastMessage)) << c.file << ":\n"
                                                                << pane.Transcript();
    }
}

struct ChecksumCase {
    const char* name;
    Bytes payload;
    std::uint8_t checksum;
};

TEST(DumpChecksum, Examples) {
    const ChecksumCase cases[] = {
        {"three bytes", {0x01, 0x02, 0x03}, 0x7A},  {"single of zeros", Bytes(155, 0x00), 0x00},
        {"single of 0x63", Bytes(155, 0x63), 0x0F}, {"bulk of filler", Bytes(4096, 0x2E), 0x00},
        {"8-bit bytes wrap", {0xFF, 0x02}, 0x7F},   {"empty", {}, 0x00},
    };
    for (const ChecksumCase& c : cases)
        EXPECT_EQ(DumpChecksum(c.payload), c.checksum) << c.name;
}

TEST(DumpChecksum, PayloadAndChecksumSumToMultipleOf128) {
    Bytes payload(4096);
    for (std::size_t i = 0; i < payload.size(); ++i) {
        payload[i] = static_cast<std::uint8_t>(i * 37 + 11);
    }
    unsigned sum = DumpChecksum(payload);
    for (std::uint8_t byte : payload)
        sum += byte;
    EXPECT_EQ(sum % 128, 0u);
}

}  // namespace
}  // namespace korvane
