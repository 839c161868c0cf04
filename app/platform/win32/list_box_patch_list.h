// PatchList over an extended-selection list box (109, 110). The labels are kept beside the
// list box, which shows them with their control characters made visible. An owner-drawn list
// box (as the window's are) also shows each entry's DX9 mark before its text, and the mark's
// tooltip over the entry under the mouse (made when the mouse first moves over the list).
// Selection changes made here send no notification: the list box notifies only changes the
// user makes.
#pragma once

#include <windows.h>

#include <shellapi.h>

#include <functional>
#include <string>
#include <utility>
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
    // Files dropped on the list box (one with WS_EX_ACCEPTFILES) go to `onDrop`, which owns
    // the drop and finishes it.
    void TakeDrops(std::function<void(HDROP)> onDrop) { onDrop_ = std::move(onDrop); }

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

    // Stands before the list box's own procedure while it is attached.
    static LRESULT CALLBACK ListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam);
    void MakeTooltip();
    void RelayToTooltip(UINT message, WPARAM wParam, LPARAM lParam) const;
    LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    void RedrawEntry(int position) const;
    void Detach();

    HWND list_ = nullptr;
    WNDPROC listProc_ = nullptr;  // the list box's own procedure, while ListProc stands before it
    bool marksShown_ = false;     // an owner-drawn list box: its entries have marks and a tooltip
    HWND tooltip_ = nullptr;
    std::function<void(HDROP)> onDrop_;
    int tipEntry_ = -1;           // the entry whose tooltip shows (-1: none)
    std::wstring tipText_;        // the text the tooltip was last given
    std::vector<Entry> entries_;  // in list order
};

}  // namespace korvane::win32
