/*
 * Ties C++ objects to dialog windows, whose procedure is one static function. DoModal and
 * CreateModeless leave the object in dialogBeingCreated; the first message to arrive makes
 * DialogProc take it from there and store it in the window's user data, where later messages find
 * it. Each message is put in the object's fields and given to the virtual HandleMessage. The
 * remaining methods forward to the platform with the bound handle, which is dropped again at
 * WM_NCDESTROY.
 */
#include "foundation/app/dialog.h"

#include "foundation/app/app_shell.h"
#include "foundation/app/window.h"

namespace {

// The dialog being created: set before the dialog is made, taken by the dialog procedure on the
// dialog's first message (WM_INITDIALOG or earlier), which arrives before DialogBox returns.
TDialog* dialogBeingCreated = nullptr;

}  // namespace

TDialog::TDialog(uint16_t templateId) : templateId_(templateId) {}

TDialog::TDialog(const platform::DialogTemplate* dialogTemplate) : template_(dialogTemplate) {}

TDialog::~TDialog() {
    // A dialog that never received a message would otherwise leave a dangling pointer for the next
    // unbound window to pick up.
    if (dialogBeingCreated == this) dialogBeingCreated = nullptr;
    if (!handle_ || !platform::IsWindow(handle_)) return;
    // A modeless dialog outliving its object would call into freed memory: unbind, then destroy it.
    platform::WindowHandle handle = handle_;
    // The derived part is already gone here, so no message may reach HandleMessage any more. Both
    // links are cut before DestroyWindow, whose messages then find no object and are answered with
    // 0.
    handle_ = nullptr;
    platform::SetWindowLongPtr(handle, platform::GWLP_USERDATA, 0);
    platform::DestroyWindow(handle);
}

// An explicit owner wins over the shell's main window; with no shell at all the dialog has no
// owner.
platform::WindowHandle TDialog::ResolveOwner(platform::WindowHandle owner) const {
    if (owner) return owner;
    const TAppShellBase* shell = TAppShellBase::GetShell();
    return shell ? TWindow::GetHwnd(shell->GetMainWindow()) : nullptr;
}

intptr_t TDialog::DoModal(platform::WindowHandle owner) {
    owner_ = ResolveOwner(owner);
    dialogBeingCreated = this;
    intptr_t result = -1;
    // Template id 0 means that no id was given. An id takes precedence over a template pointer,
    // and with neither the result stays -1.
    if (templateId_ != 0) {
        result = platform::DialogBox(templateId_, owner_, &TDialog::DialogProc, 0);
    } else if (template_) {
        result = platform::DialogBoxIndirect(*template_, owner_, &TDialog::DialogProc, 0);
    }
    // Still set only if no message arrived, for instance because the template was not found. The
    // comparison leaves the entry alone when it belongs to another dialog.
    if (dialogBeingCreated == this) dialogBeingCreated = nullptr;
    return result;
}

platform::WindowHandle TDialog::CreateModeless(platform::WindowHandle owner) {
    owner_ = ResolveOwner(owner);
    dialogBeingCreated = this;
    platform::WindowHandle created = nullptr;
    if (templateId_ != 0) {
        created = platform::CreateDialog(templateId_, owner_, &TDialog::DialogProc, 0);
    } else if (template_) {
        created = platform::CreateDialogIndirect(*template_, owner_, &TDialog::DialogProc, 0);
    }
    if (dialogBeingCreated == this) dialogBeingCreated = nullptr;
    return created;
}

intptr_t TDialog::DialogProc(platform::WindowHandle dialog, uint32_t message, uintptr_t wParam,
                             intptr_t lParam) {
    auto* self = reinterpret_cast<TDialog*>(platform::GetWindowLongPtr(dialog, platform::GWLP_USERDATA));
    // The pending object is cleared before Attach, so a dialog opened from a handler of this one
    // can use the variable for itself.
    if (!self && dialogBeingCreated) {
        self = dialogBeingCreated;
        dialogBeingCreated = nullptr;
        self->Attach(dialog);
    }
    if (!self) return 0;
    // A handler may send further messages; the outer message is put back afterwards.
    const uint32_t outerMessage = self->message_;
    const uintptr_t outerWParam = self->wParam_;
    const intptr_t outerLParam = self->lParam_;
    self->message_ = message;
    self->wParam_ = wParam;
    self->lParam_ = lParam;
    const intptr_t result = self->HandleMessage();
    self->message_ = outerMessage;
    self->wParam_ = outerWParam;
    self->lParam_ = outerLParam;
    return result;
}

