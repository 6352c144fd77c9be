// Renders the pixel engine's test card into a BMP file.
//   tessaly_testcard OUTPUT.bmp [--form plain|simd]
// Without --form the processor test chooses the form (TESSALY_PIXEL_FORM=plain forces the plain one).
// Prints the CRC-32 of the written file.

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "graphics/pixels/bitmap32.h"
#include "graphics/pixels/blit.h"
#include "graphics/pixels/mask_bitmap.h"
#include "graphics/pixels/pixel_rules.h"
#include "graphics/pixels/surface_sprite_record.h"
#include "tools/testcard/test_card.h"

namespace {

class EnginePainter {
  public:
    EnginePainter() {
        card_.Create(testcard::kWidth, testcard::kHeight);
        picture_.Create(testcard::kPictureSize, testcard::kPictureSize);
        for (int y = 0; y < testcard::kPictureSize; ++y)
            for (int x = 0; x < testcard::kPictureSize; ++x)
                *picture_.PixelPtr(x, y) = testcard::PicturePixel(x, y);
        maskBits_.Create(testcard::kMaskSize, testcard::kMaskSize);
        for (int y = 0; y < testcard::kMaskSize; ++y)
            for (int x = 0; x < testcard::kMaskSize; ++x)
                maskBits_.Bytes()[y * maskBits_.Pitch() + x] = testcard::MaskValue(x, y);
        mask_.mask = &maskBits_;
        target_ = &card_;
    }

    void Fill(int kind, int l, int t, int r, int b, uint32_t colour) {
        const TRect rect = TRect::FromEdges(l, t, r, b);
        switch (kind) {
            case testcard::kFill:
                return target_->FillRect(rect, colour);
            case testcard::kAlphaFill:
                return target_->AlphaFillRect(rect, colour);
            case testcard::kAddFill:
                return target_->AddFillRect(rect, colour);
            default:
                return target_->SubFillRect(rect, colour);
        }
    }
    void Tone(int l, int t, int r, int b, uint32_t colour) {
        target_->ToneRect(TRect::FromEdges(l, t, r, b), colour);
    }
    void HLine(int x1, int x2, int y, uint32_t c) { target_->HLine(x1, x2, y, c); }
    void VLine(int x, int y1, int y2, uint32_t c) { target_->VLine(x, y1, y2, c); }
    void Frame(int x1, int y1, int x2, int y2, uint32_t c) { target_->FrameRect(x1, y1, x2, y2, c); }
    void Circle(int cx, int cy, int r, uint32_t c) { target_->Circle(cx, cy, r, c); }
    void Triangle(int x1, int y1, int x2, int y2, int x3, int y3, uint32_t c) {
        target_->Triangle(x1, y1, x2, y2, x3, y3, c);
    }
    void Clip(int l, int t, int r, int b) { target_->SetClip(TRect::FromEdges(l, t, r, b)); }
    void ResetClip() { target_->ResetClip(); }

    void Sprite(const testcard::SpriteDraw& d) {
        TSurfaceSprite sprite;
        sprite.SetPicture(&picture_);
        sprite.SetFlag(d.flag);
        if (d.flag & TSurfaceSprite::kMask) sprite.SetMask(&mask_);
        sprite.SetColorKey(d.key);
        sprite.SetColorFill(d.fill);
        sprite.SetModulation(d.modulation);
        BlitTables[d.table][d.flag & 31](*target_, d.x, d.y, sprite,
                                         TRect::FromEdges(d.left, d.top, d.right, d.bottom), d.width,
                                         d.height);
    }

    void BeginPanel(int w, int h, uint32_t colour) {
        panel_ = std::make_unique<TBitmap32>();
        panel_->CreateFilled(w, h, colour);
        panel_->SetAlphaFlag(1);
        target_ = panel_.get();
    }
    void EndPanel(int x, int y) {
        TSurfaceSprite sprite;
        sprite.SetPicture(panel_.get());
        sprite.SetFlag(TSurfaceSprite::kSrcAlpha);
        BlitTables[kBlitPlainOpaque][8](card_, x, y, sprite, TRect(0, 0, panel_->Width(), panel_->Height()),
                                        0, 0);
        target_ = &card_;
    }

    const TBitmap32& Card() const { return card_; }

  private:
    TBitmap32 card_;
    TBitmap32 picture_;
    TMaskBitmap maskBits_;
    TMaskTable mask_;
    std::unique_ptr<TBitmap32> panel_;
    TBitmap32* target_ = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.bmp [--form plain|simd]\n", argv[0]);
        return 2;
    }
    EnginePainter painter;  // creates the first canvas, which runs the processor test
    for (int i = 2; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--form") == 0) SetMmxFlag(std::strcmp(argv[i + 1], "simd") == 0 ? 1 : 0);
    }
    testcard::PaintCard(painter);
    const TBitmap32& card = painter.Card();
    const std::vector<uint32_t> pixels(card.Pixels(), card.Pixels() + card.Width() * card.Height());
    const std::vector<uint8_t> bmp = testcard::EncodeBmp(pixels, card.Width(), card.Height());
    std::ofstream out(argv[1], std::ios::binary);
    out.write(reinterpret_cast<const char*>(bmp.data()), static_cast<std::streamsize>(bmp.size()));
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("%s form, crc32 %08x\n", MmxFlag() ? "simd" : "plain", testcard::Crc32(bmp));
    return 0;
}
