/*
 * Chooses and applies the mouse cursor for the engine's windows and passes window-mode questions
 * to the application. Both setters and the set-cursor handler end in UpdateCursor, which finds
 * where the pointer is, asks PickCursor and applies the answer. The cursor handles are shared, so
 * a change made through one window holds for all engine windows.
 */
#include "script/engine/engine_window.h"

#include <utility>

#include "script/engine/engine_application.h"

namespace {

// Shared by every engine window of the process, as the window class is.
platform::CursorHandle gCaptionCursor = 0;
platform::CursorHandle gClientCursor = 0;

}  // namespace

bool RegisterEngineWindowClass(std::u16string_view className, platform::CursorHandle captionCursor,
                               platform::CursorHandle clientCursor, platform::IconHandle icon,
                               std::u16string_view menuName, uintptr_t background, uint32_t classStyle,
                               platform::IconHandle smallIcon) {
    // The handles are stored before registration and stay stored even if it fails.
    gCaptionCursor = captionCursor;
    gClientCursor = clientCursor;
    return RegisterWindowClass(className, 0, icon, menuName, background, classStyle, smallIcon);
}

TEngineWindow::TEngineWindow(TMediaApplication* application, std::u16string className)
    : TWindow(std::move(className)), application_(application) {}

TEngineWindow::~TEngineWindow() = default;

platform::CursorHandle TEngineWindow::GetCaptionCursor() {
    return gCaptionCursor;
}

platform::CursorHandle TEngineWindow::GetClientCursor() {
    return gClientCursor;
}

bool TEngineWindow::IsWindowed() const {
    // Without an application the window counts as windowed, and IsFullScreen agrees by answering
    // false.
    return application_ ? application_->IsWindowed() : true;
}

bool TEngineWindow::IsFullScreen() const {
    return application_ ? application_->IsFullScreen() : false;
}

int TEngineWindow::MessageBoxModal(std::u16string_view text, std::u16string_view caption, uint32_t type) {
    if (application_) application_->BeginGdi();
    // The answer is held in a variable so that EndGdi runs after the box closes and before
    // returning.
    const int answer = TWindow::MessageBoxModal(text, caption, type);
    if (application_) application_->EndGdi();
    return answer;
}

platform::CursorHandle TEngineWindow::PickCursor(bool aboveClient) const {
    // Tested first, so the caption keeps its cursor even while the application hides the one over
    // the client area.
    if (aboveClient) return gCaptionCursor;
    // The application draws its cursor sprite over the client area.
    if (application_ && application_->IsCursorHidden()) return 0;
    return gClientCursor;
}

void TEngineWindow::SetCursor(platform::CursorHandle cursor) {
    gCaptionCursor = cursor;
    gClientCursor = cursor;
    UpdateCursor();
}

void TEngineWindow::SetCursors(platform::CursorHandle captionCursor, platform::CursorHandle clientCursor) {
    gCaptionCursor = captionCursor;
    gClientCursor = clientCursor;
    UpdateCursor();
}

bool TEngineWindow::UpdateCursor() {
    platform::Point pointer;
    // If the position can't be read, the cursor stays as it is and the message still counts as
    // handled.
    if (!platform::GetCursorPos(&pointer)) return true;
    if (GetHwnd()) platform::ScreenToClient(GetHwnd(), &pointer);
    const platform::CursorHandle previous = platform::GetCursor();
    // Client coordinates start at the top edge of the client area: with that edge at screen height
    // 130, a pointer at 120 gives -10 and gets the caption cursor. Only this edge is tested.
    const platform::CursorHandle chosen = PickCursor(pointer.y < 0);
    platform::SetCursor(chosen);
    // The previous cursor was read before the new one was set, so reapplying the same cursor
    // raises no notification.
    if (chosen != previous) OnCursorChanged();
    return true;
}
