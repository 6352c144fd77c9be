#include "graphics/display/surface_converters.h"

#include <immintrin.h>

#include <cstring>

#include "foundation/core/cpu_features.h"
#include "graphics/pixels/pixel_rules.h"

namespace {

// ---- One pixel -------------------------------------------------------------------------------------

inline uint32_t To555(uint32_t p) {
    return ((p >> 9) & 0x7C00u) | ((p >> 6) & 0x3E0u) | ((p >> 3) & 0x1Fu);
}
inline uint32_t To565(uint32_t p) {
    return ((p >> 8) & 0xF800u) | ((p >> 5) & 0x7E0u) | ((p >> 3) & 0x1Fu);
}
// Red and blue exchanged, alpha byte 0.
inline uint32_t SwapRedBlue(uint32_t p) {
    return ((p & 0xFFu) << 16) | (p & 0xFF00u) | ((p >> 16) & 0xFFu);
}

// A sprite's pixels in a 16- or 24-bit surface need not start on a 4-byte boundary, so every store
// goes through memcpy; the compiler turns each into one plain move.
inline void Store16(uint8_t* at, uint32_t v) {
    const uint16_t w = static_cast<uint16_t>(v);
    std::memcpy(at, &w, 2);
}
inline void Store32(uint8_t* at, uint32_t v) {
    std::memcpy(at, &v, 4);
}
inline void Store24(uint8_t* at, uint32_t v) {
    at[0] = static_cast<uint8_t>(v);
    at[1] = static_cast<uint8_t>(v >> 8);
    at[2] = static_cast<uint8_t>(v >> 16);
}

// ---- Plain rows --------------------------------------------------------------------------------------
// Whole 32-bit stores for full pairs and groups, then the pixels left over one by one, so a row of any
// width is read and written only within its `n` pixels.

template <uint32_t (*Pack)(uint32_t)>
void Row16Plain(uint8_t* out, const uint32_t* in, int32_t n) {
    int32_t i = 0;
    for (; i + 2 <= n; i += 2, out += 4) Store32(out, Pack(in[i]) | (Pack(in[i + 1]) << 16));
    if (i < n) Store16(out, Pack(in[i]));
}

inline uint32_t Identity(uint32_t p) {
    return p;
}

// Four pixels as three words: the low three bytes of each, packed in order.
template <uint32_t (*Order)(uint32_t)>
void Row24Plain(uint8_t* out, const uint32_t* in, int32_t n) {
    int32_t i = 0;
    for (; i + 4 <= n; i += 4, out += 12) {
        const uint32_t p0 = Order(in[i]), p1 = Order(in[i + 1]), p2 = Order(in[i + 2]), p3 = Order(in[i + 3]);
        Store32(out, (p0 & 0xFFFFFFu) | (p1 << 24));
        Store32(out + 4, ((p1 >> 8) & 0xFFFFu) | (p2 << 16));
        Store32(out + 8, ((p2 >> 16) & 0xFFu) | (p3 << 8));
    }
    for (; i < n; ++i, out += 3) Store24(out, Order(in[i]));
}

inline uint32_t ClearAlpha(uint32_t p) {
    return p & 0xFFFFFFu;
}

template <uint32_t (*Pack)(uint32_t)>
void Row32Plain(uint8_t* out, const uint32_t* in, int32_t n) {
    for (int32_t i = 0; i < n; ++i) Store32(out + 4 * i, Pack(in[i]));
}

// ---- SIMD rows, 16 bytes per step ---------------------------------------------------------------------
// Bulk of the row in registers, the rest through the plain row (same bytes).

inline __m128i LoadPixels(const uint32_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline void StoreBytes(uint8_t* p, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}
inline __m128i Mask32(uint32_t m) {
    return _mm_set1_epi32(static_cast<int32_t>(m));
}

inline __m128i Pack555x4(__m128i x) {
    return _mm_or_si128(_mm_or_si128(_mm_and_si128(_mm_srli_epi32(x, 9), Mask32(0x7C00)),
                                     _mm_and_si128(_mm_srli_epi32(x, 6), Mask32(0x3E0))),
                        _mm_and_si128(_mm_srli_epi32(x, 3), Mask32(0x1F)));
}
// The 565 value sign-extended from 16 bits, so that the signed 32-to-16 pack keeps all 16 bits.
inline __m128i Pack565x4(__m128i x) {
    const __m128i v = _mm_or_si128(_mm_or_si128(_mm_and_si128(_mm_srli_epi32(x, 8), Mask32(0xF800)),
                                                _mm_and_si128(_mm_srli_epi32(x, 5), Mask32(0x7E0))),
                                   _mm_and_si128(_mm_srli_epi32(x, 3), Mask32(0x1F)));
    return _mm_srai_epi32(_mm_slli_epi32(v, 16), 16);
}
inline __m128i SwapRedBluex4(__m128i x) {
    return _mm_or_si128(
        _mm_or_si128(_mm_slli_epi32(_mm_and_si128(x, Mask32(0xFF)), 16), _mm_and_si128(x, Mask32(0xFF00))),
        _mm_and_si128(_mm_srli_epi32(x, 16), Mask32(0xFF)));
}
inline __m128i ClearAlphax4(__m128i x) {
    return _mm_and_si128(x, Mask32(0xFFFFFF));
}

template <__m128i (*Pack4)(__m128i), uint32_t (*Pack)(uint32_t)>
void Row16Simd(uint8_t* out, const uint32_t* in, int32_t n) {
    int32_t i = 0;
    for (; i + 8 <= n; i += 8, out += 16)
        StoreBytes(out, _mm_packs_epi32(Pack4(LoadPixels(in + i)), Pack4(LoadPixels(in + i + 4))));
    if (i + 4 <= n) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out),
                         _mm_packs_epi32(Pack4(LoadPixels(in + i)), _mm_setzero_si128()));
        i += 4;
        out += 8;
    }
    Row16Plain<Pack>(out, in + i, n - i);
}

