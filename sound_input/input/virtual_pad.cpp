/*
 * Merges held keys and one joystick into a frame's pad bits through editable key maps, and keeps
 * the process-wide device state behind them. The first pad constructed resets that state and opens
 * the devices; the last one destroyed closes them. ReadKeyboard has to run before Poll in a frame,
 * because Poll tests its bindings against the last snapshot, while it reads the joystick on the
 * spot. Rebinding changes only the pad's own copy of the maps and shows in its next Poll.
 */
#include "sound_input/input/virtual_pad.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

#include "sound_input/input/input_devices.h"

namespace {

// Keyboard scan codes of the built-in maps.
constexpr uint8_t kKeyQ = 0x10;
constexpr uint8_t kKeyE = 0x12;
constexpr uint8_t kKeyReturn = 0x1C;
constexpr uint8_t kKeyS = 0x1F;
constexpr uint8_t kKeyF = 0x21;
constexpr uint8_t kKeyH = 0x23;
constexpr uint8_t kKeyJ = 0x24;
constexpr uint8_t kKeyK = 0x25;
constexpr uint8_t kKeyL = 0x26;
constexpr uint8_t kKeyLeftShift = 0x2A;
constexpr uint8_t kKeyZ = 0x2C;
constexpr uint8_t kKeyX = 0x2D;
constexpr uint8_t kKeyC = 0x2E;
constexpr uint8_t kKeyRightShift = 0x36;
constexpr uint8_t kKeySpace = 0x39;
constexpr uint8_t kKeyNumpad8 = 0x48;
constexpr uint8_t kKeyNumpad4 = 0x4B;
constexpr uint8_t kKeyNumpad5 = 0x4C;
constexpr uint8_t kKeyNumpad6 = 0x4D;
constexpr uint8_t kKeyNumpad2 = 0x50;
constexpr uint8_t kKeyNumpad0 = 0x52;
constexpr uint8_t kKeyUp = 0xC8;
constexpr uint8_t kKeyLeft = 0xCB;
constexpr uint8_t kKeyRight = 0xCD;
constexpr uint8_t kKeyDown = 0xD0;

// Axis deflection beyond which a joystick axis counts as a direction.
constexpr int32_t kAxisThreshold = 768;
// Button n sets pad bit 4 + n, so 12 buttons fill bits 4 to 15 and reach none above.
constexpr int kJoystickButtons = 12;

using KeyRow = std::initializer_list<uint8_t>;

// Bindings stored row by row: every key of bit 0, then every key of bit 1, and so on.
TKeyMap MakeMap(int32_t joystick, std::initializer_list<KeyRow> rows) {
    TKeyMap map;
    map.joystick = joystick;
    size_t next = 0;
    uint32_t mask = 1;
    for (const KeyRow& row : rows) {
        for (uint8_t key : row) map.bindings[next++] = {mask, key};
        // The mask moves on after every row, so a row's position alone decides its bit: the fifth
        // row gives 0x10, kPadDecide.
        mask <<= 1;
    }
    return map;
}

// Only maps 0 to 2 get keys. Maps 3 to 7 keep joystick 0 and no bindings, so a pad on one of them
// reports nothing until it is given a key or a joystick.
std::array<TKeyMap, TVirtualPad::kMapCount> MakeBuiltInMaps() {
    std::array<TKeyMap, TVirtualPad::kMapCount> maps{};
    maps[0] = MakeMap(1, {{kKeyK, kKeyUp, kKeyNumpad8},
                          {kKeyJ, kKeyDown, kKeyNumpad2},
                          {kKeyH, kKeyLeft, kKeyNumpad4},
                          {kKeyL, kKeyRight, kKeyNumpad6},
                          {kKeyZ, kKeySpace},
                          {kKeyX, kKeyReturn},
                          {kKeyLeftShift, kKeyRightShift},
                          {kKeyQ}});
    // Shares no key but Q with map 2, so two pads can use one keyboard; Z, X and left Shift of map
    // 0 are missing here for that.
    maps[1] = MakeMap(1, {{kKeyK, kKeyUp, kKeyNumpad8},
                          {kKeyJ, kKeyDown, kKeyNumpad2},
                          {kKeyH, kKeyLeft, kKeyNumpad4},
                          {kKeyL, kKeyRight, kKeyNumpad6},
                          {kKeyNumpad0, kKeySpace},
                          {kKeyNumpad5, kKeyReturn},
                          {kKeyRightShift},
                          {kKeyQ}});
    maps[2] = MakeMap(2, {{kKeyE}, {kKeyC}, {kKeyS}, {kKeyF}, {kKeyZ}, {kKeyX}, {kKeyLeftShift}, {kKeyQ}});
    return maps;
}

}  // namespace

