// The output sink: every report of the program goes through AppendOutput, to the output
// pane and, while it is open, to the log file "Korvane.log".
#pragma once

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace korvane {

// What the sink needs of the pane that shows the output. Text is UTF-8 with CR LF breaks.
class OutputPane {
  public:
    virtual ~OutputPane() = default;
    // 1 + the number of CR LF pairs in the text; a lone CR or LF is no break.
    virtual int LineCount() const = 0;
    virtual void Clear() = 0;
    // Adds text at the very end, whatever the user has selected in the pane.
    virtual void AppendAtEnd(std::string_view text) = 0;
};

// A pane held in memory: serves the tests and the command line. Besides what the pane
// shows now, it keeps a transcript of everything ever appended (clearing does not touch it).
class TextPane : public OutputPane {
  public:
    int LineCount() const override;
    void Clear() override;
    void AppendAtEnd(std::string_view text) override;

    const std::string& Text() const { return text_; }
    const std::string& Transcript() const { return transcript_; }

  private:
    std::string text_;
    std::string transcript_;
    int crlfCount_ = 0;
};

// Counts CR LF pairs the way the pane does.
int CountLineBreaks(std::string_view text);

class OutputSink {
  public:
    // Gives the current time in UTC; replaceable so tests get fixed stamps.
    using UtcClock = std::function<std::tm()>;

    explicit OutputSink(OutputPane& pane);
    OutputSink(OutputPane& pane, UtcClock clock);
    // Releases a log still open without its closing stamp, as a run that ends abnormally.
    ~OutputSink();
    OutputSink(const OutputSink&) = delete;
    OutputSink& operator=(const OutputSink&) = delete;

    // Shows the message at the end of the pane, which is emptied first once it has passed
    // 512 lines; while the log is open, also logs it with a zero byte when it is 1..1023
    // bytes long. A failed log write adds "** Unable to write to log file" to the pane, and
    // the log stays open. An empty message changes nothing.
    void AppendOutput(std::string_view message);
    // Empties the pane; the log is not touched.
    void ClearOutput();

    // Creates the log anew (relative paths against the current directory). Silently
    // leaves the log closed when the file cannot be created or another copy holds it.
    // Does nothing while a log is open.
    void OpenLog(const std::filesystem::path& path = "Korvane.log");
    void CloseLog();
    bool LogIsOpen() const { return log_ != nullptr; }

    OutputPane& Pane() { return pane_; }

  private:
    // A failed write of a message is told in the pane; the stamps that open and close the log
    // fail silently.
    enum class OnFailure { TellThePane, StaySilent };
    void WriteRecord(std::string_view text, OnFailure onFailure);

    OutputPane& pane_;
    UtcClock clock_;
    std::FILE* log_ = nullptr;
};

std::tm SystemUtcNow();

}  // namespace korvane
