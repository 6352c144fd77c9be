#pragma once
// What the demo commands and their tests share: writing and reading a presented frame as PNG, and
// the plain window of a demo (its message pump and window procedure). Header-only; a demo links PNG::PNG and
// the platform layer.

#include <png.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/window/window_system.h"

namespace demo {

// Writes 0x??RRGGBB pixels, row by row, as an RGB PNG file.
inline bool WritePng(const std::string& path, const std::vector<uint32_t>& argb, int width, int height) {
    std::vector<uint8_t> rgb;
    rgb.reserve(argb.size() * 3);
    for (uint32_t p : argb) {
        rgb.push_back(static_cast<uint8_t>(p >> 16));
        rgb.push_back(static_cast<uint8_t>(p >> 8));
        rgb.push_back(static_cast<uint8_t>(p));
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    return png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), width * 3, nullptr) != 0;
}

// A PNG file's pixels as 0x00RRGGBB, top row first; empty when it cannot be read or is not
// width x height.
inline std::vector<uint32_t> ReadPng(const std::string& path, uint32_t width, uint32_t height) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
    if (image.width != width || image.height != height) return {};
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint32_t>(rgb[i * 3]) << 16 | rgb[i * 3 + 1] << 8 | rgb[i * 3 + 2];
    return pixels;
}

// Pumps the queue; false once the window is gone.
inline bool PumpMessages(platform::WindowHandle window) {
    platform::Message message;
    while (platform::PeekMessage(message)) {
        if (message.message == platform::WM_QUIT) return false;
        platform::DispatchMessage(message);
    }
    return platform::IsWindow(window);
}

// Closing the window ends the demo's loop.
inline intptr_t DemoWindowProc(platform::WindowHandle window, uint32_t message, uintptr_t wParam,
                               intptr_t lParam) {
    if (message == platform::WM_DESTROY) platform::PostQuitMessage(0);
    return platform::DefWindowProc(window, message, wParam, lParam);
}

}  // namespace demo
