#pragma once
// Internals of the in-engine dialog host (platform/dialogs/dialog.h), shared by its sources and the headless
// back end's scripted runs. Nothing outside platform/ includes this.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dialogs/dialog.h"
#include "platform/window/window_internal.h"

namespace platform::dialog_host {

// How a modal run ended.
struct Outcome {
    bool ended = false;
    bool abandoned = false;
    intptr_t result = 0;
};

class ControlState final : public WindowExtension {
  public:
    ControlKind kind = ControlKind::Static;
    uint32_t checked = BST_UNCHECKED;
    // Edit fields: caret and selection anchor in UTF-16 units, horizontal scroll in pixels.
    size_t caret = 0;
    size_t anchor = 0;
    int32_t scroll = 0;
};

class DialogState final : public WindowExtension {
  public:
    WindowProc userProc = nullptr;
    int templateId = 0;
    DialogTemplate dialogTemplate;
    std::vector<WindowHandle> controls;  // template (tab) order
    WindowHandle focus = nullptr;
    WindowHandle pressed = nullptr;  // button held down by the mouse
    bool pressedInside = false;
    bool ready = false;  // the dialog procedure receives messages from WM_INITDIALOG on
    bool modal = false;
    Outcome* outcome = nullptr;
};

DialogState* StateOf(WindowHandle dialog);
ControlState* ControlOf(WindowHandle control);

// Creates a dialog and its controls and sends WM_INITDIALOG; null on failure.
WindowHandle CreateDialogWindow(const DialogTemplate& dialogTemplate, int templateId, WindowHandle owner,
                                WindowProc dialogProc, intptr_t initParam, bool modal, Outcome* outcome);

// The overlay that draws a modal dialog and takes the user's input.
class DialogOverlay final : public ModalOverlay {
  public:
    DialogOverlay(WindowHandle dialog, WindowHandle surface, Outcome& outcome)
        : dialog_(dialog), surface_(surface), outcome_(outcome) {}
    WindowHandle Surface() const override { return surface_; }
    WindowHandle Dialog() const { return dialog_; }
    void Paint(Canvas& canvas) override;
    void HandleInput(const Message& message) override;
    void HandleCloseRequest() override;
    void Abandon(bool quit) override;
    bool Done() const override;

  private:
    WindowHandle dialog_;
    WindowHandle surface_;
    Outcome& outcome_;
};

// What a user does, for scripted runs: each goes through the same handling as real input.
// A click on a control (push buttons, check boxes and radio buttons activate, edits take the focus);
// false when there is no such visible, enabled control.
bool ClickControl(WindowHandle dialog, int id);
// Text typed into the focused control.
void TypeText(WindowHandle dialog, std::u16string_view text);
// A key pressed and released with the given modifiers held.
void PressKey(WindowHandle dialog, uint32_t virtualKey, bool shift, bool control);

}  // namespace platform::dialog_host
