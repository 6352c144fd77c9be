/*
 * Draws rectangles and bitmap-font labels into a pixel array in memory, then saves it as an 8-bit
 * BMP or a PNG. Cells and labels are all built from Fill, which clips to the picture, as Set does,
 * so shapes may overlap its border. Both save functions report failure through the TDemoFolder,
 * which keeps the first failed path.
 */
#include "tools/mkdemo/pictures.h"

#include <algorithm>

#include "tools/demo_support/demo_support.h"
#include "tools/mkdemo/bitmap_font.h"
#include "tools/mkdemo/demo_files.h"

namespace mkdemo {

TPicture::TPicture(int width, int height, uint32_t fill)
    : width_(width), height_(height), pixels_(static_cast<size_t>(width) * height, fill) {}

void TPicture::Set(int x, int y, uint32_t colour) {
    if (x >= 0 && x < width_ && y >= 0 && y < height_) pixels_[static_cast<size_t>(y) * width_ + x] = colour;
}

void TPicture::Fill(int x, int y, int width, int height, uint32_t colour) {
    // Clipping happens in the loop bounds: x = -2 with width 5 draws columns 0 to 2, and a zero or
    // negative size draws nothing.
    for (int row = std::max(y, 0); row < std::min(y + height, height_); ++row) {
        for (int column = std::max(x, 0); column < std::min(x + width, width_); ++column)
            pixels_[static_cast<size_t>(row) * width_ + column] = colour;
    }
}

// The whole rectangle is filled with the edge colour and the inside painted over it, leaving a
// border one pixel wide. The order matters, and a cell two pixels wide or less is all edge.
void TPicture::Cell(int x, int y, int width, int height, uint32_t colour, uint32_t edge) {
    Fill(x, y, width, height, edge);
    Fill(x + 1, y + 1, width - 2, height - 2, colour);
}

void TPicture::Label(int x, int y, std::string_view text, uint32_t colour, int scale) {
    for (size_t i = 0; i < text.size(); ++i) {
        // At scale 2 a character takes 12 pixels, so the one at index 3 starts 36 pixels right of
        // x.
        const int left = x + static_cast<int>(i) * kGlyphAdvance * scale;
        for (int gy = 0; gy < kGlyphHeight; ++gy) {
            for (int gx = 0; gx < kGlyphWidth; ++gx) {
                if (GlyphPixel(text[i], gx, gy))
                    Fill(left + gx * scale, y + gy * scale, scale, scale, colour);
            }
        }
    }
}

namespace {

// A label too long for the room loses its first characters (the number at its end stays).
std::string_view Fitted(std::string_view text, int room) {
    while (text.size() > 1 && TextWidth(text, 1) > room) text.remove_prefix(1);
    // n characters take 6n - 1 pixels, so a room of 24 holds four and "ITEM 012" becomes " 012".
    // One character is kept even when it is too wide.
    return text;
}

}  // namespace

void TPicture::CornerLabel(int x, int y, int width, int height, std::string_view text, uint32_t colour) {
    // Keeps 4 pixels free at the left and bottom; the width less 8 leaves the same margin on the
    // right.
    Label(x + 4, y + height - 4 - kGlyphHeight, Fitted(text, width - 8), colour, 1);
}

void TPicture::CentredLabel(int x, int y, int width, int height, std::string_view text, uint32_t colour) {
    text = Fitted(text, width - 2);
    // Takes the largest scale from 3 down that leaves a pixel free on each side. "SAVE" in 80 x 24
    // needs 69 x 21 and stays at 3; "AUTO" in 56 x 20 drops to 2, at 46 x 14.
    int scale = 3;
    while (scale > 1 && (TextWidth(text, scale) > width - 2 || kGlyphHeight * scale > height - 2)) --scale;
    Label(x + (width - TextWidth(text, scale)) / 2, y + (height - kGlyphHeight * scale) / 2, text, colour,
          scale);
}

bool WriteIndexBmp(TDemoFolder& folder, std::string_view relative, const TPicture& picture) {
    // BMP rows are padded to a multiple of four bytes, so a width of 5 gives a row of 8.
    const uint32_t row = (static_cast<uint32_t>(picture.Width()) + 3) & ~3u;
    const uint32_t pixelBytes = row * static_cast<uint32_t>(picture.Height());
    // File header, information header and a palette of 256 four-byte entries: the pixels start at
    // byte 1078.
    const uint32_t offset = 14 + 40 + 256 * 4;
    std::string bytes;
    // Writes the low byte first, as BMP fields require, whatever the byte order of the machine.
    const auto put = [&bytes](uint32_t value, int count) {
        for (int i = 0; i < count; ++i) bytes.push_back(static_cast<char>(value >> (8 * i)));
    };
    bytes += "BM";
    put(offset + pixelBytes, 4);
    put(0, 4);
    put(offset, 4);
    put(40, 4);  // the information header
    put(static_cast<uint32_t>(picture.Width()), 4);
    put(static_cast<uint32_t>(picture.Height()), 4);  // bottom-up rows
    put(1, 2);
    put(8, 2);
    put(0, 4);  // no compression
    put(pixelBytes, 4);
    put(2835, 4);
    put(2835, 4);
    put(256, 4);
    put(0, 4);
    // A grey ramp: index i shows as the grey of level i.
    for (uint32_t i = 0; i < 256; ++i) put(i | i << 8 | i << 16, 4);
    // A positive height means the bottom row is stored first. Only the low eight bits of each
    // pixel are kept, as its palette index.
    for (int y = picture.Height() - 1; y >= 0; --y) {
        for (int x = 0; x < picture.Width(); ++x)
            bytes.push_back(
                static_cast<char>(picture.Pixels()[static_cast<size_t>(y) * picture.Width() + x] & 0xFF));
        bytes.append(row - static_cast<uint32_t>(picture.Width()), '\0');
    }
    return folder.Write(relative, bytes);
}

bool WritePicture(TDemoFolder& folder, std::string_view relative, const TPicture& picture) {
    // The PNG writer opens the file itself, so PathOf has to create the folders first and Fail has
    // to note the error; Fail returns false, which becomes the result.
    return demo::WritePng(folder.PathOf(relative).string(), picture.Pixels(), picture.Width(),
                          picture.Height()) ||
           folder.Fail(relative);
}

}  // namespace mkdemo
