#pragma once
// The picture the probe program presents, known to the test that compares it with the screen:
// two ramps and a checker board, with the alpha byte left at 0 as the engine's canvases leave it.

#include <cstdint>

namespace sdlprobe {

inline constexpr int kFrameWidth = 640;
inline constexpr int kFrameHeight = 480;
inline constexpr char16_t kCaption[] = u"Tessaly Probe";
inline constexpr char16_t kClassName[] = u"TESSALY PROBE CLASS";
inline constexpr char16_t kInstanceName[] = u"Tessaly Probe";

inline uint32_t FramePixel(int x, int y) {
    const uint32_t red = static_cast<uint32_t>(x * 255 / (kFrameWidth - 1));
    const uint32_t green = static_cast<uint32_t>(y * 255 / (kFrameHeight - 1));
    const uint32_t blue = ((x / 40 + y / 40) & 1) ? 0xC0 : 0x30;
    return (red << 16) | (green << 8) | blue;
}

}  // namespace sdlprobe
