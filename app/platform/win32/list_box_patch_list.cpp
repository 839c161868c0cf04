#include "app/platform/win32/list_box_patch_list.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <cstddef>
#include <utility>

#include "app/platform/win32/common_controls.h"
#include "app/platform/win32/wide_text.h"
#include "report/text.h"

namespace korvane::win32 {

namespace {

// The refusal mark's colours: a red disc with a dark rim and a white bar.
constexpr COLORREF kMarkFill = RGB(0xD0, 0x20, 0x20);
constexpr COLORREF kMarkRim = RGB(0x80, 0x10, 0x10);
constexpr COLORREF kMarkBar = RGB(0xFF, 0xFF, 0xFF);

// Where a row's mark goes: a square as high as the row, which is as high as the font's text
// line (Attach), so that marks never make rows taller. Every mark is drawn into it.
RECT MarkSquare(const RECT& row) {
    const int side = row.bottom - row.top;
    return {row.left + 1, row.top, row.left + 1 + side, row.bottom};
}

// Draws the refusal mark into a square.
void DrawRefusalMark(HDC dc, const RECT& square) {
    const int size = square.right - square.left;
    const int edge = std::max(1, size / 16);
    HPEN rim = CreatePen(PS_SOLID, edge, kMarkRim);
    HBRUSH fill = CreateSolidBrush(kMarkFill);
    HGDIOBJ oldPen = SelectObject(dc, rim);
    HGDIOBJ oldBrush = SelectObject(dc, fill);
    Ellipse(dc, square.left + edge, square.top + edge, square.right - edge, square.bottom - edge);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(fill);
    DeleteObject(rim);
    const RECT bar{square.left + size * 22 / 100, square.top + size * 42 / 100,
                   square.left + size * 78 / 100, square.top + size * 58 / 100};
    HBRUSH white = CreateSolidBrush(kMarkBar);
    FillRect(dc, &bar, white);
    DeleteObject(white);
}

// The window property that leads ListProc from a list box to its ListBoxPatchList.
constexpr const wchar_t* kSelfProperty = L"KorvanePatchList";

// The fitted mark's colours: a green square with a dark rim and a white tick.
constexpr COLORREF kFittedFill = RGB(0x28, 0xA0, 0x48);
constexpr COLORREF kFittedRim = RGB(0x10, 0x60, 0x28);
constexpr COLORREF kFittedTick = RGB(0xFF, 0xFF, 0xFF);

// Draws the fitted mark into a square: a shape and colour of its own beside the refusal mark.
void DrawFittedMark(HDC dc, const RECT& square) {
    const int size = square.right - square.left;
    const int edge = std::max(1, size / 16);
    HPEN rim = CreatePen(PS_SOLID, edge, kFittedRim);
    HBRUSH fill = CreateSolidBrush(kFittedFill);
    HGDIOBJ oldPen = SelectObject(dc, rim);
    HGDIOBJ oldBrush = SelectObject(dc, fill);
    const int corner = std::max(2, size * 36 / 100);
    RoundRect(dc, square.left + edge, square.top + edge, square.right - edge, square.bottom - edge,
              corner, corner);
    // One pixel at the list's own size, two at twice it: a wider tick fills the square.
    HPEN tick = CreatePen(PS_SOLID, std::max(1, size / 10), kFittedTick);
    SelectObject(dc, tick);
    const POINT points[] = {{square.left + size * 26 / 100, square.top + size * 52 / 100},
                            {square.left + size * 43 / 100, square.top + size * 69 / 100},
                            {square.left + size * 74 / 100, square.top + size * 32 / 100}};
    Polyline(dc, points, 3);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(tick);
    DeleteObject(fill);
    DeleteObject(rim);
}

// Tooltip lines break at CR LF.
std::wstring TooltipText(const std::string& tooltip) {
    std::wstring text;
    for (const wchar_t c : ToWide(tooltip)) {
        if (c == L'\n')
            text += L'\r';
        text += c;
    }
    return text;
}

}  // namespace

ListBoxPatchList::~ListBoxPatchList() {
    Detach();
}

void ListBoxPatchList::Detach() {
    if (tooltip_ != nullptr && IsWindow(tooltip_))
        DestroyWindow(tooltip_);
    tooltip_ = nullptr;
    // Only while no other procedure has been put before ours since.
    if (list_ != nullptr && listProc_ != nullptr && IsWindow(list_) &&
        GetWindowLongPtrW(list_, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&ListProc)) {
        SetWindowLongPtrW(list_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(listProc_));
        RemovePropW(list_, kSelfProperty);
    }
    listProc_ = nullptr;
}

void ListBoxPatchList::Attach(HWND listBox) {
    Detach();
    list_ = listBox;
    entries_.clear();
    tipEntry_ = -1;
    if (list_ == nullptr)
        return;
    marksShown_ = (GetWindowLongPtrW(list_, GWL_STYLE) & LBS_OWNERDRAWFIXED) != 0;
    if (marksShown_) {
        // Rows as high as the font's, as the list box would make them for its own drawing.
        HDC dc = GetDC(list_);
        HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HGDIOBJ>(Send(WM_GETFONT)));
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc, &metrics);
        SelectObject(dc, oldFont);
        ReleaseDC(list_, dc);
        if (metrics.tmHeight > 0)
            Send(LB_SETITEMHEIGHT, 0, MAKELPARAM(metrics.tmHeight, 0));
    }
    SetPropW(list_, kSelfProperty, this);
    listProc_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(list_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ListProc)));
}

