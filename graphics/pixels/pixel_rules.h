#pragma once
// Pixel arithmetic of the drawing system: the primitives every routine is built on, the sixteen
// pixel rules, the four rectangle fills, the row copy, and the processor test that chooses between
// the plain form and the SIMD ("MMX") form of every routine that has both.
//
// Pixels are 0xAARRGGBB words. Every division of a product of channel values by 255 is
// floor(product / 255), done by Div255. The SIMD forms weight by a + (a >> 7) and divide by 256
// instead; their results may differ from the plain forms by one step per channel and in the alpha
// byte they write. Both are the engine's behaviour and both are kept.

#include <cstdint>

// ---- Form selection ------------------------------------------------------------------------------

// 1 while the SIMD forms run, 0 for the plain forms. Read at every call of a routine that has both.
extern int gPixelMmxFlag;

// Sets the flag to 0, then, when `enable` is not 0, to 1 if the processor reports MMX (CPUID leaf 1,
// EDX bit 23) and the environment does not force the plain form (TESSALY_PIXEL_FORM=plain).
// Returns the flag. TBitmap32 runs it each time its live count goes from 0 to 1.
int DetectMmx(int enable);
inline int MmxFlag() {
    return gPixelMmxFlag;
}
// Forces a form (tests and benchmarks compare the two on the same input).
inline void SetMmxFlag(int flag) {
    gPixelMmxFlag = flag ? 1 : 0;
}

// ---- Channels --------------------------------------------------------------------------------------

inline uint32_t ChA(uint32_t p) {
    return p >> 24;
}
inline uint32_t ChR(uint32_t p) {
    return (p >> 16) & 0xFF;
}
inline uint32_t ChG(uint32_t p) {
    return (p >> 8) & 0xFF;
}
inline uint32_t ChB(uint32_t p) {
    return p & 0xFF;
}
inline uint32_t Rgb(uint32_t p) {
    return p & 0x00FFFFFF;
}
inline uint32_t WithAlpha(uint32_t p, uint32_t a) {
    return (p & 0x00FFFFFF) | (a << 24);
}
inline uint32_t MakeArgb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    return (a << 24) | (r << 16) | (g << 8) | b;
}

// ---- Primitives ------------------------------------------------------------------------------------

// floor(v / 255) for 0 <= v <= 255 * 255, by one multiplication.
inline uint32_t Div255(uint32_t v) {
    return static_cast<uint32_t>((static_cast<uint64_t>(v) * 0x01010101u + 0x10000u) >> 32);
}

// d and s mixed by a (0-255) on R, G, B; alpha 0xFF.
inline uint32_t BlendOpaque(uint32_t d, uint32_t s, uint32_t a) {
    const uint32_t na = 255 - a;
    return MakeArgb(0xFF, Div255(ChR(d) * na + ChR(s) * a), Div255(ChG(d) * na + ChG(s) * a),
                    Div255(ChB(d) * na + ChB(s) * a));
}

// The ARGB composite of s (alpha sA) over d (alpha dA). The colour is not divided by the result
// alpha: a half-transparent result keeps the darkened colour.
inline uint32_t BlendArgb(uint32_t dA, uint32_t d, uint32_t sA, uint32_t s) {
    if (dA == 255) return BlendOpaque(d, s, sA);
    const uint32_t k = dA * (255 - sA);
    const uint32_t ws = sA * 255;
    return MakeArgb(Div255(ws + k), (ws * ChR(s) + k * ChR(d)) / 65025, (ws * ChG(s) + k * ChG(d)) / 65025,
                    (ws * ChB(s) + k * ChB(d)) / 65025);
}

// Per-channel saturating add and subtract of R, G, B; the result's alpha byte is 0 (callers set it).
inline uint32_t SatAdd(uint32_t p, uint32_t q) {
    auto add = [](uint32_t a, uint32_t b) { return a + b > 255 ? 255u : a + b; };
    return MakeArgb(0, add(ChR(p), ChR(q)), add(ChG(p), ChG(q)), add(ChB(p), ChB(q)));
}
inline uint32_t SatSub(uint32_t p, uint32_t q) {
    auto sub = [](uint32_t a, uint32_t b) { return a > b ? a - b : 0u; };
    return MakeArgb(0, sub(ChR(p), ChR(q)), sub(ChG(p), ChG(q)), sub(ChB(p), ChB(q)));
}

// R, G, B times a / 255; alpha 0.
inline uint32_t Scale(uint32_t p, uint32_t a) {
    return MakeArgb(0, Div255(ChR(p) * a), Div255(ChG(p) * a), Div255(ChB(p) * a));
}

