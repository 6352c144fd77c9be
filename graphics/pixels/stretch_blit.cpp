#include "graphics/pixels/stretch_blit.h"

#include <array>
#include <memory>
#include <new>

#include "graphics/pixels/blit_internal.h"

using namespace blit_detail;

namespace {

// One of the two index tables: created with 1024 entries, regrown on demand, never shrunk or freed
// before its thread ends. Its contents are valid only during the call that built it.
struct IndexTable {
    std::unique_ptr<int32_t[]> entries;
    size_t capacity = 0;

    IndexTable() : entries(new int32_t[1024]), capacity(1024) {}

    // Reallocating counts in `allocations`, which starts at 2 for the first two tables.
    int32_t* Request(int32_t n, size_t& allocations) {
        const size_t wanted = n > 0 ? static_cast<size_t>(n) : 0;
        if (wanted >= capacity) {
            entries.reset();
            entries.reset(new int32_t[wanted]);
            capacity = wanted;
            ++allocations;
        }
        return entries.get();
    }
};

// Each thread draws through tables of its own: stretched and masked blits run on loader and movie
// threads as well as the main thread, and a table shared between them would be rebuilt under a
// draw that is still reading it.
struct IndexTables {
    IndexTable columns;
    IndexTable rows;
    size_t allocations = 2;
};

IndexTables& ThreadTables() {
    thread_local IndexTables tables;
    return tables;
}

// Entry k := floor(k * source / n) times `scale`, stepping an accumulator as the SIMD forms do.
void FillIndexTable(int32_t* entries, int32_t n, int32_t source, int32_t scale) {
    int64_t acc = 0;
    int32_t idx = 0;
    for (int32_t k = 0; k < n; ++k) {
        acc += source;
        entries[k] = idx * scale;
        while (acc >= n) {
            acc -= n;
            ++idx;
        }
    }
}

struct Params {
    uint32_t o;
    uint32_t key;
    bool keyed;
    uint32_t sub;
    bool srcAlpha;
    bool tint;
    uint32_t modulation;
};

Params ParamsOf(const TSurfaceSprite& sprite, int index) {
    return Params{
        sprite.GetOpacity(), sprite.GetColorKey(),  (index & 1) != 0,      static_cast<uint32_t>(index) & 6,
        (index & 8) != 0,    sprite.IsTintActive(), sprite.GetModulation()};
}

// Indices 16-31 of the stretched picture tables: the mask weight always multiplies the source alpha.
void MaskedPicture(const Area& a, const SteppedMap& map, const Params& p, const MaskWeights& mw,
                   bool alphaTarget) {
    WithRule(p.sub, true, alphaTarget, [&](auto rule) {
        WalkMasked(a, map, mw, [&](uint32_t& d, uint32_t s, uint32_t m) {
            if (p.keyed && s == p.key) return;
            if (m == 0) return;
            const uint32_t a8 = Div255(ChA(s) * m);
            if (a8 == 0) return;
            d = rule(d, WithAlpha(s, a8), p.o);
        });
    });
}

void GenericPicture(const Area& a, const SteppedMap& map, const Params& p, bool alphaTarget) {
    WithRule(p.sub, p.srcAlpha, alphaTarget, [&](auto rule) {
        // The tint applies on the opaque-target table only.
        if (p.tint && !alphaTarget) {
            Walk(a, map, [&](uint32_t& d, uint32_t s) {
                if (p.keyed && s == p.key) return;
                d = rule(d, Modulate(s, p.modulation), 255);
            });
            return;
        }
        Walk(a, map, [&](uint32_t& d, uint32_t s) {
            if (p.keyed && s == p.key) return;
            d = rule(d, s, p.o);
        });
    });
}

// Table 2, indices 0, 1 and 8.
void AlphaTargetPicture(int index, const Area& a, const SteppedMap& map, const Params& p) {
    if (index == 8) {
        Walk(a, map, [&](uint32_t& d, uint32_t s) { d = NormalAlphaToArgb(d, s, p.o); });
        return;
    }
    Walk(a, map, [&](uint32_t& d, uint32_t s) {
        if (p.keyed && s == p.key) return;
        d = p.o == 255 ? (s | 0xFF000000u) : NormalToArgb(d, s, p.o);
    });
}

// Table 3, indices 0, 1 and 8, tinted: the modulated source weighted by its own alpha.
void OpaqueTintedPicture(const Area& a, const SteppedMap& map, const Params& p) {
    Walk(a, map, [&](uint32_t& d, uint32_t s) {
        if (p.keyed && s == p.key) return;
        const uint32_t t = Modulate(s, p.modulation);
        const uint32_t ta = ChA(t);
        if (ta == 0) return;
        d = ta == 255 ? t : BlendOpaque(d, t, ta);
    });
}

void OpaquePictureSimd(int index, const Area& a, const TSurfaceSprite& sprite, const TRect& src,
                       const Params& p) {
    TableMap map;
    map.cols = BuildColumnTable(a.width, src.Width());
    map.rowOffsets = BuildRowTable(a.height, src.Height(), sprite.GetBitmap()->Pitch());
    switch (index) {
        case 0:
            if (p.o == 255) return WalkSimdTabled(a, map, OpaqueCopyKernel{});  // gathers: no bulk copy
            return WalkSimdTabled(a, map, OpacityKernel(p.o));
        case 1:
            if (p.o == 255) return WalkSimdTabled(a, map, KeyCopyKernel(p.key));
            return WalkSimdTabled(a, map, KeyOpacityKernel(p.key, p.o));
        default:
            if (p.o == 255) return WalkSimdTabled(a, map, SourceAlphaKernel<false>{});
            return WalkSimdTabled(a, map, SourceAlphaOpacityKernel(p.o));
    }
}

// Table 3, indices 0, 1 and 8.
void OpaquePicture(int index, const Area& a, const SteppedMap& map, const TSurfaceSprite& sprite,
                   const TRect& src, const Params& p) {
    if (p.tint) return OpaqueTintedPicture(a, map, p);
    if (gPixelMmxFlag) return OpaquePictureSimd(index, a, sprite, src, p);
    if (index == 8) {
        Walk(a, map, [&](uint32_t& d, uint32_t s) { d = NormalAlphaToOpaque(d, s, p.o); });
        return;
    }
    Walk(a, map, [&](uint32_t& d, uint32_t s) {
        if (p.keyed && s == p.key) return;
        d = p.o == 255 ? s : BlendOpaque(d, s, p.o);
    });
}

void FillPicture(int index, const Area& a, const SteppedMap& map, const TSurfaceSprite& sprite,
                 const Params& p, bool alphaTarget) {
    const uint32_t fill = sprite.GetColorFill();
    if (gPixelMmxFlag && (index & 0x16) == 0) {
        return FillSimd(a, map, RuleFillPaint(fill, p.o, p.srcAlpha, p.srcAlpha, p.keyed, p.key),
                        alphaTarget);
    }
    std::array<uint32_t, 256> cov;
    for (uint32_t v = 0; v < 256; ++v) cov[v] = WithAlpha(fill, Div255(v * ChA(fill)));
    if (index & 16) {
        const MaskWeights mw = MaskOf(sprite);
        if (!mw.Valid()) return;
        WithRule(p.sub, true, alphaTarget, [&](auto rule) {
            WalkMasked(a, map, mw, [&](uint32_t& d, uint32_t s, uint32_t m) {
                if (p.keyed && s == p.key) return;
                if (m == 0) return;
                const uint32_t v = Div255(ChA(s) * m);
                if (v == 0) return;
                d = rule(d, cov[v], p.o);
            });
        });
        return;
    }
    // Unlike the unstretched fill, a fill colour below full alpha does not switch to the source-alpha
    // rule: without the source-alpha bit the colour is drawn at the opacity alone.
    WithRule(p.sub, p.srcAlpha, alphaTarget, [&](auto rule) {
        Walk(a, map, [&](uint32_t& d, uint32_t s) {
            if (p.keyed && s == p.key) return;
            d = rule(d, p.srcAlpha ? cov[ChA(s)] : fill, p.o);
        });
    });
}

}  // namespace

