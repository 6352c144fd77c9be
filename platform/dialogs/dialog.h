#pragma once
// Dialogs: templates described in C++ and an in-engine dialog host that runs them. A dialog is a
// window (WindowHandle) whose procedure is the dialog procedure given to DialogBox; its controls
// are child windows found by id. The host draws the dialog over its owner's last frame and handles
// focus, typing, Tab/Shift-Tab, Enter and Esc itself, so the dialog procedure only sees the
// messages a dialog procedure expects: WM_INITDIALOG, WM_COMMAND, WM_CLOSE, WM_DESTROY,
// WM_NCDESTROY and the rest of the window messages.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/window/window_system.h"

namespace platform {

// ---- Styles of dialogs and controls ------------------------------------------------------------
inline constexpr uint32_t DS_FIXEDSYS = 0x0008;
inline constexpr uint32_t DS_SETFONT = 0x0040;
inline constexpr uint32_t DS_MODALFRAME = 0x0080;
inline constexpr uint32_t DS_CENTER = 0x0800;
inline constexpr uint32_t SS_LEFT = 0x0000;
inline constexpr uint32_t SS_CENTER = 0x0001;
inline constexpr uint32_t SS_RIGHT = 0x0002;
inline constexpr uint32_t ES_LEFT = 0x0000;
inline constexpr uint32_t ES_MULTILINE = 0x0004;
inline constexpr uint32_t ES_PASSWORD = 0x0020;
inline constexpr uint32_t ES_AUTOHSCROLL = 0x0080;
inline constexpr uint32_t ES_READONLY = 0x0800;
inline constexpr uint32_t BS_PUSHBUTTON = 0x0000;
inline constexpr uint32_t BS_DEFPUSHBUTTON = 0x0001;
inline constexpr uint32_t BS_AUTOCHECKBOX = 0x0003;
inline constexpr uint32_t BS_AUTORADIOBUTTON = 0x0009;
inline constexpr uint32_t BST_UNCHECKED = 0;
inline constexpr uint32_t BST_CHECKED = 1;
// WM_COMMAND notification codes (high word of wParam).
inline constexpr uint32_t BN_CLICKED = 0;
inline constexpr uint32_t EN_CHANGE = 0x0300;

// ---- Templates ---------------------------------------------------------------------------------
enum class ControlKind { Static, Edit, PushButton, DefPushButton, CheckBox, RadioButton };

// One control. Position and size are in dialog units. `style` adds to the kind's own bits: push
// buttons, check boxes and radio buttons carry WS_TABSTOP by themselves, edits do not.
struct DialogControl {
    int32_t id = 0;
    ControlKind kind = ControlKind::Static;
    uint32_t style = 0;  // SS_CENTER, ES_AUTOHSCROLL, WS_BORDER, WS_TABSTOP, WS_DISABLED, ...
    int32_t x = 0, y = 0, width = 0, height = 0;
    std::u16string text;
};

struct DialogTemplate {
    std::u16string caption;
    uint32_t style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    uint32_t exStyle = 0;
    int32_t x = 0, y = 0, width = 0,
            height = 0;  // dialog units; the position relative to the owner's client area
    std::u16string fontFace = u"MS Shell Dlg";
    int32_t fontPoints = 8;
    std::vector<DialogControl> controls;  // in tab order
};

// Dialog base units of a template's font: pixels per 4 horizontal and per 8 vertical dialog units
// (MS Shell Dlg 8 pt gives 6 x 13).
Point DialogBaseUnits(const DialogTemplate& dialogTemplate);
// A rectangle in dialog units to pixels, each edge rounded to nearest (x * base.x / 4, y * base.y / 8).
Rect DialogUnitsToPixels(const DialogTemplate& dialogTemplate, int32_t x, int32_t y, int32_t width,
                         int32_t height);

// The templates bound into the program by id, as resources are: none at start; the game layer and
// tests register theirs. The pointer FindDialogTemplate answers (null when there is none) stays
// valid until the id is registered again or removed.
const DialogTemplate* FindDialogTemplate(int id);
// Adds or replaces a template.
void RegisterDialogTemplate(int id, const DialogTemplate& dialogTemplate);
// Removes a template; false when there was none.
bool RemoveDialogTemplate(int id);

// ---- Running dialogs ---------------------------------------------------------------------------
// Runs a dialog modally over its owner (null: no owner, the dialog is drawn over the main window).
// WM_INITDIALOG (wParam = the control that gets the focus, lParam = initParam) reaches the
// procedure before anything is returned; a non-zero answer gives the focus to that control. The
// owner is disabled (WM_ENABLE) for the run and enabled again before the dialog is destroyed.
// Answers the EndDialog value, or -1 when the template id is unknown.
intptr_t DialogBox(int templateId, WindowHandle owner, WindowProc dialogProc, intptr_t initParam);
intptr_t DialogBoxIndirect(const DialogTemplate& dialogTemplate, WindowHandle owner, WindowProc dialogProc,
                           intptr_t initParam);
// Creates a modeless dialog (shown when the template has WS_VISIBLE); null when the template id is
// unknown. It lives until DestroyWindow; it takes no keyboard or mouse input of its own.
WindowHandle CreateDialog(int templateId, WindowHandle owner, WindowProc dialogProc, intptr_t initParam);
WindowHandle CreateDialogIndirect(const DialogTemplate& dialogTemplate, WindowHandle owner,
                                  WindowProc dialogProc, intptr_t initParam);
// Ends a modal dialog with a result once its procedure returns; false for anything else.
bool EndDialog(WindowHandle dialog, intptr_t result);
// The innermost modal dialog running now, null when none.
WindowHandle ActiveModalDialog();

// ---- Controls ----------------------------------------------------------------------------------
WindowHandle GetDlgItem(WindowHandle dialog, int id);
int GetDlgCtrlID(WindowHandle control);
bool SetDlgItemText(WindowHandle dialog, int id, std::u16string_view text);
// Copies at most count - 1 units and a terminator; answers the units copied (0 for an unknown id).
int32_t GetDlgItemText(WindowHandle dialog, int id, char16_t* buffer, int32_t count);
std::u16string GetDlgItemText(WindowHandle dialog, int id);
// Checks one radio button of an id range and clears the others.
bool CheckRadioButton(WindowHandle dialog, int firstId, int lastId, int checkId);
bool CheckDlgButton(WindowHandle dialog, int id, uint32_t state);
uint32_t IsDlgButtonChecked(WindowHandle dialog, int id);
// Gives the keyboard focus to a control of a dialog (an edit gets all its text selected); answers
// the control that had it.
WindowHandle SetFocus(WindowHandle control);
// The control with the focus in the innermost modal dialog, null when none.
WindowHandle GetFocus();

}  // namespace platform
