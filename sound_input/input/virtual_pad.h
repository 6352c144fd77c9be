#pragma once
// A virtual pad turns the keyboard and at most one joystick into one 32-bit word of pad bits per
// frame: bits 0-3 up, down, left, right; bits 4-15 buttons (bit 4 decide, bit 5 cancel). Which keys
// set which bit is a key map; every pad carries eight maps, one of them current. The device table and
// the keyboard state are shared by all pads: the keyboard is read once per frame through one pad and
// every pad's Poll tests its own bindings against that shared state.

#include <array>
#include <cstdint>
#include <string>

#include "foundation/app/app_shell.h"
#include "platform/window/window_system.h"

// Pad bits.
inline constexpr uint32_t kPadUp = 0x1;
inline constexpr uint32_t kPadDown = 0x2;
inline constexpr uint32_t kPadLeft = 0x4;
inline constexpr uint32_t kPadRight = 0x8;
inline constexpr uint32_t kPadDecide = 0x10;
inline constexpr uint32_t kPadCancel = 0x20;
// Added to pad 0's bits by the input manager.
inline constexpr uint32_t kPadMouseLeft = 0x10000000;
inline constexpr uint32_t kPadMouseRight = 0x20000000;
inline constexpr uint32_t kPadMouseMiddle = 0x40000000;

// What one pad reports for a frame.
struct TPadRecord {
    uint32_t bits = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
    int32_t slider = 0;
    int32_t xRange = 0;
    int32_t yRange = 0;
    int32_t zRange = 0;
    int32_t sliderRange = 0;
    uint32_t pointOfView = 0;
    friend bool operator==(const TPadRecord&, const TPadRecord&) = default;
};

struct TKeyBinding {
    uint32_t mask = 0;  // 0 ends the bindings
    uint8_t scanCode = 0;
};

// Joystick number 0 is none; n is device table entry n. The bindings end at the first mask 0, or
// after the last slot when all of them are in use.
struct TKeyMap {
    static constexpr int kBindingCount = 128;
    int32_t joystick = 0;
    std::array<TKeyBinding, kBindingCount> bindings{};
};

class TVirtualPad {
  public:
    static constexpr int kMapCount = 8;
    // Map -1 at construction takes the next free map, the first of the maps the built-ins leave empty.
    static constexpr int kFirstFreeMap = 4;
    static constexpr int kMaxJoysticks = 8;
    static constexpr int kRepeatDelay = 8;
    // Binding codes: pad-bit index x 4 + alternative (0-3).
    static constexpr int kBindingCodeCount = 128;

    // The first pad of the process clears the shared state and opens the devices. A map index
    // outside 0-7 (other than -1) leaves the pad without a current map: it then reports no keys.
    TVirtualPad(TInstanceHandle instance, platform::WindowHandle window, int mapIndex);
    // The last pad closes the devices.
    virtual ~TVirtualPad();
    TVirtualPad(const TVirtualPad&) = delete;
    TVirtualPad& operator=(const TVirtualPad&) = delete;

    // Opens the devices unless they are open; answers whether any joystick exists (false also when
    // the devices cannot be opened).
    virtual bool Init();
    // Closes the devices when they are open.
    virtual void Release();
    // Reads the shared keyboard state and copies it into `buffer` (256 bytes, cleared first; may be
    // null); false when the read failed (the pads then report no keys until a read succeeds).
    virtual bool ReadKeyboard(uint8_t* buffer);
    // The pad bits of this frame; fills `record` when given.
    virtual uint32_t Poll(TPadRecord* record);
    // Bit 7 of the shared keyboard state's byte.
    virtual bool IsKeyDown(uint8_t scanCode) const;
    // Of device table entry `joystick`: 0 / empty for an entry that does not exist.
    virtual int GetButtonCount(int joystick) const;
    virtual std::u16string GetProductName(int joystick) const;

    // Binds `scanCode` to binding code `code` of the current map (scan code 0 removes the binding);
    // 1 on a change, 0 for a bad code, no current map or a full map.
    int SetKeyBinding(int code, uint8_t scanCode);
    // The current map's joystick number: 0 (none) up to the number of joysticks; 1, else 0.
    int SelectJoystick(int joystick);

    int GetCurrentMapIndex() const { return currentMapIndex_; }
    // Null when the pad has no current map.
    const TKeyMap* GetCurrentMap() const { return currentMap_; }
    const TKeyMap& GetMap(int index) const { return maps_[static_cast<size_t>(index)]; }

    // Shared state, for the input manager and tests.
    static int GetJoystickCount() { return joystickCount_; }
    static int GetPadCount() { return padCount_; }
    static bool IsKeyboardValid() { return keyboardValid_; }
    // The eight maps every pad starts with.
    static const std::array<TKeyMap, kMapCount>& BuiltInMaps();

  private:
    static void ClearSharedState();

    TInstanceHandle instance_;
    platform::WindowHandle window_;
    int32_t mapsTaken_ = kFirstFreeMap;
    std::array<TKeyMap, kMapCount> maps_;
    int32_t currentMapIndex_ = -1;
    TKeyMap* currentMap_ = nullptr;

    static std::array<uint8_t, 256> keyboardState_;
    static bool keyboardValid_;
    static bool keyboardAcquired_;
    static std::array<bool, 10> joystickAcquired_;
    static int32_t joystickCount_;  // -1 until the devices are open
    static int32_t padCount_;
};
