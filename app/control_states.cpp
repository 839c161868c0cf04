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
    const bool setFilled = in.set > 0;
    const bool setPicked = setFilled && in.setSelected > 0;
    const bool setOnePicked = setFilled && in.setSelected == 1;
    const bool setHasRoom = in.set < kSetCapacity;

    return {{
        {ids::kPlayNote, deviceChosen},
        {ids::kAvailableClearList, availableFilled},
        {ids::kAvailableSelectAll, availableFilled && in.availableSelected != in.available},
        {ids::kAvailableSelectNone, availablePicked},
        {ids::kAvailableRemove, availablePicked},
        {ids::kAvailableSend, availablePicked && deviceChosen},
        {ids::kTransfer, availablePicked && setHasRoom},
        {ids::kMenuSave, setFilled},
        {ids::kMenuSaveAs, setFilled},
        {ids::kSetClearList, setFilled},
        {ids::kSetSelectAll, setFilled && in.setSelected != in.set},
        {ids::kSetSelectNone, setPicked},
        {ids::kSetRemove, setPicked},
        {ids::kSetSend, setPicked && deviceChosen},
        {ids::kRename, setOnePicked},
        {ids::kMoveUp, in.set > 1 && setOnePicked && in.firstSetSelected > 0},
        {ids::kMoveDown, in.set > 1 && setOnePicked && in.firstSetSelected != in.set - 1},
    }};
}

ControlInputs ReadControlInputs(const PatchList& available, const PatchList& set,
                                int selectedDevice) {
    const auto setSelected = set.SelectedPositions();
    return {
        .available = available.Count(),
        .availableSelected = static_cast<int>(available.SelectedPositions().size()),
        .set = set.Count(),
        .setSelected = static_cast<int>(setSelected.size()),
        .firstSetSelected = setSelected.empty() ? -1 : setSelected.front(),
        .selectedDevice = selectedDevice,
    };
}

void RefreshControlStates(Platform& platform, const PatchList& available, const PatchList& set,
                          int selectedDevice) {
    for (const auto& [id, enabled] :
         ComputeControlStates(ReadControlInputs(available, set, selectedDevice))) {
        platform.SetControlEnabled(id, enabled);
    }
}

}  // namespace korvane