// Four pixels whose alpha bytes are clear, as their twelve colour bytes at the bottom of the register
// (the top four bytes 0).
inline __m128i Compact24(__m128i x) {
    const __m128i low = _mm_set_epi32(0, -1, 0, -1);
    // Each 64-bit half: the low pixel, then the high pixel's three bytes right after it.
    const __m128i t = _mm_or_si128(_mm_and_si128(x, low), _mm_srli_epi64(_mm_andnot_si128(low, x), 8));
    // The upper half's six bytes moved down next to the lower half's six.
    const __m128i upper = _mm_srli_si128(_mm_unpackhi_epi64(_mm_setzero_si128(), t), 2);
    return _mm_or_si128(_mm_move_epi64(t), upper);
}

template <__m128i (*Order4)(__m128i), uint32_t (*Order)(uint32_t)>
void Row24Simd(uint8_t* out, const uint32_t* in, int32_t n) {
    int32_t i = 0;
    // Sixteen pixels fill exactly three registers.
    for (; i + 16 <= n; i += 16, out += 48) {
        const __m128i r0 = Compact24(Order4(LoadPixels(in + i)));
        const __m128i r1 = Compact24(Order4(LoadPixels(in + i + 4)));
        const __m128i r2 = Compact24(Order4(LoadPixels(in + i + 8)));
        const __m128i r3 = Compact24(Order4(LoadPixels(in + i + 12)));
        StoreBytes(out, _mm_or_si128(r0, _mm_slli_si128(r1, 12)));
        StoreBytes(out + 16, _mm_or_si128(_mm_srli_si128(r1, 4), _mm_slli_si128(r2, 8)));
        StoreBytes(out + 32, _mm_or_si128(_mm_srli_si128(r2, 8), _mm_slli_si128(r3, 4)));
    }
    Row24Plain<Order>(out, in + i, n - i);
}

