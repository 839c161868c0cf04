// PatchList over an extended-selection list box (109, 110). The labels are kept beside the
// list box, which shows them with their control characters made visible. An owner-drawn list
// box (as the window's are) also shows each entry's DX9 mark before its text, and the mark's
// tooltip over the entry under the mouse. Selection changes made here send no notification:
// the list box notifies only changes the user makes.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "app/dx9_marks.h"
#include "library/patch_list.h"

namespace korvane::win32 {

class ListBoxPatchList final : public PatchList {
  public:
    ListBoxPatchList() = default;
    ~ListBoxPatchList() override;
    ListBoxPatchList(const ListBoxPatchList&) = delete;
    ListBoxPatchList& operator=(const ListBoxPatchList&) = delete;

    // The list box is attached, empty, once the window holding it exists. An owner-drawn one
    // gets its rows' height from its font, and the tooltip of the marks.
    void Attach(HWND listBox);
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

    // The DX9 marks of the entries from the first; entries beyond them have none. They move
    // with their entries until the next call.
    void ShowMarks(const std::vector<EntryMark>& marks);
    EntryMark Mark(int position) const;
    // Draws one row of the owner-drawn list box (WM_DRAWITEM): the mark, then the text.
    void Draw(const DRAWITEMSTRUCT& item) const;

  private:
    struct Entry {
        std::string label;  // as given
        EntryMark mark;
    };

    static LRESULT CALLBACK TooltipProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam,
                                        UINT_PTR id, DWORD_PTR data);
    LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    void RedrawEntry(int position) const;
    void Detach();

    HWND list_ = nullptr;
    HWND tooltip_ = nullptr;
    int tipEntry_ = -1;           // the entry whose tooltip shows (-1: none)
    std::wstring tipText_;        // the text the tooltip was last given
    std::vector<Entry> entries_;  // in list order
};

}  // namespace korvane::win32
