#include "app/dx9_marks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/entry_label.h"
#include "library/patch_list.h"
#include "support/store_entries.h"
#include "voice/dx9.h"

namespace korvane {
namespace {

constexpr std::size_t kAlgorithmByte = 110;

// A voice the DX9 loads as its algorithm 5 and changes nothing in.
PackedVoice Ready() {
    PackedVoice voice = Dx9RoundTrip(PackedVoice{}, 1);
    voice[kAlgorithmByte] = 4;
    return voice;
}

PackedVoice WithByte(PackedVoice voice, std::size_t offset, std::uint8_t value) {
    voice[offset] = value;
    return voice;
}

struct MarkCase {
    const char* name;
    PackedVoice voice;
    bool refused;
    std::string tooltip;
    friend void PrintTo(const MarkCase& c, std::ostream* os) { *os << c.name; }
};

class Dx9MarkTexts : public ::testing::TestWithParam<MarkCase> {};

TEST_P(Dx9MarkTexts, SayWhyOrWhatChanges) {
    const EntryMark mark = Dx9MarkOf(GetParam().voice);
    EXPECT_EQ(mark.refused, GetParam().refused);
    EXPECT_EQ(mark.tooltip, GetParam().tooltip);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Dx9MarkTexts,
    ::testing::Values(
        MarkCase{"Refused", WithByte(Ready(), kAlgorithmByte, 17), true,
                 "Algorithm 18: the DX9 cannot load this voice"},
        MarkCase{"RefusedOutOfRangeByte", WithByte(Ready(), kAlgorithmByte, 0x7F), true,
                 "Algorithm 128: the DX9 cannot load this voice"},
        MarkCase{"LoadsUnchanged", Ready(), false,
                 "Loads as DX9 algorithm 5; the DX9 keeps it unchanged"},
        MarkCase{"LoadsChanged", WithByte(WithByte(Ready(), 102, 0), 117, 40), false,
                 "Loads as DX9 algorithm 5. The DX9 changes it:\n"
                 "- pitch envelope is ignored\n"
                 "- at +1 octave or more the DX9 replaces the LFO wave and pitch modulation "
                 "sensitivity"}),
    [](const auto& info) { return std::string(info.param.name); });

// A store whose entries named R... the DX9 refuses and whose others it loads.
struct Store {
    explicit Store(const std::string& kinds) {
        for (std::size_t i = 0; i < kinds.size(); ++i) {
            const bool refused = kinds[i] == 'R';
            testing::AddEntry(
                own.store, static_cast<int>(i) + 1,
                std::string(refused ? "REFUSED " : "READY ") + std::to_string(i + 1) + "  ",
                refused ? WithByte(Ready(), kAlgorithmByte, 1) : Ready());
        }
    }
    PatchStore& Ref() { return own.store; }
    testing::OwnStore own;
};

TEST(Dx9Marks, OneForEachEntry) {
    Store store("LRL");
    const std::vector<EntryMark> marks = Dx9Marks(store.Ref());
    ASSERT_EQ(marks.size(), 3u);
    EXPECT_FALSE(marks[0].refused);
    EXPECT_TRUE(marks[1].refused);
}

FitReport FittedReport(int lossAfterHundredths) {
    FitReport report;
    report.outcome = FitOutcome::Fitted;
    report.dx7Algorithm = 18;
    report.dx9Algorithm = 3;
    report.kept = {{1, 1}, {3, 2}, {2, 3}, {5, 4}};
    report.dropped = {{4, 71}, {6, 47}};
    report.lossBefore = 0.61;
    report.lossAfter = lossAfterHundredths / 100.0;
    return report;
}

TEST(Dx9Marks, AFittedEntryCarriesItsReportWhereverItGoes) {
    Store store("RRL");
    Entry fitted = store.Ref()[0];
    fitted.original = OriginalVoice{fitted.record, fitted.name};
    fitted.record = Ready();
    fitted.fit = FittedReport(14);
    store.Ref().Replace(0, fitted);

    Dx9MarkCache cache;
    std::vector<EntryMark> marks = cache.Marks(store.Ref());
    ASSERT_EQ(marks.size(), 3u);
    EXPECT_EQ(marks, Dx9Marks(store.Ref()));
    EXPECT_EQ(marks[0], (EntryMark{false,
                                   "Fitted to the DX9:\n"
                                   "- DX7 algorithm 18 \u2192 DX9 algorithm 3\n"
                                   "- kept operators 1, 3, 2, 5 as DX9 operators 1\u20134\n"
                                   "- dropped 4 (level 71), 6 (level 47)\n"
                                   "- loss 0.61 \u2192 0.14",
                                   true}));
    EXPECT_EQ(marks[1], Dx9MarkOf(store.Ref().Record(1))) << "another entry keeps the verdict";
    EXPECT_FALSE(marks[2].fitted) << "the same record in another entry is not the fitted one";

    // Moved: the mark goes with the entry.
    testing::AddEntry(store.Ref(), 9, "NEW", Ready());
    const Entry moved = store.Ref()[0];
    store.Ref().Remove(0);
    store.Ref().Insert(2, moved);
    marks = cache.Marks(store.Ref());
    EXPECT_TRUE(marks[2].fitted);
    EXPECT_EQ(marks, Dx9Marks(store.Ref()));

    // Its record replaced without a fit: the verdict again, made afresh for the new record.
    Entry edited = store.Ref()[2];
    edited.record = WithByte(Ready(), kAlgorithmByte, 17);
    edited.fit.reset();
    store.Ref().Replace(2, edited);
    marks = cache.Marks(store.Ref());
    EXPECT_FALSE(marks[2].fitted);
    EXPECT_EQ(marks[2], Dx9MarkOf(edited.record));
}

TEST(Dx9Marks, RefusedPositionsOfASelection) {
    Store store("LRLR");
    EXPECT_EQ(Dx9RefusedPositions(store.Ref(), {0, 1, 3, 7, -1}), (std::vector<int>{1, 3}));
    EXPECT_TRUE(Dx9RefusedPositions(store.Ref(), {0, 2}).empty());
}

struct QuestionCase {
    const char* name;
    std::string kinds;
    std::vector<int> positions;
    std::optional<std::string> text;
    friend void PrintTo(const QuestionCase& c, std::ostream* os) { *os << c.name; }
};

class Dx9Question : public ::testing::TestWithParam<QuestionCase> {};

TEST_P(Dx9Question, NamesTheRefusedEntriesOfTheSelection) {
    Store store(GetParam().kinds);
    EXPECT_EQ(Dx9RefusalQuestion(store.Ref(), GetParam().positions), GetParam().text);
}

constexpr std::string_view kFitThem =
    "\r\nFit them to the DX9 before sending, or send them as they are ?";

std::string TwelveRefusedText() {
    std::string text = "The DX9 cannot load 12 of these voices and will ignore them:\r\n";
    for (int i = 2; i <= 11; ++i)
        text += EntryLabel(i, "REFUSED " + std::to_string(i)) + "\r\n";
    return text + "and 2 more\r\n" + std::string(kFitThem);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Dx9Question,
    ::testing::Values(
        QuestionCase{"AllLoadAsksNothing", "LLR", {0, 1}, std::nullopt},
        QuestionCase{"OneRefused",
                     "LRL",
                     {0, 1, 2},
                     "The DX9 cannot load this voice and will ignore it:\r\n"
                     "[002] REFUSED 2\r\n\r\nFit it to the DX9 before sending, or send it as "
                     "it is ?"},
        QuestionCase{"TwoRefused",
                     "RLR",
                     {0, 1, 2},
                     "The DX9 cannot load 2 of these voices and will ignore them:\r\n"
                     "[001] REFUSED 1\r\n[003] REFUSED 3\r\n" +
                         std::string(kFitThem)},
        QuestionCase{"TenNamesThenHowManyMore",
                     "LRRRRRRRRRRRRL",
                     {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13},
                     TwelveRefusedText()},
        QuestionCase{"PositionsOutsideTheStoreAreSkipped", "R", {-1, 5}, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvane
