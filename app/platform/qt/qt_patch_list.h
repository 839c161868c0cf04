// PatchList over a QListWidget: the labels are the widget's items (kept as each item's
// Qt::UserRole data; the text shown has its control characters made visible), the selection
// is the widget's selection.
#pragma once

#include <QListWidget>

#include "library/patch_list.h"

namespace korvane::qt {

class QtPatchList final : public PatchList {
  public:
    explicit QtPatchList(QListWidget& widget) : widget_(widget) {}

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
    void ShowEntry(int position) override;
    // Scrolls to the entry last shown by ShowEntry once more, if any, after the rows changed
    // their height (marks drawn after the entry was shown); then forgets it.
    void ShowEntryAgain();

    // True while one of the calls above changes the widget. The window gives no
    // selection-changed command for changes the program makes itself, only for the user's.
    bool Changing() const { return changing_ > 0; }

  private:
    class ChangeGuard;

    QListWidget& widget_;
    int shownEntry_ = -1;
    int changing_ = 0;
};

}  // namespace korvane::qt