// An override has to pass WM_NCDESTROY on to this version. Otherwise handle_ would keep naming a
// destroyed window and the guards in the methods below would let calls through.
intptr_t TDialog::HandleMessage() {
    if (message_ != platform::WM_NCDESTROY) return 0;
    const intptr_t result = handle_ ? platform::DefWindowProc(handle_, message_, wParam_, lParam_) : 0;
    handle_ = nullptr;
    return result;
}

// With null only the handle is dropped; no window's user data is touched.
void TDialog::Attach(platform::WindowHandle dialog) {
    handle_ = dialog;
    if (dialog) platform::SetWindowLongPtr(dialog, platform::GWLP_USERDATA, reinterpret_cast<intptr_t>(this));
}

bool TDialog::Show(int showCommand) {
    return handle_ && platform::ShowWindow(handle_, showCommand);
}
bool TDialog::IsVisible() const {
    return handle_ && platform::IsWindowVisible(handle_);
}
bool TDialog::Destroy() {
    return handle_ && platform::DestroyWindow(handle_);
}
bool TDialog::SetText(std::u16string_view text) {
    return handle_ && platform::SetWindowText(handle_, text);
}
bool TDialog::SetItemText(int id, std::u16string_view text) {
    return handle_ && platform::SetDlgItemText(handle_, id, text);
}
int32_t TDialog::GetItemText(int id, char16_t* buffer, int32_t size) const {
    // On these inputs the buffer is left untouched, without even a terminator.
    if (!handle_ || !buffer || size <= 0) return 0;
    return platform::GetDlgItemText(handle_, id, buffer, size);
}
std::u16string TDialog::GetItemText(int id) const {
    return handle_ ? platform::GetDlgItemText(handle_, id) : std::u16string();
}
platform::WindowHandle TDialog::GetItem(int id) const {
    return handle_ ? platform::GetDlgItem(handle_, id) : nullptr;
}
bool TDialog::EndDialog(intptr_t result) {
    return handle_ && platform::EndDialog(handle_, result);
}
uintptr_t TDialog::SetTimer(uintptr_t id, uint32_t milliseconds, platform::TimerProc procedure) {
    return handle_ ? platform::SetTimer(handle_, id, milliseconds, procedure) : 0;
}
bool TDialog::KillTimer(uintptr_t id) {
    return handle_ && platform::KillTimer(handle_, id);
}
bool TDialog::Enable(bool enable) {
    return handle_ && platform::EnableWindow(handle_, enable);
}
bool TDialog::EnableItem(int id, bool enable) {
    // GetItem answers null without a dialog window, so one test covers both that case and a
    // missing control.
    platform::WindowHandle item = GetItem(id);
    return item && platform::EnableWindow(item, enable);
}
bool TDialog::CheckRadioButton(int firstId, int lastId, int checkId) {
    return handle_ && platform::CheckRadioButton(handle_, firstId, lastId, checkId);
}
bool TDialog::CheckDlgButton(int id, uint32_t state) {
    return handle_ && platform::CheckDlgButton(handle_, id, state);
}
uint32_t TDialog::IsDlgButtonChecked(int id) const {
    return handle_ ? platform::IsDlgButtonChecked(handle_, id) : 0;
}

bool TDialog::CentreOnOwner() {
    platform::Rect dialog;
    if (!handle_ || !platform::GetWindowRect(handle_, &dialog)) return false;
    platform::Rect owner;
    if (!owner_ || !platform::GetWindowRect(owner_, &owner)) owner = platform::WorkArea();
    // Half the difference in size is added to the owner's corner: an owner at 100 and 800 wide
    // with a dialog 300 wide gives x = 350. A dialog larger than its owner gets a negative offset
    // and sticks out on both sides.
    const int32_t x = owner.left + (owner.Width() - dialog.Width()) / 2;
    const int32_t y = owner.top + (owner.Height() - dialog.Height()) / 2;
    platform::MoveWindow(handle_, x, y, dialog.Width(), dialog.Height(), true);
    return true;
}

intptr_t TDialog::DoModalPaused(platform::WindowHandle owner) {
    TShellApplication* application = TShellApplication::Get();
    if (!application) return DoModal(owner);
    application->BeginModal();
    // The flag is remembered rather than assumed, so a game that already showed the cursor keeps
    // it after the dialog.
    const bool cursorHidden = application->IsCursorHidden();
    application->SetCursorHidden(false);
    // EndModal and the cursor flag are put back even when a handler throws.
    struct Restore {
        TShellApplication* application;
        bool cursorHidden;
        ~Restore() {
            application->EndModal();
            application->SetCursorHidden(cursorHidden);
        }
    } restore{application, cursorHidden};
    // The result is computed before restore is destroyed, so the application stays in its modal
    // state for the whole run of the dialog.
    return DoModal(owner);
}
