// The in-engine dialog host: drawing of a modal dialog over its owner's last frame, keyboard focus,
// edit fields, buttons, and the keys a dialog manager handles (Tab, Enter, Esc).

#include <algorithm>

#include "platform/dialogs/dialog_host.h"
#include "platform/window/widget_paint.h"

namespace platform::dialog_host {
namespace {

// Turns keys, characters and mouse messages into focus changes, edits and WM_COMMAND messages for
// a modal dialog, and paints the dialog onto its owner's surface. DialogOverlay receives the
// messages and passes them to OnKey, OnChar and OnMouse, which work on the DialogState and
// ControlState found from the handles. ClickControl, TypeText and PressKey enter the same paths
// from code. Changes to those states are followed by Repaint, and Paint reads them back, also
// settling each edit's scroll position. A command can end or destroy the dialog, so state pointers
// are not used after one is sent.
constexpr size_t kEditLimit = 30000;
// Pixels kept free at the left and right of an edit's text; typing, hit testing, painting and the
// candidate position must agree on it.
constexpr int32_t kEditInset = 3;
constexpr int32_t kCheckSize = 13;

// The two halves of a UTF-16 surrogate pair; the caret steps over both as one character.
bool IsHigh(char16_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
bool IsLow(char16_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}

bool IsButtonKind(ControlKind k) {
    return k == ControlKind::PushButton || k == ControlKind::DefPushButton;
}

// A control's own visibility: the dialog itself may not be shown yet (during WM_INITDIALOG).
bool Shown(WindowHandle control) {
    return (GetWindowLongPtr(control, GWL_STYLE) & WS_VISIBLE) != 0;
}

// Enabled and visible by its own style. IsWindow comes first because stored handles, such as the
// focus, can outlive their window.
bool Usable(WindowHandle control) {
    return IsWindow(control) && Shown(control) && IsWindowEnabled(control);
}

bool TakesTab(WindowHandle control) {
    ControlState* c = ControlOf(control);
    return c && c->kind != ControlKind::Static && Usable(control) &&
           (GetWindowLongPtr(control, GWL_STYLE) & WS_TABSTOP);
}

uint32_t StyleOf(WindowHandle w) {
    return static_cast<uint32_t>(GetWindowLongPtr(w, GWL_STYLE));
}

// The dialog is drawn as an overlay on its native root window, so that window's overlays are what
// must be redrawn.
void Repaint(WindowHandle dialog) {
    core::InvalidateOverlays(core::NativeRoot(dialog));
}

// Runs the dialog procedure before it returns. The procedure may destroy the dialog, so callers
// may go on using handles afterwards but not a DialogState or ControlState pointer.
void SendCommand(WindowHandle dialog, int id, uint32_t code, WindowHandle control) {
    SendMessage(dialog, WM_COMMAND, MakeWParam(static_cast<uint32_t>(id), code),
                reinterpret_cast<intptr_t>(control));
}

// ---- edit fields ----

void ClampEdit(ControlState* c, size_t length) {
    c->caret = std::min(c->caret, length);
    c->anchor = std::min(c->anchor, length);
}

// With a letter at unit 0 and a surrogate pair at units 1 and 2, stepping left from 3 gives 1, and
// StepRight from 1 gives 3. At the ends both stay where they are.
size_t StepLeft(const std::u16string& t, size_t at) {
    if (at == 0) return 0;
    --at;
    if (at > 0 && IsLow(t[at]) && IsHigh(t[at - 1])) --at;
    return at;
}

size_t StepRight(const std::u16string& t, size_t at) {
    if (at >= t.size()) return t.size();
    ++at;
    if (at < t.size() && IsLow(t[at]) && IsHigh(t[at - 1])) ++at;
    return at;
}

// Callers set the caret first: the procedure sees it in place during EN_CHANGE, and whatever it
// changes itself is not overwritten afterwards.
void ChangeEditText(WindowHandle dialog, WindowHandle edit, const std::u16string& text) {
    core::SetTextQuietly(edit, text);
    SendCommand(dialog, GetDlgCtrlID(edit), EN_CHANGE, edit);
}

// Replaces the selection, or inserts at the caret when there is none. Typing and pasting both come
// through here, so the length limit and the read-only rule hold for both.
void InsertIntoEdit(WindowHandle dialog, WindowHandle edit, std::u16string_view insert) {
    ControlState* c = ControlOf(edit);
    if (!c || (StyleOf(edit) & ES_READONLY)) return;
    std::u16string text = GetWindowText(edit);
    ClampEdit(c, text.size());
    size_t from = std::min(c->caret, c->anchor);
    size_t to = std::max(c->caret, c->anchor);
    std::u16string next = text.substr(0, from);
    // Counts what remains once the selection is gone: 29998 units with 5 selected leave 29993, so
    // 7 more fit. Anything beyond that is cut off.
    size_t room = kEditLimit - std::min(kEditLimit, text.size() - (to - from));
    next.append(insert.substr(0, room));
    // Taken before the tail is appended, so the caret ends up just behind the inserted text.
    size_t caret = next.size();
    next.append(text, to);
    if (!(StyleOf(edit) & ES_AUTOHSCROLL)) {
        // Without horizontal scrolling a field takes only what it can show.
        Rect r = core::ScreenOuterRect(edit);
        // The whole insertion is refused, not shortened, and text and selection stay as they were.
        // A field 100 pixels wide takes up to 94 pixels of text.
        if (CurrentTextPainter().Measure(next) > r.Width() - 2 * kEditInset) return;
    }
    c->caret = c->anchor = caret;
    // Typing over a selection with the same text changes nothing, so no EN_CHANGE is sent, but the
    // selection still collapses.
    if (next != text) ChangeEditText(dialog, edit, next);
    Repaint(dialog);
}

void DeleteFromEdit(WindowHandle dialog, WindowHandle edit, bool forward) {
    ControlState* c = ControlOf(edit);
    if (!c || (StyleOf(edit) & ES_READONLY)) return;
    std::u16string text = GetWindowText(edit);
    ClampEdit(c, text.size());
    size_t from = std::min(c->caret, c->anchor);
    size_t to = std::max(c->caret, c->anchor);
    // Without a selection, one character before or after the caret is taken, a surrogate pair as a
    // whole.
    if (from == to) {
        if (forward) {
            to = StepRight(text, from);
        } else {
            from = StepLeft(text, to);
        }
    }
    // At the start or end of the text there is nothing to delete, and the procedure hears no
    // EN_CHANGE.
    if (from == to) return;
    text.erase(from, to - from);
    c->caret = c->anchor = from;
    ChangeEditText(dialog, edit, text);
    Repaint(dialog);
}

// Needs a control that has a ControlState, which OnKey checks first. Answers whether the key was
// used.
bool EditKey(WindowHandle dialog, WindowHandle edit, uint32_t key, bool shift, bool control) {
    ControlState* c = ControlOf(edit);
    std::u16string text = GetWindowText(edit);
    ClampEdit(c, text.size());
    size_t caret = c->caret;
    // Left or Right without Shift first drops a selection by going to its end on that side. With
    // anchor 2 and caret 5, Left gives 2 and Right gives 5, with no further step.
    bool collapse = !shift && c->caret != c->anchor;
    switch (key) {
        case VK_LEFT:
            caret = collapse ? std::min(c->caret, c->anchor) : StepLeft(text, caret);
            break;
        case VK_RIGHT:
            caret = collapse ? std::max(c->caret, c->anchor) : StepRight(text, caret);
            break;
        case VK_HOME:
            caret = 0;
            break;
        case VK_END:
            caret = text.size();
            break;
        case VK_BACK:
            DeleteFromEdit(dialog, edit, false);
            return true;
        case VK_DELETE:
            DeleteFromEdit(dialog, edit, true);
            return true;
        case 'A':
            if (!control) return false;
            c->anchor = 0;
            c->caret = text.size();
            Repaint(dialog);
            return true;
        case 'V': {
            if (!control) return false;
            std::u16string clip = Backend().ClipboardText();
            // Pastes the first line only, so "ab", a line break and "cd" insert "ab". Without a
            // break find_first_of gives npos and the whole text stays.
            clip = clip.substr(0, clip.find_first_of(u"\r\n"));
            InsertIntoEdit(dialog, edit, clip);
            return true;
        }
        default:
            return false;
    }
    c->caret = caret;
    // With Shift the anchor stays behind, and the range between it and the caret is the selection.
    if (!shift) c->anchor = caret;
    Repaint(dialog);
    return true;
}

// Takes x from the edit's left edge and answers the last position whose text before it is no wider
// than that point. With 8 pixel characters and no scroll, x 20 gives a target of 17, so position 2
// at 16 pixels.
size_t CaretFromX(WindowHandle edit, int32_t x) {
    ControlState* c = ControlOf(edit);
    std::u16string text = GetWindowText(edit);
    const TextPainter& painter = CurrentTextPainter();
    int32_t target = x - kEditInset + (c ? c->scroll : 0);
    size_t best = 0;
    for (size_t i = 0; i <= text.size(); i = StepRight(text, i)) {
        if (painter.Measure(std::u16string_view(text).substr(0, i)) <= target) best = i;
        // StepRight stays at the end of the text, so without this the loop would not finish.
        if (i == text.size()) break;
    }
    return best;
}

// ---- focus and activation ----

void MoveFocus(WindowHandle dialog, bool backwards) {
    DialogState* d = StateOf(dialog);
    std::vector<WindowHandle> stops;
    for (WindowHandle c : d->controls) {
        if (TakesTab(c)) stops.push_back(c);
    }
    if (stops.empty()) return;
    auto it = std::find(stops.begin(), stops.end(), d->focus);
    size_t index;
    // The focus may be empty or on a control that is no tab stop; the walk then starts at the
    // first or, backwards, the last stop.
    if (it == stops.end()) {
        index = backwards ? stops.size() - 1 : 0;
    } else {
        size_t at = static_cast<size_t>(it - stops.begin());
        // Adding the size first keeps the unsigned index from going below zero: with three stops,
        // backwards from 0 gives (0 + 3 - 1) % 3 = 2.
        index = backwards ? (at + stops.size() - 1) % stops.size() : (at + 1) % stops.size();
    }
    SetFocus(stops[index]);
}

// Changes the check state first and sends BN_CLICKED last, so the procedure reads the new state
// with IsDlgButtonChecked.
void Activate(WindowHandle dialog, WindowHandle control) {
    ControlState* c = ControlOf(control);
    if (!c || !Usable(control)) return;
    int id = GetDlgCtrlID(control);
    switch (c->kind) {
        case ControlKind::CheckBox:
            c->checked = c->checked == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
            break;
        case ControlKind::RadioButton: {
            // A radio button clears the others of its run of radio buttons.
            DialogState* d = StateOf(dialog);
            auto at = std::find(d->controls.begin(), d->controls.end(), control);
            // Goes back to the start of the run: a radio button with WS_GROUP, or one with no
            // radio button before it. For A (group), B, C (group), D, a click on D stops at C and
            // leaves A and B alone.
            auto first = at;
            while (first != d->controls.begin() &&
                   ControlOf(*(first - 1))->kind == ControlKind::RadioButton &&
                   !(StyleOf(*first) & WS_GROUP)) {
                --first;
            }
            for (auto it = first; it != d->controls.end() && ControlOf(*it)->kind == ControlKind::RadioButton;
                 ++it) {
                // The next WS_GROUP begins another run. The first button is exempt, as its own
                // WS_GROUP opens this one.
                if (it != first && (StyleOf(*it) & WS_GROUP)) break;
                ControlOf(*it)->checked = *it == control ? BST_CHECKED : BST_UNCHECKED;
            }
            break;
        }
        case ControlKind::Static:
        case ControlKind::Edit:
            return;
        default:
            break;
    }
    Repaint(dialog);
    SendCommand(dialog, id, BN_CLICKED, control);
}

// A disabled default button is still answered; OnEnter then swallows the key instead of falling
// back to IDOK.
WindowHandle DefaultButton(DialogState* d) {
    for (WindowHandle c : d->controls) {
        if (ControlOf(c)->kind == ControlKind::DefPushButton && Shown(c)) return c;
    }
    return nullptr;
}

// A focused push button takes Enter before the default button does; a focused check box or edit
// leaves it to the default button. With no default button IDOK is sent, even if no control has
// that id.
void OnEnter(WindowHandle dialog) {
    DialogState* d = StateOf(dialog);
    if (d->focus && IsButtonKind(ControlOf(d->focus)->kind)) {
        Activate(dialog, d->focus);
        return;
    }
    WindowHandle button = DefaultButton(d);
    if (button) {
        if (IsWindowEnabled(button)) SendCommand(dialog, GetDlgCtrlID(button), BN_CLICKED, button);
        return;
    }
    SendCommand(dialog, IDOK, BN_CLICKED, GetDlgItem(dialog, IDOK));
}

// A disabled Cancel button blocks Esc, but a dialog without one still gets IDCANCEL, with a null
// control.
void OnEscape(WindowHandle dialog) {
    WindowHandle cancel = GetDlgItem(dialog, IDCANCEL);
    if (cancel && !IsWindowEnabled(cancel)) return;
    SendCommand(dialog, IDCANCEL, BN_CLICKED, cancel);
}

// Tab, Enter and Esc are handled before the focus is looked at, so they work with no focus and are
// not offered to an edit. With Alt held, only F4 does something.
void OnKey(WindowHandle dialog, uint32_t key, bool shift, bool control, bool system) {
    DialogState* d = StateOf(dialog);
    if (!d) return;
    if (system) {
        if (key == VK_F4) SendMessage(dialog, WM_CLOSE, 0, 0);
        return;
    }
    switch (key) {
        case VK_TAB:
            MoveFocus(dialog, shift);
            return;
        case VK_RETURN:
            OnEnter(dialog);
            return;
        case VK_ESCAPE:
            OnEscape(dialog);
            return;
        default:
            break;
    }
    WindowHandle focus = d->focus;
    ControlState* c = ControlOf(focus);
    if (!c || !Usable(focus)) return;
    if (c->kind == ControlKind::Edit) {
        EditKey(dialog, focus, key, shift, control);
        return;
    }
    if (key == VK_SPACE) Activate(dialog, focus);
    // Outside an edit the arrow keys walk the same stops as Tab.
    if (key == VK_LEFT || key == VK_UP) MoveFocus(dialog, true);
    if (key == VK_RIGHT || key == VK_DOWN) MoveFocus(dialog, false);
}

// Drops control characters: Backspace, Tab, Enter and Ctrl+V also arrive as characters below 0x20
// and were already handled as keys.
void OnChar(WindowHandle dialog, char16_t unit) {
    DialogState* d = StateOf(dialog);
    if (!d || unit < 0x20 || unit == 0x7F) return;
    ControlState* c = ControlOf(d->focus);
    if (!c || c->kind != ControlKind::Edit || !Usable(d->focus)) return;
    InsertIntoEdit(dialog, d->focus, std::u16string_view(&unit, 1));
}

// Disabled controls are found too, so a click on one stops there. Where controls overlap, the
// earlier one in tab order wins.
WindowHandle ControlAt(WindowHandle dialog, Point screen) {
    DialogState* d = StateOf(dialog);
    for (WindowHandle c : d->controls) {
        if (Shown(c) && core::ScreenOuterRect(c).Contains(screen)) return c;
    }
    return nullptr;
}

void OnMouse(WindowHandle dialog, WindowHandle surface, const Message& m) {
    DialogState* d = StateOf(dialog);
    if (!d || !surface) return;
    // The message gives positions in the surface's client area, while control rectangles are in
    // screen coordinates.
    Point p{XFromLParam(m.lParam), YFromLParam(m.lParam)};
    ClientToScreen(surface, &p);
    WindowHandle hit = ControlAt(dialog, p);
    switch (m.message) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            if (!hit || !IsWindowEnabled(hit)) return;
            ControlState* c = ControlOf(hit);
            if (c->kind == ControlKind::Static) return;
            // Set directly, since SetFocus would select all the text of an edit, and here the
            // caret goes where the click fell.
            d->focus = hit;
            if (c->kind == ControlKind::Edit) {
                Rect r = core::ScreenOuterRect(hit);
                c->caret = c->anchor = CaretFromX(hit, p.x - r.left);
            } else {
                d->pressed = hit;
                d->pressedInside = true;
            }
            Repaint(dialog);
            return;
        }
        case WM_MOUSEMOVE:
            if (d->pressed) {
                bool inside = hit == d->pressed;
                if (inside != d->pressedInside) Repaint(dialog);
                d->pressedInside = inside;
            }
            return;
        case WM_LBUTTONUP: {
            WindowHandle pressed = d->pressed;
            // Cleared before Activate, because the command it sends may destroy the dialog and
            // this state. A release away from the pressed control only lets go of it.
            d->pressed = nullptr;
            Repaint(dialog);
            if (pressed && hit == pressed) Activate(dialog, pressed);
            return;
        }
        default:
            return;
    }
}

// ---- painting ----

Rect ToSurface(const Rect& screen, Point origin) {
    return {screen.left - origin.x, screen.top - origin.y, screen.right - origin.x, screen.bottom - origin.y};
}

// Wraps to the control's width from its top edge. Lines are not cut at its bottom, only at the
// dialog's body, which Paint has set as the clip.
void PaintStatic(Canvas& canvas, WindowHandle control, const Rect& r) {
    const TextPainter& painter = CurrentTextPainter();
    uint32_t style = StyleOf(control);
    uint32_t color = IsWindowEnabled(control) ? widget::kText : widget::kDisabledText;
    int32_t y = r.top;
    for (const auto& line : widget::WrapText(painter, GetWindowText(control), r.Width())) {
        int32_t width = painter.Measure(line);
        int32_t x = r.left;
        // The low two bits hold the alignment: 0 left, 1 centre, 2 right.
        if ((style & 0x3) == SS_CENTER) x = r.left + (r.Width() - width) / 2;
        if ((style & 0x3) == SS_RIGHT) x = r.right - width;
        painter.Draw(canvas, x, y, line, color);
        y += painter.LineHeight();
    }
}

void PaintEdit(Canvas& canvas, WindowHandle control, const Rect& r, bool focused, bool showCaret,
               WindowHandle surface) {
    ControlState* c = ControlOf(control);
    const TextPainter& painter = CurrentTextPainter();
    bool enabled = IsWindowEnabled(control);
    canvas.Fill(r, enabled ? widget::kEditFace : widget::kFace);
    if (StyleOf(control) & WS_BORDER) canvas.Frame(r, widget::kEditEdge);
    std::u16string text = GetWindowText(control);
    ClampEdit(c, text.size());
    // One star for each UTF-16 unit, so that caret and anchor still index the masked text.
    if (StyleOf(control) & ES_PASSWORD) text.assign(text.size(), u'*');
    // The input method's composition shows at the caret until it is committed.
    std::u16string composition;
    int32_t compositionCaret = 0;
    if (NativeWindow* s = focused ? core::Lookup(surface) : nullptr) {
        composition = s->composition;
        compositionCaret = s->compositionCaret;
    }
    size_t from = std::min(c->caret, c->anchor);
    size_t to = std::max(c->caret, c->anchor);
    std::u16string shown = text;
    size_t caretUnits = c->caret;
    if (!composition.empty()) {
        // The composition stands in for the selection on screen only. For "abcd" with 1 to 3
        // selected and the composition "xy", this shows "axyd", and a composition caret of 2
        // becomes 3.
        shown = text.substr(0, from) + composition + text.substr(to);
        caretUnits = from + static_cast<size_t>(compositionCaret);
    }
    Rect inner{r.left + kEditInset, r.top + 1, r.right - kEditInset, r.bottom - 1};
    int32_t caretX = painter.Measure(std::u16string_view(shown).substr(0, caretUnits));
    // Scrolls just far enough to keep the one pixel caret inside: at 94 pixels of room and a caret
    // at 120, scroll becomes 27 and the caret lands on pixel 93. The value is kept, as CaretFromX
    // and CandidateRect use it.
    if (caretX - c->scroll > inner.Width() - 1) c->scroll = caretX - inner.Width() + 1;
    if (caretX < c->scroll) c->scroll = caretX;
    int32_t x = inner.left - c->scroll;
    int32_t y = r.top + (r.Height() - painter.LineHeight()) / 2;
    Rect saved = canvas.Clip();
    // Intersected with the clip already set, so an edit reaching over the dialog's body does not
    // paint outside it.
    canvas.SetClip({std::max(inner.left, saved.left), std::max(inner.top, saved.top),
                    std::min(inner.right, saved.right), std::min(inner.bottom, saved.bottom)});
    painter.Draw(canvas, x, y, shown, enabled ? widget::kText : widget::kDisabledText);
    if (!composition.empty()) {
        int32_t left = x + painter.Measure(std::u16string_view(shown).substr(0, from));
        int32_t right = left + painter.Measure(composition);
        canvas.Fill({left, y + painter.LineHeight() - 1, right, y + painter.LineHeight()}, widget::kText);
    } else if (focused && from != to) {
        // Draws the selected part again over its background, which has just covered the first
        // drawing of it. An edit without the focus shows no selection.
        int32_t left = x + painter.Measure(std::u16string_view(shown).substr(0, from));
        std::u16string_view selected = std::u16string_view(shown).substr(from, to - from);
        canvas.Fill({left, y, left + painter.Measure(selected), y + painter.LineHeight()},
                    widget::kSelection);
        painter.Draw(canvas, left, y, selected, widget::kSelectionText);
    }
    if (showCaret) canvas.Fill({x + caretX, y, x + caretX + 1, y + painter.LineHeight()}, widget::kText);
    canvas.SetClip(saved);
}

// Draws check boxes and radio buttons alike, as a 13 pixel square whose mark fills the inner 7.
// The dotted focus frame goes around the label only.
void PaintCheck(Canvas& canvas, WindowHandle control, const Rect& r, bool focused) {
    ControlState* c = ControlOf(control);
    const TextPainter& painter = CurrentTextPainter();
    int32_t top = r.top + (r.Height() - kCheckSize) / 2;
    Rect box{r.left, top, r.left + kCheckSize, top + kCheckSize};
    canvas.Fill(box, widget::kEditFace);
    canvas.Frame(box, widget::kEditEdge);
    if (c->checked == BST_CHECKED)
        canvas.Fill({box.left + 3, box.top + 3, box.right - 3, box.bottom - 3}, widget::kText);
    uint32_t color = IsWindowEnabled(control) ? widget::kText : widget::kDisabledText;
    int32_t textLeft = box.right + 4;
    int32_t textTop = r.top + (r.Height() - painter.LineHeight()) / 2;
    painter.Draw(canvas, textLeft, textTop, GetWindowText(control), color);
    if (focused) {
        int32_t width = painter.Measure(GetWindowText(control));
        canvas.DottedFrame({textLeft - 1, textTop, textLeft + width + 1, textTop + painter.LineHeight()},
                           widget::kText);
    }
}

// A one pixel wide strip at the caret, in surface coordinates, passed along with the text input
// request. Needs a focused edit, and must follow PaintEdit, which settles the scroll.
void CandidateRect(WindowHandle dialog, WindowHandle surface, Rect* out) {
    DialogState* d = StateOf(dialog);
    Rect client = core::ClientScreenRect(surface);
    Rect r = ToSurface(core::ScreenOuterRect(d->focus), {client.left, client.top});
    ControlState* c = ControlOf(d->focus);
    int32_t caretX =
        CurrentTextPainter().Measure(std::u16string_view(GetWindowText(d->focus)).substr(0, c->caret));
    int32_t x = r.left + kEditInset + caretX - c->scroll;
    *out = {x, r.top, x + 1, r.bottom};
}

}  // namespace