template <__m128i (*Pack4)(__m128i), uint32_t (*Pack)(uint32_t)>
void Row32Simd(uint8_t* out, const uint32_t* in, int32_t n) {
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) StoreBytes(out + 4 * i, Pack4(LoadPixels(in + i)));
    Row32Plain<Pack>(out + 4 * i, in + i, n - i);
}

// ---- SIMD rows, 32 bytes per step (only where cpu::HasAvx2()) --------------------------------------
// Apart from the plain 32-bit copy, the conversions are bound by their arithmetic rather than by
// memory, so the wider registers and the byte shuffle pay: the 24-bit packing and the red-blue
// exchange become one shuffle each. A row starts with one whole group, goes on from the first pixel
// whose surface bytes start an aligned block (wide stores that straddle cache lines are slow), and
// ends with one whole group that overlaps the one before it: rewriting a few pixels with the same
// values costs less than finishing pixel by pixel, as canvas and surface never share memory. Rows
// shorter than a group go through the 16-byte or the plain rows. Each row ends by clearing the upper
// register halves: legacy SSE code run with them dirty stalls on every step.

#define TESSALY_AVX2 __attribute__((target("avx2")))

// Pixels to convert one by one before `out` reaches a multiple of `align` bytes (a power of two, 16
// for 3-byte pixels), so that the wide stores do not straddle cache lines; at most `n`, and 0 when
// the surface bytes can never line up (a 16-bit surface at an odd address).
inline int32_t LeadPixels(const uint8_t* out, int32_t bytesPerPixel, uint32_t align, int32_t n) {
    const uint32_t gap = static_cast<uint32_t>(-reinterpret_cast<uintptr_t>(out)) & (align - 1);
    uint32_t lead = 0;
    if (bytesPerPixel == 3) {
        lead = (gap * 11) & (align - 1);  // 3 * 11 = 1 modulo 16: the k with 3k = gap
    } else if (gap % static_cast<uint32_t>(bytesPerPixel) == 0) {
        lead = gap / static_cast<uint32_t>(bytesPerPixel);
    }
    return lead < static_cast<uint32_t>(n) ? static_cast<int32_t>(lead) : n;
}

TESSALY_AVX2 inline __m256i Load8(const uint32_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
TESSALY_AVX2 inline void Store32Bytes(uint8_t* p, __m256i v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}
TESSALY_AVX2 inline __m256i Mask8x32(uint32_t m) {
    return _mm256_set1_epi32(static_cast<int32_t>(m));
}

// Eight pixels to 16-bit values in two multiply-adds. With each channel cut to its kept top bits
// (the mask), the byte multiply-add gives 8 * (blue | green << 5) in the low half of each pixel and
// 8 * red in the high half; a shift by 3 and a 16-bit multiply-add with (1, 1 << red's place) join
// them. No sum leaves its lane's signed range.
template <uint32_t kMask, int8_t kGreenFactor, int16_t kRedFactor>
TESSALY_AVX2 inline __m256i Pack16x8(__m256i x) {
    const __m256i bytes = _mm256_and_si256(x, Mask8x32(kMask));
    const __m256i lowHigh =
        _mm256_maddubs_epi16(bytes, Mask8x32(0x00010001u | (uint32_t(kGreenFactor) << 8)));
    const __m256i joined = _mm256_srli_epi16(lowHigh, 3);
    return _mm256_madd_epi16(joined, Mask8x32(1u | (uint32_t(uint16_t(kRedFactor)) << 16)));
}
TESSALY_AVX2 inline __m256i Pack555x8(__m256i x) {
    return Pack16x8<0x00F8F8F8u, 32, 1024>(x);
}
TESSALY_AVX2 inline __m256i Pack565x8(__m256i x) {
    return Pack16x8<0x00F8FCF8u, 64, 2048>(x);
}

// Sixteen pixels into 32 surface bytes. The unsigned pack works within each 128-bit half; the qword
// permute puts the halves in order.
template <__m256i (*Pack8)(__m256i)>
TESSALY_AVX2 inline void Convert16x16(uint8_t* out, const uint32_t* in) {
    const __m256i packed = _mm256_packus_epi32(Pack8(Load8(in)), Pack8(Load8(in + 8)));
    Store32Bytes(out, _mm256_permute4x64_epi64(packed, 0xD8));
}

template <__m256i (*Pack8)(__m256i), void (*Rest)(uint8_t*, const uint32_t*, int32_t)>
TESSALY_AVX2 void Row16Avx2(uint8_t* out, const uint32_t* in, int32_t n) {
    if (n < 16) return Rest(out, in, n);
    Convert16x16<Pack8>(out, in);
    int32_t i = LeadPixels(out, 2, 32, n);
    for (; i + 16 <= n; i += 16) Convert16x16<Pack8>(out + 2 * i, in + i);
    if (i < n) Convert16x16<Pack8>(out + 2 * (n - 16), in + n - 16);
    _mm256_zeroupper();
}

// The three colour bytes of each of four pixels in surface order, packed to the bottom of the register.
TESSALY_AVX2 inline __m128i Shuffle24(bool swap) {
    return swap ? _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1)
                : _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
}

