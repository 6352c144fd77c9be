/*
 * Answers input queries partly from SDL's current state and partly from what Note gathers out of
 * the event stream. Keys, held buttons and joysticks are read from SDL when asked, while focus
 * losses and mouse presses are kept in members because a later poll could miss them. The joystick
 * queries start SDL's subsystem on demand, and ReadJoystick works only on an index that
 * OpenJoystick has opened.
 */
#include "platform/sdl/sdl_input.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/sdl/sdl_keymap.h"
#include "platform/text/text.h"

namespace platform::sdl {
namespace {

// Other buttons give 0, so OR-ing them into the latch changes nothing.
uint32_t ButtonBit(uint8_t sdlButton) {
    switch (sdlButton) {
        case SDL_BUTTON_LEFT:
            return 1u;
        case SDL_BUTTON_RIGHT:
            return 2u;
        case SDL_BUTTON_MIDDLE:
            return 4u;
        default:
            return 0;
    }
}

}  // namespace

Point PictureFromWindow(Point inWindow, int32_t windowWidth, int32_t windowHeight, int32_t pictureWidth,
                        int32_t pictureHeight) {
    // Rules out division by zero below and a clamp whose upper bound is under its lower one.
    if (pictureWidth <= 0 || pictureHeight <= 0 || windowWidth <= 0 || windowHeight <= 0) return {};
    // The letter-boxing of SDL's logical size: the picture scaled to the whole width or height,
    // centred across the other in whole pixels.
    const double wanted = static_cast<double>(pictureWidth) / pictureHeight;
    const double real = static_cast<double>(windowWidth) / windowHeight;
    double scale = 0;
    int32_t left = 0, top = 0;
    if (std::fabs(wanted - real) < 0.0001) {
        scale = static_cast<double>(windowWidth) / pictureWidth;
    } else if (wanted > real) {
        // The picture is relatively wider, so the bars lie above and below. 640 x 480 in 1280 x
        // 1024 gives scale 2 and top (1024 - 960) / 2 = 32.
        scale = static_cast<double>(windowWidth) / pictureWidth;
        top = (windowHeight - static_cast<int32_t>(std::floor(pictureHeight * scale))) / 2;
    } else {
        // Here the bars lie left and right. 640 x 480 in 1920 x 1080 gives scale 2.25 and left
        // (1920 - 1440) / 2 = 240, so a cursor at x = 100 comes out at -63 and is clamped to 0.
        scale = static_cast<double>(windowHeight) / pictureHeight;
        left = (windowWidth - static_cast<int32_t>(std::floor(pictureWidth * scale))) / 2;
    }
    const double x = std::floor((inWindow.x - left) / scale);
    const double y = std::floor((inWindow.y - top) / scale);
    return {static_cast<int32_t>(std::clamp(x, 0.0, pictureWidth - 1.0)),
            static_cast<int32_t>(std::clamp(y, 0.0, pictureHeight - 1.0))};
}

SdlInput::~SdlInput() {
    // Devices are closed while their subsystem still runs. SDL counts subsystem starts, so the
    // quit below must pair with a successful start.
    for (auto& [index, joystick] : open_) SDL_JoystickClose(joystick);
    open_.clear();
    if (joysticksUp_) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

void SdlInput::Note(const SDL_Event& event) {
    switch (event.type) {
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) ++interruptions_;
            return;
        case SDL_MOUSEBUTTONDOWN:
            // Releases do not clear the bit, so a click that begins and ends between two polls is
            // still reported.
            pressed_ |= ButtonBit(event.button.button);
            return;
        default:
            return;
    }
}

void SdlInput::ReadKeys(uint8_t keys[256]) {
    std::memset(keys, 0, 256);
    int count = 0;
    const Uint8* state = SDL_GetKeyboardState(&count);
    if (!state) return;
    for (int scancode = 0; scancode < count; ++scancode) {
        if (!state[scancode]) continue;
        const uint8_t index = ScanIndexFromScancode(static_cast<SDL_Scancode>(scancode));
        // Index 0 means the key has no mapping. A held key is marked by the high bit alone.
        if (index != 0) keys[index] = 0x80;
    }
}

bool SdlInput::StartJoysticks() {
    if (joysticksUp_) return true;
    if (joysticksFailed_) return false;
    // A machine without joystick support simply has no joysticks; asked once.
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) {
        joysticksFailed_ = true;
        return false;
    }
    joysticksUp_ = true;
    return true;
}

