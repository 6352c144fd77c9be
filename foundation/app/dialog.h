#pragma once
// TDialog runs a dialog box built from a template (a registered template id or a template held by
// the caller), modally or modelessly; every message goes to the object's HandleMessage.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dialogs/dialog.h"
#include "platform/window/window_system.h"

class TDialog {
  public:
    // A dialog from a registered template.
    explicit TDialog(uint16_t templateId);
    // A dialog from a template the caller keeps alive while the dialog runs.
    explicit TDialog(const platform::DialogTemplate* dialogTemplate);
    virtual ~TDialog();
    TDialog(const TDialog&) = delete;
    TDialog& operator=(const TDialog&) = delete;

    // Runs the dialog modally; the owner is the given window, else the shell's main window, else none.
    // Answers the EndDialog value, or -1 when the template cannot be found.
    virtual intptr_t DoModal(platform::WindowHandle owner);
    // Creates the dialog modelessly; null when the template cannot be found.
    virtual platform::WindowHandle CreateModeless(platform::WindowHandle owner);
    // The default answers 0 (not handled); for WM_NCDESTROY it forgets the window after the default
    // processing.
    virtual intptr_t HandleMessage();
    virtual uint16_t GetTemplateId() const { return templateId_; }
    virtual const platform::DialogTemplate* GetTemplate() const { return template_; }

    platform::WindowHandle GetHwnd() const { return handle_; }
    static platform::WindowHandle GetHwnd(const TDialog* dialog) {
        return dialog ? dialog->handle_ : nullptr;
    }
    platform::WindowHandle GetOwner() const { return owner_; }
    // The dialog procedure of every dialog made here.
    static intptr_t DialogProc(platform::WindowHandle dialog, uint32_t message, uintptr_t wParam,
                               intptr_t lParam);

    // Binds the object to a dialog window.
    virtual void Attach(platform::WindowHandle dialog);
    // Operations on the dialog; each does nothing (false / 0 / null) while there is no dialog window.
    virtual bool Show(int showCommand);
    virtual bool IsVisible() const;
    virtual bool Destroy();
    virtual bool SetText(std::u16string_view text);
    virtual bool SetItemText(int id, std::u16string_view text);
    // At most size - 1 units and a terminator; answers the units copied.
    virtual int32_t GetItemText(int id, char16_t* buffer, int32_t size) const;
    std::u16string GetItemText(int id) const;
    virtual platform::WindowHandle GetItem(int id) const;
    virtual bool EndDialog(intptr_t result);
    virtual uintptr_t SetTimer(uintptr_t id, uint32_t milliseconds, platform::TimerProc procedure);
    virtual bool KillTimer(uintptr_t id);
    virtual bool Enable(bool enable);
    virtual bool EnableItem(int id, bool enable);
    virtual bool CheckRadioButton(int firstId, int lastId, int checkId);
    virtual bool CheckDlgButton(int id, uint32_t state);
    virtual uint32_t IsDlgButtonChecked(int id) const;
    // Centres the dialog over its owner (over the work area when it has none).
    virtual bool CentreOnOwner();

    // The modal run of the game's dialogs: the application prepares the display for a system window
    // and shows the mouse cursor for the run; both are put back afterwards.
    intptr_t DoModalPaused(platform::WindowHandle owner);

  protected:
    // A dialog that fills in its template itself.
    TDialog() = default;
    void SetTemplateId(uint16_t templateId) { templateId_ = templateId; }
    void SetTemplate(const platform::DialogTemplate* dialogTemplate) { template_ = dialogTemplate; }
    uint32_t CurrentMessage() const { return message_; }
    uintptr_t CurrentWParam() const { return wParam_; }
    intptr_t CurrentLParam() const { return lParam_; }

  private:
    platform::WindowHandle ResolveOwner(platform::WindowHandle owner) const;

    platform::WindowHandle owner_ = nullptr;
    uint16_t templateId_ = 0;
    const platform::DialogTemplate* template_ = nullptr;
    platform::WindowHandle handle_ = nullptr;
    uint32_t message_ = 0;
    uintptr_t wParam_ = 0;
    intptr_t lParam_ = 0;
};
