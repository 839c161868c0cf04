#include "app/platform/qt/qt_output_pane.h"

#include <QTextCursor>

namespace korvane::qt {

void QtOutputPane::Clear() {
    edit_.clear();
    text_.Reset();
}

void QtOutputPane::AppendAtEnd(std::string_view text) {
    const std::string shown = text_.Shown(text, "\n");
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
