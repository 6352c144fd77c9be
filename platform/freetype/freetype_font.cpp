// GlyphFont on FreeType: cell metrics with the Windows semantics (the cell is the face's Windows
// ascent plus descent, scaled so that it is the asked height), glyphs rendered from the outlines
// (embedded bitmaps are never used), grey coverage requantised to 17 levels.

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/fonts/glyphs.h"
#include "platform/freetype/face_resolver.h"
#include "platform/freetype/glyph_cache.h"

namespace platform {
namespace {

constexpr int32_t kDefaultHeight = 16;
// Larger glyph bitmaps (a matrix that blows a glyph up) are refused rather than allocated.
constexpr int64_t kMaxGlyphSide = 4096;
// Synthetic bold: the outline grows by one pixel horizontally (26.6 units).
constexpr FT_Pos kEmboldenStrength = 64;
// Synthetic italic: the usual oblique shear (about 12 degrees).
constexpr FT_Fixed kObliqueShear = 0x0366A;

// One FreeType library for all fonts; faces are created and destroyed under its lock.
struct Library {
    FT_Library handle = nullptr;
    std::mutex mutex;
    ~Library() {
        if (handle != nullptr) FT_Done_FreeType(handle);
    }
};

std::shared_ptr<Library> SharedLibrary() {
    static std::mutex mutex;
    static std::weak_ptr<Library> shared;
    std::lock_guard lock(mutex);
    if (auto library = shared.lock()) return library;
    auto library = std::make_shared<Library>();
    if (FT_Init_FreeType(&library->handle) != 0) return nullptr;
    shared = library;
    return library;
}

int32_t RoundDiv(int64_t value, int64_t divisor) {
    return static_cast<int32_t>((value + divisor / 2) / divisor);
}

class FreeTypeFont final : public GlyphFont {
  public:
    FreeTypeFont(std::shared_ptr<Library> library, FT_Face face, FaceInfo info, bool embolden, bool oblique,
                 uint32_t cacheId)
        : library_(std::move(library)),
          face_(face),
          info_(std::move(info)),
          embolden_(embolden),
          oblique_(oblique),
          cacheId_(cacheId) {}

    ~FreeTypeFont() override {
        std::lock_guard lock(library_->mutex);
        FT_Done_Face(face_);
    }

    // Sizes the face so that the Windows cell (or the em for a negative height) is `height` pixels.
    bool SetHeight(int32_t height) {
        int64_t cellAscent = 0;
        int64_t cellDescent = 0;
        const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face_, FT_SFNT_OS2));
        if (os2 != nullptr && os2->usWinAscent + os2->usWinDescent > 0) {
            cellAscent = os2->usWinAscent;
            cellDescent = os2->usWinDescent;
        } else {
            cellAscent = face_->ascender;
            cellDescent = -face_->descender;
        }
        const int64_t unitsPerEm = face_->units_per_EM;
        const int64_t cell = cellAscent + cellDescent;
        if (unitsPerEm <= 0 || cell <= 0 || cellAscent < 0 || cellDescent < 0) return false;

        int64_t ppem64 = 0;  // pixels per em in 26.6
        if (height > 0) {
            ppem64 = (static_cast<int64_t>(height) * 64 * unitsPerEm + cell / 2) / cell;
            metrics_.ascent = RoundDiv(static_cast<int64_t>(height) * cellAscent, cell);
            metrics_.descent = height - metrics_.ascent;
        } else {
            const int64_t em = -static_cast<int64_t>(height);
            ppem64 = em * 64;
            metrics_.ascent = RoundDiv(em * cellAscent, unitsPerEm);
            metrics_.descent = RoundDiv(em * cellDescent, unitsPerEm);
        }
        metrics_.height = metrics_.ascent + metrics_.descent;
        return ppem64 > 0 && FT_Set_Char_Size(face_, 0, ppem64, 72, 72) == 0;
    }

    const FontMetrics& Metrics() const override { return metrics_; }
    const FaceInfo& Face() const override { return info_; }

    uint32_t GlyphSize(char16_t unit, GlyphFormat format, const GlyphMatrix& matrix, GlyphBox& box) override {
        if (!Render(unit, format, matrix)) return 0;
        box = last_.glyph->box;
        return static_cast<uint32_t>(last_.glyph->bits.size());
    }

    uint32_t RenderGlyph(char16_t unit, GlyphFormat format, const GlyphMatrix& matrix, GlyphBox& box,
                         uint8_t* buffer, uint32_t capacity) override {
        if (!Render(unit, format, matrix)) return 0;
        const std::vector<uint8_t>& bits = last_.glyph->bits;
        box = last_.glyph->box;
        if (buffer == nullptr || capacity < bits.size()) return 0;
        std::memcpy(buffer, bits.data(), bits.size());
        return static_cast<uint32_t>(bits.size());
    }

  private:
    // The glyph of the last query: a size query is followed by the fetch of the same glyph.
    struct Rendered {
        char16_t unit = 0;
        GlyphFormat format = GlyphFormat::Gray;
        GlyphMatrix matrix;
        std::shared_ptr<const fonts::CachedGlyph> glyph;
    };

