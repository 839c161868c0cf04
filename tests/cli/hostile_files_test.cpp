// Files that are not what they seem, targets that must not be replaced and lists that must not
// be expanded: each command refuses at once with one line and the exit status of its kind,
// and leaves every file as it was, with no temporary file behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "cli/cli_common.h"
#include "cli/commands.h"
#include "files/file_system.h"
#include "support/cli_run.h"
#include "support/import_fixture.h"

namespace korvane::cli {
namespace {

namespace fs = std::filesystem;
using import_test::Dx7BulkDump;
using import_test::PathText;
using import_test::TestVoice;
using testing::ReadText;

using Command = int (*)(const Args&, std::ostream&, std::ostream&);

class HostileFiles : public import_test::ImportTest {
  protected:
    fs::path WriteBank() {
        return Write("bank.syx", Dx7BulkDump({TestVoice(1, "ALPHA"), TestVoice(2, "BETA"),
                                              TestVoice(3, "GAMMA"), TestVoice(4, "DELTA")}));
    }
    // Every name in the folder that looks like a temporary file of a save.
    std::vector<std::string> Temporaries(const fs::path& folder) const {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string name = PathText(entry.path().filename());
            if (name.starts_with("~korvane"))
                found.push_back(name);
        }
        return found;
    }
    // "BANK" and "OUT" in `args` stand for the bank and a file named out.syx beside it.
    Args Fill(Args args, const fs::path& bank) const {
        for (std::string& arg : args) {
            if (arg == "BANK")
                arg = PathText(bank);
            else if (arg == "OUT")
                arg = PathText(folder_ / "out.syx");
            else if (arg == "WAV")
                arg = PathText(folder_ / "out.wav");
        }
        return args;
    }
};

struct SpecialFile {
    const char* name;
    bool (*make)(const fs::path& path);  // false where the system has no such file
};

bool MakeFolder(const fs::path& path) {
    return fs::create_directory(path);
}

bool MakeFifo(const fs::path& path) {
#ifdef _WIN32
    (void)path;
    return false;
#else
    return ::mkfifo(path.c_str(), 0644) == 0;
#endif
}

bool MakeLinkToADevice(const fs::path& path) {
#ifdef _WIN32
    (void)path;
    return false;
#else
    fs::create_symlink("/dev/null", path);
    return true;
#endif
}

const SpecialFile kSpecialFiles[] = {
    {"folder", MakeFolder},
    {"FIFO", MakeFifo},
    {"link to a device", MakeLinkToADevice},
};

struct ReadCase {
    const char* name;
    Command command;
    Args args;  // the special file is "BANK"
};

// A FIFO read would wait for a writer for ever; each of these would hang without the check.
TEST_F(HostileFiles, OnlyRegularFilesAreReadByEveryCommand) {
    const ReadCase cases[] = {
        {"import", RunImport, {"BANK"}},
        {"check", RunCheck, {"BANK"}},
        {"save", RunSave, {"-o", "OUT", "BANK"}},
        {"fit", RunFit, {"BANK"}},
        {"render", RunRender, {"--select", "1", "-o", "WAV", "BANK"}},
    };
    for (const SpecialFile& special : kSpecialFiles) {
        const fs::path path = folder_ / (std::string("special-") + special.name + ".syx");
        if (!special.make(path))
            continue;
        for (const ReadCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " of a " + special.name);
            const CliRun run = RunCli(c.command, Fill(c.args, path));
            EXPECT_EQ(run.status, 1) << run.err;
            EXPECT_NE(run.out.find(
                          PlainReport("ERROR - " + PathText(path) + " is not a regular file\r\n")),
                      std::string::npos)
                << run.out;
            EXPECT_FALSE(fs::exists(folder_ / "out.syx"));
        }
    }
}

TEST_F(HostileFiles, NameFileThatIsNoRegularFileIsReportedAndTheVoicesKeepTheirNames) {
    for (const SpecialFile& special : kSpecialFiles) {
        SCOPED_TRACE(special.name);
        const fs::path names = folder_ / "bank.txt";
        fs::remove_all(names);
        if (!special.make(names))
            continue;
        const CliRun run = RunCli(RunImport, {PathText(WriteBank())});
        EXPECT_EQ(run.status, 0);
        EXPECT_NE(run.out.find(PlainReport(" is not a regular file: no names read from it\r\n")),
                  std::string::npos)
            << run.out;
        EXPECT_NE(run.out.find("[001] ALPHA     \n"), std::string::npos) << run.out;
    }
}

