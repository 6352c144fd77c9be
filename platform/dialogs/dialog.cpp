// Dialog creation, modal runs and the control functions of platform/dialogs/dialog.h.

#include "platform/dialogs/dialog.h"

#include <algorithm>
#include <vector>

#include "platform/dialogs/dialog_host.h"

namespace platform {
namespace dialog_host {
namespace {

// Builds a dialog window and its child controls from a template and, for a modal one, runs it to
// an answer. CreateDialogWindow attaches a DialogState to the dialog and a ControlState to each
// control; StateOf and ControlOf find them again from a handle. RunModalDialog keeps an Outcome on
// its stack that the state points to: EndDialog writes the answer there, and the DialogOverlay
// being run shares it. The id-based functions further down look a control up, change its text or
// state directly and, for check states and focus, ask for a repaint.
constexpr char16_t kDialogClass[] = u"#32770";
constexpr char16_t kControlClass[] = u"TessalyDialogControl";

// Dialogs whose modal loop runs now, innermost last.
std::vector<WindowHandle>& ModalDialogs() {
    static std::vector<WindowHandle> dialogs;
    return dialogs;
}

// The dialog procedure goes first, and a non-zero answer ends the handling. For WM_INITDIALOG a
// zero answer is returned too, since CreateDialogWindow reads it to decide about the focus. Until
// ready is set, messages get the default handling.
intptr_t DialogWindowProc(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    DialogState* state = StateOf(window);
    if (state && state->ready && state->userProc) {
        intptr_t handled = state->userProc(window, message, wParam, lParam);
        if (message == WM_INITDIALOG || handled) return handled;
        // The procedure may have destroyed the dialog, so the handle is checked before it is used
        // again.
        if (!IsWindow(window)) return 0;
    }
    // A dialog closes through its Cancel command, so that its procedure decides.
    if (message == WM_CLOSE) {
        SendMessage(window, WM_COMMAND, MakeWParam(IDCANCEL, BN_CLICKED),
                    reinterpret_cast<intptr_t>(GetDlgItem(window, IDCANCEL)));
        return 0;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

intptr_t ControlWindowProc(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (message == WM_CLOSE) return 0;
    return DefWindowProc(window, message, wParam, lParam);
}

// Radio buttons get no WS_TABSTOP here, so Tab and the arrow keys reach one only when its template
// style adds the bit.
uint32_t KindStyle(ControlKind kind) {
    switch (kind) {
        case ControlKind::PushButton:
            return BS_PUSHBUTTON | WS_TABSTOP;
        case ControlKind::DefPushButton:
            return BS_DEFPUSHBUTTON | WS_TABSTOP;
        case ControlKind::CheckBox:
            return BS_AUTOCHECKBOX | WS_TABSTOP;
        case ControlKind::RadioButton:
            return BS_AUTORADIOBUTTON;
        default:
            return 0;
    }
}

bool CanTakeFocus(WindowHandle control) {
    ControlState* c = ControlOf(control);
    // Reads the control's own style bits, because the dialog around it is still hidden when the
    // first focus is chosen.
    uint32_t style = static_cast<uint32_t>(GetWindowLongPtr(control, GWL_STYLE));
    return c && c->kind != ControlKind::Static && (style & WS_VISIBLE) && !(style & WS_DISABLED) &&
           (style & WS_TABSTOP);
}

Point DialogOrigin(const DialogTemplate& t, WindowHandle owner, Point size) {
    Rect du = DialogUnitsToPixels(t, t.x, t.y, 0, 0);
    WindowHandle anchor = owner ? owner : backend::MainWindow();
    Rect ownerClient = anchor ? core::ClientScreenRect(anchor) : WorkArea();
    // DS_CENTER ignores the template position and centres over the anchor's whole window: with an
    // anchor at left 100 and 800 wide, a 300 wide dialog lands at 100 + 500 / 2 = 350.
    if (t.style & DS_CENTER) {
        Rect around = anchor ? core::ScreenOuterRect(anchor) : WorkArea();
        return {around.left + (around.Width() - size.x) / 2, around.top + (around.Height() - size.y) / 2};
    }
    return {ownerClient.left + du.left, ownerClient.top + du.top};
}

intptr_t RunModalDialog(const DialogTemplate& t, int templateId, WindowHandle owner, WindowProc proc,
                        intptr_t initParam) {
    WindowHandle surface = core::OverlaySurface(owner ? owner : backend::MainWindow());
    if (!surface && !Backend().RunsWithoutWindows()) return -1;
    // The dialog's state points into this stack frame during the run, so that pointer must be
    // cleared before the function returns.
    Outcome outcome;
    WindowHandle dialog = CreateDialogWindow(t, templateId, owner, proc, initParam, true, &outcome);
    if (!dialog) return -1;
    // An owner that is itself a child window is replaced by its nearest ancestor without WS_CHILD,
    // and that one is disabled.
    WindowHandle disabled = core::Lookup(owner) ? owner : nullptr;
    while (disabled && (GetWindowLongPtr(disabled, GWL_STYLE) & WS_CHILD)) disabled = GetParent(disabled);
    // An owner that was already disabled stays so afterwards. If the procedure called EndDialog
    // during WM_INITDIALOG, the owner is left alone, and showing and the loop are skipped too.
    bool reenable = disabled && IsWindowEnabled(disabled) && !outcome.ended;
    if (reenable) EnableWindow(disabled, false);
    if (IsWindow(dialog) && !outcome.ended) ShowWindow(dialog, SW_SHOWNA);

    ModalDialogs().push_back(dialog);
    Backend().DialogStarted(dialog, templateId);
    DialogOverlay overlay(dialog, surface, outcome);
    if (IsWindow(dialog) && !outcome.ended) core::RunModal(overlay);
    ModalDialogs().pop_back();
    // From here on EndDialog answers false instead of writing to an outcome nobody will read, for
    // example when the procedure calls it while being destroyed.
    if (DialogState* state = StateOf(dialog)) state->outcome = nullptr;

    if (reenable && IsWindow(disabled)) EnableWindow(disabled, true);
    if (IsWindow(dialog)) ShowWindow(dialog, SW_HIDE);
    if (surface) core::SetTextInputWanted(surface, false, {});
    Backend().DialogEnded(dialog, outcome.result, outcome.abandoned);
    if (IsWindow(dialog)) DestroyWindow(dialog);
    return outcome.result;
}

}  // namespace

// Null for a window that carries no DialogState: the dynamic_cast tells dialogs from controls, so
// a control's handle passed here is harmlessly refused.
DialogState* StateOf(WindowHandle dialog) {
    NativeWindow* n = core::Lookup(dialog);
    return n ? dynamic_cast<DialogState*>(n->extension.get()) : nullptr;
}

ControlState* ControlOf(WindowHandle control) {
    NativeWindow* n = core::Lookup(control);
    return n ? dynamic_cast<ControlState*>(n->extension.get()) : nullptr;
}

WindowHandle CreateDialogWindow(const DialogTemplate& t, int templateId, WindowHandle owner, WindowProc proc,
                                intptr_t initParam, bool modal, Outcome* outcome) {
    core::EnsureInternalClass(kDialogClass, DialogWindowProc);
    core::EnsureInternalClass(kControlClass, ControlWindowProc);
    // WS_VISIBLE is taken out so that the dialog stays hidden until its procedure has filled it in
    // during WM_INITDIALOG.
    uint32_t style = (t.style & ~(WS_VISIBLE | WS_CHILD)) | WS_POPUP;
    Rect client = DialogUnitsToPixels(t, 0, 0, t.width, t.height);
    FrameBorders b = core::InEngineBorders(style, t.exStyle);
    // The template size is the client area, so the borders are added around it. At 8 points, 200
    // units of width give 300 pixels plus the left and right borders.
    Point size{client.Width() + b.left + b.right, client.Height() + b.top + b.bottom};
    Point origin = DialogOrigin(t, core::Lookup(owner), size);
    WindowHandle dialog =
        core::CreateWindowInternal(t.exStyle, kDialogClass, t.caption, style, origin.x, origin.y, size.x,
                                   size.y, core::Lookup(owner), 0, 0, true);
    if (!dialog) return nullptr;
    auto state = std::make_unique<DialogState>();
    DialogState* d = state.get();
    d->userProc = proc;
    d->templateId = templateId;
    d->dialogTemplate = t;
    d->modal = modal;
    d->outcome = outcome;
    core::Lookup(dialog)->extension = std::move(state);

    for (const DialogControl& c : t.controls) {
        Rect r = DialogUnitsToPixels(t, c.x, c.y, c.width, c.height);
        uint32_t controlStyle = WS_CHILD | WS_VISIBLE | KindStyle(c.kind) | c.style;
        WindowHandle control = core::CreateWindowInternal(
            0, kControlClass, c.text, controlStyle, r.left, r.top, r.Width(), r.Height(), dialog,
            static_cast<uintptr_t>(static_cast<uint32_t>(c.id)), 0, true);
        if (!control) continue;
        auto controlState = std::make_unique<ControlState>();
        controlState->kind = c.kind;
        core::Lookup(control)->extension = std::move(controlState);
        // Added only once its ControlState is attached, because the host dereferences ControlOf
        // for these entries without a check. The order is the template's, which Tab and radio
        // groups follow.
        d->controls.push_back(control);
    }

    WindowHandle first = nullptr;
    for (WindowHandle c : d->controls) {
        if (CanTakeFocus(c)) {
            first = c;
            break;
        }
    }
    // Must come before WM_INITDIALOG, which would otherwise not reach the dialog procedure.
    d->ready = true;
    intptr_t answer = SendMessage(dialog, WM_INITDIALOG, reinterpret_cast<uintptr_t>(first), initParam);
    // The procedure may have destroyed the dialog, and its state with it; d must not be used after
    // this point.
    if (!IsWindow(dialog)) return nullptr;
    if (answer && first) SetFocus(first);
    if (!modal && (t.style & WS_VISIBLE)) ShowWindow(dialog, SW_SHOWNA);
    return dialog;
}

}  // namespace dialog_host

using dialog_host::ControlOf;
using dialog_host::StateOf;

// Scales the 6 x 13 of 8 points, rounding to nearest: 10 points give 64 / 8 = 8 and 134 / 8 = 16.
// A size of zero or less counts as 8, and the font face plays no part.
Point DialogBaseUnits(const DialogTemplate& dialogTemplate) {
    int32_t points = dialogTemplate.fontPoints > 0 ? dialogTemplate.fontPoints : 8;
    return {(6 * points + 4) / 8, (13 * points + 4) / 8};
}

Rect DialogUnitsToPixels(const DialogTemplate& dialogTemplate, int32_t x, int32_t y, int32_t width,
                         int32_t height) {
    Point base = DialogBaseUnits(dialogTemplate);
    // Halves round away from zero on both sides, so 1.5 gives 2 and -1.5 gives -2. The product is
    // 64-bit so that large coordinates do not overflow.
    auto scale = [](int32_t value, int32_t numerator, int32_t denominator) {
        int64_t product = static_cast<int64_t>(value) * numerator;
        int64_t half = denominator / 2;
        return static_cast<int32_t>(product >= 0 ? (product + half) / denominator
                                                 : -((-product + half) / denominator));
    };
    // Right and bottom are scaled as edges, so neighbouring controls meet without a gap. The pixel
    // width can therefore vary: at base 6, one unit at x 0 covers 0 to 2, and at x 1 it covers 2
    // to 3.
    return {scale(x, base.x, 4), scale(y, base.y, 8), scale(x + width, base.x, 4),
            scale(y + height, base.y, 8)};
}

intptr_t DialogBox(int templateId, WindowHandle owner, WindowProc dialogProc, intptr_t initParam) {
    const DialogTemplate* t = FindDialogTemplate(templateId);
    if (!t) return -1;
    DialogTemplate copy = *t;  // registrations during the run must not pull it away
    return dialog_host::RunModalDialog(copy, templateId, owner, dialogProc, initParam);
}

intptr_t DialogBoxIndirect(const DialogTemplate& dialogTemplate, WindowHandle owner, WindowProc dialogProc,
                           intptr_t initParam) {
    return dialog_host::RunModalDialog(dialogTemplate, 0, owner, dialogProc, initParam);
}

WindowHandle CreateDialog(int templateId, WindowHandle owner, WindowProc dialogProc, intptr_t initParam) {
    const DialogTemplate* t = FindDialogTemplate(templateId);
    if (!t) return nullptr;
    // The style is still read after WM_INITDIALOG, when the procedure may have registered this id
    // anew.
    DialogTemplate copy = *t;
    return dialog_host::CreateDialogWindow(copy, templateId, owner, dialogProc, initParam, false, nullptr);
}

WindowHandle CreateDialogIndirect(const DialogTemplate& dialogTemplate, WindowHandle owner,
                                  WindowProc dialogProc, intptr_t initParam) {
    return dialog_host::CreateDialogWindow(dialogTemplate, 0, owner, dialogProc, initParam, false, nullptr);
}

// Only records the answer; the window stays until the modal run notices it, and a second call
// before that replaces the first result. A modeless dialog is hidden, its result dropped, and it
// still exists afterwards.
bool EndDialog(WindowHandle dialog, intptr_t result) {
    dialog_host::DialogState* d = StateOf(dialog);
    if (!d) return false;
    if (!d->modal) {
        ShowWindow(dialog, SW_HIDE);
        return true;
    }
    if (!d->outcome) return false;
    d->outcome->ended = true;
    d->outcome->result = result;
    return true;
}

// A dialog enters the list after its WM_INITDIALOG, so during that message this answers the dialog
// around it, or null.
WindowHandle ActiveModalDialog() {
    auto& dialogs = dialog_host::ModalDialogs();
    return dialogs.empty() ? nullptr : dialogs.back();
}

WindowHandle GetDlgItem(WindowHandle dialog, int id) {
    NativeWindow* n = core::Lookup(dialog);
    if (!n) return nullptr;
    // Searches direct children only; with duplicate ids the first child in the list wins.
    for (WindowHandle child : n->children) {
        if (GetWindowLongPtr(child, GWLP_ID) == id) return child;
    }
    return nullptr;
}

int GetDlgCtrlID(WindowHandle control) {
    return static_cast<int>(GetWindowLongPtr(control, GWLP_ID));
}

bool SetDlgItemText(WindowHandle dialog, int id, std::u16string_view text) {
    WindowHandle control = GetDlgItem(dialog, id);
    return control && SetWindowText(control, text);
}

int32_t GetDlgItemText(WindowHandle dialog, int id, char16_t* buffer, int32_t count) {
    WindowHandle control = GetDlgItem(dialog, id);
    if (!control) {
        if (buffer && count > 0) buffer[0] = 0;
        return 0;
    }
    return GetWindowText(control, buffer, count);
}

std::u16string GetDlgItemText(WindowHandle dialog, int id) {
    return GetWindowText(GetDlgItem(dialog, id));
}

// Ids in the range without a control are skipped, and a checkId outside the range clears them all.
// The procedure gets no BN_CLICKED, unlike with a click by the user.
bool CheckRadioButton(WindowHandle dialog, int firstId, int lastId, int checkId) {
    if (!core::Lookup(dialog)) return false;
    for (int id = firstId; id <= lastId; ++id) {
        if (dialog_host::ControlState* c = ControlOf(GetDlgItem(dialog, id))) {
            c->checked = id == checkId ? BST_CHECKED : BST_UNCHECKED;
        }
    }
    core::InvalidateOverlays(core::NativeRoot(dialog));
    return true;
}

bool CheckDlgButton(WindowHandle dialog, int id, uint32_t state) {
    dialog_host::ControlState* c = ControlOf(GetDlgItem(dialog, id));
    if (!c) return false;
    c->checked = state;
    core::InvalidateOverlays(core::NativeRoot(dialog));
    return true;
}

uint32_t IsDlgButtonChecked(WindowHandle dialog, int id) {
    dialog_host::ControlState* c = ControlOf(GetDlgItem(dialog, id));
    return c ? c->checked : BST_UNCHECKED;
}

// Works on the dialog that is the control's parent and refuses anything else. It does not ask
// whether the control is visible or enabled; callers choose that.
WindowHandle SetFocus(WindowHandle control) {
    dialog_host::DialogState* d = StateOf(GetParent(control));
    dialog_host::ControlState* c = ControlOf(control);
    if (!d || !c) return nullptr;
    WindowHandle previous = d->focus;
    d->focus = control;
    if (c->kind == ControlKind::Edit) {
        c->anchor = 0;
        c->caret = GetWindowText(control).size();
        c->scroll = 0;
    }
    core::InvalidateOverlays(core::NativeRoot(control));
    return previous;
}

// The stored handle may belong to a control destroyed since, so it is checked before it is given
// out.
WindowHandle GetFocus() {
    dialog_host::DialogState* d = StateOf(ActiveModalDialog());
    return d && IsWindow(d->focus) ? d->focus : nullptr;
}

}  // namespace platform
