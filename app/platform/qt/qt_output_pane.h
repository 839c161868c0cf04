// OutputPane over a read-only QPlainTextEdit. The text arrives with CR LF line ends; the
// pane counts those pairs itself and shows each as a line break.
#pragma once

#include <QPlainTextEdit>

#include "report/output_sink.h"
#include "report/pane_text.h"

namespace korvane::qt {

class QtOutputPane final : public OutputPane {
  public:
    explicit QtOutputPane(QPlainTextEdit& edit) : edit_(edit) {}

    int LineCount() const override { return 1 + text_.LineBreaks(); }
    void Clear() override;
    void AppendAtEnd(std::string_view text) override;

  private:
    QPlainTextEdit& edit_;
    PaneText text_;
};

}  // namespace korvane::qt
