/*
 * Keeps plain, unowned pointers to the registered pads and sound bank and answers the screens
 * through them, with an idle pad or false where one is missing.
 */
#include "game/ui/game_input.h"

#include "script/engine/engine_core.h"
#include "sound_input/input/input_manager.h"
#include "sound_input/sound/channel_bank.h"

namespace {

PadRef* gPads[2] = {nullptr, nullptr};
TChannelBank* gSystemSeBank = nullptr;

}  // namespace

const TPadState* PadRef::GetState() const {
    // A state given directly wins over the manager, which is otherwise asked again at each call.
    if (state_) return state_;
    return manager_ ? manager_->GetPadState(device_) : nullptr;
}

uint32_t PadRef::HeldBits() const {
    const TPadState* state = GetState();
    return state ? state->HeldBits() : 0;
}

uint32_t PadRef::PressedBits() const {
    const TPadState* state = GetState();
    return state ? state->PressedBits() : 0;
}

uint32_t PadRef::RepeatBits() const {
    const TPadState* state = GetState();
    return state ? state->RepeatBits() : 0;
}

void RegisterPadRefs(PadRef* pad0, PadRef* pad1) {
    gPads[0] = pad0;
    gPads[1] = pad1;
}

PadRef* GetPad(int n) {
    static PadRef idle;
    // The range of n is tested before it indexes the two entries of gPads.
    if (n < 0 || n > 1 || !gPads[n]) return &idle;
    return gPads[n];
}

bool HitTestRect(const TRect& rect, int32_t x, int32_t y) {
    // Half-open, so rectangles that share an edge do not both hit: for 0-10 and 10-20, x = 10 is
    // in the second.
    return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
}

TInputManager* GetInputManager() {
    return GetEngineInput();
}

void RegisterSystemSeBank(TChannelBank* bank) {
    gSystemSeBank = bank;
}

TChannelBank* GetSystemSeBank() {
    return gSystemSeBank;
}

bool PlaySystemSe(int32_t n, int32_t arg) {
    if (!gSystemSeBank) return false;
    return gSystemSeBank->Play(n, arg != 0);
}