void ListBoxPatchList::MakeTooltip() {
    EnsureCommonControls();
    // One tool, the whole list box; its text is asked for when it shows (ListProc). The list
    // box passes it the mouse's messages (RelayToTooltip).
    tooltip_ = CreateWindowExW(
        0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
        CW_USEDEFAULT, CW_USEDEFAULT, list_, nullptr,
        reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(list_, GWLP_HINSTANCE)), nullptr);
    if (tooltip_ == nullptr)
        return;
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    tool.uFlags = TTF_IDISHWND;
    tool.hwnd = list_;
    tool.uId = reinterpret_cast<UINT_PTR>(list_);
    tool.lpszText = LPSTR_TEXTCALLBACKW;
    SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    // A width makes the tooltip break its lines.
    SendMessageW(tooltip_, TTM_SETMAXTIPWIDTH, 0, 400);
}

void ListBoxPatchList::RelayToTooltip(UINT message, WPARAM wParam, LPARAM lParam) const {
    const DWORD position = GetMessagePos();
    MSG relayed{list_,
                message,
                wParam,
                lParam,
                static_cast<DWORD>(GetMessageTime()),
                {GET_X_LPARAM(position), GET_Y_LPARAM(position)}};
    SendMessageW(tooltip_, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relayed));
}

LRESULT CALLBACK ListBoxPatchList::ListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = static_cast<ListBoxPatchList*>(GetPropW(list, kSelfProperty));
    if (self == nullptr)
        return DefWindowProcW(list, message, wParam, lParam);
    switch (message) {
        case WM_DROPFILES:
            if (self->onDrop_) {
                self->onDrop_(reinterpret_cast<HDROP>(wParam));
                return 0;
            }
            break;
        case WM_MOUSEMOVE: {
            if (!self->marksShown_)
                break;
            if (self->tooltip_ == nullptr)
                self->MakeTooltip();
            if (self->tooltip_ == nullptr)
                break;
            const LRESULT hit = SendMessageW(list, LB_ITEMFROMPOINT, 0, lParam);
            const int entry = HIWORD(hit) == 0 ? static_cast<int>(LOWORD(hit)) : -1;
            if (entry != self->tipEntry_) {
                // Another entry: the tooltip asks again for its text.
                self->tipEntry_ = entry;
                SendMessageW(self->tooltip_, TTM_UPDATE, 0, 0);
            }
            self->RelayToTooltip(message, wParam, lParam);
            break;
        }
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONUP:
            if (self->tooltip_ != nullptr)
                self->RelayToTooltip(message, wParam, lParam);
            break;
        case WM_NOTIFY: {
            auto* info = reinterpret_cast<NMTTDISPINFOW*>(lParam);
            if (self->tooltip_ != nullptr && info->hdr.hwndFrom == self->tooltip_ &&
                info->hdr.code == TTN_GETDISPINFOW) {
                self->tipText_ = TooltipText(self->Mark(self->tipEntry_).tooltip);
                info->lpszText = self->tipText_.data();
                return 0;
            }
            break;
        }
        case WM_NCDESTROY: {
            // The list box goes before its owner lets go of it: our procedure steps aside.
            const WNDPROC own = self->listProc_;
            SetWindowLongPtrW(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(own));
            RemovePropW(list, kSelfProperty);
            self->listProc_ = nullptr;
            self->tooltip_ = nullptr;  // owned by the list box, gone with it
            return CallWindowProcW(own, list, message, wParam, lParam);
        }
        default:
            break;
    }
    return CallWindowProcW(self->listProc_, list, message, wParam, lParam);
}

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
    entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(position),
                    Entry{std::string(label), {}});
    return static_cast<int>(position);
}

