// OutputPane over the read-only multi-line edit control 1007. The edit control breaks lines
// at CR LF, as the sink writes them; PaneText turns lone CRs and LFs into blanks and counts
// the pairs.
#pragma once

#include <windows.h>

#include "report/output_sink.h"
#include "report/pane_text.h"

namespace korvane::win32 {

class EditOutputPane final : public OutputPane {
  public:
    // The edit control is attached once the window holding it exists; text given before
    // then is kept and shown at attachment.
    void Attach(HWND edit);

    int LineCount() const override { return 1 + text_.LineBreaks(); }
    void Clear() override;
    void AppendAtEnd(std::string_view text) override;

  private:
    void Show(const std::wstring& text);

    HWND edit_ = nullptr;
    PaneText text_;
    std::wstring early_;
};

}  // namespace korvane::win32
