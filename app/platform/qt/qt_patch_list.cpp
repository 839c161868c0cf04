#include "app/platform/qt/qt_patch_list.h"

#include <algorithm>

#include <QItemSelection>
#include <QItemSelectionModel>

#include "report/text.h"

namespace korvane::qt {

class QtPatchList::ChangeGuard {
  public:
    explicit ChangeGuard(QtPatchList& list) : list_(list) { ++list_.changing_; }
    ~ChangeGuard() { --list_.changing_; }
    ChangeGuard(const ChangeGuard&) = delete;
    ChangeGuard& operator=(const ChangeGuard&) = delete;

  private:
    QtPatchList& list_;
};

namespace {

QString ToQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The list item for a label: shown with visible control characters, the label itself kept
// as the item's data.
QListWidgetItem* MakeItem(std::string_view label) {
    auto* item = new QListWidgetItem(ToQString(WithVisibleControlCharacters(label)));
    item->setData(Qt::UserRole, ToQString(label));
    return item;
}

}  // namespace

int QtPatchList::Count() const {
    return widget_.count();
}

std::optional<int> QtPatchList::Append(std::string_view label) {
    ChangeGuard guard(*this);
    widget_.addItem(MakeItem(label));
    return widget_.count() - 1;
}

std::string QtPatchList::Label(int position) const {
    const QListWidgetItem* item = widget_.item(position);
    return item != nullptr ? item->data(Qt::UserRole).toString().toStdString() : std::string();
}

void QtPatchList::Delete(int position) {
    if (position < 0 || position >= widget_.count())
        return;
    ChangeGuard guard(*this);
    delete widget_.takeItem(position);
}

bool QtPatchList::Insert(int position, std::string_view label) {
    if (position < 0 || position > widget_.count())
        return false;
    ChangeGuard guard(*this);
    widget_.insertItem(position, MakeItem(label));
    return true;
}

std::vector<int> QtPatchList::SelectedPositions() const {
    std::vector<int> positions;
    const QModelIndexList rows = widget_.selectionModel()->selectedRows();
    positions.reserve(static_cast<std::size_t>(rows.size()));
    for (const QModelIndex& index : rows)
        positions.push_back(index.row());
    std::sort(positions.begin(), positions.end());
    return positions;
}

void QtPatchList::SetAllSelected(bool selected) {
    ChangeGuard guard(*this);
    if (selected)
        widget_.selectAll();
    else
        widget_.clearSelection();
}

void QtPatchList::SelectRange(int first, int last) {
    first = std::max(first, 0);
    last = std::min(last, widget_.count() - 1);
    if (first > last)
        return;
    ChangeGuard guard(*this);
    const QItemSelection range(widget_.model()->index(first, 0), widget_.model()->index(last, 0));
    widget_.selectionModel()->select(range, QItemSelectionModel::Select);
}

void QtPatchList::Select(int position) {
    QListWidgetItem* item = widget_.item(position);
    if (item == nullptr)
        return;
    ChangeGuard guard(*this);
    item->setSelected(true);
}

void QtPatchList::RemoveAll() {
    ChangeGuard guard(*this);
    widget_.clear();
}

void QtPatchList::ShowEntry(int position) {
    shownEntry_ = position;
    if (QListWidgetItem* item = widget_.item(position))
        widget_.scrollToItem(item, QAbstractItemView::EnsureVisible);
}

void QtPatchList::ShowEntryAgain() {
    if (shownEntry_ >= 0)
        ShowEntry(shownEntry_);
    shownEntry_ = -1;
}

}  // namespace korvane::qt
