#pragma once
// The SDL back end's input devices: the keyboard from SDL's key state mapped to scan-code indices
// (platform/sdl/sdl_keymap.h), SDL joysticks in SDL's index order (SDL's joystick subsystem starts
// with the first joystick query and stops with the back end), and the mouse buttons as SDL reports
// them (the desktop's button mapping already applied, so the back end reports no swap) with a latch
// for presses set from button events. A window losing the focus counts as an interruption.

#include <SDL.h>

#include <cstdint>
#include <map>

#include "platform/input/input.h"

namespace platform::sdl {

// A position in a window that shows a picture scaled to fit and letter-boxed (SDL's logical size)
// as a position in the picture, kept inside the picture: the cursor of a full-screen game.
Point PictureFromWindow(Point inWindow, int32_t windowWidth, int32_t windowHeight, int32_t pictureWidth,
                        int32_t pictureHeight);

class SdlInput final : public input::InputBackend {
  public:
    SdlInput() = default;
    // Closes the joysticks and stops SDL's joystick subsystem when it was started.
    ~SdlInput() override;
    SdlInput(const SdlInput&) = delete;
    SdlInput& operator=(const SdlInput&) = delete;

    // Sees every SDL event the back end pumps, before it is translated into messages.
    void Note(const SDL_Event& event);

    bool HasKeyboard() override { return true; }
    void ReadKeys(uint8_t keys[256]) override;
    uint32_t InterruptionCount() override { return interruptions_; }
    int JoystickCount() override;
    std::optional<input::JoystickInfo> Joystick(int index) override;
    bool OpenJoystick(int index) override;
    void CloseJoystick(int index) override;
    bool ReadJoystick(int index, input::RawJoystick& state) override;
    uint32_t MouseButtonsHeld() override;
    uint32_t TakeMouseButtonPresses(uint32_t mask) override;

  private:
    bool StartJoysticks();

    bool joysticksUp_ = false;
    bool joysticksFailed_ = false;
    std::map<int, SDL_Joystick*> open_;  // enumeration index at open -> device
    uint32_t interruptions_ = 0;
    uint32_t pressed_ = 0;  // bit 0 left, bit 1 right, bit 2 middle
};

}  // namespace platform::sdl
