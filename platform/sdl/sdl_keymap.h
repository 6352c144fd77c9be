#pragma once
// Key codes of the SDL back end: an SDL key event becomes the Windows-style virtual key and the
// PC/AT set-1 scan code that window messages carry, and the same scan code (with 0x80 for the
// extended keys) is the keyboard-state index the input layer reads.

#include <SDL.h>

#include <cstdint>

namespace platform::sdl {

// Scan code of a key as a 0-255 keyboard-state index: the set-1 make code, plus 0x80 for keys
// that send the 0xE0 prefix. 0 for keys that have none.
uint8_t ScanIndexFromScancode(SDL_Scancode scancode);

// Virtual key of a key event. Letters and digits follow the keyboard layout (the key that types
// "A" is 'A' wherever it sits); every other key is known by its position. 0 when unknown.
uint8_t VirtualKeyFromSdl(SDL_Scancode scancode, SDL_Keycode keycode);

// lParam of a key message: repeat count 1, scan code in bits 16-23, extended-key flag in bit 24,
// Alt in bit 29, previous key state in bit 30 (set for key repeats and key releases) and the
// transition state in bit 31 (set for releases).
int64_t KeyMessageLParam(SDL_Scancode scancode, bool released, bool repeat, bool alt);

}  // namespace platform::sdl