    // Makes last_ this glyph: kept from the last query, else from the shared cache, else rendered
    // and stored there; false when the glyph is empty or fails.
    bool Render(char16_t unit, GlyphFormat format, const GlyphMatrix& matrix) {
        if (last_.glyph && last_.unit == unit && last_.format == format && last_.matrix == matrix)
            return !last_.glyph->empty;
        last_.unit = unit;
        last_.format = format;
        last_.matrix = matrix;
        fonts::GlyphCache& cache = fonts::GlyphCache::Shared();
        last_.glyph = cache.Find(cacheId_, unit, format, matrix);
        if (!last_.glyph) {
            auto rendered = std::make_shared<fonts::CachedGlyph>();
            rendered->empty = !Rasterise(unit, format, matrix, *rendered);
            if (rendered->empty) {
                rendered->box = {};
                rendered->bits.clear();
            }
            last_.glyph = rendered;
            cache.Store(cacheId_, unit, format, matrix, std::move(rendered));
        }
        return !last_.glyph->empty;
    }

    bool Rasterise(char16_t unit, GlyphFormat format, const GlyphMatrix& matrix, fonts::CachedGlyph& out) {
        const bool mono = format == GlyphFormat::Mono;
        const bool surrogate = unit >= 0xD800 && unit <= 0xDFFF;
        const FT_UInt index = surrogate ? 0 : FT_Get_Char_Index(face_, unit);
        const FT_Int32 load = FT_LOAD_NO_BITMAP | (mono ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL);
        if (FT_Load_Glyph(face_, index, load) != 0) return false;
        FT_GlyphSlot slot = face_->glyph;
        if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return false;
        FT_Outline* outline = &slot->outline;
        if (outline->n_points == 0) return false;

        if (embolden_) FT_Outline_EmboldenXY(outline, kEmboldenStrength, 0);
        if (oblique_) {
            FT_Matrix shear{0x10000, kObliqueShear, 0, 0x10000};
            FT_Outline_Transform(outline, &shear);
        }
        if (!(matrix == GlyphMatrix{})) {
            FT_Matrix transform{matrix.m11, matrix.m21, matrix.m12, matrix.m22};
            FT_Outline_Transform(outline, &transform);
        }
        FT_BBox bounds;
        FT_Outline_Get_CBox(outline, &bounds);
        if ((static_cast<int64_t>(bounds.xMax) - bounds.xMin) / 64 > kMaxGlyphSide ||
            (static_cast<int64_t>(bounds.yMax) - bounds.yMin) / 64 > kMaxGlyphSide)
            return false;
        if (FT_Render_Glyph(slot, mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0) return false;

        const FT_Bitmap& bitmap = slot->bitmap;
        const int32_t width = static_cast<int32_t>(bitmap.width);
        const int32_t height = static_cast<int32_t>(bitmap.rows);
        if (width <= 0 || height <= 0 || bitmap.buffer == nullptr) return false;
        if (bitmap.pixel_mode != (mono ? FT_PIXEL_MODE_MONO : FT_PIXEL_MODE_GRAY)) return false;

        GlyphBox& box = out.box;
        box.width = width;
        box.height = height;
        box.originX = slot->bitmap_left;
        box.originY = slot->bitmap_top;
        box.pitch = mono ? (width + 31) / 32 * 4 : (width + 3) / 4 * 4;
        out.bits.assign(static_cast<size_t>(box.pitch) * height, 0);
        for (int32_t y = 0; y < height; ++y) {
            const uint8_t* in = bitmap.buffer + static_cast<intptr_t>(bitmap.pitch) * y;
            uint8_t* row = out.bits.data() + static_cast<size_t>(box.pitch) * y;
            if (mono) {
                std::memcpy(row, in, static_cast<size_t>(width + 7) / 8);
            } else {
                // Coverage 0-255 to the 17 levels 0-16, rounded.
                for (int32_t x = 0; x < width; ++x) row[x] = static_cast<uint8_t>((in[x] * 16 + 127) / 255);
            }
        }
        return true;
    }

    std::shared_ptr<Library> library_;
    FT_Face face_;
    FaceInfo info_;
    bool embolden_;
    bool oblique_;
    uint32_t cacheId_;
    FontMetrics metrics_;
    Rendered last_;
};

}  // namespace

std::unique_ptr<GlyphFont> CreateGlyphFont(const FontRequest& request) {
    const int32_t height = request.height == 0 ? kDefaultHeight : request.height;
    if (height > kMaxFontHeight || height < -kMaxFontHeight) return nullptr;
    const bool bold = request.weight >= 600;
    const fonts::ResolvedFace resolved =
        fonts::ResolveFaceFile(request.face, request.charset, bold, request.italic);
    if (resolved.info.file.empty()) return nullptr;

    std::shared_ptr<Library> library = SharedLibrary();
    if (!library) return nullptr;
    FT_Face face = nullptr;
    {
        std::lock_guard lock(library->mutex);
        if (FT_New_Face(library->handle, resolved.info.file.c_str(), resolved.index, &face) != 0)
            return nullptr;
    }
    // The file's own style decides what is synthesised (fontconfig reports a regular face matched
    // for a bold request as bold, meaning that it expects the renderer to embolden it).
    const bool boldFace = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
    const bool italicFace = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    const bool embolden = bold && !boldFace;
    const bool oblique = request.italic && !italicFace;
    const uint32_t cacheId = fonts::GlyphCache::Shared().FontId(
        fonts::FontKey{resolved.info.file, resolved.index, height, embolden, oblique});
    auto font = std::make_unique<FreeTypeFont>(library, face, resolved.info, embolden, oblique, cacheId);
    if (!font->SetHeight(height)) return nullptr;
    return font;
}

}  // namespace platform
