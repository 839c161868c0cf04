#include "report/output_sink.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

std::tm Utc(int year, int month, int day, int hour, int minute, int second) {
    std::tm time{};
    time.tm_year = year - 1900;
    time.tm_mon = month - 1;
    time.tm_mday = day;
    time.tm_hour = hour;
    time.tm_min = minute;
    time.tm_sec = second;
    return time;
}

const std::string kOpenStamp = "------- Log Opened  17/01/2021 09:05:03  ------- \r\n\0"s;
const std::string kCloseStamp = "\r\n=========== Log Closed 18/01/2021 23:59:58 ===========\r\n\0"s;

// A sink over a memory pane, with a clock that gives the opening time first and the closing
// time after, and a fresh folder for its log.
class SinkTest : public ::testing::Test {
  protected:
    void TearDown() override {
        // Windows removes no file that is still open.
        sink_.CloseLog();
    }

    OutputSink::UtcClock Clock() {
        return [this] {
            return clockCalls_++ == 0 ? Utc(2021, 1, 17, 9, 5, 3) : Utc(2021, 1, 18, 23, 59, 58);
        };
    }

    std::string Log() const { return testing::ReadText(logPath_); }

    testing::TempFolder temp_;
    const fs::path& folder_ = temp_.path;
    fs::path logPath_ = folder_ / "Korvane.log";
    int clockCalls_ = 0;
    TextPane pane_;
    OutputSink sink_{pane_, Clock()};
};

TEST_F(SinkTest, LogHoldsStampsAndMessagesEachWithAZeroByte) {
    sink_.AppendOutput("Before the log\r\n");
    sink_.OpenLog(logPath_);
    ASSERT_TRUE(sink_.LogIsOpen());
    sink_.AppendOutput("SysEx MIDI Channel value (1)\r\n");
    sink_.AppendOutput("Gr\u00fc\u00dfe \u266b.syx");
    sink_.AppendOutput("\r\n");
    sink_.CloseLog();
    EXPECT_FALSE(sink_.LogIsOpen());
    sink_.AppendOutput("After the log\r\n");

    EXPECT_EQ(Log(), kOpenStamp + "SysEx MIDI Channel value (1)\r\n\0"s +
                         "Gr\u00fc\u00dfe \u266b.syx\0"s + "\r\n\0"s + kCloseStamp);
    EXPECT_EQ(pane_.Text(),
              "Before the log\r\nSysEx MIDI Channel value (1)\r\nGr\u00fc\u00dfe \u266b.syx\r\n"
              "After the log\r\n");
}

TEST_F(SinkTest, RunThatEndsWithoutCloseLogHasNoClosingStamp) {
    {
        TextPane pane;
        OutputSink sink(pane, Clock());
        sink.OpenLog(logPath_);
        sink.AppendOutput("last words\r\n");
    }
    EXPECT_EQ(Log(), kOpenStamp + "last words\r\n\0"s);
}

TEST_F(SinkTest, OpenLogReplacesAnOldLog) {
    testing::WriteText(logPath_, std::string(5000, 'x'));
    sink_.OpenLog(logPath_);
    sink_.CloseLog();
    EXPECT_EQ(Log(), kOpenStamp + kCloseStamp);
}

TEST_F(SinkTest, NoLogFileWithoutOpenLog) {
    const fs::path before = fs::current_path();
    fs::current_path(folder_);
    {
        TextPane pane;
        OutputSink sink(pane);
        sink.AppendOutput("pane only\r\n");
        sink.CloseLog();
    }
    EXPECT_FALSE(fs::exists(folder_ / "Korvane.log"));
    {
        TextPane pane;
        OutputSink sink(pane, Clock());
        sink.OpenLog();  // the default name, in the current folder
        sink.CloseLog();
    }
    fs::current_path(before);
    EXPECT_EQ(Log(), kOpenStamp + kCloseStamp);
}

TEST_F(SinkTest, UncreatableLogLeavesThePaneWorkingSilently) {
    sink_.OpenLog(folder_ / "no such folder" / "Korvane.log");
    EXPECT_FALSE(sink_.LogIsOpen());
    sink_.AppendOutput("still shown\r\n");
    EXPECT_EQ(pane_.Transcript(), "still shown\r\n");
}

// A second running copy in the same folder must neither log nor disturb the first log.
TEST_F(SinkTest, SecondSinkCannotTakeAHeldLog) {
    sink_.OpenLog(logPath_);
    sink_.AppendOutput("first copy\r\n");
    const std::string firstLog = Log();

    TextPane otherPane;
    OutputSink other(otherPane, Clock());
    other.OpenLog(logPath_);
    EXPECT_FALSE(other.LogIsOpen());
    other.AppendOutput("second copy\r\n");
    EXPECT_EQ(Log(), firstLog);
    EXPECT_EQ(otherPane.Transcript(), "second copy\r\n");

    sink_.AppendOutput("first again\r\n");
    sink_.CloseLog();
    EXPECT_EQ(Log(), firstLog + "first again\r\n\0"s + kCloseStamp);

    TextPane laterPane;
    OutputSink later(laterPane, Clock());
    later.OpenLog(logPath_);
    EXPECT_TRUE(later.LogIsOpen()) << "the log is free again once closed";
}

