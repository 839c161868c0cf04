#include "library/entry_label.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "library/patch_list.h"

namespace korvane {
namespace {

TEST(EntryLabel, NumbersWithAtLeastThreeDigits) {
    EXPECT_EQ(EntryLabel(7, "BRASS 1"), "[007] BRASS 1");
    EXPECT_EQ(EntryLabel(1024, "X"), "[1024] X");
    EXPECT_EQ(EntryLabel(1, ""), "[001] ");
}

struct ParseCase {
    const char* name;
    std::string label;
    std::optional<std::string> prefix;  // nothing: the parse fails
    std::string parsedName;
    friend void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }
};

class ParseLabel : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseLabel, SplitsPrefixAndName) {
    const ParseCase& c = GetParam();
    const std::optional<ParsedLabel> parsed = ParseEntryLabel(c.label);
    ASSERT_EQ(parsed.has_value(), c.prefix.has_value());
    if (!parsed)
        return;
    EXPECT_EQ(parsed->prefix, *c.prefix);
    EXPECT_EQ(parsed->name, c.parsedName);
}

const std::string k70Letters(70, 'A');
std::string Repeat(std::string_view piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParseLabel,
    ::testing::Values(ParseCase{"MadeLabel", "[007] BRASS 1", "[007]", "BRASS 1"},
                      ParseCase{"FourDigitNumber", "[1024] LAST", "[1024]", "LAST"},
                      ParseCase{"TrailingBlanksKept", "[001] BRASS   1 ", "[001]", "BRASS   1 "},
                      ParseCase{"EmptyName", "[004] ", "[004]", ""},
                      ParseCase{"BracketInNameCutsIt", "[003] A]B", "[003]", "A"},
                      ParseCase{"CappedAt63Characters", "[003] " + k70Letters, "[003]",
                                std::string(63, 'A')},
                      ParseCase{"CapCountsCharactersNotBytes", "[003] " + Repeat("\u00E9", 70),
                                "[003]", Repeat("\u00E9", 63)},
                      ParseCase{"NoBracketFails", "BRASS 1", std::nullopt, ""},
                      ParseCase{"NothingAfterBracketFails", "[007]", std::nullopt, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ParseLabel, ReadsTheLabelOfAListEntry) {
    MemoryPatchList list;
    list.Append("[001] ONE");
    list.Append("[009] NINE");
    const std::optional<ParsedLabel> parsed = ParseEntryLabel(list, 1);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->prefix, "[009]");
    EXPECT_EQ(parsed->name, "NINE");
    EXPECT_FALSE(ParseEntryLabel(list, 2));
}

struct DeriveCase {
    const char* name;
    std::filesystem::path dump;
    std::filesystem::path names;
    friend void PrintTo(const DeriveCase& c, std::ostream* os) { *os << c.name; }
};

class DeriveNameFile : public ::testing::TestWithParam<DeriveCase> {};

TEST_P(DeriveNameFile, CutsTheLastComponentAtItsFirstDot) {
    EXPECT_EQ(DeriveNameFilePath(GetParam().dump).native(), GetParam().names.native());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeriveNameFile,
    ::testing::Values(
#ifdef _WIN32
        DeriveCase{"Backslashes", "C:\\v1.2\\my.bank.syx", "C:\\v1.2\\my.txt"},
        DeriveCase{"ForwardSlashes", "C:/v1.2/bank.syx", "C:/v1.2/bank.txt"},
        DeriveCase{"MixedSeparators", "C:\\v1.2/x.y\\bank", "C:\\v1.2/x.y\\bank.txt"},
        DeriveCase{"LongPathPrefix", "\\\\?\\C:\\banks\\bank.syx", "\\\\?\\C:\\banks\\bank.txt"},
#else
        DeriveCase{"BackslashIsNoSeparator", "/d/a.b\\bank.syx", "/d/a.txt"},
#endif
        DeriveCase{"Extension", "/banks/bank.syx", "/banks/bank.txt"},
        DeriveCase{"FirstDotOfTheName", "/banks/my.bank.syx", "/banks/my.txt"},
        DeriveCase{"NoDot", "/banks/bank", "/banks/bank.txt"},
        DeriveCase{"DotInFolderNeverCut", "/v1.2/bank", "/v1.2/bank.txt"},
        DeriveCase{"DotsInFolderAndName", "/v1.2/bank.new.syx", "/v1.2/bank.txt"},
        DeriveCase{"TrailingDot", "/banks/bank.", "/banks/bank.txt"},
        DeriveCase{"LeadingDot", "/banks/.syx", "/banks/.txt"},
        DeriveCase{"BareName", "bank.syx", "bank.txt"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvane
