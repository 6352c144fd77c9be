#pragma once
// The headless display device: no screen at all. The test sets the mode list and the desktop's
// pixel format, refuses single steps with a chosen result, loses the surfaces or keeps the device
// busy for a number of calls; every picture shown reaches the headless window back end's frame
// capture (HeadlessBackend::Frames) with the surface's bytes, format, kind and target attached.

#include <map>
#include <vector>

#include "platform/display/display.h"

namespace platform::headless {

class HeadlessDisplay final : public DisplayBackend {
  public:
    // 640 x 480 at 16, 24 and 32 bits, a 32-bit desktop (0xFF0000, 0xFF00, 0xFF).
    HeadlessDisplay();

    // ---- configuration ----
    void SetModes(std::vector<DisplayMode> modes) { modes_ = std::move(modes); }
    void SetDesktopFormat(const PixelFormat& format) { desktop_ = format; }
    // The step answers `result` from now on (Ok lets it succeed again).
    void FailStep(Step step, DisplayResult result) { failures_[step] = result; }

    // ---- observation ----
    // Modes set, in order (the desktop's return is not listed).
    const std::vector<DisplayMode>& ModesSet() const { return modesSet_; }
    int DesktopRestores() const { return desktopRestores_; }
    // Cooperative levels applied, in order: true for exclusive.
    const std::vector<bool>& CooperativeLevels() const { return levels_; }
    int NotTopmostCount() const { return notTopmost_; }

    // ---- DisplayBackend ----
    const char* Name() const override { return "headless"; }
    std::vector<DisplayMode> EnumModes() override { return modes_; }
    PixelFormat DesktopFormat() override { return desktop_; }
    void SetNotTopmost(WindowHandle) override { ++notTopmost_; }

  protected:
    DisplayResult Check(Step step) override;
    DisplayResult ApplyCooperativeLevel(WindowHandle window, bool exclusive) override;
    DisplayResult ApplyDisplayMode(const DisplayMode& mode) override;
    void ApplyDesktopMode() override { ++desktopRestores_; }
    void Show(WindowHandle window, const DisplaySurface& picture, PresentKind kind,
              const Rect& target) override;

  private:
    std::vector<DisplayMode> modes_;
    PixelFormat desktop_;
    std::map<Step, DisplayResult> failures_;
    std::vector<DisplayMode> modesSet_;
    int desktopRestores_ = 0;
    std::vector<bool> levels_;
    int notTopmost_ = 0;
};

}  // namespace platform::headless
