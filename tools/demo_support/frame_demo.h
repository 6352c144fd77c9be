#pragma once
// The frame demos (tessaly_sprite_demo, tessaly_stage_demo) share their shell: the options every
// one takes, the data folder (a temporary one unless given), the window, the display device and the
// screen canvas, and the presenting of each frame with its PNG copy. A demo gives its name, writes
// its data and plays its frames through the FrameDemo it is handed.
//
//   [--frames N] [--out DIR] [--data DIR] [--windowed] [--hold] plus the demo's own flags.
//
// Without --windowed a demo runs headless when --out is given or TESSALY_PLATFORM=headless, else in
// a window; --windowed asks for the SDL back end. Without --frames it plays to the demo's own end
// (a demo without one: until the window is closed) and then, in a window, keeps showing the last
// frame until the window is closed; with --hold it does the same after N frames. --help prints the
// usage; a command line the demo does not take gives the usage on stderr and exit code 2.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "graphics/display/display_device.h"
#include "graphics/display/screen_canvas.h"
#include "platform/window/window_system.h"
#include "tests/support/picture_fixtures.h"

namespace demo {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

struct Options {
    long frames = -1;
    std::string out;
    std::string data;
    bool windowed = false;
    bool hold = false;
};

// The lines of the usage text on the options every demo takes.
extern const char kOptionsHelp[];

struct Rgb {
    uint8_t r, g, b;
};

// A 24-bit BMP, bottom-up, from a function of (x, y) answering an Rgb.
template <typename Pixel>
std::string MakeBmp24(int width, int height, Pixel pixel) {
    fixtures::BmpSpec spec;
    spec.width = width;
    spec.height = height;
    spec.bitCount = 24;
    const int stride = (width * 3 + 3) / 4 * 4;
    spec.pixels.assign(static_cast<size_t>(stride) * height, '\0');
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Rgb p = pixel(x, y);
            const size_t at = static_cast<size_t>(height - 1 - y) * stride + x * 3;
            spec.pixels[at] = static_cast<char>(p.b);
            spec.pixels[at + 1] = static_cast<char>(p.g);
            spec.pixels[at + 2] = static_cast<char>(p.r);
        }
    }
    return fixtures::MakeBmp(spec);
}

bool WriteFile(const std::filesystem::path& path, const std::string& bytes);

// What a demo is: its program name (for its messages), its window, the layers of its screen canvas
// and the data it writes into the data folder (empty on success, else the reason).
struct DemoSpec {
    std::string program;
    std::u16string windowClass;
    std::u16string title;
    int32_t layers = 1;
    std::function<std::string(const std::filesystem::path& folder)> writeData;
};

// The running demo as its frames see it.
class FrameDemo {
  public:
    FrameDemo(const DemoSpec& spec, const Options& options, platform::WindowHandle window,
              TScreenCanvas& canvas, TDDrawDevice& device)
        : spec_(spec), options_(options), window_(window), canvas_(canvas), device_(device) {}

    const Options& GetOptions() const { return options_; }
    TScreenCanvas& Canvas() { return canvas_; }
    // One line "<program>: <reason>" on stderr; answers 1.
    int Fail(const std::string& reason) const;
    // Pumps the window's messages; false once it is gone.
    bool Pump();
    // Whether the frame loop goes on to frame n.
    bool WantsFrame(long n) const { return options_.frames < 0 || n < options_.frames; }
    // Whether the demo's own end ends the frame loop (no --frames given).
    bool EndsWithTheDemo() const { return options_.frames < 0; }
    // Shows the frame the canvas's layers hold and writes it when asked: 1 after the failure's line
    // when the frame cannot be written, -1 when the back surface was lost (restored for the next
    // frame), else 0.
    int Present(long frame);
    // After the frames: held (--hold, or no --frames), the last frame stays on screen until the
    // window is closed; a window closed before the frames asked for were written is a failure.
    // Answers the demo's exit code.
    int Finish(long frame, int result);

  private:
    const DemoSpec& spec_;
    const Options& options_;
    platform::WindowHandle window_;
    TScreenCanvas& canvas_;
    TDDrawDevice& device_;
};

// Parses the options (the demo's own flags through `flag`, which answers whether it took one),
// picks the back end, makes the data and output folders, writes the data, opens the resource
// manager over the data folder (BMP and PNG), the window, the display and the screen canvas, and
// plays. `usage` is the whole usage text. Answers the exit code: 0 (also after --help), 1 after one
// line on stderr, 2 for bad options.
int RunFrameDemo(int argc, char** argv, const DemoSpec& spec, std::string_view usage,
                 const std::function<bool(std::string_view flag)>& flag,
                 const std::function<int(FrameDemo& demo)>& play);

}  // namespace demo