void DialogOverlay::Paint(Canvas& canvas) {
    DialogState* d = StateOf(dialog_);
    if (!d || !IsWindowVisible(dialog_) || !surface_) return;
    Rect client = core::ClientScreenRect(surface_);
    Point origin{client.left, client.top};
    NativeWindow* n = core::Lookup(dialog_);
    FrameBorders b = core::InEngineBorders(n->style, n->exStyle);
    Rect outer = ToSurface(core::ScreenOuterRect(dialog_), origin);
    widget::DrawFrame(canvas, outer, b.left, b.top - b.left, n->text);
    Rect body = ToSurface(core::ClientScreenRect(dialog_), origin);
    // Dialogs can be stacked; only the topmost one shows a caret and decides about text input.
    bool top = core::TopOverlay() == this;
    WindowHandle defaultButton = DefaultButton(d);
    bool focusOnButton = d->focus && IsButtonKind(ControlOf(d->focus)->kind);
    for (WindowHandle control : d->controls) {
        if (!Shown(control)) continue;
        Rect r = ToSurface(core::ScreenOuterRect(control), origin);
        bool focused = d->focus == control;
        canvas.SetClip(body);
        switch (ControlOf(control)->kind) {
            case ControlKind::Static:
                PaintStatic(canvas, control, r);
                break;
            case ControlKind::Edit:
                PaintEdit(canvas, control, r, focused, focused && top, surface_);
                break;
            case ControlKind::CheckBox:
            case ControlKind::RadioButton:
                PaintCheck(canvas, control, r, focused);
                break;
            default: {
                widget::ButtonLook look;
                look.focused = focused;
                // The default look follows the focus from button to button, matching what Enter
                // will press. The template's default button gets it back once no button has the
                // focus.
                look.isDefault = focused || (control == defaultButton && !focusOnButton);
                look.pressed = d->pressed == control && d->pressedInside;
                look.enabled = IsWindowEnabled(control);
                widget::DrawButton(canvas, r, GetWindowText(control), look);
                break;
            }
        }
        canvas.ResetClip();
    }
    // A dialog further down must not overwrite the request of the one above it.
    if (!top) return;
    ControlState* focus = ControlOf(d->focus);
    // A read-only edit can have the focus and shows a caret but asks for no text input.
    bool wantsText =
        focus && focus->kind == ControlKind::Edit && Usable(d->focus) && !(StyleOf(d->focus) & ES_READONLY);
    Rect candidate;
    if (wantsText) CandidateRect(dialog_, surface_, &candidate);
    core::SetTextInputWanted(surface_, wantsText, candidate);
}