// Sixteen pixels into 48 surface bytes: three registers of packed colour bytes.
TESSALY_AVX2 inline void Convert24x16(uint8_t* out, const uint32_t* in, __m128i order) {
    const __m128i r0 = _mm_shuffle_epi8(LoadPixels(in), order);
    const __m128i r1 = _mm_shuffle_epi8(LoadPixels(in + 4), order);
    const __m128i r2 = _mm_shuffle_epi8(LoadPixels(in + 8), order);
    const __m128i r3 = _mm_shuffle_epi8(LoadPixels(in + 12), order);
    StoreBytes(out, _mm_or_si128(r0, _mm_slli_si128(r1, 12)));
    StoreBytes(out + 16, _mm_or_si128(_mm_srli_si128(r1, 4), _mm_slli_si128(r2, 8)));
    StoreBytes(out + 32, _mm_or_si128(_mm_srli_si128(r2, 8), _mm_slli_si128(r3, 4)));
}

template <bool kSwap, void (*Rest)(uint8_t*, const uint32_t*, int32_t)>
TESSALY_AVX2 void Row24Avx2(uint8_t* out, const uint32_t* in, int32_t n) {
    if (n < 16) return Rest(out, in, n);
    const __m128i order = Shuffle24(kSwap);
    Convert24x16(out, in, order);
    int32_t i = LeadPixels(out, 3, 16, n);
    for (; i + 16 <= n; i += 16) Convert24x16(out + 3 * i, in + i, order);
    if (i < n) Convert24x16(out + 3 * (n - 16), in + n - 16, order);
}

TESSALY_AVX2 inline __m256i ClearAlphax8(__m256i x) {
    return _mm256_and_si256(x, Mask8x32(0xFFFFFF));
}
TESSALY_AVX2 inline __m256i SwapRedBluex8(__m256i x) {
    const __m256i order = _mm256_setr_epi8(2, 1, 0, -1, 6, 5, 4, -1, 10, 9, 8, -1, 14, 13, 12, -1,  //
                                           2, 1, 0, -1, 6, 5, 4, -1, 10, 9, 8, -1, 14, 13, 12, -1);
    return _mm256_shuffle_epi8(x, order);
}