// Every channel of p times the matching channel of m, / 255 (the alpha becomes alpha times opacity).
inline uint32_t Modulate(uint32_t p, uint32_t m) {
    return MakeArgb(Div255(ChA(p) * ChA(m)), Div255(ChR(p) * ChR(m)), Div255(ChG(p) * ChG(m)),
                    Div255(ChB(p) * ChB(m)));
}

// The multiplicative blend of one channel pair at strength a.
inline uint32_t MulCore(uint32_t d, uint32_t s, uint32_t a) {
    if (a == 255) return Div255(d * s);
    const uint32_t k = a - Div255(a * s);
    const uint32_t y = k * d;
    if (y == 0) return d;
    return d - Div255(y - 1);
}

// ---- SIMD-form weights -----------------------------------------------------------------------------

// 255 becomes 256, 128 becomes 129, 127 stays 127.
inline uint32_t Weight(uint32_t a) {
    return a + (a >> 7);
}
// One byte lane mixed by w / 256, exact for 0 <= w <= 256.
inline uint32_t Lerp256(uint32_t d, uint32_t s, uint32_t w) {
    return (d * (256 - w) + s * w) >> 8;
}
// Lerp256 on R, G, B keeping d's alpha; on all four bytes.
inline uint32_t Lerp3(uint32_t d, uint32_t s, uint32_t w) {
    return MakeArgb(ChA(d), Lerp256(ChR(d), ChR(s), w), Lerp256(ChG(d), ChG(s), w),
                    Lerp256(ChB(d), ChB(s), w));
}
inline uint32_t Lerp4(uint32_t d, uint32_t s, uint32_t w) {
    return MakeArgb(Lerp256(ChA(d), ChA(s), w), Lerp256(ChR(d), ChR(s), w), Lerp256(ChG(d), ChG(s), w),
                    Lerp256(ChB(d), ChB(s), w));
}
// The combined SIMD weight of two byte values.
inline uint32_t CombinedWeight(uint32_t a, uint32_t c) {
    return (Weight(a) * Weight(c)) >> 8;
}

// ---- Pixel rules -----------------------------------------------------------------------------------
// A rule takes the target pixel d, the source word s and a coefficient c (0-255) and returns the new
// target pixel. "Opaque" rules serve targets without an alpha channel, "Argb" rules targets with one.

using PixelRule = uint32_t (*)(uint32_t d, uint32_t s, uint32_t c);

// The source alpha weighted by c; 0 means the target pixel stays.
inline uint32_t EffectiveAlpha(uint32_t s, uint32_t c) {
    const uint32_t a = ChA(s);
    if (a == 0 || c == 0) return 0;
    return c < 255 ? Div255(a * c) : a;
}

inline uint32_t NormalToOpaque(uint32_t d, uint32_t s, uint32_t c) {
    if (c == 0) return d;
    if (c == 255) return s;
    return BlendOpaque(d, s, c);
}
inline uint32_t NormalAlphaToOpaque(uint32_t d, uint32_t s, uint32_t c) {
    const uint32_t a = EffectiveAlpha(s, c);
    if (a == 0) return d;
    if (a == 255) return s;
    return BlendOpaque(d, s, a);
}
inline uint32_t AddToOpaque(uint32_t d, uint32_t s, uint32_t c) {
    if (Rgb(s) == 0 || c == 0) return d;
    const uint32_t t = c == 255 ? Rgb(s) : Scale(s, c);
    return SatAdd(d, t) | 0xFF000000u;
}
inline uint32_t AddAlphaToOpaque(uint32_t d, uint32_t s, uint32_t c) {
    if (Rgb(s) == 0) return d;
    const uint32_t a = EffectiveAlpha(s, c);
    if (a == 0) return d;
    const uint32_t t = a == 255 ? Rgb(s) : Scale(s, a);
    return SatAdd(d, t) | 0xFF000000u;
}
inline uint32_t SubToOpaque(uint32_t d, uint32_t s, uint32_t c) {
    if (Rgb(s) == 0 || c == 0) return d;
    const uint32_t t = c == 255 ? Rgb(s) : Scale(s, c);
    return SatSub(d, t) | 0xFF000000u;
}
inline uint32_t SubAlphaToOpaque(uint32_t d, uint32_t s, uint32_t c) {
    if (Rgb(s) == 0) return d;
    const uint32_t a = EffectiveAlpha(s, c);
    if (a == 0) return d;
    const uint32_t t = a == 255 ? Rgb(s) : Scale(s, a);
    return SatSub(d, t) | 0xFF000000u;
}
inline uint32_t MulRgb(uint32_t d, uint32_t s, uint32_t a) {
    return MakeArgb(0, MulCore(ChR(d), ChR(s), a), MulCore(ChG(d), ChG(s), a), MulCore(ChB(d), ChB(s), a));
}
inline uint32_t MulToOpaque(uint32_t d, uint32_t s, uint32_t c) {
    if (c == 0) return d;
    return MulRgb(d, s, c) | 0xFF000000u;
}
inline uint32_t MulAlphaToOpaque(uint32_t d, uint32_t s, uint32_t c) {
    const uint32_t a = EffectiveAlpha(s, c);
    if (a == 0) return d;
    return MulRgb(d, s, a) | 0xFF000000u;
}

