#pragma once
// The demo's pictures: coloured cells with labels in the demo's own bitmap font, written as RGB
// PNG files (libpng writes no time or other varying chunk, so the bytes repeat run to run).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mkdemo {

class TDemoFolder;

class TPicture {
  public:
    TPicture(int width, int height, uint32_t fill = 0);

    int Width() const { return width_; }
    int Height() const { return height_; }
    const std::vector<uint32_t>& Pixels() const { return pixels_; }
    void Set(int x, int y, uint32_t colour);

    // A filled rectangle, clipped to the picture.
    void Fill(int x, int y, int width, int height, uint32_t colour);
    // A cell: the rectangle in its colour inside a one-pixel frame of the edge colour.
    void Cell(int x, int y, int width, int height, uint32_t colour, uint32_t edge);
    // The label at the scale with its top left corner at (x, y).
    void Label(int x, int y, std::string_view text, uint32_t colour, int scale);
    // The label centred in the rectangle, at the largest scale (up to 3) that fits it.
    void CentredLabel(int x, int y, int width, int height, std::string_view text, uint32_t colour);
    // The label small in the rectangle's bottom left corner, leaving its middle free.
    void CornerLabel(int x, int y, int width, int height, std::string_view text, uint32_t colour);

  private:
    int width_, height_;
    std::vector<uint32_t> pixels_;
};

// Writes the picture's low 8 bits as an 8-bit paletted BMP file below the folder's root (palette
// entry i the grey i), for pictures read by their index values.
bool WriteIndexBmp(TDemoFolder& folder, std::string_view relative, const TPicture& picture);

// Writes the picture as a PNG file below the folder's root.
bool WritePicture(TDemoFolder& folder, std::string_view relative, const TPicture& picture);

}  // namespace mkdemo