std::array<uint8_t, 256> TVirtualPad::keyboardState_{};
bool TVirtualPad::keyboardValid_ = false;
bool TVirtualPad::keyboardAcquired_ = false;
std::array<bool, 10> TVirtualPad::joystickAcquired_{};
int32_t TVirtualPad::joystickCount_ = -1;
int32_t TVirtualPad::padCount_ = 0;

const std::array<TKeyMap, TVirtualPad::kMapCount>& TVirtualPad::BuiltInMaps() {
    static const std::array<TKeyMap, kMapCount> maps = MakeBuiltInMaps();
    return maps;
}

// Setting joystickCount_ to -1 marks the devices as closed, without which the Init that follows
// would not open them. padCount_ is left alone, as the constructor has just raised it.
void TVirtualPad::ClearSharedState() {
    keyboardState_.fill(0);
    keyboardValid_ = false;
    keyboardAcquired_ = false;
    joystickAcquired_.fill(false);
    joystickCount_ = -1;
}

TVirtualPad::TVirtualPad(TInstanceHandle instance, platform::WindowHandle window, int mapIndex)
    : instance_(instance), window_(window), maps_(BuiltInMaps()) {
    if (++padCount_ == 1) {
        ClearSharedState();
        // The answer is ignored because false can simply mean no joystick, and the keyboard may
        // still work.
        Init();
    }
    if (mapIndex == -1) {
        // Every pad counts its own maps, so each one made this way starts on the first free map.
        if (mapsTaken_ >= kMapCount) return;
        mapIndex = mapsTaken_++;
        maps_[static_cast<size_t>(mapIndex)] = TKeyMap{};
    }
    if (mapIndex < 0 || mapIndex >= kMapCount) return;
    currentMapIndex_ = mapIndex;
    currentMap_ = &maps_[static_cast<size_t>(mapIndex)];
}

TVirtualPad::~TVirtualPad() {
    if (--padCount_ > 0) return;
    padCount_ = 0;
    Release();
}

bool TVirtualPad::Init() {
    // A count of 0 or more means the devices are open, so a second call only repeats the answer.
    // After a failed open the count stays -1 and the next call tries again.
    if (joystickCount_ < 0) {
        if (!TInputDevices::Init(instance_, window_)) return false;
        // One table entry is not a joystick: 3 entries give joysticks 1 and 2. The cap of 8 keeps
        // joystick numbers inside the 10 slots of joystickAcquired_.
        joystickCount_ = std::min(TInputDevices::GetDeviceCount() - 1, kMaxJoysticks);
        joystickAcquired_.fill(false);
    }
    return joystickCount_ > 0;
}

void TVirtualPad::Release() {
    if (joystickCount_ >= 0) TInputDevices::Free();
    keyboardValid_ = false;
    keyboardAcquired_ = false;
    joystickAcquired_.fill(false);
    joystickCount_ = -1;
}

bool TVirtualPad::ReadKeyboard(uint8_t* buffer) {
    if (buffer) std::fill_n(buffer, keyboardState_.size(), uint8_t{0});
    if (!keyboardAcquired_) {
        TInputDevices::Acquire(TInputDevices::kKeyboardEntry);
        keyboardAcquired_ = true;
    }
    // The read goes straight into the shared state. Poll checks keyboardValid_ before using it;
    // IsKeyDown by itself does not.
    keyboardValid_ = TInputDevices::ReadKeyboard(keyboardState_.data()) != 0;
    if (keyboardValid_ && buffer) std::copy(keyboardState_.begin(), keyboardState_.end(), buffer);
    return keyboardValid_;
}

bool TVirtualPad::IsKeyDown(uint8_t scanCode) const {
    return (keyboardState_[scanCode] & 0x80) != 0;
}

int TVirtualPad::GetButtonCount(int joystick) const {
    return TInputDevices::GetButtonCount(joystick);
}

std::u16string TVirtualPad::GetProductName(int joystick) const {
    return TInputDevices::GetProductName(joystick);
}

