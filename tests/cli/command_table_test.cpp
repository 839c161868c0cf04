// The command table: every command answers --help with its own usage and the shared option
// parser's errors, and the program's usage lists them all.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <sstream>
#include <string>

#include "cli/cli_common.h"
#include "cli/commands.h"

namespace korvane::cli {
namespace {

TEST(CommandTable, EveryCommandPrintsItsUsageForHelpAndSucceeds) {
    for (const CommandSpec* command : Commands()) {
        SCOPED_TRACE(std::string(command->name));
        for (const Args& args : {Args{"--help"}, Args{"-h"}, Args{"--json", "--help", "x.syx"}}) {
            std::ostringstream out;
            std::ostringstream err;
            EXPECT_EQ(command->run(args, out, err), 0);
            EXPECT_EQ(out.str(), command->usage);
            EXPECT_EQ(err.str(), "");
        }
    }
}

TEST(CommandTable, EveryCommandRefusesAnUnknownOptionWithItsUsage) {
    for (const CommandSpec* command : Commands()) {
        SCOPED_TRACE(std::string(command->name));
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(command->run({"--bogus"}, out, err), 2);
        EXPECT_EQ(err.str(), "korvane-cli " + std::string(command->name) +
                                 ": unknown option --bogus\n" + std::string(command->usage));
    }
}

TEST(CommandTable, NamesAreFoundOnceAndTheProgramUsageListsEach) {
    std::set<std::string_view> names;
    const std::string usage = ProgramUsage();
    for (const CommandSpec* command : Commands()) {
        EXPECT_TRUE(names.insert(command->name).second) << command->name;
        EXPECT_EQ(FindCommand(command->name), command);
        EXPECT_NE(usage.find("korvane-cli " + std::string(command->name) + " "), std::string::npos)
            << usage;
    }
    EXPECT_EQ(FindCommand("bogus"), nullptr);
    EXPECT_TRUE(
        usage.starts_with("usage: korvane-cli import [--auto-select] [--json] FILE...\n"
                          "       korvane-cli save -o OUT"))
        << usage;
}

struct IntegerCase {
    const char* name;
    const char* text;
    std::optional<int> value;
};

class ParseIntegerTest : public ::testing::TestWithParam<IntegerCase> {};

TEST_P(ParseIntegerTest, ReadsWholeNumbersOnly) {
    EXPECT_EQ(ParseInteger(GetParam().text), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Texts, ParseIntegerTest,
                         ::testing::Values(IntegerCase{"Zero", "0", 0},
                                           IntegerCase{"Negative", "-3", -3},
                                           IntegerCase{"Largest", "2147483647", 2147483647},
                                           IntegerCase{"Empty", "", std::nullopt},
                                           IntegerCase{"TrailingText", "12x", std::nullopt},
                                           IntegerCase{"Hexadecimal", "0x10", std::nullopt},
                                           IntegerCase{"PlusSign", "+1", std::nullopt},
                                           IntegerCase{"Blank", " 1", std::nullopt},
                                           IntegerCase{"TooLarge", "2147483648", std::nullopt}),
                         [](const ::testing::TestParamInfo<IntegerCase>& info) {
                             return info.param.name;
                         });

}  // namespace
}  // namespace korvane::cli