TEST_F(SinkTest, FailedWriteIsNoticedOnThePaneAndLaterWritesAreTried) {
    if (::access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no writable /dev/full here";
    sink_.OpenLog("/dev/full");
    ASSERT_TRUE(sink_.LogIsOpen());
    EXPECT_EQ(pane_.Transcript(), "") << "a failed opening stamp is not reported";
    sink_.AppendOutput("one\r\n");
    sink_.AppendOutput("two\r\n");
    EXPECT_TRUE(sink_.LogIsOpen());
    const std::string expected =
        "** Unable to write to log fileone\r\n** Unable to write to log filetwo\r\n";
    EXPECT_EQ(pane_.Text(), expected);
    sink_.CloseLog();
    EXPECT_EQ(pane_.Transcript(), expected) << "a failed closing stamp is not reported";
}

std::string Repeat(const std::string& text, int times) {
    std::string result;
    for (int i = 0; i < times; ++i)
        result += text;
    return result;
}

struct LengthCase {
    const char* name;
    std::string message;
    bool logged;
};

TEST_F(SinkTest, OnlyMessagesOfAtMost1023BytesAreLogged) {
    const LengthCase cases[] = {
        {"1023 bytes", std::string(1021, 'a') + "\r\n", true},
        {"1024 bytes", std::string(1022, 'a') + "\r\n", false},
        {"1023 bytes, mostly 2-byte characters", "x" + Repeat("\u00e9", 511), true},
        {"512 characters in 1024 bytes", Repeat("\u00e9", 512), false},
        {"very long", std::string(40000, 'b'), false},
    };
    for (const LengthCase& c : cases) {
        TextPane pane;
        OutputSink sink(pane, Clock());
        clockCalls_ = 0;
        sink.OpenLog(logPath_);
        sink.AppendOutput(c.message);
        sink.CloseLog();
        const std::string expected = c.logged ? c.message + '\0' : "";
        EXPECT_EQ(Log(), kOpenStamp + expected + kCloseStamp) << c.name;
        EXPECT_EQ(pane.Text(), c.message) << c.name;
    }
}

TEST_F(SinkTest, EmptyMessageChangesNothing) {
    sink_.OpenLog(logPath_);
    for (int i = 0; i < 512; ++i)
        sink_.AppendOutput("line\r\n");
    const std::string pane = pane_.Text();
    const std::string log = Log();
    sink_.AppendOutput("");
    EXPECT_EQ(pane_.Text(), pane) << "not even the emptying of a full pane";
    EXPECT_EQ(Log(), log);
}

TEST_F(SinkTest, PaneIsEmptiedOnlyOncePast512Lines) {
    sink_.OpenLog(logPath_);
    std::string lines;
    for (int i = 0; i < 511; ++i) {
        sink_.AppendOutput("line\r\n");
        lines += "line\r\n";
    }
    ASSERT_EQ(pane_.LineCount(), 512);
    sink_.AppendOutput("kept\r\n");
    EXPECT_EQ(pane_.Text(), lines + "kept\r\n");
    ASSERT_EQ(pane_.LineCount(), 513);
    sink_.AppendOutput("alone");
    EXPECT_EQ(pane_.Text(), "alone");

    sink_.CloseLog();
    std::string logged;
    for (int i = 0; i < 511; ++i)
        logged += "line\r\n\0"s;
    EXPECT_EQ(Log(), kOpenStamp + logged + "kept\r\n\0"s + "alone\0"s + kCloseStamp);
    EXPECT_EQ(pane_.Transcript(), lines + "kept\r\nalone");
}

TEST_F(SinkTest, ClearOutputLeavesTheLog) {
    sink_.OpenLog(logPath_);
    sink_.AppendOutput("one\r\n");
    const std::string log = Log();
    sink_.ClearOutput();
    EXPECT_EQ(pane_.Text(), "");
    EXPECT_EQ(pane_.LineCount(), 1);
    EXPECT_EQ(Log(), log);
    EXPECT_EQ(pane_.Transcript(), "one\r\n");
}

struct BreakCase {
    const char* name;
    std::string text;
    int breaks;
};

TEST(LineBreaks, OnlyCrLfPairsCount) {
    const BreakCase cases[] = {
        {"empty", "", 0},
        {"one pair", "\r\n", 1},
        {"reversed", "\n\r", 0},
        {"lone CR and LF", "a\rb\nc", 0},
        {"CR before a pair", "\r\r\n", 1},
        {"two pairs", "a\r\nb\r\n", 2},
        {"LF after a pair", "\r\n\n", 1},
    };
    for (const BreakCase& c : cases) {
        EXPECT_EQ(CountLineBreaks(c.text), c.breaks) << c.name;
        TextPane pane;
        pane.AppendAtEnd(c.text);
        EXPECT_EQ(pane.LineCount(), c.breaks + 1) << c.name;
    }
}

TEST(TextPaneLines, PairSplitAcrossTwoAppendsIsOneBreak) {
    TextPane pane;
    pane.AppendAtEnd("a\r");
    pane.AppendAtEnd("\nb\r\n");
    EXPECT_EQ(pane.LineCount(), 3);
    pane.Clear();
    pane.AppendAtEnd("\n");
    EXPECT_EQ(pane.LineCount(), 1) << "a cleared pane holds no CR";
}

}  // namespace
}  // namespace korvane
