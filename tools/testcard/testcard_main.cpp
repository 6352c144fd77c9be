// Renders the pixel engine's test card into a BMP file.
//   tessaly_testcard OUTPUT.bmp [--form plain|simd]
// Without --form the processor test chooses the form (TESSALY_PIXEL_FORM=plain forces the plain one).
// Prints the CRC-32 of the written file.

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "graphics/pixels/bitmap32.h"
#include "graphics/pixels/blit.h"
#include "graphics/pixels/mask_bitmap.h"
#include "graphics/pixels/pixel_rules.h"
#include "graphics/pixels/surface_sprite_record.h"
#include "tools/command_line/command_line.h"
#include "tools/testcard/test_card.h"

namespace {

const tool_cli::TUsage kUsage{
    "tessaly_testcard",
    "usage: tessaly_testcard OUTPUT.bmp [--form plain|simd]\n"
    "Renders every drawing operation of the pixel engine into one BMP file and prints its CRC-32.\n"
    "Without --form the processor test chooses the form (TESSALY_PIXEL_FORM=plain forces the plain one).\n"
    "exit codes: 0 written, 1 the file cannot be written, 2 a wrong command line\n"};

// Serves testcard::PaintCard as its drawing surface by passing each call on to the engine. Drawing
// goes through target_, which is the card itself except between BeginPanel and EndPanel, when it
// is a separate panel bitmap. Both target_ and mask_.mask can point at members of this same
// object, so an instance has to stay at one address while it is in use.
class EnginePainter {
  public:
    EnginePainter() {
        card_.Create(testcard::kWidth, testcard::kHeight);
        picture_.Create(testcard::kPictureSize, testcard::kPictureSize);
        for (int y = 0; y < testcard::kPictureSize; ++y)
            for (int x = 0; x < testcard::kPictureSize; ++x)
                *picture_.PixelPtr(x, y) = testcard::PicturePixel(x, y);
        maskBits_.Create(testcard::kMaskSize, testcard::kMaskSize);
        // Rows are stepped by Pitch() rather than by the mask's width, so the fill stays right if
        // the bitmap pads its rows.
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
            // Any kind other than the three above ends up as a subtractive fill.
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
    // The clip is set on the current target, so one set while a panel is open applies to the panel
    // bitmap and not to the card.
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
        // The sprite receives the whole flag word, but only its low five bits pick the routine,
        // which keeps the column within 0 to 31. A flag value of 40, for example, selects column
        // 8.
        BlitTables[d.table][d.flag & 31](*target_, d.x, d.y, sprite,
                                         TRect::FromEdges(d.left, d.top, d.right, d.bottom), d.width,
                                         d.height);
    }

    // Redirects all later drawing to a fresh bitmap filled with the given colour. A previous panel
    // is freed here, and target_ moves to the new one before anything else can be drawn.
    void BeginPanel(int w, int h, uint32_t colour) {
        panel_ = std::make_unique<TBitmap32>();
        panel_->CreateFilled(w, h, colour);
        panel_->SetAlphaFlag(1);
        target_ = panel_.get();
    }
    // Needs an earlier BeginPanel, since panel_ is dereferenced. The panel is drawn straight onto
    // card_, because target_ still points at the panel itself at this stage.
    void EndPanel(int x, int y) {
        TSurfaceSprite sprite;
        sprite.SetPicture(panel_.get());
        sprite.SetFlag(TSurfaceSprite::kSrcAlpha);
        BlitTables[kBlitPlainOpaque][8](card_, x, y, sprite, TRect(0, 0, panel_->Width(), panel_->Height()),
                                        0, 0);
        // The panel bitmap stays allocated until the next BeginPanel or the painter's end, but
        // nothing draws into it any more.
        target_ = &card_;
    }

    const TBitmap32& Card() const { return card_; }

  private:
    TBitmap32 card_;
    TBitmap32 picture_;
    TMaskBitmap maskBits_;
    TMaskTable mask_;
    std::unique_ptr<TBitmap32> panel_;
    // Not owned: refers to either card_ or the bitmap held by panel_.
    TBitmap32* target_ = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
    if (tool_cli::AsksForHelp(argc, argv)) return tool_cli::PrintHelp(kUsage);
    std::string output;
    std::string_view form;
    // Set by a bare "--", after which even an argument that starts with a dash is taken as the
    // output name.
    bool optionsDone = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (!optionsDone && arg == "--") {
            optionsDone = true;
        } else if (!optionsDone && arg == "--form") {
            // The value is consumed along with the option. If it is missing, the empty string
            // fails the check below, so past the loop an empty form means that --form was not
            // given.
            form = i + 1 < argc ? argv[++i] : "";
            if (form != "plain" && form != "simd")
                return tool_cli::UsageError(kUsage, "--form needs plain or simd");
        } else if (!optionsDone && tool_cli::IsOption(arg)) {
            return tool_cli::UsageError(kUsage, "unknown option " + std::string(arg));
        } else if (output.empty()) {
            output = arg;
        } else {
            return tool_cli::UsageError(kUsage, "too many arguments");
        }
    }
    if (output.empty()) return tool_cli::UsageError(kUsage, "no output file given");
    EnginePainter painter;  // creates the first canvas, which runs the processor test
    // Comes after the painter's construction, so that the processor test cannot replace the
    // requested form, and before PaintCard, so that the whole card is drawn in it.
    if (!form.empty()) SetMmxFlag(form == "simd" ? 1 : 0);
    testcard::PaintCard(painter);
    const TBitmap32& card = painter.Card();
    // Reads width times height pixels in one run, which relies on the card's rows lying back to
    // back without padding.
    const std::vector<uint32_t> pixels(card.Pixels(), card.Pixels() + card.Width() * card.Height());
    const std::vector<uint8_t> bmp = testcard::EncodeBmp(pixels, card.Width(), card.Height());
    std::ofstream out(output, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bmp.data()), static_cast<std::streamsize>(bmp.size()));
    // Also catches a failed open, because that leaves the stream in a failed state and the write
    // then does nothing.
    if (!out) {
        std::fprintf(stderr, "tessaly_testcard: cannot write %s\n", output.c_str());
        return 1;
    }
    // Reports the flag actually in force, so a run without --form shows which form was chosen. The
    // checksum is taken from the encoded bytes in memory, not read back from disk.
    std::printf("%s form, crc32 %08x\n", MmxFlag() ? "simd" : "plain", testcard::Crc32(bmp));
    return 0;
}
