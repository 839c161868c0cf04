#include "app/platform/win32/edit_output_pane.h"

#include "app/platform/win32/wide_text.h"

namespace korvane::win32 {

void EditOutputPane::Attach(HWND edit) {
    edit_ = edit;
    // The control's own limit (32767 characters) would drop output long before the sink
    // empties the pane at 512 lines.
    SendMessageW(edit_, EM_SETLIMITTEXT, 0, 0);
    if (!early_.empty())
        Show(early_);
    early_.clear();
}

void EditOutputPane::Clear() {
    text_.Reset();
    early_.clear();
    if (edit_ != nullptr)
        SetWindowTextW(edit_, L"");
}

void EditOutputPane::AppendAtEnd(std::string_view text) {
    const std::string shown = text_.Shown(text, "\r\n");
    if (shown.empty())
        return;
    if (edit_ == nullptr)
        early_ += ToWide(shown);
    else
        Show(ToWide(shown));
}

void EditOutputPane::Show(const std::wstring& text) {
    // The text goes to the end whatever the user has selected; the caret follows it there.
    const int end = GetWindowTextLengthW(edit_);
    SendMessageW(edit_, EM_SETSEL, static_cast<WPARAM>(end), static_cast<LPARAM>(end));
    SendMessageW(edit_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
    SendMessageW(edit_, EM_SCROLLCARET, 0, 0);
}

}  // namespace korvane::win32
