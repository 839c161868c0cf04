// The common controls the program uses (the lists' tooltips, the progress bars) come from
// comctl32, which is loaded only when the first of them is made: loading it and registering
// its classes before the main window is made held up the window's first sight by about a
// fifth under Wine, for controls that show only on a hover, a send or a receive.
#pragma once

namespace korvane::win32 {

// Registers the tooltip and progress bar classes, loading comctl32 the first time. Call it
// before making one of them, or a dialog whose template holds one.
void EnsureCommonControls();

}  // namespace korvane::win32
