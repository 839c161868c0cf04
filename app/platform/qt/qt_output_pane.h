// OutputPane over a read-only QPlainTextEdit. The text arrives with CR LF line ends; the
// pane counts those pairs itself and shows each as a line break.
#pragma once

#include <QPlainTextEdit>

#include "report/output_sink.h"

namespace korvane::qt {

class QtOutputPane final : public OutputPane {
  public:
    explicit QtOutputPane(QPlainTextEdit& edit) : edit_(edit) {}

    int LineCount() const override { return 1 + lineBreaks_; }
    void Clear() override;
    void AppendAtEnd(std::string_view text) override;

  private:
    QPlainTextEdit& edit_;
    int lineBreaks_ = 0;
    // The text ended in a CR that an LF at the start of the next text would make a break.
    bool pendingCr_ = false;
};

}  // namespace korvane::qt