template <__m256i (*Pack8)(__m256i), void (*Rest)(uint8_t*, const uint32_t*, int32_t)>
TESSALY_AVX2 void Row32Avx2(uint8_t* out, const uint32_t* in, int32_t n) {
    if (n < 8) return Rest(out, in, n);
    Store32Bytes(out, Pack8(Load8(in)));
    int32_t i = LeadPixels(out, 4, 32, n);
    for (; i + 32 <= n; i += 32) {
        const __m256i a = Load8(in + i), b = Load8(in + i + 8), c = Load8(in + i + 16),
                      d = Load8(in + i + 24);
        Store32Bytes(out + 4 * i, Pack8(a));
        Store32Bytes(out + 4 * i + 32, Pack8(b));
        Store32Bytes(out + 4 * i + 64, Pack8(c));
        Store32Bytes(out + 4 * i + 96, Pack8(d));
    }
    for (; i + 8 <= n; i += 8) Store32Bytes(out + 4 * i, Pack8(Load8(in + i)));
    if (i < n) Store32Bytes(out + 4 * (n - 8), Pack8(Load8(in + n - 8)));
    _mm256_zeroupper();
}

// ---- Dispatch ----------------------------------------------------------------------------------------

using RowConverter = void (*)(uint8_t* out, const uint32_t* in, int32_t n);

RowConverter PlainRow(int32_t format) {
    switch (format) {
        case kSurfaceRgb555:
            return Row16Plain<To555>;
        case kSurfaceRgb565:
            return Row16Plain<To565>;
        case kSurfaceRgb888:
            return Row24Plain<Identity>;
        case kSurfaceBgr888:
            return Row24Plain<SwapRedBlue>;
        case kSurfaceXrgb8888:
            return Row32Plain<ClearAlpha>;
        case kSurfaceXbgr8888:
            return Row32Plain<SwapRedBlue>;
        default:
            return nullptr;
    }
}

RowConverter Sse2Row(int32_t format) {
    switch (format) {
        case kSurfaceRgb555:
            return Row16Simd<Pack555x4, To555>;
        case kSurfaceRgb565:
            return Row16Simd<Pack565x4, To565>;
        case kSurfaceRgb888:
            return Row24Simd<ClearAlphax4, Identity>;
        case kSurfaceBgr888:
            return Row24Simd<SwapRedBluex4, SwapRedBlue>;
        case kSurfaceXrgb8888:
            return Row32Simd<ClearAlphax4, ClearAlpha>;
        case kSurfaceXbgr8888:
            return Row32Simd<SwapRedBluex4, SwapRedBlue>;
        default:
            return nullptr;
    }
}

RowConverter Avx2Row(int32_t format) {
    switch (format) {
        case kSurfaceRgb555:
            return Row16Avx2<Pack555x8, Row16Simd<Pack555x4, To555>>;
        case kSurfaceRgb565:
            return Row16Avx2<Pack565x8, Row16Simd<Pack565x4, To565>>;
        case kSurfaceRgb888:
            return Row24Avx2<false, Row24Plain<Identity>>;
        case kSurfaceBgr888:
            return Row24Avx2<true, Row24Plain<SwapRedBlue>>;
        case kSurfaceXrgb8888:
            return Row32Avx2<ClearAlphax8, Row32Simd<ClearAlphax4, ClearAlpha>>;
        case kSurfaceXbgr8888:
            return Row32Avx2<SwapRedBluex8, Row32Simd<SwapRedBluex4, SwapRedBlue>>;
        default:
            return nullptr;
    }
}

// The ARGB word as it stands, alpha included (sprites into the 32-bit ARGB format).
void RowWholeWord(uint8_t* out, const uint32_t* in, int32_t n) {
    std::memcpy(out, in, static_cast<size_t>(n) * 4);
}

void ConvertRows(RowConverter row, uint8_t* surface, const uint32_t* source, int32_t width, int32_t height,
                 int32_t surfacePitch, int32_t sourcePitch) {
    if (row == nullptr || surface == nullptr || source == nullptr || width <= 0 || height <= 0) return;
    for (int32_t j = 0; j < height; ++j)
        row(surface + static_cast<intptr_t>(surfacePitch) * j, RowAt(source, sourcePitch, j), width);
}

