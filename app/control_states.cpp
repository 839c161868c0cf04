#include "app/control_states.h"

#include "app/ids.h"
#include "app/platform/platform.h"
#include "library/patch_library.h"
#include "library/patch_list.h"

namespace korvane {

ControlStates ComputeControlStates(const ControlInputs& in) {
    const bool deviceChosen = in.selectedDevice != -1;

    const bool availableFilled = in.available > 0;
    const bool availablePicked = availableFilled && in.availableSelected > 0;
    const bool availableOnePicked = availableFilled && in.availableSelected == 1;
    const bool setFilled = in.set > 0;
    const bool setPicked = setFilled && in.setSelected > 0;
    const bool setOnePicked = setFilled && in.setSelected == 1;
    const bool setHasRoom = in.set < kSetCapacity;
    // Preview plays one voice, from the list the Edit menu acts on; it needs no MIDI device.
    const bool focusedOnePicked =
        in.focusedList == MainWindowId::SetList ? setOnePicked : availableOnePicked;
    const bool focusedPicked =
        in.focusedList == MainWindowId::SetList ? setPicked : availablePicked;
    // A fit in progress holds its list's positions; a second one would only queue behind it.
    const bool fitIdle = !in.fitting;
    // Revert acts on the selected entries of the focused list that keep an original; a fit
    // under way may still change them.
    const bool focusedRevertible = focusedPicked && in.focusedPickedHasOriginal && fitIdle;

    return {{
        {MainWindowId::PlayNote, deviceChosen},
        {MainWindowId::AvailableClearList, availableFilled},
        {MainWindowId::AvailableSelectAll, availableFilled && in.availableSelected != in.available},
        {MainWindowId::AvailableSelectNone, availablePicked},
        {MainWindowId::AvailableRemove, availablePicked},
        {MainWindowId::AvailableSend, availablePicked && deviceChosen},
        {MainWindowId::Transfer, availablePicked && setHasRoom},
        {MainWindowId::MenuSave, setFilled},
        {MainWindowId::MenuSaveAs, setFilled},
        {MainWindowId::SetClearList, setFilled},
        {MainWindowId::SetSelectAll, setFilled && in.setSelected != in.set},
        {MainWindowId::SetSelectNone, setPicked},
        {MainWindowId::SetRemove, setPicked},
        {MainWindowId::SetSend, setPicked && deviceChosen},
        {MainWindowId::Rename, setOnePicked},
        {MainWindowId::MoveUp, in.set > 1 && setOnePicked && in.firstSetSelected > 0},
        {MainWindowId::MoveDown, in.set > 1 && setOnePicked && in.firstSetSelected != in.set - 1},
        {MainWindowId::Preview, focusedOnePicked},
        {MainWindowId::MenuPreviewAsDx9, focusedOnePicked},
        {MainWindowId::MenuPreviewOriginal, focusedOnePicked},
        {MainWindowId::MenuFitToDx9, focusedPicked && fitIdle},
        {MainWindowId::MenuFitToDx9Thorough, focusedPicked && fitIdle},
        {MainWindowId::MenuUndo, in.canUndo},
        {MainWindowId::MenuRedo, in.canRedo},
        {MainWindowId::MenuRevertToOriginal, focusedRevertible},
        {MainWindowId::MenuEditVoice, focusedOnePicked && fitIdle},
    }};
}

ControlInputs ReadControlInputs(const PatchList& available, const PatchList& set,
                                int selectedDevice, MainWindowId focusedList, bool fitting,
                                const EditFacts& facts) {
    const auto setSelected = set.SelectedPositions();
    return {
        .available = available.Count(),
        .availableSelected = static_cast<int>(available.SelectedPositions().size()),
        .set = set.Count(),
        .setSelected = static_cast<int>(setSelected.size()),
        .firstSetSelected = setSelected.empty() ? -1 : setSelected.front(),
        .selectedDevice = selectedDevice,
        .focusedList = focusedList,
        .fitting = fitting,
        .canUndo = facts.canUndo,
        .canRedo = facts.canRedo,
        .focusedPickedHasOriginal = facts.focusedPickedHasOriginal,
    };
}

void ApplyControlStates(Platform& platform, const PatchList& available, const PatchList& set,
                        int selectedDevice, bool fitting, const EditFacts& facts) {
    for (const auto& [id, enabled] : ComputeControlStates(ReadControlInputs(
             available, set, selectedDevice, platform.FocusedListId(), fitting, facts))) {
        platform.SetControlEnabled(id, enabled);
    }
}

}  // namespace korvane
