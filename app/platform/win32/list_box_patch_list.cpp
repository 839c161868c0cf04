#include "app/platform/win32/list_box_patch_list.h"

#include <algorithm>
#include <cstddef>

#include "app/platform/win32/wide_text.h"
#include "report/text.h"

namespace korvane::win32 {

LRESULT ListBoxPatchList::Send(UINT message, WPARAM wParam, LPARAM lParam) const {
    return list_ != nullptr ? SendMessageW(list_, message, wParam, lParam) : LB_ERR;
}

int ListBoxPatchList::Count() const {
    const LRESULT count = Send(LB_GETCOUNT);
    return count > 0 ? static_cast<int>(count) : 0;
}

std::optional<int> ListBoxPatchList::Append(std::string_view label) {
    const std::wstring text = ToWide(WithVisibleControlCharacters(label));
    const LRESULT position = Send(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    if (position == LB_ERR || position == LB_ERRSPACE)
        return std::nullopt;
    labels_.insert(labels_.begin() + static_cast<std::ptrdiff_t>(position), std::string(label));
    return static_cast<int>(position);
}

std::string ListBoxPatchList::Label(int position) const {
    if (position < 0 || static_cast<std::size_t>(position) >= labels_.size())
        return {};
    return labels_[static_cast<std::size_t>(position)];
}

void ListBoxPatchList::Delete(int position) {
    if (position < 0 || static_cast<std::size_t>(position) >= labels_.size())
        return;
    if (Send(LB_DELETESTRING, static_cast<WPARAM>(position)) != LB_ERR)
        labels_.erase(labels_.begin() + position);
}

bool ListBoxPatchList::Insert(int position, std::string_view label) {
    if (position < 0 || position > Count())
        return false;
    const std::wstring text = ToWide(WithVisibleControlCharacters(label));
    const LRESULT inserted = Send(LB_INSERTSTRING, static_cast<WPARAM>(position),
                                  reinterpret_cast<LPARAM>(text.c_str()));
    if (inserted == LB_ERR || inserted == LB_ERRSPACE)
        return false;
    labels_.insert(labels_.begin() + position, std::string(label));
    return true;
}

std::vector<int> ListBoxPatchList::SelectedPositions() const {
    const LRESULT count = Send(LB_GETSELCOUNT);
    if (count <= 0)
        return {};
    std::vector<int> positions(static_cast<std::size_t>(count));
    const LRESULT read = Send(LB_GETSELITEMS, static_cast<WPARAM>(count),
                              reinterpret_cast<LPARAM>(positions.data()));
    positions.resize(read > 0 ? static_cast<std::size_t>(read) : 0);
    std::sort(positions.begin(), positions.end());
    return positions;
}

void ListBoxPatchList::SetAllSelected(bool selected) {
    // Position -1 stands for every entry.
    Send(LB_SETSEL, selected ? TRUE : FALSE, -1);
}

void ListBoxPatchList::SelectRange(int first, int last) {
    first = std::max(first, 0);
    last = std::min(last, Count() - 1);
    if (first > last)
        return;
    Send(LB_SELITEMRANGEEX, static_cast<WPARAM>(first), static_cast<LPARAM>(last));
}

void ListBoxPatchList::Select(int position) {
    if (position >= 0 && position < Count())
        Send(LB_SETSEL, TRUE, position);
}

void ListBoxPatchList::RemoveAll() {
    Send(LB_RESETCONTENT);
    labels_.clear();
}

void ListBoxPatchList::ShowEntry(int position) {
    if (list_ == nullptr || position < 0 || position >= Count())
        return;
    RECT client;
    GetClientRect(list_, &client);
    const LRESULT itemHeight = Send(LB_GETITEMHEIGHT);
    const int shown =
        itemHeight > 0 ? std::max(1, static_cast<int>(client.bottom / itemHeight)) : 1;
    const int top = static_cast<int>(Send(LB_GETTOPINDEX));
    if (position < top)
        Send(LB_SETTOPINDEX, static_cast<WPARAM>(position));
    else if (position >= top + shown)
        Send(LB_SETTOPINDEX, static_cast<WPARAM>(position - shown + 1));
}

}  // namespace korvane::win32
