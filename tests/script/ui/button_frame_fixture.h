#pragma once
// The text-mode and submenu buttons' tests: the headless engine running a script that idles with
// message window 0 (24,320-600,456) on screen, buttons whose four states are 16 x 16 pictures of
// one colour each, the pointer and clicks in client coordinates, and the screen's checksum against
// a checked-in list of frames (TESSALY_UPDATE_GOLDEN=1 writes the list anew).

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/engine_frame_fixture.h"
#include "tests/support/golden_frames.h"

class ButtonFrameFixture : public EngineFrameFixture {
  public:
    // The colours of a button's states.
    struct StateColours {
        uint32_t normal, pressed, disabled, hover;
    };

  protected:
    static constexpr uint8_t kHideKey = 0x2D;  // X, bound to pad bit 9 (the hide-text key)

    void SetUp() override {
        EngineFrameFixture::SetUp();
        ASSERT_EQ(input_.GetPadDevice(0)->SetKeyBinding(9 * 4, kHideKey), 1);
    }
    // data\<stem>.as, <stem>_on.as, <stem>_disable.as and <stem>_over.as.
    void WriteButton(const std::string& stem, const StateColours& colours) {
        WriteIcon(stem, colours.normal);
        WriteIcon(stem + "_on", colours.pressed);
        WriteIcon(stem + "_disable", colours.disabled);
        WriteIcon(stem + "_over", colours.hover);
    }
    // The code, then an endless loop of presents, with window 0 shown and the pointer at (1, 1).
    void StartIdle(const std::string& code) {
        Start(code + "idle:\n    sys.present\n    jmp @idle\n");
        core_->ShowWindows(1, true, nullptr);
        PointAt(1, 1);
        // A frame may end after any command that changed the screen.
        Frames(8);
    }
    // The pointer to a client position, seen at the next frame.
    void PointAt(int32_t x, int32_t y) {
        platform::Point point{x, y};
        window_.ClientToScreen(&point);
        backend_->SetCursorPos(point);
    }
    void SetLeft(bool down) { backend_->Input().SetMouseButton(platform::VK_LBUTTON, down); }
    // The pointer there for a frame, then a frame with the left button down and one after it is let go.
    void ClickAt(int32_t x, int32_t y) {
        PointAt(x, y);
        Frame();
        SetLeft(true);
        Frame();
        SetLeft(false);
        Frame();
    }
    void Tap(uint8_t key) {
        backend_->Input().SetKey(key, true);
        Frame();
        backend_->Input().SetKey(key, false);
        Frame();
    }
    // The colour in the middle of a 16 x 16 button at its top left corner.
    uint32_t ButtonColour(TPoint at) { return Pixel(at.x + 8, at.y + 8); }

    // FNV-1a of the presented screen's pixels (RGB), in hex.
    std::string ScreenChecksum() {
        std::vector<uint32_t> pixels;
        pixels.reserve(640 * 480);
        for (int32_t y = 0; y < 480; ++y)
            for (int32_t x = 0; x < 640; ++x) pixels.push_back(Pixel(x, y));
        return FrameChecksum(pixels);
    }
    // Checksums of named frames against tests/script/ui/golden/<list>.txt ("name checksum" lines).
    void ExpectGoldenFrames(const std::string& list, const std::vector<std::string>& names,
                            const std::vector<std::string>& sums) {
        std::vector<std::string> seen;
        for (size_t i = 0; i < names.size(); ++i) seen.push_back(names[i] + ' ' + sums[i]);
        ExpectGoldenLines(std::string(TESSALY_SOURCE_DIR) + "/tests/script/ui/golden/" + list + ".txt", seen);
    }
};