std::string ListBoxPatchList::Label(int position) const {
    if (position < 0 || static_cast<std::size_t>(position) >= entries_.size())
        return {};
    return entries_[static_cast<std::size_t>(position)].label;
}

void ListBoxPatchList::Delete(int position) {
    if (position < 0 || static_cast<std::size_t>(position) >= entries_.size())
        return;
    if (Send(LB_DELETESTRING, static_cast<WPARAM>(position)) != LB_ERR)
        entries_.erase(entries_.begin() + position);
}

bool ListBoxPatchList::Insert(int position, std::string_view label) {
    if (position < 0 || position > Count())
        return false;
    const std::wstring text = ToWide(WithVisibleControlCharacters(label));
    const LRESULT inserted = Send(LB_INSERTSTRING, static_cast<WPARAM>(position),
                                  reinterpret_cast<LPARAM>(text.c_str()));
    if (inserted == LB_ERR || inserted == LB_ERRSPACE)
        return false;
    entries_.insert(entries_.begin() + position, Entry{std::string(label), {}});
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
    entries_.clear();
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

void ListBoxPatchList::ShowMarks(const std::vector<EntryMark>& marks) {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        EntryMark mark = i < marks.size() ? marks[i] : EntryMark{};
        const bool redraw =
            mark.refused != entries_[i].mark.refused || mark.fitted != entries_[i].mark.fitted;
        entries_[i].mark = std::move(mark);
        if (redraw)
            RedrawEntry(static_cast<int>(i));
    }
}

EntryMark ListBoxPatchList::Mark(int position) const {
    if (position < 0 || static_cast<std::size_t>(position) >= entries_.size())
        return {};
    return entries_[static_cast<std::size_t>(position)].mark;
}

void ListBoxPatchList::RedrawEntry(int position) const {
    RECT row;
    if (Send(LB_GETITEMRECT, static_cast<WPARAM>(position), reinterpret_cast<LPARAM>(&row)) !=
        LB_ERR)
        InvalidateRect(list_, &row, TRUE);
}

void ListBoxPatchList::Draw(const DRAWITEMSTRUCT& item) const {
    HDC dc = item.hDC;
    const RECT& row = item.rcItem;
    if (item.itemAction == ODA_FOCUS) {
        DrawFocusRect(dc, &row);
        return;
    }
    const bool selected = (item.itemState & ODS_SELECTED) != 0;
    FillRect(dc, &row, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    // An empty list box draws only its focus.
    if (item.itemID != static_cast<UINT>(-1)) {
        const RECT square = MarkSquare(row);
        const EntryMark mark = Mark(static_cast<int>(item.itemID));
        if (mark.fitted)
            DrawFittedMark(dc, square);
        else if (mark.refused)
            DrawRefusalMark(dc, square);
        const LRESULT length = Send(LB_GETTEXTLEN, item.itemID);
        std::wstring text(length > 0 ? static_cast<std::size_t>(length) + 1 : 1, L'\0');
        const LRESULT copied = Send(LB_GETTEXT, item.itemID, reinterpret_cast<LPARAM>(text.data()));
        text.resize(copied > 0 ? static_cast<std::size_t>(copied) : 0);
        RECT textPlace = row;
        textPlace.left = square.right + 2;
        const int oldMode = SetBkMode(dc, TRANSPARENT);
        const COLORREF oldColour = SetTextColor(
            dc, GetSysColor(selected                               ? COLOR_HIGHLIGHTTEXT
                            : (item.itemState & ODS_DISABLED) != 0 ? COLOR_GRAYTEXT
                                                                   : COLOR_WINDOWTEXT));
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &textPlace,
                  DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_LEFT);
        SetTextColor(dc, oldColour);
        SetBkMode(dc, oldMode);
    }
    if ((item.itemState & ODS_FOCUS) != 0)
        DrawFocusRect(dc, &row);
}

}  // namespace korvane::win32
