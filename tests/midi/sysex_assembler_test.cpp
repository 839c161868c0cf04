// The SysEx assembler over streams that mix dumps with the rest of MIDI traffic, each fed in
// one piece and again in pieces of 1, 7 and 256 bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "midi/sysex_assembler.h"
#include "support/import_fixture.h"

namespace korvane {
namespace {

using import_test::Bytes;
using import_test::DistinctVoices;
using import_test::Dx7BulkDump;
using import_test::Dx7SingleDump;

struct Seen {
    SysExEventKind kind;
    Bytes bytes;
    bool operator==(const Seen&) const = default;
};

void PrintTo(const Seen& seen, std::ostream* os) {
    *os << "{kind " << static_cast<int>(seen.kind) << ", " << seen.bytes.size() << " bytes}";
}

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

Bytes WithoutEnd(Bytes dump) {
    dump.pop_back();
    return dump;
}

// Real-time bytes put after every `every` bytes of `bytes`.
Bytes WithClock(const Bytes& bytes, std::size_t every) {
    Bytes out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        out.push_back(bytes[i]);
        if (i % every == every - 1)
            out.insert(out.end(), {0xF8, 0xFE});
    }
    return out;
}

const Bytes kBulk = Dx7BulkDump(DistinctVoices());
const Bytes kSingle = Dx7SingleDump(3, "ONE");
const Bytes kNoteOn = {0x90, 0x3C, 0x64};
const Bytes kProgram = {0xC0, 0x05};
const Bytes kIdentity = {0xF0, 0x7E, 0x7F, 0x06, 0x02, 0x00, 0xF7};

Bytes Big(std::size_t size) {
    Bytes message(size, 0x11);
    message.front() = 0xF0;
    message[1] = 0x7D;
    message.back() = 0xF7;
    return message;
}

struct AssemblyCase {
    std::string name;
    Bytes stream;
    std::vector<Seen> expected;
};

class Assembly : public ::testing::TestWithParam<AssemblyCase> {};

std::vector<Seen> Assemble(const Bytes& stream, std::size_t pieceSize) {
    SysExAssembler assembler;
    std::vector<Seen> seen;
    for (std::size_t at = 0; at < stream.size(); at += pieceSize) {
        const std::size_t size = std::min(pieceSize, stream.size() - at);
        assembler.Feed(std::span(stream).subspan(at, size), [&](const SysExEvent& event) {
            seen.push_back({event.kind, {event.bytes.begin(), event.bytes.end()}});
        });
    }
    return seen;
}

TEST_P(Assembly, GivesTheMessagesWhateverThePieces) {
    const AssemblyCase& c = GetParam();
    for (const std::size_t piece :
         {c.stream.size(), std::size_t{1}, std::size_t{7}, std::size_t{256}}) {
        EXPECT_EQ(Assemble(c.stream, piece), c.expected) << "pieces of " << piece;
    }
}

const Bytes kCut = Bytes(kBulk.begin(), kBulk.begin() + 1000);

INSTANTIATE_TEST_SUITE_P(
    Streams, Assembly,
    ::testing::Values(
        AssemblyCase{"BulkWithEnd", kBulk, {{SysExEventKind::Message, kBulk}}},
        AssemblyCase{
            "BulkWithoutEndAsTheDx9SendsIt", WithoutEnd(kBulk), {{SysExEventKind::Message, kBulk}}},
        AssemblyCase{"SingleWithoutEnd", WithoutEnd(kSingle), {{SysExEventKind::Message, kSingle}}},
        AssemblyCase{"EndAfterTheCountIsNotASecondMessage",
                     Cat({kSingle, kSingle}),
                     {{SysExEventKind::Message, kSingle}, {SysExEventKind::Message, kSingle}}},
        AssemblyCase{"RealTimeBytesInsideAreDropped",
                     WithClock(WithoutEnd(kBulk), 100),
                     {{SysExEventKind::Message, kBulk}}},
        AssemblyCase{"ChannelMessagesBetweenDumpsAreIgnored",
                     Cat({kNoteOn, kSingle, kProgram, {0x40, 0x41}, WithoutEnd(kSingle), kNoteOn}),
                     {{SysExEventKind::Message, kSingle}, {SysExEventKind::Message, kSingle}}},
        AssemblyCase{"StatusByteCutsADumpShort",
                     Cat({kCut, kNoteOn, kSingle}),
                     {{SysExEventKind::Incomplete, kCut}, {SysExEventKind::Message, kSingle}}},
        AssemblyCase{"NewDumpCutsTheOneBefore",
                     Cat({kCut, WithoutEnd(kBulk)}),
                     {{SysExEventKind::Incomplete, kCut}, {SysExEventKind::Message, kBulk}}},
        AssemblyCase{"KeepAlivePairIsNoise",
                     Cat({{0xF0, 0x43, 0xF0, 0x43, 0xFE}, kProgram, {0xF0, 0xC0}, kSingle}),
                     {{SysExEventKind::Message, kSingle}}},
        AssemblyCase{"OtherMessagesEndAtTheirEnd",
                     Cat({kIdentity, {0xF0, 0x7E, 0x01}, kNoteOn}),
                     {{SysExEventKind::Message, kIdentity},
                      {SysExEventKind::Incomplete, {0xF0, 0x7E, 0x01}}}},
        AssemblyCase{"DumpEndedBeforeItsCountIsGivenAsSent",
                     {0xF0, 0x43, 0x00, 0x09, 0x20, 0x00, 0x01, 0xF7},
                     {{SysExEventKind::Message, {0xF0, 0x43, 0x00, 0x09, 0x20, 0x00, 0x01, 0xF7}}}},
        AssemblyCase{"TwentyKibMessageIsDiscardedAndTheNextKept",
                     Cat({Big(20480), kSingle}),
                     {{SysExEventKind::TooLong, {0xF0, 0x7D, 0x11, 0x11, 0x11, 0x11}},
                      {SysExEventKind::Message, kSingle}}},
        AssemblyCase{"LargestMessageIsKept",
                     Big(kMaxSysExBytes),
                     {{SysExEventKind::Message, Big(kMaxSysExBytes)}}}),
    [](const ::testing::TestParamInfo<AssemblyCase>& info) { return info.param.name; });

TEST(SysExAssembler, ReportsProgressAndTheDeclaredLength) {
    SysExAssembler assembler;
    int events = 0;
    const auto count = [&events](const SysExEvent&) { ++events; };
    assembler.Feed(std::span(kBulk).first(5), count);
    EXPECT_EQ(assembler.Pending().size(), 5u);
    EXPECT_FALSE(assembler.DeclaredLength());
    assembler.Feed(std::span(kBulk).subspan(5, 995), count);
    EXPECT_EQ(assembler.Pending().size(), 1000u);
    EXPECT_EQ(assembler.DeclaredLength(), kBulkDumpSize);
    assembler.Feed(std::span(kBulk).subspan(1000, kBulkDumpSize - 1001), count);
    EXPECT_EQ(events, 1);
    EXPECT_EQ(assembler.Pending().size(), 0u);
    EXPECT_FALSE(assembler.DeclaredLength());
}

}  // namespace
}  // namespace korvane
