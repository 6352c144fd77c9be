// The shared cache of rendered glyphs: its bound and order, and that fonts rendering through it hand
// out the same bitmaps as a fresh rasterisation, also when several threads share it.

#include "platform/freetype/glyph_cache.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/fonts/glyphs.h"

namespace {

using platform::GlyphFormat;
using platform::GlyphMatrix;
using platform::fonts::CachedGlyph;
using platform::fonts::FontKey;
using platform::fonts::GlyphCache;

// Builds a cache entry without any font: a single row whose width equals its byte count. The fill
// value lets a test tell which of two stored bitmaps it got back.
std::shared_ptr<const CachedGlyph> Bitmap(size_t bytes, uint8_t fill) {
    auto glyph = std::make_shared<CachedGlyph>();
    glyph->empty = false;
    glyph->box.width = static_cast<int32_t>(bytes);
    glyph->box.height = 1;
    glyph->bits.assign(bytes, fill);
    return glyph;
}

TEST(GlyphCache, DropsTheLeastRecentlyUsedGlyphsToStayWithinItsBudget) {
    // Room for three 100-byte glyphs with their bookkeeping, not four.
    GlyphCache probe(1 << 20);
    probe.Store(0, u'a', GlyphFormat::Gray, {}, Bitmap(100, 1));
    // The cost of one entry is measured, not assumed, so the test holds whatever the bookkeeping
    // adds to the 100 bytes.
    const size_t cost = probe.Bytes();
    // Three and a half entries: three cost 3 units and fit, a fourth would make 4 and force one
    // out.
    GlyphCache cache(cost * 3 + cost / 2);

    for (char16_t unit : {u'a', u'b', u'c'}) cache.Store(0, unit, GlyphFormat::Gray, {}, Bitmap(100, 1));
    // Finding a glyph counts as using it. After the three stores the order from newest to oldest
    // is c, b, a; this call makes it a, c, b, so storing d drops b and not a.
    ASSERT_NE(cache.Find(0, u'a', GlyphFormat::Gray, {}), nullptr) << "a is now the most recent";
    cache.Store(0, u'd', GlyphFormat::Gray, {}, Bitmap(100, 2));
    EXPECT_EQ(cache.Count(), 3u);
    EXPECT_LE(cache.Bytes(), cache.Budget());
    EXPECT_EQ(cache.Find(0, u'b', GlyphFormat::Gray, {}), nullptr) << "b was the least recently used";
    for (char16_t kept : {u'a', u'c', u'd'}) EXPECT_NE(cache.Find(0, kept, GlyphFormat::Gray, {}), nullptr);

    // A glyph stored again replaces the old one; one larger than the budget is not kept.
    cache.Store(0, u'd', GlyphFormat::Gray, {}, Bitmap(100, 7));
    EXPECT_EQ(cache.Count(), 3u);
    // The fill value 7 shows that the new bitmap took the place of the one filled with 2.
    EXPECT_EQ(cache.Find(0, u'd', GlyphFormat::Gray, {})->bits[0], 7);
    // The bitmap alone is one byte over the budget. It must be turned away without first emptying
    // the cache for it, which is why the count is still 3 afterwards.
    cache.Store(0, u'e', GlyphFormat::Gray, {}, Bitmap(cache.Budget() + 1, 3));
    EXPECT_EQ(cache.Find(0, u'e', GlyphFormat::Gray, {}), nullptr);
    EXPECT_EQ(cache.Count(), 3u);

    // A glyph handed out stays valid after it leaves the cache.
    const std::shared_ptr<const CachedGlyph> held = cache.Find(0, u'a', GlyphFormat::Gray, {});
    // `held` shares ownership of the glyph, so clearing drops only the cache's own reference and
    // the bits can still be read.
    cache.Clear();
    EXPECT_EQ(cache.Count(), 0u);
    EXPECT_EQ(cache.Bytes(), 0u);
    EXPECT_EQ(held->bits.size(), 100u);
}

TEST(GlyphCache, EveryPartOfTheKeyTellsGlyphsApart) {
    GlyphCache cache;
    const FontKey base{"/fonts/a.ttf", 0, 24, false, false};
    const uint32_t id = cache.FontId(base);
    EXPECT_EQ(cache.FontId(base), id);
    // Each copy differs from `base` in exactly one field, so a field left out of the comparison
    // would give the same number and fail.
    FontKey otherFile = base, otherIndex = base, otherHeight = base, bold = base, italic = base;
    otherFile.file = "/fonts/b.ttf";
    otherIndex.faceIndex = 1;
    // The sign counts: 24 is a cell height and -24 an em size, which give glyphs of different
    // sizes.
    otherHeight.height = -24;
    bold.embolden = true;
    italic.oblique = true;
    for (const FontKey& key : {otherFile, otherIndex, otherHeight, bold, italic})
        EXPECT_NE(cache.FontId(key), id);

    GlyphMatrix turned;
    // A very slight shear, 1/256 in 16.16 fixed point, is already enough to make another key.
    turned.m12 = 0x100;
    // This is the only entry in the cache. Each lookup that must miss below changes one part of
    // its key: the font, the character, the format or the matrix.
    cache.Store(id, u'x', GlyphFormat::Gray, {}, Bitmap(4, 1));
    EXPECT_NE(cache.Find(id, u'x', GlyphFormat::Gray, {}), nullptr);
    EXPECT_EQ(cache.Find(id + 1, u'x', GlyphFormat::Gray, {}), nullptr);
    EXPECT_EQ(cache.Find(id, u'y', GlyphFormat::Gray, {}), nullptr);
    EXPECT_EQ(cache.Find(id, u'x', GlyphFormat::Mono, {}), nullptr);
    EXPECT_EQ(cache.Find(id, u'x', GlyphFormat::Gray, turned), nullptr);
}

// ---- fonts through the shared cache ----

struct Rendered {
    uint32_t size = 0;
    platform::GlyphBox box;
    std::vector<uint8_t> bits;
    // Compares the whole box besides the bits, as equal bitmaps placed at different origins would
    // be drawn in different places.
    bool operator==(const Rendered& other) const {
        return size == other.size && box.width == other.box.width && box.height == other.box.height &&
               box.originX == other.box.originX && box.originY == other.box.originY &&
               box.pitch == other.box.pitch && bits == other.bits;
    }
};

// Asks for the default face, so which font is used depends on the machine. The tests therefore
// compare with bitmaps made in the same run and not with stored ones.
std::unique_ptr<platform::GlyphFont> MakeFont(int32_t height, int32_t weight = 400) {
    platform::FontRequest request;
    request.face = std::u16string(platform::kDefaultFaceName);
    request.height = height;
    request.weight = weight;
    return platform::CreateGlyphFont(request);
}

Rendered Render(platform::GlyphFont& font, char16_t unit, GlyphFormat format) {
    Rendered out;
    out.size = font.GlyphSize(unit, format, {}, out.box);
    out.bits.assign(out.size, 0);
    if (out.size != 0) {
        EXPECT_EQ(font.RenderGlyph(unit, format, {}, out.box, out.bits.data(), out.size), out.size);
    }
    return out;
}

TEST(GlyphCache, FontsHandOutWhatAFreshRasterisationGives) {
    const std::u16string units = u"漢字かなABC。 ";
    std::vector<Rendered> fresh;
    {
        // Glyphs left by earlier tests would otherwise be handed out here, and the reference would
        // not be fresh. The font goes away at the end of this block; only the shared cache carries
        // over.
        GlyphCache::Shared().Clear();
        auto font = MakeFont(24);
        ASSERT_NE(font, nullptr);
        for (GlyphFormat format : {GlyphFormat::Gray, GlyphFormat::Mono})
            for (char16_t unit : units) fresh.push_back(Render(*font, unit, format));
    }
    EXPECT_GT(GlyphCache::Shared().Count(), 0u) << "what was rendered is kept";
    // The space is the last of the nine characters, so index 8 is its gray rendering.
    EXPECT_EQ(fresh[units.size() - 1].size, 0u) << "a space has no bitmap";

    // Another font of the same face and size renders from the cache; the answers are the same.
    auto again = MakeFont(24);
    size_t i = 0;
    // Must loop in the same order as the first pass, formats outside and characters inside,
    // because `i` simply counts through the stored results.
    for (GlyphFormat format : {GlyphFormat::Gray, GlyphFormat::Mono})
        for (char16_t unit : units) EXPECT_TRUE(Render(*again, unit, format) == fresh[i++]) << i;

    // Another size or a synthesised bold is another font in the cache.
    auto smaller = MakeFont(12);
    auto bold = MakeFont(24, 700);
    // `fresh[0]` is this same character in gray at height 24, so only the size or the weight
    // differs.
    EXPECT_FALSE(Render(*smaller, u'漢', GlyphFormat::Gray) == fresh[0]);
    EXPECT_FALSE(Render(*bold, u'漢', GlyphFormat::Gray) == fresh[0]);
}

TEST(GlyphCache, ThreadsSharingTheCacheSeeTheSameGlyphs) {
    const std::u16string units = u"あいうえおかきくけこ漢字ABC";
    std::vector<Rendered> expected;
    {
        auto font = MakeFont(20);
        ASSERT_NE(font, nullptr);
        for (char16_t unit : units) expected.push_back(Render(*font, unit, GlyphFormat::Gray));
    }
    // The threads start with an empty cache, so they rasterise and store the same glyphs at the
    // same time.
    GlyphCache::Shared().Clear();
    constexpr int kThreads = 4;
    // One counter for each thread, so counting needs no lock; they are read only after all threads
    // have been joined.
    std::vector<int> mismatches(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // Each thread has its own font object; what they share is the cache behind it.
            auto font = MakeFont(20);
            if (!font) {
                ++mismatches[t];
                return;
            }
            for (int round = 0; round < 20; ++round) {
                for (size_t i = 0; i < units.size(); ++i) {
                    // Each thread starts three characters further on, so different glyphs are
                    // asked for at once. With 15 characters, thread 3 starts at 9 and wraps to 0
                    // at its seventh step.
                    const size_t k = (i + static_cast<size_t>(t) * 3) % units.size();
                    if (!(Render(*font, units[k], GlyphFormat::Gray) == expected[k])) ++mismatches[t];
                }
                // Thread 0 empties the cache after rounds 0, 5, 10 and 15 while the others may be
                // copying from it, so glyphs must outlive their removal here too.
                if (t == 0 && round % 5 == 0) GlyphCache::Shared().Clear();
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(mismatches[t], 0) << t;
}

}  // namespace
