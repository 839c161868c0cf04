// How an output pane shows the sink's text: only a CR LF pair breaks a line, a lone CR or LF
// is shown as a blank, and a pair split between two messages is still one break. Each window
// system's pane runs its text through this and writes its own line break.
#pragma once

#include <string>
#include <string_view>

namespace korvane {

class PaneText {
  public:
    // The text as the pane shows it, each CR LF pair replaced by `lineBreak`. A CR at the
    // very end is held back until the next text says whether an LF follows it.
    std::string Shown(std::string_view text, std::string_view lineBreak);
    // CR LF pairs seen since the last Reset.
    int LineBreaks() const { return lineBreaks_; }
    void Reset();

  private:
    int lineBreaks_ = 0;
    bool pendingCr_ = false;
};

}  // namespace korvane