inline uint32_t NormalToArgb(uint32_t d, uint32_t s, uint32_t c) {
    if (c == 0) return d;
    if (c == 255) return s;
    if (ChA(d) == 0) return s | 0xFF000000u;
    return BlendArgb(ChA(d), d, c, s);
}
// The weighted pixel rule.
inline uint32_t NormalAlphaToArgb(uint32_t d, uint32_t s, uint32_t c) {
    const uint32_t a = EffectiveAlpha(s, c);
    if (a == 0) return d;
    if (a == 255) return s;
    if (ChA(d) == 0) return WithAlpha(s, a);
    return BlendArgb(ChA(d), d, a, s);
}
inline uint32_t AddToArgb(uint32_t d, uint32_t s, uint32_t c) {
    if (Rgb(s) == 0 || c == 0) return d;
    if (ChA(d) == 0) return 0;
    const uint32_t t = c == 255 ? Rgb(s) : Scale(s, c);
    return SatAdd(d, t) | (d & 0xFF000000u);
}
inline uint32_t AddAlphaToArgb(uint32_t d, uint32_t s, uint32_t c) {
    if (Rgb(s) == 0) return d;
    const uint32_t a = EffectiveAlpha(s, c);
    if (a == 0) return d;
    if (ChA(d) == 0) return 0;
    const uint32_t t = a == 255 ? Rgb(s) : Scale(s, a);
    return SatAdd(d, t) | (d & 0xFF000000u);
}
inline uint32_t SubToArgb(uint32_t d, uint32_t s, uint32_t c) {
    if (Rgb(s) == 0 || c == 0) return d;
    if (ChA(d) == 0) return 0;
    const uint32_t t = c == 255 ? Rgb(s) : Scale(s, c);
    return SatSub(d, t) | (d & 0xFF000000u);
}
inline uint32_t SubAlphaToArgb(uint32_t d, uint32_t s, uint32_t c) {
    if (Rgb(s) == 0) return d;
    const uint32_t a = EffectiveAlpha(s, c);
    if (a == 0) return d;
    if (ChA(d) == 0) return 0;
    const uint32_t t = a == 255 ? Rgb(s) : Scale(s, a);
    return SatSub(d, t) | (d & 0xFF000000u);
}
inline uint32_t MulArgbWith(uint32_t d, uint32_t s, uint32_t a) {
    const uint32_t dA = ChA(d);
    const uint32_t alpha = a == 255 ? 255 : dA + a - Div255(dA * a);
    return MulRgb(d, s, a) | (alpha << 24);
}
inline uint32_t MulToArgb(uint32_t d, uint32_t s, uint32_t c) {
    if (c == 0) return d;
    if (ChA(d) == 0) return 0;
    return MulArgbWith(d, s, c);
}
inline uint32_t MulAlphaToArgb(uint32_t d, uint32_t s, uint32_t c) {
    const uint32_t a = EffectiveAlpha(s, c);
    if (a == 0) return d;
    if (ChA(d) == 0) return 0;
    return MulArgbWith(d, s, a);
}

// The rule for a sub-blend code (0 normal, 2 additive, 4 subtractive, 6 multiplicative; other bits
// ignored), with or without source alpha, for an alpha target or an opaque one.
PixelRule RuleFor(uint32_t subBlend, bool srcAlpha, bool alphaTarget);

// ---- Fills and row copy ----------------------------------------------------------------------------
// Each walks width x height pixels from `first`, stepping rows by `pitch` bytes. The rectangle is
// already clipped by the caller.

void FillRect(uint32_t* first, int32_t width, int32_t height, int32_t pitch, uint32_t colour);
void AlphaFillRect(uint32_t* first, int32_t width, int32_t height, int32_t pitch, uint32_t colour);
void AddFillRect(uint32_t* first, int32_t width, int32_t height, int32_t pitch, uint32_t colour);
void SubFillRect(uint32_t* first, int32_t width, int32_t height, int32_t pitch, uint32_t colour);
void CopyRows(uint32_t* target, const uint32_t* source, int32_t width, int32_t height, int32_t targetPitch,
              int32_t sourcePitch);

// Row stepping by a byte pitch.
inline uint32_t* RowAt(uint32_t* first, int32_t pitch, int32_t row) {
    return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(first) +
                                       static_cast<intptr_t>(pitch) * row);
}
inline const uint32_t* RowAt(const uint32_t* first, int32_t pitch, int32_t row) {
    return reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(first) +
                                             static_cast<intptr_t>(pitch) * row);
}
