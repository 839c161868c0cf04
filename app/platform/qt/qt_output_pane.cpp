#include "app/platform/qt/qt_output_pane.h"

#include <QTextCursor>

namespace korvane::qt {

void QtOutputPane::Clear() {
    edit_.clear();
    lineBreaks_ = 0;
    pendingCr_ = false;
}

void QtOutputPane::AppendAtEnd(std::string_view text) {
    if (text.empty())
        return;
    // Only CR LF breaks a line; a lone CR or LF is shown as a blank.
    std::string shown;
    shown.reserve(text.size() + 1);
    std::size_t i = 0;
    if (pendingCr_) {
        pendingCr_ = false;
        if (text.front() == '\n') {
            ++lineBreaks_;
            shown += '\n';
            i = 1;
        } else {
            shown += ' ';
        }
    }
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            if (i + 1 == text.size()) {
                pendingCr_ = true;
            } else if (text[i + 1] == '\n') {
                ++lineBreaks_;
                shown += '\n';
                ++i;
            } else {
                shown += ' ';
            }
        } else if (c == '\n') {
            shown += ' ';
        } else {
            shown += c;
        }
    }
    if (shown.empty())
        return;
    // The text goes to the end whatever the user has selected; the caret follows it there.
    QTextCursor cursor = edit_.textCursor();
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QString::fromUtf8(shown.data(), static_cast<qsizetype>(shown.size())));
    edit_.setTextCursor(cursor);
    edit_.ensureCursorVisible();
}

}  // namespace korvane::qt