struct TargetCase {
    const char* name;
    bool (*make)(const fs::path& folder);  // makes out.syx (and more); false: not here
    const char* line;                      // the end of the line refusing it
};

bool MakeReadOnly(const fs::path& folder) {
    testing::WriteText(folder / "out.syx", "old");
    fs::permissions(folder / "out.syx",
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    return true;
}

TEST_F(HostileFiles, OnlyARegularFileTheUserMayWriteIsReplaced) {
    const TargetCase cases[] = {
        {"read-only file", MakeReadOnly, "out.syx is read-only"},
        {"folder as the name file",
         [](const fs::path& folder) {
             testing::WriteText(folder / "out.syx", "old");
             return fs::create_directory(folder / "out.txt");
         },
         "out.txt is not a regular file"},
        {"FIFO", [](const fs::path& folder) { return MakeFifo(folder / "out.syx"); },
         "out.syx is not a regular file"},
        {"link to a device",
         [](const fs::path& folder) { return MakeLinkToADevice(folder / "out.syx"); },
         "out.syx is not a regular file"},
    };
    struct Writer {
        const char* name;
        Command command;
        Args args;
        const char* prefix;  // before the refusing line
    };
    const Writer writers[] = {
        {"save", RunSave, {"-o", "OUT", "--select", "1-2", "BANK"}, "\n"},
        {"fit -o", RunFit, {"-o", "OUT", "--select", "1", "BANK"}, "\n"},
        {"render", RunRender, {"--select", "1", "-o", "OUT", "BANK"}, "korvane-cli render: "},
    };
    const fs::path bank = WriteBank();
#ifndef _WIN32
    const fs::perms deviceMode = fs::status("/dev/null").permissions();
#endif
    for (const TargetCase& c : cases) {
        for (const Writer& w : writers) {
            if (std::string(c.name) == "folder as the name file" && w.command == RunRender)
                continue;  // a WAV file has no name file
            SCOPED_TRACE(std::string(w.name) + " to a " + c.name);
            for (const char* name : {"out.syx", "out.txt"}) {
                std::error_code error;
                // permissions() follows a link: the link to a device must not make the
                // device itself the owner's alone.
                if (fs::symlink_status(folder_ / name, error).type() != fs::file_type::symlink)
                    fs::permissions(folder_ / name, fs::perms::owner_all, error);
                fs::remove_all(folder_ / name, error);
            }
            if (!c.make(folder_))
                continue;
            const fs::file_type before = fs::symlink_status(folder_ / "out.syx").type();
            const CliRun run = RunCli(w.command, Fill(w.args, bank));
            EXPECT_EQ(run.status, 1);
            const std::string& text = w.command == RunRender ? run.err : run.out;
            EXPECT_NE(text.find(c.line), std::string::npos) << text;
            EXPECT_EQ(fs::symlink_status(folder_ / "out.syx").type(), before);
            if (before == fs::file_type::regular) {
                EXPECT_EQ(ReadText(folder_ / "out.syx"), "old");
            }
            EXPECT_EQ(Temporaries(folder_), std::vector<std::string>{});
        }
    }
#ifndef _WIN32
    EXPECT_EQ(fs::status("/dev/null").permissions(), deviceMode) << "the device is left alone";
#endif
}

#ifndef _WIN32
// As careful editors do: the link stays a link, and the file it leads to is replaced whole in
// its own folder.
TEST_F(HostileFiles, LinkIsFollowedAndItsTargetReplacedInItsOwnFolder) {
    const fs::path bank = WriteBank();
    const fs::path elsewhere = folder_ / "elsewhere";
    fs::create_directory(elsewhere);
    testing::WriteText(elsewhere / "real.syx", "old");
    fs::create_symlink(elsewhere / "real.syx", folder_ / "out.syx");
    fs::create_symlink("elsewhere/real.wav", folder_ / "out.wav");  // relative, not there yet

    EXPECT_EQ(RunCli(RunSave, Fill({"-o", "OUT", "--select", "1-2", "BANK"}, bank)).status, 0);
    EXPECT_EQ(RunCli(RunRender, Fill({"--select", "1", "-o", "WAV", "BANK"}, bank)).status, 0);

    EXPECT_TRUE(fs::is_symlink(folder_ / "out.syx"));
    EXPECT_TRUE(fs::is_symlink(folder_ / "out.wav"));
    EXPECT_EQ(ReadText(elsewhere / "real.syx").size(), 4104u);
    EXPECT_TRUE(fs::is_regular_file(elsewhere / "real.wav"));
    EXPECT_EQ(Temporaries(folder_), std::vector<std::string>{});
    EXPECT_EQ(Temporaries(elsewhere), std::vector<std::string>{});
}
#endif

// A save first removes what killed saves left beside its target: the temporary files of
// processes that no longer run. Neither those of a running one (this one) nor the names older
// versions used, which may be another program's, are touched; none blocks the save.
TEST_F(HostileFiles, LeftoverTemporariesNeverBlockASaveAndThoseOfEndedRunsGo) {
    const fs::path bank = WriteBank();
    for (int n = 0; n < 120; ++n)
        testing::WriteText(folder_ / ("~korvane-save-" + std::to_string(n) + ".tmp"), "x");
    const std::string running =
        "~korvane-save-" + std::to_string(files::CurrentProcessId()) + "-0badcafe.tmp";
    testing::WriteText(folder_ / running, "x");
    for (const char* ended :
         {"~korvane-save-99999999-00000001.tmp", "~korvane-save-99999998-ffffffff.tmp"})
        testing::WriteText(folder_ / ended, "x");
    const CliRun run = RunCli(RunSave, Fill({"-o", "OUT", "--select", "1-2", "BANK"}, bank));
    EXPECT_EQ(run.status, 0) << run.out;
    const std::vector<std::string> left = Temporaries(folder_);
    EXPECT_EQ(left.size(), 121u);
    EXPECT_NE(std::find(left.begin(), left.end(), running), left.end());
}

struct SelectCase {
    const char* list;
    const char* missing;  // the entry reported missing
};

// The bank holds 4 entries: a range is checked against them before it is expanded, so that
// a range of two thousand million entries costs nothing and no counter runs past INT_MAX.
TEST_F(HostileFiles, MissingEntriesAreExit1WithoutExpandingTheRange) {
    const SelectCase cases[] = {
        {"1,5", "5"},
        {"3-5", "5"},
        {"1-400000000", "5"},
        {"1-2147483647", "5"},
        {"2147483647", "2147483647"},
        {"2147483646-2147483647", "2147483646"},
        {"1,2,9-2147483647", "9"},
    };
    const fs::path bank = WriteBank();
    for (const SelectCase& c : cases) {
        const std::pair<const char*, Command> commands[] = {{"save", RunSave}, {"fit", RunFit}};
        for (const auto& [name, command] : commands) {
            SCOPED_TRACE(std::string(name) + " --select " + c.list);
            const CliRun run =
                RunCli(command, Fill({"-o", "OUT", "--select", c.list, "BANK"}, bank));
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.err, std::string("korvane-cli ") + name + ": there is no entry " +
                                   c.missing + ": the files gave 4 entries\n");
            EXPECT_FALSE(fs::exists(folder_ / "out.syx"));
        }
    }
}

