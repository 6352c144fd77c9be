/*
 * Fills rectangles of 32-bit pixels with a plain, alpha, additive or subtractive colour, copies
 * rows, and looks up the blend rule for a drawing mode. The blending fills read gPixelMmxFlag at
 * each call and take either the SIMD form, four pixels at a time, or the plain form, one at a
 * time. FillRect ignores the flag, since a plain overwrite gives the same pixels either way.
 */
#include "graphics/pixels/pixel_rules.h"

#include <cstdlib>
#include <cstring>

#include "foundation/core/cpu_features.h"
#include "graphics/pixels/simd_pixels.h"

// Zero until DetectMmx or SetMmxFlag runs, so the plain forms are in force before that.
int gPixelMmxFlag = 0;

namespace {

bool PlainFormForced() {
    const char* form = std::getenv("TESSALY_PIXEL_FORM");
    return form != nullptr && std::strcmp(form, "plain") == 0;
}

template <typename Fn>
void ForEachPixel(uint32_t* first, int32_t width, int32_t height, int32_t pitch, Fn fn) {
    for (int32_t j = 0; j < height; ++j) {
        uint32_t* row = RowAt(first, pitch, j);
        for (int32_t i = 0; i < width; ++i) row[i] = fn(row[i]);
    }
}

// Runs `vec` on groups of four pixels and `one` on the rest of each row.
template <typename Vec, typename One>
void ForEachPixelSimd(uint32_t* first, int32_t width, int32_t height, int32_t pitch, Vec vec, One one) {
    // A width of 10 makes two groups of four and two single pixels. `one` has to compute what
    // `vec` does, or the last columns of a row would look different.
    for (int32_t j = 0; j < height; ++j) {
        uint32_t* row = RowAt(first, pitch, j);
        int32_t i = 0;
        for (; i + 4 <= width; i += 4) simd::Store(row + i, vec(simd::Load(row + i)));
        for (; i < width; ++i) row[i] = one(row[i]);
    }
}

void FillRectAny(uint32_t* first, int32_t width, int32_t height, int32_t pitch, uint32_t colour) {
    const __m128i c = simd::Splat(colour);
    ForEachPixelSimd(
        first, width, height, pitch, [c](__m128i) { return c; }, [colour](uint32_t) { return colour; });
}

// The colour added or subtracted by the SIMD form of the additive fills: F * Weight(F.A) / 256.
uint32_t SimdFillTerm(uint32_t colour) {
    // The alpha byte is 0 so that a bytewise add or subtract leaves the target's alpha alone. For
    // alpha 127 a channel of 255 gives 126 here, against 127 from the plain form's Scale.
    const uint32_t w = Weight(ChA(colour));
    return MakeArgb(0, (ChR(colour) * w) >> 8, (ChG(colour) * w) >> 8, (ChB(colour) * w) >> 8);
}

}  // namespace

int DetectMmx(int enable) {
    // Drops whatever SetMmxFlag had chosen before.
    gPixelMmxFlag = 0;
    if (enable != 0 && !PlainFormForced() && cpu::HasMmx()) gPixelMmxFlag = 1;
    return gPixelMmxFlag;
}

PixelRule RuleFor(uint32_t subBlend, bool srcAlpha, bool alphaTarget) {
    static constexpr PixelRule kRules[2][4][2] = {
        {{NormalToOpaque, NormalAlphaToOpaque},
         {AddToOpaque, AddAlphaToOpaque},
         {SubToOpaque, SubAlphaToOpaque},
         {MulToOpaque, MulAlphaToOpaque}},
        {{NormalToArgb, NormalAlphaToArgb},
         {AddToArgb, AddAlphaToArgb},
         {SubToArgb, SubAlphaToArgb},
         {MulToArgb, MulAlphaToArgb}},
    };
    // The shift turns codes 0, 2, 4 and 6 into rows 0 to 3, so the rows must stay in that order.
    // Code 5 picks the same row as 4, and code 8 the same as 0.
    return kRules[alphaTarget ? 1 : 0][(subBlend >> 1) & 3][srcAlpha ? 1 : 0];
}

void FillRect(uint32_t* first, int32_t width, int32_t height, int32_t pitch, uint32_t colour) {
    FillRectAny(first, width, height, pitch, colour);
}

void AlphaFillRect(uint32_t* first, int32_t width, int32_t height, int32_t pitch, uint32_t colour) {
    const uint32_t fa = ChA(colour);
    if (fa == 0) return;
    if (fa == 255) return FillRectAny(first, width, height, pitch, colour);
    if (gPixelMmxFlag) {
        const uint32_t w = Weight(fa);
        const __m128i f = simd::Splat(colour);
        const __m128i w16 = _mm_set1_epi16(static_cast<int16_t>(w));
        // The single-pixel step keeps the target's alpha, whereas the plain form below composites
        // it: fill alpha 128 over target alpha 100 gives 177 there. The plain form also stores the
        // colour itself on a fully transparent pixel.
        ForEachPixelSimd(
            first, width, height, pitch, [&](__m128i d) { return simd::Lerp3Uniform(d, f, w16); },
            [&](uint32_t d) { return Lerp3(d, colour, w); });
        return;
    }
    ForEachPixel(first, width, height, pitch,
                 [&](uint32_t d) { return ChA(d) == 0 ? colour : BlendArgb(ChA(d), d, fa, colour); });
}

namespace {

template <bool kAdd>
void AddOrSubFill(uint32_t* first, int32_t width, int32_t height, int32_t pitch, uint32_t colour) {
    const uint32_t fa = ChA(colour);
    if (fa == 0) return;
    if (gPixelMmxFlag) {
        const uint32_t t = SimdFillTerm(colour);
        const __m128i tv = simd::Splat(t);
        // SatAdd and SatSub return an alpha of 0, so the target's alpha is put back.
        auto one = [t](uint32_t d) { return (kAdd ? SatAdd(d, t) : SatSub(d, t)) | (d & 0xFF000000u); };
        ForEachPixelSimd(
            first, width, height, pitch,
            [&](__m128i d) { return kAdd ? _mm_adds_epu8(d, tv) : _mm_subs_epu8(d, tv); }, one);
        return;
    }
    // Both branches leave an alpha of 0 in the term; at full alpha the channels need no scaling.
    const uint32_t t = fa == 255 ? Rgb(colour) : Scale(colour, fa);
    ForEachPixel(first, width, height, pitch, [t](uint32_t d) {
        // Fully transparent pixels keep their whole word here, while the SIMD form changes their
        // colour and AddToArgb and SubToArgb can turn them into 0.
        if (ChA(d) == 0) return d;
        return (kAdd ? SatAdd(d, t) : SatSub(d, t)) | (d & 0xFF000000u);
    });
}

}  // namespace

void AddFillRect(uint32_t* first, int32_t width, int32_t height, int32_t pitch, uint32_t colour) {
    AddOrSubFill<true>(first, width, height, pitch, colour);
}

void SubFillRect(uint32_t* first, int32_t width, int32_t height, int32_t pitch, uint32_t colour) {
    AddOrSubFill<false>(first, width, height, pitch, colour);
}

void CopyRows(uint32_t* target, const uint32_t* source, int32_t width, int32_t height, int32_t targetPitch,
              int32_t sourcePitch) {
    // The width must not be negative: the cast would make it a huge byte count, whereas the loops
    // of the fills would simply not run.
    const size_t bytes = static_cast<size_t>(width) * 4;
    for (int32_t j = 0; j < height; ++j) {
        std::memmove(RowAt(target, targetPitch, j), RowAt(source, sourcePitch, j), bytes);
    }
}
