#include "app/platform/win32/voice_editor_dialog.h"

#include <commctrl.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/platform/win32/common_controls.h"
#include "app/platform/win32/wide_text.h"
#include "app/voice_editor_layout.h"
#include "app/voice_pictures.h"

namespace korvane::win32 {

namespace {

constexpr int kListHeight = 120;  // dialog units a drop-down list opens to

struct EditorData {
    VoiceEditorSession& session;
    const EditorStart& start;
    std::map<int, Picture> pictures;  // by control id
    // What the pictures were last drawn from: they are measured again only when it changes.
    std::optional<PackedVoice> drawnVoice;
    EnvelopeNote drawnNote;
    bool refreshing = false;
    bool accepted = false;
};

// An empty dialog frame in dialog units, in the shell font; the controls come at run time.
std::vector<DWORD> DialogTemplate(const EditorLayout& layout) {
    std::vector<WORD> words;
    const auto dword = [&words](DWORD value) {
        words.push_back(LOWORD(value));
        words.push_back(HIWORD(value));
    };
    dword(DS_SETFONT | DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU);
    dword(0);
    words.push_back(0);  // no items
    for (const int v : {0, 0, layout.width, layout.height})
        words.push_back(static_cast<WORD>(v));
    words.push_back(0);  // no menu
    words.push_back(0);  // the dialog class
    for (const wchar_t c : ToWide(layout.title))
        words.push_back(static_cast<WORD>(c));
    words.push_back(0);
    words.push_back(8);  // points
    for (const wchar_t c : std::wstring_view(L"MS Shell Dlg"))
        words.push_back(static_cast<WORD>(c));
    words.push_back(0);
    std::vector<DWORD> aligned((words.size() + 1) / 2, 0);
    std::memcpy(aligned.data(), words.data(), words.size() * sizeof(WORD));
    return aligned;
}

RECT Place(HWND dialog, const EditorControl& c, int height) {
    RECT r{c.x, c.y, c.x + c.width, c.y + height};
    MapDialogRect(dialog, &r);
    return r;
}

HWND Make(HWND dialog, const EditorControl& c, const wchar_t* kind, DWORD style, int height,
          DWORD exStyle = 0) {
    const RECT r = Place(dialog, c, height);
    HWND control = CreateWindowExW(
        exStyle, kind, ToWide(c.text).c_str(), WS_CHILD | WS_VISIBLE | style, r.left, r.top,
        r.right - r.left, r.bottom - r.top, dialog,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(c.id)), GetModuleHandleW(nullptr), nullptr);
    SendMessageW(control, WM_SETFONT, SendMessageW(dialog, WM_GETFONT, 0, 0), FALSE);
    return control;
}

void Create(HWND dialog, const EditorControl& c, EditorData& data) {
    HWND control = nullptr;
    switch (c.kind) {
        case EditorControlKind::Group:
            control = Make(dialog, c, L"BUTTON", BS_GROUPBOX, c.height);
            break;
        case EditorControlKind::Label:
            control = Make(dialog, c, L"STATIC", SS_LEFT, c.height);
            break;
        case EditorControlKind::Number: {
            // The field and, in its last units, narrow arrows beside it: the arrows' own width
            // would leave a two-digit field too little room to type in.
            constexpr int kArrowsUnits = 6;
            control =
                Make(dialog, c, L"EDIT",
                     WS_TABSTOP | ES_NUMBER | ES_RIGHT | ES_AUTOHSCROLL | WS_BORDER, c.height);
            RECT field = Place(dialog, c, c.height);
            RECT arrowsWidth{0, 0, kArrowsUnits, 0};
            MapDialogRect(dialog, &arrowsWidth);
            const int arrowsLeft = field.right - arrowsWidth.right;
            SetWindowPos(control, nullptr, 0, 0, arrowsLeft - field.left, field.bottom - field.top,
                         SWP_NOMOVE | SWP_NOZORDER);
            HWND arrows = CreateWindowExW(
                0, UPDOWN_CLASSW, L"", WS_CHILD | WS_VISIBLE | UDS_ARROWKEYS | UDS_NOTHOUSANDS,
                arrowsLeft, field.top, arrowsWidth.right, field.bottom - field.top, dialog,
                reinterpret_cast<HMENU>(static_cast<INT_PTR>(c.id + kArrowsIdOffset)),
                GetModuleHandleW(nullptr), nullptr);
            SendMessageW(arrows, UDM_SETBUDDY, reinterpret_cast<WPARAM>(control), 0);
            SendMessageW(arrows, UDM_SETRANGE32, static_cast<WPARAM>(c.lowest),
                         static_cast<LPARAM>(c.highest));
            const int initial = c.action == EditorAction::PlayNoteNumber ? kPlayNoteDefault
                                : c.action == EditorAction::PlayVelocity ? kPlayVelocityDefault
                                : c.action == EditorAction::StoreVoice   ? data.session.StoreVoice()
                                                                         : c.lowest;
            // The arrows step the field's own value (UDN_DELTAPOS below): they keep none of
            // their own, which Wine's would write over what is being typed.
            SetDlgItemInt(dialog, c.id, static_cast<UINT>(initial), FALSE);
            break;
        }
        case EditorControlKind::Choice:
            control = Make(dialog, c, L"COMBOBOX", WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST,
                           kListHeight);
            for (const std::string& text : c.choiceTexts) {
                SendMessageW(control, CB_ADDSTRING, 0,
                             reinterpret_cast<LPARAM>(ToWide(text).c_str()));
            }
            break;
        case EditorControlKind::Check:
            control = Make(dialog, c, L"BUTTON", WS_TABSTOP | BS_AUTOCHECKBOX, c.height);
            break;
        case EditorControlKind::Text:
            control = Make(dialog, c, L"EDIT", WS_TABSTOP | ES_AUTOHSCROLL | WS_BORDER, c.height);
            SendMessageW(control, EM_LIMITTEXT, kNameLength, 0);
            break;
        case EditorControlKind::Picture:
            control = Make(dialog, c, L"STATIC", SS_OWNERDRAW, c.height);
            data.pictures[c.id] = {};
            break;
        case EditorControlKind::Button: {
            DWORD style = WS_TABSTOP | BS_PUSHBUTTON;
            if (c.action == EditorAction::Ok)
                style = WS_TABSTOP | BS_DEFPUSHBUTTON;
            if (c.action == EditorAction::Compare)
                style = WS_TABSTOP | BS_AUTOCHECKBOX | BS_PUSHLIKE;
            control = Make(dialog, c, L"BUTTON", style, c.height);
            break;
        }
    }
    // Play and the live send need an audio and a MIDI output this dialog is not given yet.
    if (c.action == EditorAction::Play || c.action == EditorAction::SendChanges)
        EnableWindow(control, FALSE);
    (void)control;
}

EnvelopeNote PlayedNote(HWND dialog) {
    const EditorLayout& layout = VoiceEditorLayout();
    EnvelopeNote note;
    if (const EditorControl* c = ControlFor(layout, EditorAction::PlayNoteNumber))
        note.note = std::clamp(static_cast<int>(GetDlgItemInt(dialog, c->id, nullptr, FALSE)),
                               c->lowest, c->highest);
    if (const EditorControl* c = ControlFor(layout, EditorAction::PlayVelocity))
        note.velocity = std::clamp(static_cast<int>(GetDlgItemInt(dialog, c->id, nullptr, FALSE)),
                                   c->lowest, c->highest);
    return note;
}

void Refresh(HWND dialog, EditorData& data) {
    data.refreshing = true;
    VoiceEditorSession& session = data.session;
    const EditorControlStates states = session.States(false);
    const PackedVoice heard = session.HeardVoice();
    const EnvelopeNote note = PlayedNote(dialog);
    const bool redraw = !data.drawnVoice || *data.drawnVoice != heard ||
                        data.drawnNote.note != note.note ||
                        data.drawnNote.velocity != note.velocity;
    data.drawnVoice = heard;
    data.drawnNote = note;
    for (const EditorControl& c : VoiceEditorLayout().controls) {
        HWND control = GetDlgItem(dialog, c.id);
        if (c.parameter != nullptr) {
            const int value = session.Value(*c.parameter);
            if (c.kind == EditorControlKind::Number) {
                HWND arrows = GetDlgItem(dialog, c.id + kArrowsIdOffset);
                if (static_cast<int>(GetDlgItemInt(dialog, c.id, nullptr, FALSE)) != value)
                    SetDlgItemInt(dialog, c.id, static_cast<UINT>(value), FALSE);
                if ((IsWindowEnabled(arrows) != FALSE) != states.valuesEnabled)
                    EnableWindow(arrows, states.valuesEnabled);
            } else if (c.kind == EditorControlKind::Choice) {
                const auto found = std::find(c.choiceValues.begin(), c.choiceValues.end(), value);
                SendMessageW(control, CB_SETCURSEL,
                             found == c.choiceValues.end()
                                 ? static_cast<WPARAM>(-1)
                                 : static_cast<WPARAM>(found - c.choiceValues.begin()),
                             0);
            } else if (c.kind == EditorControlKind::Check) {
                CheckDlgButton(dialog, c.id, value != 0 ? BST_CHECKED : BST_UNCHECKED);
            }
            EnableWindow(control, states.valuesEnabled);
        } else if (c.kind == EditorControlKind::Text) {
            std::string name = session.Name();
            name.erase(name.find_last_not_of(' ') + 1);
            wchar_t shown[16]{};
            GetWindowTextW(control, shown, 16);
            std::string current = ToUtf8(shown);
            current.erase(current.find_last_not_of(' ') + 1);
            if (current != name)
                SetWindowTextW(control, ToWide(name).c_str());
            EnableWindow(control, states.valuesEnabled);
        } else if (c.picture != EditorPicture::None && redraw) {
            Picture& picture = data.pictures[c.id];
            if (c.picture == EditorPicture::Algorithm)
                picture = AlgorithmPicture(session.Value(ParameterAt(unpacked::kAlgorithm)));
            else if (c.picture == EditorPicture::Envelope)
                picture = EnvelopePicture(heard, c.dx9Operator, note);
            else
                picture = ScalingPicture(heard, c.dx9Operator);
            InvalidateRect(control, nullptr, TRUE);
        } else if (c.action == EditorAction::OperatorOn) {
            CheckDlgButton(dialog, c.id,
                           session.OperatorOn(c.dx9Operator) ? BST_CHECKED : BST_UNCHECKED);
        } else if (c.action == EditorAction::PasteOperator ||
                   c.action == EditorAction::PasteEnvelope) {
            EnableWindow(control, states.pasteEnabled);
        } else if (c.action == EditorAction::CopyOperator) {
            EnableWindow(control, states.valuesEnabled);
        } else if (c.action == EditorAction::StoreOnDx9 || c.action == EditorAction::StoreVoice) {
            EnableWindow(control, states.storeEnabled);
        }
    }
    data.refreshing = false;
}

// The numbers and the name as typed, each given to the session: OK keeps what the fields
// show even where an edit sent no change notification.
void CommitTyped(HWND dialog, EditorData& data) {
    for (const EditorControl& c : VoiceEditorLayout().controls) {
        if (c.kind == EditorControlKind::Number && c.parameter != nullptr) {
            BOOL read = FALSE;
            const UINT value = GetDlgItemInt(dialog, c.id, &read, FALSE);
            if (read)
                data.session.SetValue(*c.parameter, static_cast<int>(value));
        } else if (c.kind == EditorControlKind::Text) {
            wchar_t typed[16]{};
            GetDlgItemTextW(dialog, c.id, typed, 16);
            data.session.SetName(ToUtf8(typed));
        }
    }
}

// What a control's notification did.
enum class Acted { Nothing, Changed, Ended };

Acted Act(HWND dialog, EditorData& data, const EditorControl& c, WORD code) {
    VoiceEditorSession& session = data.session;
    if (c.parameter != nullptr) {
        int value = 0;
        if (c.kind == EditorControlKind::Number) {
            if (code != EN_CHANGE)
                return Acted::Nothing;
            BOOL read = FALSE;
            value = static_cast<int>(GetDlgItemInt(dialog, c.id, &read, FALSE));
            if (!read)
                return Acted::Nothing;
        } else if (c.kind == EditorControlKind::Choice) {
            if (code != CBN_SELCHANGE)
                return Acted::Nothing;
            const LRESULT index = SendDlgItemMessageW(dialog, c.id, CB_GETCURSEL, 0, 0);
            if (index < 0 || static_cast<std::size_t>(index) >= c.choiceValues.size())
                return Acted::Nothing;
            value = c.choiceValues[static_cast<std::size_t>(index)];
        } else {
            if (code != BN_CLICKED)
                return Acted::Nothing;
            value = IsDlgButtonChecked(dialog, c.id) == BST_CHECKED ? 1 : 0;
        }
        session.SetValue(*c.parameter, value);
        return Acted::Changed;
    }
    if (c.kind == EditorControlKind::Text) {
        if (code == EN_CHANGE) {
            wchar_t typed[16]{};
            GetDlgItemTextW(dialog, c.id, typed, 16);
            session.SetName(ToUtf8(typed));
            return Acted::Changed;
        }
        return Acted::Nothing;
    }
    if (c.kind == EditorControlKind::Number && code != EN_CHANGE)
        return Acted::Nothing;
    if ((c.kind == EditorControlKind::Button || c.kind == EditorControlKind::Check) &&
        code != BN_CLICKED)
        return Acted::Nothing;
    switch (c.action) {
        case EditorAction::OperatorOn:
            session.SetOperatorOn(c.dx9Operator, IsDlgButtonChecked(dialog, c.id) == BST_CHECKED);
            break;
        case EditorAction::CopyOperator:
            session.CopyOperator(c.dx9Operator);
            break;
        case EditorAction::PasteOperator:
            session.PasteOperator(c.dx9Operator, VoiceEditorSession::Paste::Everything);
            break;
        case EditorAction::PasteEnvelope:
            session.PasteOperator(c.dx9Operator, VoiceEditorSession::Paste::Envelope);
            break;
        case EditorAction::Compare:
            session.SetCompare(IsDlgButtonChecked(dialog, c.id) == BST_CHECKED);
            break;
        case EditorAction::StoreVoice: {
            // Only the number changes: the voice and the fields stay as they are.
            BOOL read = FALSE;
            const UINT voice = GetDlgItemInt(dialog, c.id, &read, FALSE);
            if (read)
                session.SetStoreVoice(static_cast<int>(voice));
            return Acted::Nothing;
        }
        case EditorAction::StoreOnDx9:
            CommitTyped(dialog, data);
            // A number typed beyond 1-20 is stored as the voice it is held to: show that one.
            if (const EditorControl* voice =
                    ControlFor(VoiceEditorLayout(), EditorAction::StoreVoice))
                SetDlgItemInt(dialog, voice->id, static_cast<UINT>(session.StoreVoice()), FALSE);
            session.StoreOnTheDx9();
            break;
        case EditorAction::Ok:
            CommitTyped(dialog, data);
            data.accepted = true;
            EndDialog(dialog, IDOK);
            return Acted::Ended;
        case EditorAction::Cancel:
            EndDialog(dialog, IDCANCEL);
            return Acted::Ended;
        default:
            return Acted::Nothing;
    }
    return Acted::Changed;
}

void Paint(const DRAWITEMSTRUCT& item, const Picture& picture) {
    HDC dc = item.hDC;
    const RECT r = item.rcItem;
    FillRect(dc, &r, GetSysColorBrush(COLOR_WINDOW));
    FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWTEXT));
    if (picture.width <= 0 || picture.height <= 0)
        return;
    const double margin = 3;
    const double sx = (r.right - r.left - 2 * margin) / picture.width;
    const double sy = (r.bottom - r.top - 2 * margin) / picture.height;
    const auto at = [&](const PicturePoint& p) {
        return POINT{static_cast<LONG>(r.left + margin + p.x * sx),
                     static_cast<LONG>(r.top + margin + p.y * sy)};
    };
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    for (const auto& line : picture.lines) {
        std::vector<POINT> points;
        for (const PicturePoint& p : line)
            points.push_back(at(p));
        if (points.size() >= 2)
            Polyline(dc, points.data(), static_cast<int>(points.size()));
    }
    SetBkMode(dc, TRANSPARENT);
    for (const PictureBox& box : picture.boxes) {
        const POINT a = at({box.x, box.y});
        const POINT b = at({box.x + box.width, box.y + box.height});
        RECT cell{a.x, a.y, b.x, b.y};
        FillRect(dc, &cell, GetSysColorBrush(box.carrier ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
        FrameRect(dc, &cell, GetSysColorBrush(COLOR_WINDOWTEXT));
        const std::wstring label = ToWide(box.label);
        DrawTextW(dc, label.c_str(), static_cast<int>(label.size()), &cell,
                  DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    for (const PictureLabel& label : picture.labels) {
        const POINT p = at(label.at);
        RECT cell{p.x - 30, p.y - 12, p.x + 30, p.y};
        const std::wstring text = ToWide(label.text);
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &cell,
                  DT_CENTER | DT_SINGLELINE);
    }
    SelectObject(dc, oldPen);
}

INT_PTR CALLBACK EditorProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG)
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
    auto* data = reinterpret_cast<EditorData*>(GetWindowLongPtrW(dialog, DWLP_USER));
    switch (message) {
        case WM_INITDIALOG: {
            const EditorLayout& layout = VoiceEditorLayout();
            // The controls' own notifications while they are made are no user's changes.
            data->refreshing = true;
            for (const EditorControl& c : layout.controls) {
                if (c.kind == EditorControlKind::Group)
                    Create(dialog, c, *data);
            }
            for (const EditorControl& c : layout.controls) {
                if (c.kind != EditorControlKind::Group)
                    Create(dialog, c, *data);
            }
            // A marked value's label ends in " *": the record held another value there.
            for (const Parameter* p : data->start.marked) {
                const EditorControl* c = ControlFor(layout, *p);
                const EditorControl* label =
                    c != nullptr ? ControlById(layout, c->id - 1) : nullptr;
                if (label != nullptr && label->kind == EditorControlKind::Label)
                    SetDlgItemTextW(dialog, label->id, ToWide(label->text + " *").c_str());
            }
            data->refreshing = false;
            Refresh(dialog, *data);
            return TRUE;
        }
        case WM_COMMAND: {
            if (data == nullptr || data->refreshing)
                return FALSE;
            if (LOWORD(wParam) == IDCANCEL) {
                EndDialog(dialog, IDCANCEL);
                return TRUE;
            }
            if (LOWORD(wParam) == IDOK) {
                CommitTyped(dialog, *data);
                data->accepted = true;
                EndDialog(dialog, IDOK);
                return TRUE;
            }
            const EditorControl* c = ControlById(VoiceEditorLayout(), LOWORD(wParam));
            if (c == nullptr)
                return FALSE;
            // Only a change is shown again: refreshing on every notification would overwrite a
            // field while it is being typed in.
            if (Act(dialog, *data, *c, HIWORD(wParam)) == Acted::Changed)
                Refresh(dialog, *data);
            return TRUE;
        }
        case WM_NOTIFY: {
            // An arrow clicked: the field's value one step on, held to its range, as if typed.
            const auto* header = reinterpret_cast<const NMHDR*>(lParam);
            if (data == nullptr || header == nullptr || header->code != UDN_DELTAPOS)
                return FALSE;
            const EditorControl* c = ControlById(
                VoiceEditorLayout(), static_cast<int>(header->idFrom) - kArrowsIdOffset);
            if (c == nullptr || c->kind != EditorControlKind::Number)
                return FALSE;
            const auto* step = reinterpret_cast<const NMUPDOWN*>(lParam);
            const int now = static_cast<int>(GetDlgItemInt(dialog, c->id, nullptr, FALSE));
            const int value = std::clamp(now + step->iDelta, c->lowest, c->highest);
            SetDlgItemInt(dialog, c->id, static_cast<UINT>(value), FALSE);
            SetWindowLongPtrW(dialog, DWLP_MSGRESULT, TRUE);  // the arrows keep no value
            return TRUE;
        }
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            if (data == nullptr || item == nullptr)
                return FALSE;
            const auto found = data->pictures.find(static_cast<int>(item->CtlID));
            if (found == data->pictures.end())
                return FALSE;
            Paint(*item, found->second);
            return TRUE;
        }
        default:
            return FALSE;
    }
}

}  // namespace

bool RunVoiceEditorDialog(HINSTANCE instance, HWND owner, VoiceEditorSession& session,
                          const EditorStart& start) {
    EnsureCommonControls();
    EditorData data{session, start, {}, std::nullopt, {}, false, false};
    const std::vector<DWORD> frame = DialogTemplate(VoiceEditorLayout());
    DialogBoxIndirectParamW(instance, reinterpret_cast<LPCDLGTEMPLATEW>(frame.data()), owner,
                            EditorProc, reinterpret_cast<LPARAM>(&data));
    return data.accepted;
}

}  // namespace korvane::win32
