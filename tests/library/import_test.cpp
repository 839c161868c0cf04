#include "library/import.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "library/name_file.h"
#include "report/text.h"
#include "support/import_fixture.h"

namespace korvane::import_test {
namespace {

constexpr const char* kStart = "\r\n*************************\r\nImport - Start \r\n";
constexpr const char* kChannel1 = "SysEx MIDI Channel value (1)\r\n";
constexpr const char* kBulkAnnouncement =
    "Origingal DX bulk voice dump (DX7/9)\r\nAdding Patches\r\n";
constexpr const char* kSingleAnnouncement =
    "Original DX single voice dump (DX7/DX9)\r\nAdding Patch\r\n";
constexpr const char* kNamesRead = "Sucessfully read patch name file\r\n";
constexpr const char* kEntryLimit = "Max number of DX9 bulk patches loaded\r\n";

std::string Opening(const std::filesystem::path& path) {
    return "Opening File '" + PathText(path) + "'\r\n";
}
std::string TooShort(std::size_t bytes) {
    return Format("**** Sysex file too short for its voice data (%d bytes), ignored\r\n",
                  static_cast<int>(bytes));
}
bool EndsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}
int Occurrences(std::string_view text, std::string_view piece) {
    int count = 0;
    for (std::size_t at = text.find(piece); at != std::string_view::npos;
         at = text.find(piece, at + piece.size())) {
        ++count;
    }
    return count;
}

// ---- whole imports, message by message --------------------------------------------------

TEST_F(ImportTest, BulkWithNameFileReportsEachStepAndTakesItsNames) {
    const auto dump = Write("bank.syx", Dx7BulkDump({TestVoice(1, "ALPHA"), TestVoice(2, "BETA")}));
    WriteText("bank.txt",
              "-------------\r\n  Sysex File : bank.syx\r\n  Patch File : bank.txt\r\n"
              "-------------\r\n\r\n     Patches\r\n=================\r\n"
              "02 - BRAVO 2\r\n");

    EXPECT_EQ(Import(dump), ImportResult::Read);

    EXPECT_EQ(Transcript(), std::string(kStart) + Opening(dump) + kChannel1 + kBulkAnnouncement +
                                NameFileLine("bank.txt") + kNamesRead);
    // The resolved path that Windows gives with "\\?\" is shown as the user knows it.
    EXPECT_EQ(Transcript().find("\\\\?\\"), std::string::npos) << Transcript();
    EXPECT_EQ(Labels(), (std::vector<std::string>{"[001] ALPHA     ", "[002] BRAVO 2"}));
    // The name from the file also replaces the record's name, zero-padded.
    const auto& renamed = lib_->AvailableStore().Record(1);
    EXPECT_EQ(Text(std::span(renamed).subspan(packed::kName)),
              std::string("BRAVO 2\0\0\0", kNameLength));
    EXPECT_TRUE(
        std::equal(renamed.begin(), renamed.begin() + packed::kName, TestVoice(2, "").begin()));
    EXPECT_EQ(lib_->AvailableStore().Record(0), TestVoice(1, "ALPHA"));
    EXPECT_TRUE(available_.SelectedPositions().empty());
}

TEST_F(ImportTest, SingleWithoutNameFileReportsEachStepAndRefreshesOnce) {
    const auto dump = Write("voice.syx", Dx7SingleDump(5, "E.PIANO"));

    EXPECT_EQ(Import(dump), ImportResult::Read);

    EXPECT_EQ(Transcript(), std::string(kStart) + Opening(dump) + kChannel1 + kSingleAnnouncement +
                                NameFileLine("voice.txt"));
    EXPECT_EQ(Labels(), (std::vector<std::string>{"[001] E.PIANO   "}));
    EXPECT_EQ(lib_->AvailableStore().Record(0), PackVoice(UnpackVoice(TestVoice(5, "E.PIANO"))));
    EXPECT_EQ(refreshes_, 1);
}

TEST_F(ImportTest, FourOperatorSingleIsConvertedAndAdded) {
    const auto dump = Write("dx21.syx", FourOpSingleDump("FOUR OP 1"));
    EXPECT_EQ(Import(dump), ImportResult::Read);
    EXPECT_EQ(Labels(), (std::vector<std::string>{"[001] FOUR OP 1 "}));
}

TEST_F(ImportTest, NumbersContinueFromTheCountOfTheList) {
    const auto dump = Write("bank.syx", Dx7BulkDump(DistinctVoices()));
    Import(dump);
    Import(dump);
    ASSERT_EQ(available_.Count(), 64);
    EXPECT_EQ(available_.Label(32), "[033] VOICE 1   ");
    EXPECT_EQ(LastLabel(), "[064] VOICE 32  ");

    // After removals the count, not the highest number, gives the next one.
    lib_->AvailableStore().Remove(0);
    lib_->AvailableStore().Remove(0);
    Import(Write("one.syx", Dx7SingleDump(40, "ANOTHER")));
    EXPECT_EQ(LastLabel(), "[063] ANOTHER   ");
}

// ---- failures before any voice ----------------------------------------------------------

std::string NotRegularReport(const std::filesystem::path& path) {
    return "\n***ERROR - " + PathText(path) + " is not a regular file\r\n";
}

struct UnreadableCase {
    const char* name;
    std::filesystem::path (*make)(const std::filesystem::path& folder);
    ImportResult result;
    std::function<std::string(const std::filesystem::path&)> report;  // after the opening line
    friend void PrintTo(const UnreadableCase& c, std::ostream* os) { *os << c.name; }
};

class Unreadable : public ImportTest, public ::testing::WithParamInterface<UnreadableCase> {};

TEST_P(Unreadable, ReportsAndAddsNothing) {
    const UnreadableCase& c = GetParam();
    const std::filesystem::path path = c.make(folder_);
    EXPECT_EQ(Import(path), c.result);
    EXPECT_EQ(Transcript(), std::string(kStart) + Opening(path) + c.report(path));
    EXPECT_EQ(available_.Count(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Unreadable,
    ::testing::Values(
        UnreadableCase{"Missing",
                       [](const std::filesystem::path& folder) { return folder / "missing.syx"; },
                       ImportResult::CannotOpen,
                       [](const std::filesystem::path& path) {
                           return "\n***ERROR - Unable to open file '" + PathText(path) + "'\r\n";
                       }},
        // Anything but a regular file is refused before it is read: a FIFO would block.
        UnreadableCase{"Folder",
                       [](const std::filesystem::path& folder) {
                           std::filesystem::create_directory(folder / "folder.syx");
                           return folder / "folder.syx";
                       },
                       ImportResult::CannotOpen, NotRegularReport},
#ifndef _WIN32
        UnreadableCase{"Fifo",
                       [](const std::filesystem::path& folder) {
                           ::mkfifo((folder / "f.syx").c_str(), 0644);
                           return folder / "f.syx";
                       },
                       ImportResult::CannotOpen, NotRegularReport},
        UnreadableCase{"LinkToAFifo",
                       [](const std::filesystem::path& folder) {
                           ::mkfifo((folder / "f").c_str(), 0644);
                           std::filesystem::create_symlink(folder / "f", folder / "link.syx");
                           return folder / "link.syx";
                       },
                       ImportResult::CannotOpen, NotRegularReport},
        UnreadableCase{
            "Device",
            [](const std::filesystem::path&) { return std::filesystem::path("/dev/null"); },
            ImportResult::CannotOpen, NotRegularReport},
#endif
        UnreadableCase{"Empty",
                       [](const std::filesystem::path& folder) {
                           return testing::WriteBytes(folder / "empty.syx", Bytes{});
                       },
                       ImportResult::NotRead,
                       [](const std::filesystem::path&) {
                           return std::string("**** Not a MIDI Sysex file\r\n");
                       }},
        UnreadableCase{"UnsupportedFormat",
                       [](const std::filesystem::path& folder) {
                           return testing::WriteBytes(folder / "fmt2.syx",
                                                      Bytes{0xF0, 0x43, 0x00, 0x02, 0x00, 0xF7});
                       },
                       ImportResult::NotRead,
                       [](const std::filesystem::path&) {
                           return std::string(kChannel1) +
                                  "Invalid or Unsupported Voice Dump format\r\n";
                       }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WorkBuffers, RefusedBufferIsReportedAndTheRestNotAsked) {
    struct Case {
        std::size_t refused;
        const char* message;
    };
    for (const Case c : {Case{kInputBufferSize, "*** Unable to allocate input buffer\r\n"},
                         Case{kOutputBufferSize, "*** Unable to allocate output buffer\r\n"},
                         Case{kNameBufferSize, "*** Unable to allocate Name buffer\r\n"}}) {
        TextPane pane;
        OutputSink sink(pane);
        std::vector<std::size_t> asked;
        const auto buffers = ObtainWorkBuffers(sink, [&](std::size_t size) {
            asked.push_back(size);
            return size == c.refused ? nullptr : AllocateBuffer(size);
        });
        EXPECT_FALSE(buffers);
        EXPECT_EQ(pane.Transcript(), c.message);
        EXPECT_EQ(asked.back(), c.refused) << "buffers are asked for in order, none after";
    }
    TextPane pane;
    OutputSink sink(pane);
    const auto buffers = ObtainWorkBuffers(sink);
    ASSERT_TRUE(buffers);
    EXPECT_TRUE(buffers->input && buffers->output && buffers->names);
    EXPECT_EQ(pane.Transcript(), "");
}

// ---- dumps too short for their voice data -----------------------------------------------

Bytes Cut(Bytes dump, std::size_t keep) {
    dump.resize(keep);
    dump.push_back(kSysExEnd);
    return dump;
}

struct ShortCase {
    const char* name;
    Bytes dump;
    int added;  // -1: refused with the too-short message
    friend void PrintTo(const ShortCase& c, std::ostream* os) { *os << c.name; }
};

class ShortDump : public ImportTest, public ::testing::WithParamInterface<ShortCase> {};

TEST_P(ShortDump, IsRefusedAfterTheNameFileLinesUnlessItsVoicesAreAllThere) {
    const ShortCase& c = GetParam();
    const auto path = Write("short.syx", c.dump);
    WriteText("short.txt", "01 - NAMED\r\n");
    EXPECT_EQ(Import(path), c.added < 0 ? ImportResult::NotRead : ImportResult::Read);
    if (c.added < 0) {
        EXPECT_PRED2(EndsWith, Transcript(),
                     NameFileLine("short.txt") + kNamesRead + TooShort(c.dump.size()));
        EXPECT_EQ(available_.Count(), 0);
    } else {
        EXPECT_EQ(available_.Count(), c.added);
        EXPECT_EQ(Transcript().find("too short"), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShortDump,
    ::testing::Values(
        ShortCase{"Dx7SingleCutInItsVoice", Cut(Dx7SingleDump(1, "X"), 100), -1},
        ShortCase{"Dx7SingleOneByteShort", Cut(Dx7SingleDump(1, "X"), 159), -1},
        ShortCase{"Dx7SingleWithoutChecksum", Cut(Dx7SingleDump(1, "X"), 161), 1},
        ShortCase{"FourOpSingleCutInItsVoice", Cut(FourOpSingleDump("X"), 60), -1},
        ShortCase{"FourOpSingleWithoutChecksum", Cut(FourOpSingleDump("X"), 99), 1},
        ShortCase{"Dx7BulkOfFiveBytes", {0xF0, 0x43, 0x00, 0x09, 0xF7}, -1},
        ShortCase{"Dx7BulkCutInVoice32", Cut(Dx7BulkDump(DistinctVoices()), 4000), -1},
        ShortCase{"Dx7BulkWithoutChecksum", Cut(Dx7BulkDump(DistinctVoices()), 4102), 32},
        ShortCase{"FourOpBulkCutInVoice2", Cut(Bytes{0xF0, 0x43, 0x00, 0x04, 0x20, 0x00}, 200),
                  -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ImportTest, SecondGenerationDumpCutShortAddsNothing) {
    Bytes dump = {0xF0, 0x43, 0x00, 0x7E, 0x00, 0x21};
    dump.insert(dump.end(), kSecondGenHeader.begin(), kSecondGenHeader.end());
    dump.push_back(kSysExEnd);
    EXPECT_EQ(Import(Write("tx.syx", dump)), ImportResult::NotRead);
    EXPECT_EQ(available_.Count(), 0);
    EXPECT_PRED2(EndsWith, Transcript(),
                 NameFileLine("tx.txt") +
                     Format("**** File size (%d) is too small for 2Gen Additional + Standard "
                            "Voice Params\r\n",
                            static_cast<int>(dump.size())));
}

// ---- name files -------------------------------------------------------------------------

struct LookupCase {
    const char* name;
    std::string text;
    int voice;
    std::optional<std::string> found;
    friend void PrintTo(const LookupCase& c, std::ostream* os) { *os << c.name; }
};

class Lookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(Lookup, FindsTheNameAfterTheFirstKey) {
    const LookupCase& c = GetParam();
    const Bytes text(c.text.begin(), c.text.end());
    const auto name = LookupVoiceName(text, c.voice);
    ASSERT_EQ(name.has_value(), c.found.has_value());
    if (name) {
        EXPECT_EQ(Text(*name), *c.found);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Lookup,
    ::testing::Values(
        LookupCase{"CrLfEndsTheName", "01 - BRASS 1\r\n02 - E.PIANO\r\n", 2, "E.PIANO"},
        LookupCase{"LfOnlyRunsOnForTenBytes", "01 - BASS\n02 - LEAD\n", 1, "BASS\n02 - "},
        LookupCase{"FourteenCharactersCutToTen", "03 - ABCDEFGHIJKLMN\r\n", 3, "ABCDEFGHIJ"},
        LookupCase{"CrAfterNineBytes", "03 - ABCDEFGHI\r\n", 3, "ABCDEFGHI"},
        LookupCase{"EmptyName", "05 - \r\n06 - X\r\n", 5, ""},
        LookupCase{"KeyInTheHeaderIsPassedBy",
                   "-------------\r\n  Sysex File : Bank 01 - Brass.syx\r\n  Patch File : Bank "
                   "01 - Brass.txt\r\n-------------\r\n\r\n     Patches\r\n=================\r\n"
                   "01 - REAL\r\n",
                   1, "REAL"},
        LookupCase{"HeaderCutAfterTheRowOfEquals",
                   "  Sysex File : x01 - y.syx\r\n=================\r\n01 - REAL\r\n", 1, "REAL"},
        LookupCase{"HeaderWithoutPatchesEndsAtTheSecondDashes",
                   "-------------\r\n  Sysex File : 01 - y.syx\r\n-------------\r\n01 - REAL\r\n",
                   1, "REAL"},
        LookupCase{"HeaderNeverClosedHasNoNames", "-------------\r\n  Sysex File : 01 - y.syx\r\n",
                   1, std::nullopt},
        LookupCase{"FirstOccurrenceWins", "07 - ONE\r\n07 - TWO\r\n", 7, "ONE"},
        LookupCase{"TwoDigitNumber", "12 - TWELVE\r\n", 12, "TWELVE"},
        LookupCase{"TextEndsInTheName", "09 - AB", 9, "AB"},
        LookupCase{"TextEndsAtTheKey", "09 - ", 9, ""},
        LookupCase{"BytesNotDecoded", "01 - \xC3\x89TOILE\r\n", 1, "\xC3\x89TOILE"},
        LookupCase{"KeyAbsent", "01 - A\r\n", 2, std::nullopt},
        LookupCase{"KeyNeedsBothDigits", "1 - A\r\n", 1, std::nullopt},
        LookupCase{"EmptyText", "", 1, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

struct OwnerCase {
    const char* name;
    const char* check;  // the dump check line's value, or null for a header without one
    bool checkOfThisDump;
    bool namesTaken;
};

TEST_F(ImportTest, NameFileSavedWithAnotherDumpIsReportedAndIgnored) {
    const Bytes dump = Dx7BulkDump(DistinctVoices(2));
    const std::string own = DumpFingerprint(dump);
    const OwnerCase cases[] = {
        {"older name file without a check", nullptr, false, true},
        {"check of this dump", "", true, true},
        {"check of another dump", "0123456789ABCDEF", false, false},
        {"check cut short", "0123", false, false},
    };
    for (const OwnerCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text =
            "-------------\r\n  Sysex File : bank.syx\r\n  Patch File : bank.txt\r\n";
        if (c.check != nullptr)
            text += std::string(kDumpCheckKey) + (c.checkOfThisDump ? own : c.check) + "\r\n";
        text += "-------------\r\n\r\n     Patches\r\n=================\r\n01 - NAMED\r\n";
        WriteText("bank.txt", text);
        const std::size_t before = Transcript().size();
        Import(Write("bank.syx", dump));
        const std::string mismatch = "**** " + PathText(folder_ / "bank.txt") +
                                     " was saved with another dump: its names are ignored\r\n";
        EXPECT_EQ(Transcript().find(mismatch, before) != std::string::npos, !c.namesTaken);
        EXPECT_EQ(available_.Label(available_.Count() - 2).substr(6),
                  c.namesTaken ? "NAMED" : "VOICE 1   ");
    }
}

TEST_F(ImportTest, NameFileIsSearchedInItsFirst1024BytesOnly) {
    std::string text(1000, 'x');
    text += "\r\n01 - FIRST\r\n";  // ends at byte 1014
    text += "02 - SECOND\r\n";     // its name crosses byte 1024
    text += "03 - THIRD\r\n";      // wholly beyond
    ASSERT_EQ(text.find("SECOND") + 5, 1024u);
    WriteText("bank.txt", text);
    Import(Write("bank.syx", Dx7BulkDump(DistinctVoices(3))));
    EXPECT_EQ(Labels(),
              (std::vector<std::string>{"[001] FIRST", "[002] SECON", "[003] VOICE 3   "}));
}

TEST_F(ImportTest, EmptyNameFileIsReadAndGivesNoNames) {
    WriteText("bank.txt", "");
    Import(Write("bank.syx", Dx7BulkDump(DistinctVoices(1))));
    EXPECT_PRED2(EndsWith, Transcript(), NameFileLine("bank.txt") + kNamesRead);
    EXPECT_EQ(Labels(), (std::vector<std::string>{"[001] VOICE 1   "}));
}

TEST_F(ImportTest, NameFileIsFoundUpToTheFirstDotOfTheDumpName) {
    WriteText("bank.txt", "01 - FROM BANK\r\n");
    Import(Write("bank.new.syx", Dx7BulkDump(DistinctVoices(1))));
    EXPECT_EQ(Labels(), (std::vector<std::string>{"[001] FROM BANK"}));
}

TEST_F(ImportTest, SingleVoiceAlwaysTakesTheNameOfVoice1) {
    WriteText("one.txt", "02 - TWO\r\n01 - ONE\r\n");
    Import(Write("one.syx", Dx7SingleDump(3, "OWN")));
    EXPECT_EQ(Labels(), (std::vector<std::string>{"[001] ONE"}));
    EXPECT_EQ(Text(std::span(lib_->AvailableStore().Record(0)).subspan(packed::kName)),
              std::string("ONE\0\0\0\0\0\0\0", kNameLength));
}

TEST_F(ImportTest, NameBytesAbove0x7FShowOneCharacterEach) {
    // "É" written as UTF-8 comes back as two characters, one per byte.
    WriteText("bank.txt", "01 - \xC3\x89TOILE\r\n");
    Import(Write("bank.syx", Dx7BulkDump(DistinctVoices(1))));
    EXPECT_EQ(Labels(), (std::vector<std::string>{"[001] \u00C3\u2030TOILE"}));
}

#ifndef _WIN32
TEST_F(ImportTest, NameFileThatIsNoRegularFileIsRefusedByBothReaders) {
    ::mkfifo((folder_ / "one.txt").c_str(), 0644);  // read, it would block
    std::filesystem::create_directory(folder_ / "bank.txt");
    const auto refused = [&](const char* name) {
        return NameFileLine(name) + "**** " + PathText(folder_ / name) +
               " is not a regular file: no names read from it\r\n";
    };
    Import(Write("one.syx", Dx7SingleDump(1, "OWN")));
    EXPECT_PRED2(EndsWith, Transcript(), refused("one.txt"));
    Import(Write("bank.syx", Dx7BulkDump(DistinctVoices(1))));
    EXPECT_PRED2(EndsWith, Transcript(), refused("bank.txt"));
    EXPECT_EQ(Labels(), (std::vector<std::string>{"[001] OWN       ", "[002] VOICE 1   "}));
}

TEST_F(ImportTest, PathTooLongForANameFileKeepsTheVoicesOwnNames) {
    std::filesystem::path deep = folder_;
    while (deep.native().size() <= kMaxResolvedPathLength)
        deep /= std::string(100, 'd');
    std::filesystem::create_directories(deep);
    const auto dump = deep / "bank.syx";
    testing::WriteText(deep / "bank.txt", "01 - FROM FILE\r\n");
    testing::WriteBytes(dump, Dx7BulkDump(DistinctVoices(1)));

    EXPECT_EQ(Import(dump), ImportResult::Read);
    EXPECT_PRED2(EndsWith, Transcript(),
                 std::string(kBulkAnnouncement) +
                     "*** Unable to get the full path of the file - patch name file not read\r\n");
    EXPECT_EQ(Labels(), (std::vector<std::string>{"[001] VOICE 1   "}));
}
#endif

// ---- which voices are kept --------------------------------------------------------------

TEST_F(ImportTest, SavedSetOfThreeImportsItsThreeVoices) {
    Import(Write("set.syx", Dx7BulkDump(DistinctVoices(3))));
    EXPECT_EQ(available_.Count(), 3);
}

TEST_F(ImportTest, SkipsInitVoicesAndEmptySlotsSilently) {
    std::vector<PackedVoice> voices = {
        TestVoice(1, "INIT VOICE"),  TestVoice(2, "INIT VOIC "),
        TestVoice(3, "init voice"),  TestVoice(4, "INIT VOICES"),  // cut to ten bytes: INIT VOICE
        TestVoice(5, " INIT VOICE"), PackedVoice{},
        TestVoice(6, "KEPT")};
    voices[5].fill(kFiller);
    Import(Write("bank.syx", Dx7BulkDump(voices)));
    EXPECT_EQ(Labels(), (std::vector<std::string>{"[001] INIT VOIC ", "[002] init voice",
                                                  "[003]  INIT VOIC", "[004] KEPT      "}));

    const std::size_t before = Transcript().size();
    UnpackedVoice empty;
    empty.fill(kFiller);
    const auto emptyPath = Write("empty.syx", Dx7SingleDump(empty));
    const auto initPath = Write("init.syx", Dx7SingleDump(7, "INIT VOICE"));
    Import(emptyPath);
    Import(initPath);
    EXPECT_EQ(available_.Count(), 4);
    EXPECT_EQ(refreshes_, 0);
    EXPECT_EQ(Transcript().substr(before), std::string(kStart) + Opening(emptyPath) + kChannel1 +
                                               kSingleAnnouncement + NameFileLine("empty.txt") +
                                               kStart + Opening(initPath) + kChannel1 +
                                               kSingleAnnouncement + NameFileLine("init.txt"));
}

struct RepeatCase {
    const char* name;
    void (*prepare)(std::vector<PackedVoice>& voices, PatchLibrary& lib);
    std::vector<int> missing;  // voice numbers not imported
    friend void PrintTo(const RepeatCase& c, std::ostream* os) { *os << c.name; }
};

class RepeatedVoice : public ImportTest, public ::testing::WithParamInterface<RepeatCase> {};

void SameParameters(std::vector<PackedVoice>& voices, int voice, int asVoice) {
    auto& target = voices[static_cast<std::size_t>(voice - 1)];
    const auto& source = voices[static_cast<std::size_t>(asVoice - 1)];
    std::copy(source.begin(), source.begin() + packed::kName, target.begin());
}

TEST_P(RepeatedVoice, From21OnIsSkippedWhenItRepeatsTheVoiceBefore) {
    std::vector<PackedVoice> voices = DistinctVoices();
    GetParam().prepare(voices, *lib_);
    Import(Write("bank.syx", Dx7BulkDump(voices)));

    std::vector<std::string> expected;
    for (int n = 1; n <= 32; ++n) {
        const auto& missing = GetParam().missing;
        if (std::find(missing.begin(), missing.end(), n) != missing.end())
            continue;
        // The voices of DistinctVoices are named "VOICE n", blank-padded to ten characters.
        char label[32];
        std::snprintf(label, sizeof label, "[%03d] VOICE %-4d",
                      static_cast<int>(expected.size()) + 1, n);
        expected.push_back(label);
    }
    EXPECT_EQ(Labels(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RepeatedVoice,
    ::testing::Values(
        RepeatCase{"AllDistinct", [](std::vector<PackedVoice>&, PatchLibrary&) {}, {}},
        RepeatCase{"Voices21To32OneVoiceUnderTwelveNames",
                   [](std::vector<PackedVoice>& v, PatchLibrary&) {
                       for (int n = 22; n <= 32; ++n)
                           SameParameters(v, n, 21);
                   },
                   {22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32}},
        RepeatCase{"Voice21RepeatingVoice20",
                   [](std::vector<PackedVoice>& v, PatchLibrary&) { SameParameters(v, 21, 20); },
                   {21}},
        RepeatCase{"RepeatsAmongVoices1To20Kept",
                   [](std::vector<PackedVoice>& v, PatchLibrary&) {
                       SameParameters(v, 2, 1);
                       SameParameters(v, 20, 19);
                   },
                   {}},
        RepeatCase{"RepeatOfASkippedVoice",
                   [](std::vector<PackedVoice>& v, PatchLibrary&) {
                       std::copy_n(kInitVoiceName.begin(), kNameLength,
                                   v[23].begin() + packed::kName);
                       SameParameters(v, 25, 24);
                   },
                   {24, 25}},
        RepeatCase{"RepeatOnlyOfAnEarlierVoiceKept",
                   [](std::vector<PackedVoice>& v, PatchLibrary&) { SameParameters(v, 23, 21); },
                   {}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the entry limit and selection ------------------------------------------------------

struct LimitCase {
    const char* name;
    int present;
    Bytes dump;
    int added;
    bool message;
    friend void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }
};

class EntryLimit : public ImportTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(EntryLimit, StopsAt1024Entries) {
    const LimitCase& c = GetParam();
    Preload(c.present);
    Import(Write("bank.syx", c.dump));
    EXPECT_EQ(available_.Count(), c.present + c.added);
    EXPECT_EQ(Occurrences(Transcript(), kEntryLimit), c.message ? 1 : 0);
    EXPECT_EQ(EndsWith(Transcript(), kEntryLimit), c.message) << "the message ends the import";
    if (c.added > 0) {
        const int last = c.present + c.added;
        EXPECT_EQ(LastLabel().substr(0, last >= 1000 ? 7 : 6), Format("[%03d] ", last));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EntryLimit,
    ::testing::Values(
        LimitCase{"BulkInto1000Adds24", 1000, Dx7BulkDump(DistinctVoices()), 24, true},
        LimitCase{"BulkInto992FillsExactly", 992, Dx7BulkDump(DistinctVoices()), 32, false},
        LimitCase{"MessageEvenWhenTheRestWouldBeSkipped", 1023, Dx7BulkDump(DistinctVoices(1)), 1,
                  true},
        LimitCase{"BulkIntoAFullList", 1024, Dx7BulkDump(DistinctVoices()), 0, true},
        LimitCase{"SingleMakesThe1024th", 1023, Dx7SingleDump(1, "LAST"), 1, false},
        LimitCase{"SingleIntoAFullList", 1024, Dx7SingleDump(1, "LAST"), 0, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ImportTest, RefusingListSkipsTheVoiceAndLeavesTheStore) {
    MemoryPatchList refusing(2);
    PatchLibrary lib(refusing, set_, sink_);
    ImportDumpFile(lib, Write("bank.syx", Dx7BulkDump(DistinctVoices(3))));
    EXPECT_EQ(refusing.Count(), 2);
    EXPECT_EQ(lib.AvailableStore().Count(), 2);
}

struct SelectionCase {
    const char* name;
    bool autoSelect;
    int present;
    Bytes dump;
    std::vector<int> selected;
    friend void PrintTo(const SelectionCase& c, std::ostream* os) { *os << c.name; }
};

class AutoSelection : public ImportTest, public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(AutoSelection, SelectsTheNewEntries) {
    const SelectionCase& c = GetParam();
    lib_->settings.autoSelectLoaded = c.autoSelect;
    Preload(c.present);
    available_.Select(0);
    Import(Write("bank.syx", c.dump));
    EXPECT_EQ(available_.SelectedPositions(), c.selected);
}

Bytes EmptyBulk() {
    return Dx7BulkDump({});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AutoSelection,
    ::testing::Values(
        SelectionCase{
            "BulkSelectsExactlyItsEntries", true, 3, Dx7BulkDump(DistinctVoices(3)), {3, 4, 5}},
        SelectionCase{"BulkAddingNothingLeavesNoneSelected", true, 3, EmptyBulk(), {}},
        SelectionCase{"BulkStoppedByTheLimitSelectsWhatItAdded",
                      true,
                      1022,
                      Dx7BulkDump(DistinctVoices(3)),
                      {1022, 1023}},
        SelectionCase{"SingleSelectsOnlyItsEntry", true, 3, Dx7SingleDump(1, "ONE"), {3}},
        SelectionCase{
            "SkippedSingleLeavesTheSelection", true, 3, Dx7SingleDump(1, "INIT VOICE"), {0}},
        SelectionCase{"OffLeavesTheSelection", false, 3, Dx7BulkDump(DistinctVoices(3)), {0}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvane::import_test