// One stored pixel of a format, written at `at`.
void StorePixel(int32_t format, uint8_t* at, uint32_t p) {
    switch (format) {
        case kSurfaceRgb555:
            return Store16(at, To555(p));
        case kSurfaceRgb565:
            return Store16(at, To565(p));
        case kSurfaceRgb888:
            return Store24(at, p);
        case kSurfaceBgr888:
            return Store24(at, SwapRedBlue(p));
        case kSurfaceXrgb8888:
            return Store32(at, p);
        case kSurfaceXbgr8888:
            return Store32(at, SwapRedBlue(p));
        default:
            return;
    }
}

}  // namespace

bool HasSurfaceConverter(int32_t format) {
    return SurfaceBytesPerPixel(format) != 0;
}

int32_t SurfaceBytesPerPixel(int32_t format) {
    switch (format) {
        case kSurfaceRgb555:
        case kSurfaceRgb565:
            return 2;
        case kSurfaceRgb888:
        case kSurfaceBgr888:
            return 3;
        case kSurfaceXrgb8888:
        case kSurfaceXbgr8888:
            return 4;
        default:
            return 0;
    }
}

void ConvertCanvas(int32_t format, uint8_t* surface, const uint32_t* canvas, int32_t width, int32_t height,
                   int32_t surfacePitch, int32_t canvasPitch) {
    if (!MmxFlag())
        return ConvertRows(PlainRow(format), surface, canvas, width, height, surfacePitch, canvasPitch);
    if (cpu::HasAvx2())
        return surface_detail::ConvertCanvasAvx2(format, surface, canvas, width, height, surfacePitch,
                                                 canvasPitch);
    surface_detail::ConvertCanvasSse2(format, surface, canvas, width, height, surfacePitch, canvasPitch);
}

namespace surface_detail {

void ConvertCanvasSse2(int32_t format, uint8_t* surface, const uint32_t* canvas, int32_t width,
                       int32_t height, int32_t surfacePitch, int32_t canvasPitch) {
    ConvertRows(Sse2Row(format), surface, canvas, width, height, surfacePitch, canvasPitch);
}

void ConvertCanvasAvx2(int32_t format, uint8_t* surface, const uint32_t* canvas, int32_t width,
                       int32_t height, int32_t surfacePitch, int32_t canvasPitch) {
    ConvertRows(Avx2Row(format), surface, canvas, width, height, surfacePitch, canvasPitch);
}

}  // namespace surface_detail

void ConvertSprite(int32_t format, uint8_t* surface, const uint32_t* picture, int32_t width, int32_t height,
                   int32_t surfacePitch, int32_t picturePitch) {
    if (format == kSurfaceXrgb8888)
        return ConvertRows(RowWholeWord, surface, picture, width, height, surfacePitch, picturePitch);
    if (format == kSurfaceXbgr8888)
        return ConvertCanvas(format, surface, picture, width, height, surfacePitch, picturePitch);
    ConvertRows(PlainRow(format), surface, picture, width, height, surfacePitch, picturePitch);
}

void ConvertSpriteKeyed(int32_t format, uint8_t* surface, const uint32_t* picture, int32_t width,
                        int32_t height, int32_t surfacePitch, int32_t picturePitch, uint32_t colorKey) {
    const int32_t bytes = SurfaceBytesPerPixel(format);
    if (bytes == 0 || surface == nullptr || picture == nullptr || width <= 0 || height <= 0) return;
    for (int32_t j = 0; j < height; ++j) {
        uint8_t* out = surface + static_cast<intptr_t>(surfacePitch) * j;
        const uint32_t* in = RowAt(picture, picturePitch, j);
        for (int32_t i = 0; i < width; ++i) {
            if (in[i] != colorKey) StorePixel(format, out + bytes * i, in[i]);
        }
    }
}
