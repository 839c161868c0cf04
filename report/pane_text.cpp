#include "report/pane_text.h"

namespace korvane {

std::string PaneText::Shown(std::string_view text, std::string_view lineBreak) {
    std::string shown;
    if (text.empty())
        return shown;
    shown.reserve(text.size() + lineBreak.size());
    std::size_t i = 0;
    if (pendingCr_) {
        pendingCr_ = false;
        if (text.front() == '\n') {
            ++lineBreaks_;
            shown += lineBreak;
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
                shown += lineBreak;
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
    return shown;
}

void PaneText::Reset() {
    lineBreaks_ = 0;
    pendingCr_ = false;
}

}  // namespace korvane