int32_t* BuildColumnTable(int32_t n, int32_t sourceWidth) {
    int32_t* entries = RequestColumnTable(n);
    FillIndexTable(entries, n, sourceWidth, 1);
    return entries;
}

int32_t* BuildRowTable(int32_t n, int32_t sourceHeight, int32_t sourcePitch) {
    int32_t* entries = RequestRowTable(n);
    FillIndexTable(entries, n, sourceHeight, sourcePitch);
    return entries;
}

int32_t* RequestColumnTable(int32_t n) {
    IndexTables& tables = ThreadTables();
    return tables.columns.Request(n, tables.allocations);
}
int32_t* RequestRowTable(int32_t n) {
    IndexTables& tables = ThreadTables();
    return tables.rows.Request(n, tables.allocations);
}
size_t ColumnTableCapacity() {
    return ThreadTables().columns.capacity;
}
size_t IndexTableAllocations() {
    return ThreadTables().allocations;
}

void StretchBlit(bool colourFill, bool alphaTarget, int index, TBitmap32& target, int32_t x, int32_t y,
                 const TSurfaceSprite& sprite, const TRect& src, int32_t width, int32_t height) {
    const Params p = ParamsOf(sprite, index);
    if (p.o == 0 || width <= 0 || height <= 0 || src.IsEmpty()) return;
    if (colourFill && ChA(sprite.GetColorFill()) == 0) return;
    const Area a = MakeArea(target, x, y, sprite, src, width, height);
    const SteppedMap map(src.Width(), src.Height(), width, height);
    if (colourFill) return FillPicture(index, a, map, sprite, p, alphaTarget);
    if (index & 16) {
        const MaskWeights mw = MaskOf(sprite);
        if (!mw.Valid()) return;
        return MaskedPicture(a, map, p, mw, alphaTarget);
    }
    if (index == 0 || index == 1 || index == 8) {
        if (alphaTarget) return AlphaTargetPicture(index, a, map, p);
        return OpaquePicture(index, a, map, sprite, src, p);
    }
    GenericPicture(a, map, p, alphaTarget);
}
