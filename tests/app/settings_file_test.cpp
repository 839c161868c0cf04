#include "app/settings_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/failing_writer.h"
#include "support/temp_folder.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

class SettingsFileTest : public ::testing::Test {
  protected:
    fs::path Ini() const { return SettingsPath(folder.path); }
    void WriteIni(const std::string& text) const { testing::WriteText(Ini(), text); }
    std::string ReadIni() const { return testing::ReadText(Ini()); }

    testing::TempFolder folder;
};

constexpr const char* kDefaultFile =
    "[GENERAL]\r\n"
    "ConfirmListClear=Yes\r\n"
    "ConfirmRemove=Yes\r\n"
    "ConfirmSend=Yes\r\n"
    "AutoSelectLoaded=No\r\n"
    "SendMIDIChannel=1\r\n"
    "WarnDX9Refusals=Yes\r\n";

TEST_F(SettingsFileTest, PathIsKorvaneIniInTheStartDirectory) {
    EXPECT_EQ(SettingsPath(folder.path), folder.path / "Korvane.ini");
}

TEST_F(SettingsFileTest, NoFileGivesDefaultsAndSavingWritesAllSixKeys) {
    const Settings settings = LoadSettings(Ini());
    EXPECT_TRUE(settings.confirmListClear);
    EXPECT_TRUE(settings.confirmRemove);
    EXPECT_TRUE(settings.confirmSend);
    EXPECT_FALSE(settings.autoSelectLoaded);
    EXPECT_EQ(settings.sendMidiChannel.Number(), 1);
    EXPECT_TRUE(settings.warnDx9Refusals);

    EXPECT_TRUE(SaveSettings(Ini(), settings));
    EXPECT_EQ(ReadIni(), kDefaultFile);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path), fs::directory_iterator()), 1)
        << "no temporary file is left behind";
}

TEST_F(SettingsFileTest, SavedValuesLoadBack) {
    const Settings changed{.confirmListClear = false,
                           .confirmRemove = true,
                           .confirmSend = false,
                           .autoSelectLoaded = true,
                           .sendMidiChannel = *MidiChannel::FromNumber(16),
                           .warnDx9Refusals = false,
                           .receiveMidiDevice = "Serial MIDI (UART16550A):Serial MIDI 1"};
    ASSERT_TRUE(SaveSettings(Ini(), changed));
    const Settings loaded = LoadSettings(Ini());
    EXPECT_FALSE(loaded.confirmListClear);
    EXPECT_TRUE(loaded.confirmRemove);
    EXPECT_FALSE(loaded.confirmSend);
    EXPECT_TRUE(loaded.autoSelectLoaded);
    EXPECT_EQ(loaded.sendMidiChannel.Number(), 16);
    EXPECT_FALSE(loaded.warnDx9Refusals);
    EXPECT_EQ(loaded.receiveMidiDevice, "Serial MIDI (UART16550A):Serial MIDI 1");
}

struct FlagRow {
    const char* name;
    const char* value;
    bool expected;
};

const FlagRow kFlagRows[] = {
    {"mixed case", "yEs", true},
    {"upper case", "YES", true},
    {"blanks around the value", "  yes\t", true},
    {"Y", "Y", false},
    {"1", "1", false},
    {"empty", "", false},
    {"true", "true", false},
    {"yes with more", "Yesx", false},
};

TEST_F(SettingsFileTest, AFlagIsTrueExactlyForYesInAnyCase) {
    for (const FlagRow& row : kFlagRows) {
        SCOPED_TRACE(row.name);
        WriteIni(std::string("[GENERAL]\r\nConfirmSend=") + row.value +
                 "\r\nAutoSelectLoaded=" + row.value + "\r\nWarnDX9Refusals=" + row.value + "\r\n");
        const Settings settings = LoadSettings(Ini());
        EXPECT_EQ(settings.confirmSend, row.expected);
        EXPECT_EQ(settings.autoSelectLoaded, row.expected);
        EXPECT_EQ(settings.warnDx9Refusals, row.expected);
        EXPECT_TRUE(settings.confirmRemove) << "a missing key keeps its default";
    }
}

struct ChannelRow {
    const char* name;
    const char* value;
    int expected;
};

const ChannelRow kChannelRows[] = {
    {"lowest", "1", 1},        {"highest", "16", 16},
    {"leading zero", "07", 7}, {"zero", "0", 1},
    {"above 16", "17", 1},     {"negative", "-3", 1},
    {"letters", "abc", 1},     {"digits then letters", "12abc", 1},
    {"empty", "", 1},          {"too many digits", "99999999999999", 1},
};

TEST_F(SettingsFileTest, AChannelOutside1To16OrNotANumberIsTakenAs1) {
    for (const ChannelRow& row : kChannelRows) {
        SCOPED_TRACE(row.name);
        WriteIni(std::string("[GENERAL]\r\nSendMIDIChannel=") + row.value + "\r\n");
        EXPECT_EQ(LoadSettings(Ini()).sendMidiChannel.Number(), row.expected);
    }
}

