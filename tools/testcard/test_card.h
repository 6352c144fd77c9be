#pragma once
// The test card: one picture that exercises every drawing operation of the pixel engine (fills,
// lines, frames, circles, triangles, the tone filter, and sprites through every table with every
// sub-blend, with keys, source alpha, masks, tints, opacities, fills and stretching).
//
// The card is a sequence of painter calls, so that the engine and an independent model can paint the
// same card and their pictures can be compared. Also holds the BMP encoding and the checksum.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/core/byte_order.h"

namespace testcard {

constexpr int kWidth = 256;
constexpr int kHeight = 192;
constexpr int kPictureSize = 16;
constexpr int kMaskSize = 6;

// The sprite picture: a colour gradient with an alpha ramp, black pixels and key-coloured pixels.
constexpr uint32_t kKey = 0xFF00FF00u;
inline uint32_t PicturePixel(int x, int y) {
    if ((x + y) % 7 == 3) return kKey;
    if ((x * 3 + y) % 11 == 5) return 0x80000000u;
    const uint32_t a = (x * 16 + y * 5) % 256 == 0 ? 255u : static_cast<uint32_t>((x * 16 + y * 5) % 256);
    const uint32_t r = static_cast<uint32_t>(x * 15 + 10), g = static_cast<uint32_t>(y * 15 + 5);
    const uint32_t b = static_cast<uint32_t>((x ^ y) * 16);
    return (a << 24) | (r << 16) | (g << 8) | b;
}
inline uint8_t MaskValue(int x, int y) {
    return static_cast<uint8_t>((x * 51 + y * 37) % 256);
}

// One sprite draw through table `table` (0-7) with the flag word's low bits as the index.
struct SpriteDraw {
    int table;
    uint32_t flag;
    uint32_t key;
    uint32_t fill;
    uint32_t modulation;
    int x, y;
    int left, top, right, bottom;  // source rectangle in the picture
    int width, height;             // target size of the stretched tables
};

enum FillKind { kFill = 0, kAlphaFill = 1, kAddFill = 2, kSubFill = 3 };

// Paints the card. Painter provides: Fill(kind, l, t, r, b, colour), Tone(l, t, r, b, colour),
// HLine(x1, x2, y, c), VLine(x, y1, y2, c), Frame(x1, y1, x2, y2, c), Circle(cx, cy, r, c),
// Triangle(x1, y1, x2, y2, x3, y3, c), Clip(l, t, r, b), ResetClip(), Sprite(draw),
// BeginPanel(w, h, colour): further calls draw into an alpha canvas filled with colour,
// EndPanel(x, y): composites the panel over the card by its alpha.
template <typename Painter>
void PaintCard(Painter& p) {
    // Background bands.
    for (int i = 0; i < 8; ++i) {
        p.Fill(kFill, i * 32, 0, i * 32 + 32, kHeight,
               0xFF000000u | (i * 0x1F1F1Fu) | (0x10u << (8 * (i % 3))));
    }
    p.Fill(kAlphaFill, 8, 8, 120, 40, 0x80FF8040u);
    p.Fill(kAddFill, 40, 20, 150, 60, 0x9030A0F0u);
    p.Fill(kSubFill, 100, 30, 200, 70, 0xC0406080u);
    p.Fill(kAlphaFill, 180, 10, 250, 50, 0xFF2060A0u);
    p.Tone(200, 40, 256, 80, 0xFFE0C080u);

    // Lines, frames, circles and triangles, opaque and half transparent, some clipped.
    for (int i = 0; i < 10; ++i) {
        const uint32_t c = (i % 2 ? 0x80000000u : 0xFF000000u) | (0x123456u * (i + 1) & 0xFFFFFFu);
        p.HLine(4 + i * 3, 250 - i * 5, 75 + i, c);
        p.VLine(5 + i * 4, 90, 180 - i * 3, c);
    }
    p.Frame(50, 90, 120, 150, 0x80FFFFFFu);
    p.Frame(52, 92, 52, 92, 0xFFFF0000u);
    p.Circle(90, 120, 25, 0xFFFFFF00u);
    p.Circle(90, 120, 12, 0x8000FFFFu);
    p.Circle(250, 186, 20, 0xFFFF00FFu);  // reaches past two edges
    p.Triangle(130, 90, 200, 100, 150, 160, 0xA0FF2020u);
    p.Triangle(190, 170, 255, 120, 240, 191, 0xFF20FF20u);
    p.Clip(60, 100, 110, 140);
    p.Triangle(40, 90, 130, 110, 70, 160, 0x6060A0FFu);
    p.Circle(85, 120, 30, 0xFF0000FFu);
    p.ResetClip();

    // Sprites on the opaque card: every sub-blend, with and without source alpha, keyed, masked,
    // tinted, faded, stretched and as colour fills.
    const uint32_t opacities[] = {255, 160};
    int n = 0;
    for (int table : {1, 3, 5, 7}) {
        for (uint32_t sub : {0u, 2u, 4u, 6u}) {
            for (uint32_t extra : {0u, 1u, 8u, 9u, 16u, 24u, 0x200u | 8u}) {
                const int cell = n++;
                const int x = (cell % 16) * 16, y = 100 + (cell / 16) * 12;
                if (y + 12 > kHeight) continue;
                const bool stretched = table == 3 || table == 7;
                SpriteDraw d{table,
                             sub | extra,
                             kKey,
                             0xC0E04020u,
                             (opacities[cell % 2] << 24) | (extra & 0x200 ? 0x80C0FFu : 0xFFFFFFu),
                             x,
                             y,
                             1,
                             2,
                             13,
                             12,
                             stretched ? 15 : 12,
                             stretched ? 11 : 10};
                p.Sprite(d);
            }
        }
    }

    // A panel with an alpha channel: the same variety through the alpha-target tables, then
    // composited over the card.
    p.BeginPanel(120, 48, 0x00000000u);
    p.Fill(kAlphaFill, 0, 0, 60, 48, 0x8040C0FFu);
    p.Fill(kFill, 60, 0, 120, 24, 0xFF202020u);
    n = 0;
    for (int table : {0, 2, 4, 6}) {
        for (uint32_t sub : {0u, 2u, 4u, 6u}) {
            for (uint32_t extra : {0u, 1u, 8u, 16u, 25u}) {
                const int cell = n++;
                const int x = (cell % 10) * 12, y = (cell / 10) * 6;
                if (y + 10 > 48) continue;
                const bool stretched = table == 2 || table == 6;
                SpriteDraw d{table,
                             sub | extra,
                             kKey,
                             0x90FFFF40u,
                             (opacities[cell % 2] << 24) | 0xFFFFFFu,
                             x,
                             y,
                             0,
                             0,
                             10,
                             10,
                             stretched ? 7 : 10,
                             stretched ? 9 : 10};
                p.Sprite(d);
            }
        }
    }
    p.EndPanel(130, 8);
}

// ---- BMP and checksum ------------------------------------------------------------------------------

// A 32-bit bottom-up BMP of 0xAARRGGBB pixels given top row first (bytes blue, green, red, alpha).
inline std::vector<uint8_t> EncodeBmp(const std::vector<uint32_t>& pixels, int width, int height) {
    std::vector<uint8_t> out;
    const uint32_t image = static_cast<uint32_t>(width) * static_cast<uint32_t>(height) * 4;
    out.push_back('B');
    out.push_back('M');
    AppendLe32(out, 14 + 40 + image);
    AppendLe32(out, 0);
    AppendLe32(out, 14 + 40);
    AppendLe32(out, 40);
    AppendLe32(out, static_cast<uint32_t>(width));
    AppendLe32(out, static_cast<uint32_t>(height));
    AppendLe16(out, 1);
    AppendLe16(out, 32);
    AppendLe32(out, 0);  // uncompressed
    AppendLe32(out, image);
    AppendLe32(out, 2835);
    AppendLe32(out, 2835);
    AppendLe32(out, 0);
    AppendLe32(out, 0);
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) AppendLe32(out, pixels[static_cast<size_t>(y) * width + x]);
    }
    return out;
}

// CRC-32 (the zlib polynomial).
inline uint32_t Crc32(const std::vector<uint8_t>& bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    for (uint8_t b : bytes) {
        crc ^= b;
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

}  // namespace testcard
