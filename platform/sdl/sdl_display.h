#pragma once
// The SDL display device. A window's surfaces take the pixel format of the window's screen; full
// screen keeps the desktop's mode and shows the picture scaled into it with black bars (no real
// mode switch: those fail or misbehave on many current desktops). The modes listed are 640 x 480
// at 16, 24 and 32 bits. Pictures go up through the window's streaming texture in the surface's
// own format, with no wait for the vertical blank. Surfaces are never lost.

#include "platform/display/display.h"

namespace platform::sdl {

class SdlBackend;

class SdlDisplay final : public DisplayBackend {
  public:
    explicit SdlDisplay(SdlBackend& windows) : windows_(windows) {}

    const char* Name() const override { return "sdl"; }
    std::vector<DisplayMode> EnumModes() override;
    PixelFormat DesktopFormat() override;

  protected:
    DisplayResult ApplyCooperativeLevel(WindowHandle window, bool exclusive) override;
    DisplayResult ApplyDisplayMode(const DisplayMode& mode) override;
    void ApplyDesktopMode() override;
    void Show(WindowHandle window, const DisplaySurface& picture, PresentKind kind,
              const Rect& target) override;

  private:
    SdlBackend& windows_;
    WindowHandle fullScreenWindow_ = nullptr;
};

}  // namespace platform::sdl