uint32_t TVirtualPad::Poll(TPadRecord* record) {
    TPadRecord result;
    uint32_t bits = 0;
    if (keyboardValid_ && currentMap_) {
        for (const TKeyBinding& binding : currentMap_->bindings) {
            if (binding.mask == 0) break;
            if (IsKeyDown(binding.scanCode)) bits |= binding.mask;
        }
    }

    bool joystickRead = false;
    const int32_t joystick = currentMap_ ? currentMap_->joystick : 0;
    // A built-in map can name joystick 2 when only one is connected, and the count is -1 while the
    // devices are closed; both cases end here and leave the pad on keys alone.
    if (joystick >= 1 && joystick <= joystickCount_) {
        if (!joystickAcquired_[static_cast<size_t>(joystick)]) {
            TInputDevices::Acquire(joystick);
            joystickAcquired_[static_cast<size_t>(joystick)] = true;
        }
        TJoystickState state;
        joystickRead = TInputDevices::PollJoystick(joystick, &state) != 0;
        if (joystickRead) {
            // Exactly 768 is still neutral; -769 counts as left. The bits add to those from the
            // keys.
            if (state.x < -kAxisThreshold) bits |= kPadLeft;
            if (state.x > kAxisThreshold) bits |= kPadRight;
            if (state.y < -kAxisThreshold) bits |= kPadUp;
            if (state.y > kAxisThreshold) bits |= kPadDown;
            for (int button = 0; button < kJoystickButtons; ++button) {
                if (state.buttons[static_cast<size_t>(button)] & 0x80) bits |= kPadDecide << button;
            }
            result.x = state.x;
            result.y = state.y;
            result.z = state.z;
            result.slider = 0;
            result.xRange = result.yRange = result.zRange = result.sliderRange = TInputDevices::kAxisRange;
            result.pointOfView = state.pointOfView[0];
        }
    }
    if (!joystickRead) {
        // Without a joystick reading the axes follow the direction keys.
        result.x = ((bits & kPadRight) ? 1 : 0) - ((bits & kPadLeft) ? 1 : 0);
        // Opposite keys cancel to 0 here although both bits stay set; down is positive, as on the
        // joystick.
        result.y = ((bits & kPadDown) ? 1 : 0) - ((bits & kPadUp) ? 1 : 0);
        result.xRange = result.yRange = 1;
    }
    result.bits = bits;
    if (record) *record = result;
    return bits;
}

int TVirtualPad::SetKeyBinding(int code, uint8_t scanCode) {
    if (code < 0 || code >= kBindingCodeCount || !currentMap_) return 0;
    // Code 5 is bit 1 (mask 0x2), alternative 1. In built-in map 0 that is slot 4, the Down key,
    // after J in slot 3.
    const uint32_t mask = uint32_t{1} << (code / 4);
    int alternative = code % 4;
    auto& bindings = currentMap_->bindings;

    size_t found = bindings.size();
    bool atEnd = false;
    for (size_t i = 0; i < bindings.size(); ++i) {
        if (bindings[i].mask == 0) {
            // The bit has fewer keys than asked for, so the new one goes to the end of the list.
            // Code 3 on a bit with a single key adds a second, later reached as code 1.
            found = i;
            atEnd = true;
            break;
        }
        if (bindings[i].mask != mask) continue;
        if (alternative == 0) {
            found = i;
            break;
        }
        --alternative;
    }
    if (found == bindings.size()) return 0;

    if (atEnd) {
        bindings[found] = {mask, scanCode};
        if (found + 1 < bindings.size()) bindings[found + 1] = TKeyBinding{};
        return 1;
    }
    if (scanCode != 0) {
        bindings[found].scanCode = scanCode;
        return 1;
    }
    // Closing the gap keeps the used slots together, since a mask 0 in the middle would hide the
    // bindings after it. Later alternatives of the same bit move down by one.
    std::move(bindings.begin() + static_cast<std::ptrdiff_t>(found) + 1, bindings.end(),
              bindings.begin() + static_cast<std::ptrdiff_t>(found));
    bindings.back() = TKeyBinding{};
    return 1;
}

int TVirtualPad::SelectJoystick(int joystick) {
    // While the devices are closed the count is -1, so even joystick 0 is refused.
    if (!currentMap_ || joystick < 0 || joystick > joystickCount_) return 0;
    currentMap_->joystick = joystick;
    return 1;
}