// Input is ignored once the dialog's state is gone. Shift and Ctrl are read here and handed down,
// so the key functions work the same when PressKey calls them.
void DialogOverlay::HandleInput(const Message& m) {
    if (!StateOf(dialog_)) return;
    bool shift = GetKeyState(VK_SHIFT) < 0;
    bool control = GetKeyState(VK_CONTROL) < 0;
    switch (m.message) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN: {
            uint32_t key = static_cast<uint32_t>(m.wParam);
            // A held key repeating into the dialog must not press Enter or Esc for the user.
            if ((m.lParam & KEY_PREVIOUS_BIT) && (key == VK_RETURN || key == VK_ESCAPE)) return;
            OnKey(dialog_, key, shift, control, m.message == WM_SYSKEYDOWN);
            return;
        }
        case WM_CHAR:
            OnChar(dialog_, static_cast<char16_t>(m.wParam));
            return;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_LBUTTONUP:
        case WM_MOUSEMOVE:
            OnMouse(dialog_, surface_, m);
            return;
        default:
            return;
    }
}

// Goes through the procedure like any other close: if it does not handle WM_CLOSE, it gets the
// Cancel command and may still keep the dialog open.
void DialogOverlay::HandleCloseRequest() {
    SendMessage(dialog_, WM_CLOSE, 0, 0);
}

