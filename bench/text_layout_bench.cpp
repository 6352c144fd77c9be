// Message text benchmark: a full 640x136 page of mixed Japanese text with ruby (kanji, kana, Latin,
// punctuation that hangs) laid out and drawn by a message window, beside FreeType rendering the same
// glyphs itself: each character's glyph rasterised at the window's cell height (ruby at the ruby
// height) and blended into a 32-bit page at fixed cells. Both draw every glyph once (the window's
// shadow is switched off). Rates are glyphs per second; the ratio is the FreeType time over the
// window's time.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include "graphics/pixels/geometry.h"
#include "platform/fonts/glyphs.h"
#include "script/messages/message_window.h"

namespace {

constexpr int32_t kWidth = 640, kHeight = 136;
constexpr int32_t kFontSize = 24;
constexpr int32_t kLineStep = kFontSize * 140 / 100;
constexpr int32_t kRubyHeight = kFontSize * 40 / 100;

// One piece of the page: a run of text and, for a ruby run, the reading over each character.
struct Piece {
    std::u16string text;
    std::vector<std::u16string> ruby;
};

// About four lines of the window: 24 full-width cells a line.
const std::vector<Piece>& PagePieces() {
    static const std::vector<Piece> pieces = {
        {u"「今日は", {}},
        {u"漢字", {u"かん", u"じ"}},
        {u"の練習をしよう。」と、Tessalyの", {}},
        {u"先生", {u"せん", u"せい"}},
        {u"が言った。ぼくたちは教室で", {}},
        {u"辞書", {u"じ", u"しょ"}},
        {u"を開き、ABCの歌を歌いながら、ゆっくりと", {}},
        {u"文字", {u"も", u"じ"}},
        {u"を書いていった。窓の外では、桜の花がひらひらと舞っている。", {}},
    };
    return pieces;
}

std::u16string PageMarkup() {
    std::u16string markup = u"\\A";  // no shadow: one glyph drawn per character, as FreeType does
    for (const Piece& piece : PagePieces()) {
        if (!piece.ruby.empty()) {
            markup += u"\\r(";
            for (size_t i = 0; i < piece.ruby.size(); ++i) markup += (i ? u"-" : u"") + piece.ruby[i];
            markup += u")";
        }
        markup += piece.text;
    }
    return markup;
}

int64_t GlyphCount() {
    int64_t count = 0;
    for (const Piece& piece : PagePieces()) {
        count += static_cast<int64_t>(piece.text.size());
        for (const std::u16string& reading : piece.ruby) count += static_cast<int64_t>(reading.size());
    }
    return count;
}

void BM_TextPage_Window(benchmark::State& state) {
    gDocFrame window(0);
    window.Reset();
    window.SetArea(TRect::FromEdges(0, 0, kWidth, kHeight));
    const std::u16string markup = PageMarkup();
    for (auto _ : state) {
        window.ClearText();
        window.AppendText(markup);
        benchmark::DoNotOptimize(window.Surface());
    }
    state.SetItemsProcessed(state.iterations() * GlyphCount());
}
BENCHMARK(BM_TextPage_Window)->Unit(benchmark::kMicrosecond);

// ---- the reference: FreeType alone ----

// A face sized as the platform layer sizes it: the Windows cell (ascent + descent) is `height`.
struct SizedFace {
    FT_Face face = nullptr;
    int32_t ascent = 0;

    bool Open(FT_Library library, const std::string& file, int32_t height) {
        if (FT_New_Face(library, file.c_str(), 0, &face) != 0) return false;
        const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        int64_t up = os2 ? os2->usWinAscent : face->ascender;
        int64_t down = os2 ? os2->usWinDescent : -face->descender;
        const int64_t cell = up + down;
        if (cell <= 0) return false;
        ascent = static_cast<int32_t>((height * up + cell / 2) / cell);
        const int64_t ppem64 = (static_cast<int64_t>(height) * 64 * face->units_per_EM + cell / 2) / cell;
        return FT_Set_Char_Size(face, 0, ppem64, 72, 72) == 0;
    }
    ~SizedFace() {
        if (face) FT_Done_Face(face);
    }
};

// Renders one character and blends its coverage in white over the page.
void DrawGlyph(SizedFace& sized, char16_t ch, int32_t x, int32_t y, std::vector<uint32_t>& page) {
    if (FT_Load_Char(sized.face, ch, FT_LOAD_RENDER | FT_LOAD_NO_BITMAP) != 0) return;
    const FT_GlyphSlot slot = sized.face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    const int32_t left = x + slot->bitmap_left;
    const int32_t top = y + sized.ascent - slot->bitmap_top;
    for (int32_t j = 0; j < static_cast<int32_t>(bitmap.rows); ++j) {
        const int32_t py = top + j;
        if (py < 0 || py >= kHeight) continue;
        const uint8_t* row = bitmap.buffer + static_cast<intptr_t>(bitmap.pitch) * j;
        for (int32_t i = 0; i < static_cast<int32_t>(bitmap.width); ++i) {
            const int32_t px = left + i;
            const uint32_t a = row[i];
            if (px < 0 || px >= kWidth || a == 0) continue;
            uint32_t& d = page[static_cast<size_t>(py) * kWidth + px];
            const uint32_t inv = 255 - a;
            const uint32_t r = (0xFF * a + ((d >> 16) & 0xFF) * inv) / 255;
            const uint32_t g = (0xFF * a + ((d >> 8) & 0xFF) * inv) / 255;
            const uint32_t b = (0xFF * a + (d & 0xFF) * inv) / 255;
            const uint32_t al = a + ((d >> 24) * inv) / 255;
            d = (al << 24) | (r << 16) | (g << 8) | b;
        }
    }
}

void BM_TextPage_FreeType(benchmark::State& state) {
    const platform::FaceInfo info = platform::ResolveFace(platform::kDefaultFaceName);
    FT_Library library = nullptr;
    if (info.file.empty() || FT_Init_FreeType(&library) != 0) {
        state.SkipWithError("no face");
        return;
    }
    {
        SizedFace main, ruby;
        if (!main.Open(library, info.file, kFontSize) || !ruby.Open(library, info.file, kRubyHeight)) {
            state.SkipWithError("face cannot be sized");
        } else {
            std::vector<uint32_t> page(static_cast<size_t>(kWidth) * kHeight);
            for (auto _ : state) {
                std::memset(page.data(), 0, page.size() * sizeof(uint32_t));
                int32_t x = 0, y = kRubyHeight;
                for (const Piece& piece : PagePieces()) {
                    for (size_t i = 0; i < piece.text.size(); ++i) {
                        const char16_t ch = piece.text[i];
                        if (i < piece.ruby.size()) {
                            const std::u16string& reading = piece.ruby[i];
                            int32_t rx =
                                x + (kFontSize - static_cast<int32_t>(reading.size()) * kRubyHeight / 2) / 2;
                            for (char16_t r : reading) {
                                DrawGlyph(ruby, r, rx, y - kRubyHeight, page);
                                rx += kRubyHeight / 2;
                            }
                        }
                        DrawGlyph(main, ch, x, y, page);
                        x += ch <= 0x7E ? kFontSize / 2 : kFontSize;
                        if ((kWidth - x) / kFontSize < 3) {
                            x = 0;
                            y += kLineStep;
                        }
                    }
                }
                benchmark::DoNotOptimize(page.data());
            }
            state.SetItemsProcessed(state.iterations() * GlyphCount());
        }
    }
    FT_Done_FreeType(library);
}
BENCHMARK(BM_TextPage_FreeType)->Unit(benchmark::kMicrosecond);

}  // namespace
