// PatchList over an extended-selection list box (109, 110). The labels are kept beside the
// list box, which shows them with their control characters made visible. Selection changes
// made here send no notification: the list box notifies only changes the user makes.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "library/patch_list.h"

namespace korvane::win32 {

class ListBoxPatchList final : public PatchList {
  public:
    // The list box is attached, empty, once the window holding it exists.
    void Attach(HWND listBox) {
        list_ = listBox;
        labels_.clear();
    }
    HWND Handle() const { return list_; }

    int Count() const override;
    std::optional<int> Append(std::string_view label) override;
    std::string Label(int position) const override;
    void Delete(int position) override;
    bool Insert(int position, std::string_view label) override;
    std::vector<int> SelectedPositions() const override;
    void SetAllSelected(bool selected) override;
    void SelectRange(int first, int last) override;
    void Select(int position) override;
    void RemoveAll() override;
    // Scrolls only as far as needed to bring the entry fully into view.
    void ShowEntry(int position) override;

  private:
    LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;

    HWND list_ = nullptr;
    std::vector<std::string> labels_;  // the labels as given, in list order
};

}  // namespace korvane::win32