// Ends the run from outside without asking the dialog procedure. Quitting counts as Cancel and is
// not marked abandoned; otherwise the backend chooses the result.
void DialogOverlay::Abandon(bool quit) {
    outcome_.ended = true;
    outcome_.abandoned = !quit;
    outcome_.result = quit ? IDCANCEL : Backend().AbandonedDialogResult(dialog_);
}

// Also true when the window was destroyed without EndDialog, as no answer could come any more.
bool DialogOverlay::Done() const {
    return outcome_.ended || !IsWindow(dialog_);
}

// Acts like a full click, but puts an edit's caret at the end with nothing selected. False for a
// static text or a hidden, disabled or unknown control. True may mean that the click has already
// closed the dialog.
bool ClickControl(WindowHandle dialog, int id) {
    DialogState* d = StateOf(dialog);
    WindowHandle control = GetDlgItem(dialog, id);
    ControlState* c = ControlOf(control);
    if (!d || !c || !Usable(control) || c->kind == ControlKind::Static) return false;
    d->focus = control;
    if (c->kind == ControlKind::Edit) {
        c->caret = c->anchor = GetWindowText(control).size();
        Repaint(dialog);
        return true;
    }
    Activate(dialog, control);
    return true;
}

// The state and focus are looked up again for each unit, so if the procedure moves the focus on
// EN_CHANGE, the rest goes to the new control.
void TypeText(WindowHandle dialog, std::u16string_view text) {
    for (char16_t unit : text) OnChar(dialog, unit);
}

// Skips the filter for held keys in HandleInput, so each call counts as a fresh press, and cannot
// express Alt combinations.
void PressKey(WindowHandle dialog, uint32_t virtualKey, bool shift, bool control) {
    OnKey(dialog, virtualKey, shift, control, false);
}

}  // namespace platform::dialog_host