int SdlInput::JoystickCount() {
    if (!StartJoysticks()) return 0;
    // Refreshes SDL's view of the devices before counting. A negative count, SDL's error result,
    // becomes 0.
    SDL_JoystickUpdate();
    return std::max(0, SDL_NumJoysticks());
}

std::optional<input::JoystickInfo> SdlInput::Joystick(int index) {
    if (!StartJoysticks() || index < 0 || index >= SDL_NumJoysticks()) return std::nullopt;
    // SDL tells the counts only of an open device: a closed one is opened for the question.
    SDL_Joystick* device = nullptr;
    bool temporary = false;
    if (auto it = open_.find(index); it != open_.end()) {
        device = it->second;
    } else {
        device = SDL_JoystickOpen(index);
        temporary = true;
    }
    if (!device) return std::nullopt;
    input::JoystickInfo info;
    const char* name = SDL_JoystickName(device);
    info.name = Utf8ToUtf16(name ? name : "");
    info.buttons = std::max(0, SDL_JoystickNumButtons(device));
    info.axes = std::max(0, SDL_JoystickNumAxes(device));
    info.hats = std::max(0, SDL_JoystickNumHats(device));
    // Only a handle opened here is closed; one from open_ must stay usable for ReadJoystick.
    if (temporary) SDL_JoystickClose(device);
    return info;
}

bool SdlInput::OpenJoystick(int index) {
    if (!StartJoysticks() || index < 0 || index >= SDL_NumJoysticks()) return false;
    // Closing first keeps the old handle from being lost when the map entry is overwritten. If the
    // new open fails, the index is left closed.
    CloseJoystick(index);
    SDL_Joystick* device = SDL_JoystickOpen(index);
    if (!device) return false;
    open_[index] = device;
    return true;
}

void SdlInput::CloseJoystick(int index) {
    auto it = open_.find(index);
    if (it == open_.end()) return;
    SDL_JoystickClose(it->second);
    open_.erase(it);
}

bool SdlInput::ReadJoystick(int index, input::RawJoystick& state) {
    auto it = open_.find(index);
    if (it == open_.end()) return false;
    SDL_Joystick* device = it->second;
    if (!SDL_JoystickGetAttached(device)) return false;
    // Filled locally, so the caller's state is untouched on failure. The limits of 8 axes, 4 hats
    // and 32 buttons ignore extra controls and keep the button shift within 32 bits.
    input::RawJoystick read;
    const int axes = std::min(SDL_JoystickNumAxes(device), 8);
    for (int n = 0; n < axes; ++n) read.axes[n] = SDL_JoystickGetAxis(device, n);
    const int hats = std::min(SDL_JoystickNumHats(device), 4);
    // SDL's hat bits are the same as ours (up 1, right 2, down 4, left 8).
    for (int n = 0; n < hats; ++n) read.hats[n] = SDL_JoystickGetHat(device, n) & 0x0F;
    const int buttons = std::min(SDL_JoystickNumButtons(device), 32);
    for (int n = 0; n < buttons; ++n) {
        if (SDL_JoystickGetButton(device, n)) read.buttons |= 1u << n;
    }
    state = read;
    return true;
}

uint32_t SdlInput::MouseButtonsHeld() {
    const Uint32 mask = SDL_GetMouseState(nullptr, nullptr);
    // SDL's mask has middle before right, so the bits are translated one by one to match
    // ButtonBit.
    uint32_t held = 0;
    if (mask & SDL_BUTTON_LMASK) held |= 1u;
    if (mask & SDL_BUTTON_RMASK) held |= 2u;
    if (mask & SDL_BUTTON_MMASK) held |= 4u;
    return held;
}

// Reading consumes the presses asked for and keeps the others: with pressed_ at 3 and mask 1, it
// returns 1 and leaves 2.
uint32_t SdlInput::TakeMouseButtonPresses(uint32_t mask) {
    const uint32_t taken = pressed_ & mask;
    pressed_ &= ~mask;
    return taken;
}

}  // namespace platform::sdl
