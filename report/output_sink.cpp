#include "report/output_sink.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <utility>

#include "files/file_system.h"

namespace korvane {

namespace {

constexpr int kMaxPaneLines = 512;
// Records, stamps included, go through one buffer of this size with their zero byte.
constexpr std::size_t kRecordBufferSize = 1024;
constexpr std::size_t kMaxLoggedMessageBytes = kRecordBufferSize - 1;

constexpr const char* kOpenStamp =
    "------- Log Opened  %02d/%02d/%04d %02d:%02d:%02d  ------- \r\n";
constexpr const char* kCloseStamp =
    "\r\n=========== Log Closed %02d/%02d/%04d %02d:%02d:%02d ===========\r\n";
constexpr std::string_view kWriteFailureNotice = "** Unable to write to log file";

std::string_view FormatStamp(std::array<char, kRecordBufferSize>& buffer, const char* format,
                             const std::tm& time) {
    const int length =
        std::snprintf(buffer.data(), buffer.size(), format, time.tm_mday, time.tm_mon + 1,
                      time.tm_year + 1900, time.tm_hour, time.tm_min, time.tm_sec);
    if (length <= 0)
        return {};
    return {buffer.data(), std::min(static_cast<std::size_t>(length), buffer.size() - 1)};
}

}  // namespace

int CountLineBreaks(std::string_view text) {
    int count = 0;
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == '\r' && text[i + 1] == '\n') {
            ++count;
            ++i;
        }
    }
    return count;
}

int TextPane::LineCount() const {
    return 1 + crlfCount_;
}

void TextPane::Clear() {
    text_.clear();
    crlfCount_ = 0;
}

void TextPane::AppendAtEnd(std::string_view text) {
    // A CR at the end of the pane and an LF at the start of the text make one break.
    if (!text_.empty() && text_.back() == '\r' && !text.empty() && text.front() == '\n') {
        ++crlfCount_;
        crlfCount_ += CountLineBreaks(text.substr(1));
    } else {
        crlfCount_ += CountLineBreaks(text);
    }
    text_.append(text);
    transcript_.append(text);
}

OutputSink::OutputSink(OutputPane& pane) : OutputSink(pane, SystemUtcNow) {}

OutputSink::OutputSink(OutputPane& pane, UtcClock clock) : pane_(pane), clock_(std::move(clock)) {}

OutputSink::~OutputSink() {
    if (log_ != nullptr)
        std::fclose(log_);
}

void OutputSink::AppendOutput(std::string_view message) {
    if (message.empty())
        return;
    if (pane_.LineCount() > kMaxPaneLines)
        ClearOutput();
    if (log_ != nullptr && message.size() <= kMaxLoggedMessageBytes)
        WriteRecord(message, OnFailure::TellThePane);
    pane_.AppendAtEnd(message);
}

void OutputSink::ClearOutput() {
    pane_.Clear();
}

void OutputSink::OpenLog(const std::filesystem::path& path) {
    if (log_ != nullptr)
        return;
    log_ = files::OpenExclusiveLog(path);
    if (log_ == nullptr)
        return;
    // Unbuffered, so that a failing write is seen at the call that made it.
    std::setvbuf(log_, nullptr, _IONBF, 0);
    std::array<char, kRecordBufferSize> buffer;
    WriteRecord(FormatStamp(buffer, kOpenStamp, clock_()), OnFailure::StaySilent);
}

void OutputSink::CloseLog() {
    if (log_ == nullptr)
        return;
    std::array<char, kRecordBufferSize> buffer;
    WriteRecord(FormatStamp(buffer, kCloseStamp, clock_()), OnFailure::StaySilent);
    std::fclose(log_);
    log_ = nullptr;
}

void OutputSink::WriteRecord(std::string_view text, OnFailure onFailure) {
    // The record and its zero byte go out in one write.
    std::array<char, kRecordBufferSize> record;
    const std::size_t length = std::min(text.size(), kMaxLoggedMessageBytes);
    if (length > 0)
        std::memcpy(record.data(), text.data(), length);
    record[length] = '\0';
    const bool written = std::fwrite(record.data(), 1, length + 1, log_) == length + 1;
    if (!written) {
        std::clearerr(log_);
        if (onFailure == OnFailure::TellThePane)
            pane_.AppendAtEnd(kWriteFailureNotice);
    }
}

std::tm SystemUtcNow() {
    using namespace std::chrono;
    const auto now = floor<seconds>(system_clock::now());
    const auto day = floor<days>(now);
    const year_month_day date(day);
    const hh_mm_ss time(now - day);
    std::tm utc{};
    utc.tm_year = static_cast<int>(date.year()) - 1900;
    utc.tm_mon = static_cast<int>(static_cast<unsigned>(date.month())) - 1;
    utc.tm_mday = static_cast<int>(static_cast<unsigned>(date.day()));
    utc.tm_hour = static_cast<int>(time.hours().count());
    utc.tm_min = static_cast<int>(time.minutes().count());
    utc.tm_sec = static_cast<int>(time.seconds().count());
    return utc;
}

}  // namespace korvane