TEST_F(SettingsFileTest, SectionAndKeyNamesMatchWithoutRegardToCase) {
    WriteIni(
        "[other]\nConfirmRemove=Yes\n"
        "[ general ]\nconfirmremove = No\nAUTOSELECTLOADED=yes\nsendmidichannel=9\n");
    Settings settings = LoadSettings(Ini());
    EXPECT_FALSE(settings.confirmRemove) << "only the GENERAL section counts";
    EXPECT_TRUE(settings.autoSelectLoaded);
    EXPECT_EQ(settings.sendMidiChannel.Number(), 9);

    settings.confirmRemove = true;
    ASSERT_TRUE(SaveSettings(Ini(), settings));
    EXPECT_EQ(ReadIni(),
              "[other]\nConfirmRemove=Yes\n"
              "[ general ]\nconfirmremove = Yes\nAUTOSELECTLOADED=Yes\nsendmidichannel=9\n"
              "ConfirmListClear=Yes\nConfirmSend=Yes\nWarnDX9Refusals=Yes\n")
        << "keys keep their spelling and the file its line ends";
}

TEST_F(SettingsFileTest, SavingKeepsEverythingElseInTheFile) {
    WriteIni(
        "; written by hand\r\n"
        "[Window]\r\n"
        "Left=10\r\n"
        "\r\n"
        "[GENERAL]\r\n"
        "ConfirmSend=No\r\n"
        "; keep me\r\n"
        "Theme=dark\r\n"
        "\r\n"
        "[Later]\r\n"
        "SendMIDIChannel=5");
    Settings settings = LoadSettings(Ini());
    EXPECT_FALSE(settings.confirmSend);
    EXPECT_EQ(settings.sendMidiChannel.Number(), 1) << "a key of another section is not read";
    settings.sendMidiChannel = *MidiChannel::FromNumber(3);

    ASSERT_TRUE(SaveSettings(Ini(), settings));
    EXPECT_EQ(ReadIni(),
              "; written by hand\r\n"
              "[Window]\r\n"
              "Left=10\r\n"
              "\r\n"
              "[GENERAL]\r\n"
              "ConfirmSend=No\r\n"
              "; keep me\r\n"
              "Theme=dark\r\n"
              "ConfirmListClear=Yes\r\n"
              "ConfirmRemove=Yes\r\n"
              "AutoSelectLoaded=No\r\n"
              "SendMIDIChannel=3\r\n"
              "WarnDX9Refusals=Yes\r\n"
              "\r\n"
              "[Later]\r\n"
              "SendMIDIChannel=5");
}

TEST_F(SettingsFileTest, AddsTheSectionToAFileWithoutIt) {
    WriteIni("[Window]\nLeft=10");
    ASSERT_TRUE(SaveSettings(Ini(), Settings{}));
    EXPECT_EQ(ReadIni(),
              "[Window]\nLeft=10\n[GENERAL]\nConfirmListClear=Yes\nConfirmRemove=Yes\n"
              "ConfirmSend=Yes\nAutoSelectLoaded=No\nSendMIDIChannel=1\nWarnDX9Refusals=Yes\n");
}

TEST_F(SettingsFileTest, AFailedWriteIsIgnoredAndLeavesTheOldFile) {
    EXPECT_FALSE(SaveSettings(folder.path / "missing" / "Korvane.ini", Settings{}));
    EXPECT_FALSE(fs::exists(folder.path / "missing"));

    const std::string old = "[GENERAL]\r\nConfirmSend=No\r\n";
    WriteIni(old);
    fs::permissions(Ini(),
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    EXPECT_FALSE(SaveSettings(Ini(), Settings{})) << "a read-only settings file is not replaced";
    EXPECT_EQ(ReadIni(), old);
}

TEST_F(SettingsFileTest, AReadOnlyFolderKeepsItsOldFile) {
    const std::string old = "[GENERAL]\r\nConfirmSend=No\r\n";
    const fs::path locked = folder.path / "locked";
    fs::create_directory(locked);
    testing::WriteText(locked / "Korvane.ini", old);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    if (std::ofstream(locked / "probe").is_open()) {
        GTEST_SKIP() << "running with rights that ignore a read-only folder";
    }
    EXPECT_FALSE(SaveSettings(SettingsPath(locked), Settings{}));
    EXPECT_EQ(testing::ReadText(locked / "Korvane.ini"), old);
}

struct WriterFailureRow {
    const char* name;
    testing::FailingWriter::Step step;
    std::size_t bytesBeforeFailure;
};

const WriterFailureRow kWriterFailureRows[] = {
    {"temporary cannot be created", testing::FailingWriter::Step::Create, 0},
    {"write fails at the first byte", testing::FailingWriter::Step::Write, 0},
    {"write fails midway", testing::FailingWriter::Step::Write, 20},
    {"flush fails", testing::FailingWriter::Step::Finish, 0},
    {"replace fails", testing::FailingWriter::Step::Replace, 0},
};

TEST_F(SettingsFileTest, AWriterFailingAtAnyStepLeavesTheOldFileWhole) {
    const std::string old = "[GENERAL]\r\nConfirmSend=No\r\nSendMIDIChannel=4\r\n";
    for (const WriterFailureRow& row : kWriterFailureRows) {
        SCOPED_TRACE(row.name);
        WriteIni(old);
        testing::FailingWriter writer(row.step, row.bytesBeforeFailure);

        EXPECT_FALSE(SaveSettings(Ini(), Settings{}, writer));

        EXPECT_EQ(ReadIni(), old);
        EXPECT_EQ(std::distance(fs::directory_iterator(folder.path), fs::directory_iterator()), 1)
            << "no temporary file is left behind";
    }
}

}  // namespace
}  // namespace korvane
