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