struct ExitCase {
    const char* name;
    Command command;
    Args args;  // "MISSING" is a file that does not exist
    int status;
};

// 2 for a usage error, 1 for anything the files or the system refused, 0 otherwise.
TEST_F(HostileFiles, ExitStatusFollowsOneRule) {
    const ExitCase cases[] = {
        {"import of a missing file", RunImport, {"MISSING"}, 1},
        {"check of a missing file", RunCheck, {"MISSING"}, 1},
        {"fit of a missing file", RunFit, {"MISSING"}, 1},
        {"save with a missing file among them", RunSave, {"-o", "OUT", "BANK", "MISSING"}, 1},
        {"render of a missing entry", RunRender, {"--select", "9", "-o", "WAV", "BANK"}, 1},
        {"save of a missing entry", RunSave, {"-o", "OUT", "--select", "9", "BANK"}, 1},
        {"fit of a missing entry", RunFit, {"--select", "9", "BANK"}, 1},
        {"malformed list", RunSave, {"-o", "OUT", "--select", "0-2", "BANK"}, 2},
        {"fit of one entry", RunFit, {"--select", "1", "BANK"}, 0},
    };
    const fs::path bank = WriteBank();
    for (const ExitCase& c : cases) {
        SCOPED_TRACE(c.name);
        Args args = Fill(c.args, bank);
        std::replace(args.begin(), args.end(), std::string("MISSING"),
                     PathText(folder_ / "missing.syx"));
        EXPECT_EQ(RunCli(c.command, args).status, c.status);
    }
}

}  // namespace
}  // namespace korvane::cli
