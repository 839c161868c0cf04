// Which buttons and menu items of the main window are enabled: a pure function of the two
// lists, the list the Edit menu acts on and the chosen MIDI device, so a command can only be
// given when it can act.
#pragma once

#include <array>

#include "app/ids.h"

namespace korvane {

class PatchList;
class Platform;

// What the rules read. Counts and positions are signed, and so are the comparisons.
struct ControlInputs {
    int available = 0;          // entries in the available list
    int availableSelected = 0;  // selected entries in the available list
    int set = 0;                // entries in the set list
    int setSelected = 0;        // selected entries in the set list
    int firstSetSelected = -1;  // lowest selected set position; -1 when none is selected
    int selectedDevice = -1;    // the chosen device's number; -1 while none is chosen
    // The list that has, or last had, the focus: the one Preview plays from.
    MainWindowId focusedList = MainWindowId::AvailableList;
    bool fitting = false;  // Fit to DX9 is under way, a step at a time
    bool canUndo = false;  // the history holds a step to undo
    bool canRedo = false;  // ... and one to redo
    // A selected entry of the focused list was fitted or edited and keeps its original.
    bool focusedPickedHasOriginal = false;
};

// What the rules read besides the lists and the device.
struct EditFacts {
    bool canUndo = false;
    bool canRedo = false;
    bool focusedPickedHasOriginal = false;
};

struct ControlState {
    MainWindowId id;  // a button or a menu item
    bool enabled;
};

inline constexpr int kGovernedControlCount = 26;
using ControlStates = std::array<ControlState, kGovernedControlCount>;

// Every governed control with its state; the result depends on the inputs alone.
ControlStates ComputeControlStates(const ControlInputs& in);

ControlInputs ReadControlInputs(const PatchList& available, const PatchList& set,
                                int selectedDevice, MainWindowId focusedList, bool fitting = false,
                                const EditFacts& facts = {});

// Reads the lists, the device and the focused list, and sets every governed control through
// the platform.
void ApplyControlStates(Platform& platform, const PatchList& available, const PatchList& set,
                        int selectedDevice, bool fitting = false, const EditFacts& facts = {});

}  // namespace korvane
