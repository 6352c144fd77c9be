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
    for (int row = std::max(y, 0); row < std::min(y + height, height_); ++row) {
        for (int column = std::max(x, 0); column < std::min(x + width, width_); ++column)
            pixels_[static_cast<size_t>(row) * width_ + column] = colour;
    }
}

void TPicture::Cell(int x, int y, int width, int height, uint32_t colour, uint32_t edge) {
    Fill(x, y, width, height, edge);
    Fill(x + 1, y + 1, width - 2, height - 2, colour);
}

void TPicture::Label(int x, int y, std::string_view text, uint32_t colour, int scale) {
    for (size_t i = 0; i < text.size(); ++i) {
        const int left = x + static_cast<int>(i) * kGlyphAdvance * scale;
        for (int gy = 0; gy < kGlyphHeight; ++gy) {
            for (int gx = 0; gx < kGlyphWidth; ++gx) {
                if (GlyphPixel(text[i], gx, gy))
                    Fill(left + gx * scale, y + gy * scale, scale, scale, colour);
            }
        }
    }
}

void TPicture::CentredLabel(int x, int y, int width, int height, std::string_view text, uint32_t colour) {
    // A label too long for the cell loses its first characters (the number at its end stays).
    while (text.size() > 1 && TextWidth(text, 1) > width - 2) text.remove_prefix(1);
    int scale = 3;
    while (scale > 1 && (TextWidth(text, scale) > width - 2 || kGlyphHeight * scale > height - 2)) --scale;
    Label(x + (width - TextWidth(text, scale)) / 2, y + (height - kGlyphHeight * scale) / 2, text, colour,
          scale);
}

bool WritePicture(TDemoFolder& folder, std::string_view relative, const TPicture& picture) {
    return demo::WritePng(folder.PathOf(relative).string(), picture.Pixels(), picture.Width(),
                          picture.Height()) ||
           folder.Fail(relative);
}

}  // namespace mkdemo
