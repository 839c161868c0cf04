// korvane-cli library: a folder added twice, found by filters, saved as a patch file, and the
// usage errors.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/cli_run.h"
#include "support/dx9_bank.h"
#include "support/temp_folder.h"
#include "support/test_files.h"

namespace korvane::cli {
namespace {

namespace fs = std::filesystem;

// Each test gets its own temporary folder with two banks, one of them a level down, so that adding
// banks has to look into the folders below the one named.
class LibraryCommand : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(folder_.path / "banks" / "sub");
        testing::WriteBytes(folder_.path / "banks" / "one.syx", testing::Dx9KindsBank("LRC"));
        testing::WriteBytes(folder_.path / "banks" / "sub" / "two.syx", testing::Dx9KindsBank("D"));
    }
    // The library option is appended to whatever the test gives, which keeps each run on a file
    // inside the temporary folder. An empty list therefore still carries two arguments, yet has to
    // be answered with "no action given".
    CliRun Run(Args args) {
        args.push_back("--library");
        args.push_back(testing::PathText(folder_.path / "Korvane.library"));
        return RunCli(RunLibrary, args);
    }
    testing::TempFolder folder_;
};

TEST_F(LibraryCommand, AddsFindsAndExports) {
    const std::string banks = testing::PathText(folder_.path / "banks");
    CliRun add = Run({"add", banks});
    ASSERT_EQ(add.status, 0) << add.err;
    // The first bank gives L, R and C and the second gives D. D is the L voice under another name,
    // so four are found and three are new.
    EXPECT_EQ(add.out,
              "2 files read, 0 unchanged, 0 removed, 0 skipped; 4 voices found, 3 new; the "
              "library holds 3 voices from 2 files\n");
    EXPECT_NE(Run({"add", banks}).out.find("0 files read, 2 unchanged"), std::string::npos);

    CliRun find = Run({"find", "--dx9-ready"});
    ASSERT_EQ(find.status, 0) << find.err;
    EXPECT_EQ(find.out, "#1  LVOICE 1  (also: DVOICE 1)  2 files  DX9 ready  algorithm 5\n");
    CliRun json = Run({"find", "--name", "cvoice", "--json"});
    EXPECT_NE(json.out.find("\"name\":\"CVOICE 3\",\"names\":[\"CVOICE 3\"],\"files\":1,"
                            "\"dx9Loads\":true,\"dx9Ready\":false"),
              std::string::npos)
        << json.out;

    const fs::path out = folder_.path / "chosen.syx";
    // The ids are given as 3,1 and the report follows that order. Its bracketed numbers count
    // places in the saved file, so voice 3 is shown as [001].
    CliRun exported = Run({"export", "--select", "3,1", "-o", testing::PathText(out)});
    ASSERT_EQ(exported.status, 0) << exported.err;
    EXPECT_TRUE(fs::exists(out));
    EXPECT_NE(exported.out.find("[001] CVOICE 3  \n[002] LVOICE 1  \n"), std::string::npos)
        << exported.out;

    // An id the library does not hold is refused (1), found at once however long the range.
    for (const char* select : {"4", "1-2147483647"}) {
        // Ids 1 to 3 exist, so the first one missing is 4 for the lone number and for the range
        // alike.
        const CliRun missing = Run({"export", "--select", select, "-o", testing::PathText(out)});
        EXPECT_EQ(missing.status, 1) << select;
        EXPECT_NE(missing.err.find("there is no voice #4"), std::string::npos) << missing.err;
    }
}

TEST_F(LibraryCommand, RefusesMalformedCommands) {
    struct Case {
        Args args;
        const char* says;
    };
    const std::vector<Case> cases = {
        {{}, "no action given"},
        {{"remove"}, "unknown action remove"},
        {{"add"}, "no PATH given"},
        {{"find", "--algorithm", "33"}, "--algorithm takes 1-32"},
        {{"find", "--sort", "size"}, "--sort takes name or loss"},
        {{"export", "--select", "1"}, "no output file given"},
    };
    for (const Case& c : cases) {
        const CliRun run = Run(c.args);
        EXPECT_EQ(run.status, 2) << c.says;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    }
    // The text takes the place of the library file. The command line is well formed this time, so
    // the status is 1 for a refused file and not 2 for a usage error.
    testing::WriteText(folder_.path / "Korvane.library", std::string(2048, 'x'));
    const CliRun damaged = Run({"find"});
    EXPECT_EQ(damaged.status, 1);
    EXPECT_NE(damaged.err.find("is damaged or no library"), std::string::npos) << damaged.err;
}

}  // namespace
}  // namespace korvane::cli
