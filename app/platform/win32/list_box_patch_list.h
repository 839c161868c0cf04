// PatchList over an extended-selection list box (109, 110). Selection changes made here send
// no notification: the list box notifies only changes the user makes.
#pragma once

#include <windows.h>

#include "library/patch_list.h"

namespace korvane::win32 {

class ListBoxPatchList final : public PatchList {
  public:
    // The list box is attached once the window holding it exists.
    void Attach(HWND listBox) { list_ = listBox; }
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

  private:
    LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;

    HWND list_ = nullptr;
};

}  // namespace korvane::win32
