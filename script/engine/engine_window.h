#pragma once
// TEngineWindow: the engine's main window. It answers the window-mode questions from its
// application, brackets its modal message boxes with the application's BeginGdi and EndGdi, and
// picks the mouse cursor: the caption cursor above the client area, and over the client area the
// client cursor, or none while the application draws its own cursor sprite. The two cursor handles
// are process-wide; RegisterEngineWindowClass stores them with the window class.

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/app/window.h"
#include "platform/window/window_system.h"

class TMediaApplication;

// Stores the caption and client cursors and registers the class (the class itself has no cursor).
bool RegisterEngineWindowClass(std::u16string_view className, platform::CursorHandle captionCursor,
                               platform::CursorHandle clientCursor, platform::IconHandle icon,
                               std::u16string_view menuName, uintptr_t background, uint32_t classStyle,
                               platform::IconHandle smallIcon);

class TEngineWindow : public TWindow {
  public:
    TEngineWindow(TMediaApplication* application, std::u16string className);
    ~TEngineWindow() override;

    bool IsWindowed() const override;
    bool IsFullScreen() const override;
    // The set-cursor handler.
    bool OnSetCursor() override { return UpdateCursor(); }
    int MessageBoxModal(std::u16string_view text, std::u16string_view caption, uint32_t type) override;

    // The cursor for a pointer above the client area (the caption) or inside it.
    virtual platform::CursorHandle PickCursor(bool aboveClient) const;
    // One cursor for both areas; then the cursor is applied.
    virtual void SetCursor(platform::CursorHandle cursor);
    virtual void SetCursors(platform::CursorHandle captionCursor, platform::CursorHandle clientCursor);
    // Sets the cursor PickCursor chooses for the pointer's position; answers true (handled).
    virtual bool UpdateCursor();

    TMediaApplication* GetApplication() const { return application_; }
    static platform::CursorHandle GetCaptionCursor();
    static platform::CursorHandle GetClientCursor();

  private:
    TMediaApplication* application_;
};
