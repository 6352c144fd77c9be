/*
 * Answers the shared input core from plain memory that the test fills in. Joysticks live in slots
 * that are marked unplugged but not removed, so slot numbers stay valid. The core uses enumeration
 * indices instead, which are turned into slots when a joystick is opened.
 */
#include "platform/headless/headless_input.h"

#include <cstring>

namespace platform::headless {

void HeadlessInput::ReleaseAllKeys() {
    std::memset(keys_, 0, sizeof(keys_));
}

size_t HeadlessInput::AddJoystick(FakeJoystick joystick) {
    slots_.push_back({std::move(joystick), true});
    return slots_.size() - 1;
}

// The pointer goes stale once AddJoystick makes the vector reallocate.
FakeJoystick* HeadlessInput::JoystickAt(size_t slot) {
    return slot < slots_.size() ? &slots_[slot].joystick : nullptr;
}

void HeadlessInput::UnplugJoystick(size_t slot) {
    if (slot < slots_.size()) slots_[slot].plugged = false;
}

// Counts plugged slots only: with slot 1 of three unplugged, index 1 gives slot 2.
HeadlessInput::Slot* HeadlessInput::Enumerated(int index, size_t* slotIndex) {
    if (index < 0) return nullptr;
    int seen = 0;
    for (size_t n = 0; n < slots_.size(); ++n) {
        if (!slots_[n].plugged) continue;
        if (seen++ != index) continue;
        if (slotIndex) *slotIndex = n;
        return &slots_[n];
    }
    return nullptr;
}

// Looks up the slot remembered at opening, so unplugging an earlier joystick does not shift an
// open index onto another device. An unplugged one keeps its entry until CloseJoystick.
HeadlessInput::Slot* HeadlessInput::Opened(int index) {
    auto it = open_.find(index);
    if (it == open_.end()) return nullptr;
    Slot& slot = slots_[it->second];
    return slot.plugged ? &slot : nullptr;
}

void HeadlessInput::ReadKeys(uint8_t keys[256]) {
    std::memcpy(keys, keys_, sizeof(keys_));
}

int HeadlessInput::JoystickCount() {
    int count = 0;
    for (const Slot& slot : slots_) count += slot.plugged ? 1 : 0;
    return count;
}

std::optional<input::JoystickInfo> HeadlessInput::Joystick(int index) {
    const Slot* slot = Enumerated(index);
    if (!slot) return std::nullopt;
    const FakeJoystick& j = slot->joystick;
    return input::JoystickInfo{j.name, j.buttons, j.axes, j.hats};
}

bool HeadlessInput::OpenJoystick(int index) {
    size_t slotIndex = 0;
    const Slot* slot = Enumerated(index, &slotIndex);
    if (!slot || !slot->joystick.opens) return false;
    open_[index] = slotIndex;
    return true;
}

bool HeadlessInput::AcceptsAxisRange(int index) {
    const Slot* slot = Opened(index);
    return slot && slot->joystick.acceptsRange;
}

bool HeadlessInput::AcceptsExtraAxisRange(int index) {
    const Slot* slot = Opened(index);
    return slot && slot->joystick.acceptsExtraRange;
}

void HeadlessInput::CloseJoystick(int index) {
    open_.erase(index);
}

bool HeadlessInput::ReadJoystick(int index, input::RawJoystick& state) {
    const Slot* slot = Opened(index);
    if (!slot) return false;
    state = slot->joystick.state;
    return true;
}

// Releasing clears only the held bit; the press stays latched until taken. Keys without a button
// bit change nothing.
void HeadlessInput::SetMouseButton(uint32_t virtualKey, bool down) {
    const uint32_t bit = input::MouseButtonBit(virtualKey);
    if (down) {
        buttonsHeld_ |= bit;
        buttonsPressed_ |= bit;
    } else {
        buttonsHeld_ &= ~bit;
    }
}

void HeadlessInput::ClickMouseButton(uint32_t virtualKey) {
    SetMouseButton(virtualKey, true);
    SetMouseButton(virtualKey, false);
}

// Clears only the asked bits: with 3 latched, mask 1 returns 1 and leaves 2 for a later call.
uint32_t HeadlessInput::TakeMouseButtonPresses(uint32_t mask) {
    const uint32_t taken = buttonsPressed_ & mask;
    buttonsPressed_ &= ~mask;
    return taken;
}

}  // namespace platform::headless
