// The test-card tool's picture, in both forms, against the reference model painting the same card.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/graphics/pixels/pixel_reference.h"
#include "tools/testcard/test_card.h"

namespace {

// Offers the drawing calls that testcard::PaintCard makes and carries them out with the reference
// model. Drawing goes through target_ and clip_, which point at the card or, between BeginPanel
// and EndPanel, at the panel.
class RefPainter {
  public:
    explicit RefPainter(bool simd) : simd_(simd) {
        card_.w = testcard::kWidth;
        card_.h = testcard::kHeight;
        card_.px.assign(static_cast<size_t>(card_.w) * card_.h, 0);
        picture_.w = picture_.h = testcard::kPictureSize;
        for (int y = 0; y < picture_.h; ++y)
            for (int x = 0; x < picture_.w; ++x) picture_.px.push_back(testcard::PicturePixel(x, y));
        mask_.w = mask_.h = testcard::kMaskSize;
        for (int y = 0; y < mask_.h; ++y)
            for (int x = 0; x < mask_.w; ++x) mask_.values.push_back(testcard::MaskValue(x, y));
        // An identity table: each mask value maps to itself.
        for (int i = 0; i < 256; ++i) mask_.table[i] = static_cast<uint8_t>(i);
        // Must come before ResetClip, which reads the size of the current target.
        target_ = &card_;
        ResetClip();
    }

    void Fill(int kind, int l, int t, int r, int b, uint32_t colour) {
        ref::FillRect(static_cast<ref::FillKind>(kind), simd_, *target_, *clip_, l, t, r, b, colour);
    }
    void Tone(int l, int t, int r, int b, uint32_t colour) {
        ref::ToneRect(*target_, *clip_, l, t, r, b, colour);
    }
    void HLine(int x1, int x2, int y, uint32_t c) { ref::HLine(*target_, *clip_, x1, x2, y, c); }
    void VLine(int x, int y1, int y2, uint32_t c) { ref::VLine(*target_, *clip_, x, y1, y2, c); }
    void Frame(int x1, int y1, int x2, int y2, uint32_t c) {
        VLine(x1, y1, y2, c);
        VLine(x2, y1, y2, c);
        HLine(x1, x2, y1, c);
        HLine(x1, x2, y2, c);
    }
    // Circles are passed no clip rectangle, unlike the other shapes.
    void Circle(int cx, int cy, int r, uint32_t c) { ref::Circle(*target_, cx, cy, r, c); }
    void Triangle(int x1, int y1, int x2, int y2, int x3, int y3, uint32_t c) {
        ref::Triangle(*target_, *clip_, x1, y1, x2, y2, x3, y3, c);
    }
    // Changes the clip of the current target only. The card's clip therefore survives whatever is
    // set while a panel is open.
    void Clip(int l, int t, int r, int b) { *clip_ = {l, t, r, b}; }
    void ResetClip() { *clip_ = {0, 0, target_->w, target_->h}; }
    void Sprite(const testcard::SpriteDraw& d) {
        ref::Sprite sp;
        sp.flag = d.flag;
        sp.key = d.key;
        sp.fill = d.fill;
        sp.modulation = d.modulation;
        sp.mask = &mask_;
        ref::Blit(d.table, simd_, *target_, d.x, d.y, sp, picture_, d.left, d.top, d.right, d.bottom, d.width,
                  d.height);
    }
    // Starts a fresh panel filled with one colour and redirects drawing to it. There is a single
    // panel buffer, so panels cannot be nested: a second call before EndPanel would discard the
    // first one's contents.
    void BeginPanel(int w, int h, uint32_t colour) {
        panel_.w = w;
        panel_.h = h;
        panel_.px.assign(static_cast<size_t>(w) * h, colour);
        target_ = &panel_;
        clip_ = &panelClip_;
        ResetClip();
    }
    void EndPanel(int x, int y) {
        ref::Sprite sp;
        sp.flag = 8;
        // Names card_ directly because target_ still points at the panel, which is the source of
        // this copy.
        ref::Blit(1, simd_, card_, x, y, sp, panel_, 0, 0, panel_.w, panel_.h, 0, 0);
        target_ = &card_;
        clip_ = &cardClip_;
    }

    const ref::Canvas& Card() const { return card_; }

  private:
    bool simd_;
    ref::Canvas card_, picture_, panel_;
    ref::Mask mask_;
    // Points into this same object, as clip_ does. A copied painter would go on drawing into the
    // original.
    ref::Canvas* target_;
    ref::Clip cardClip_{}, panelClip_{};
    ref::Clip* clip_ = &cardClip_;
};

// Gives an empty vector when the file cannot be opened, which the caller's size check then
// reports.
std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(TestCard, ToolPictureMatchesTheModelCardInBothForms) {
    for (const char* form : {"plain", "simd"}) {
        RefPainter painter(std::string(form) == "simd");
        testcard::PaintCard(painter);
        const auto want = testcard::EncodeBmp(painter.Card().px, testcard::kWidth, testcard::kHeight);

        const std::string path = std::string(TESSALY_BINARY_DIR) + "/testcard_" + form + ".bmp";
        // Removes the picture of an earlier run, so a tool that wrote nothing cannot pass with an
        // old file.
        std::remove(path.c_str());
        // The quotes keep paths with spaces in one piece.
        const std::string command =
            std::string("\"") + TESSALY_TESTCARD_EXE + "\" \"" + path + "\" --form " + form + " > /dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        const auto got = ReadFile(path);
        // Stops the test on a mismatch, because the loop below indexes both buffers with the same
        // offset.
        ASSERT_EQ(got.size(), want.size()) << form;
        EXPECT_EQ(testcard::Crc32(got), testcard::Crc32(want)) << form;
        if (got != want) {
            // 54 is the size of the two BMP headers, 14 + 40 bytes; after them come 4 bytes for
            // each pixel.
            for (size_t i = 54; i < got.size(); i += 4) {
                if (std::memcmp(&got[i], &want[i], 4) == 0) continue;
                const size_t p = (i - 54) / 4;
                // The rows are stored bottom-up: index 0 is the left pixel of the last row, and
                // index kWidth is the left pixel of the row above it.
                ADD_FAILURE() << form << " first difference at x=" << p % testcard::kWidth
                              << " y=" << testcard::kHeight - 1 - p / testcard::kWidth;
                break;
            }
        }
    }
}

}  // namespace
