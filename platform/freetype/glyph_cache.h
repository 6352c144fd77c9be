#pragma once
// The process's cache of rendered glyphs. Rasterising an outline costs far more than placing the
// bitmap, and a page of text repeats few distinct characters, so every FreeType font looks here
// before it renders and stores what it rendered. A font is known by a key for its face, size and
// synthesised styles; a glyph by that key, the unit, the bitmap format and the transformation.
// The cache is bounded by the bytes of its bitmaps and drops the least recently used glyphs first;
// fonts may live on several threads, so every operation takes the cache's lock.

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/fonts/glyphs.h"

namespace platform::fonts {

// A rendered glyph as the font hands it out; `empty` marks a unit with nothing to draw (a space,
// or a glyph that cannot be rendered), which is worth remembering too.
struct CachedGlyph {
    bool empty = true;
    GlyphBox box;
    std::vector<uint8_t> bits;
};

// What makes two fonts render the same bitmaps.
struct FontKey {
    std::string file;
    int32_t faceIndex = 0;
    int32_t height = 0;  // the height the font was asked for (cell or em)
    bool embolden = false;
    bool oblique = false;
    bool operator==(const FontKey&) const = default;
};

class GlyphCache {
  public:
    // Room for a few thousand glyphs at message-window sizes.
    static constexpr size_t kDefaultBudget = 8u << 20;

    explicit GlyphCache(size_t budgetBytes = kDefaultBudget) : budget_(budgetBytes) {}
    GlyphCache(const GlyphCache&) = delete;
    GlyphCache& operator=(const GlyphCache&) = delete;

    // The number standing for a font key: equal keys get equal numbers for the cache's lifetime.
    uint32_t FontId(const FontKey& key);
    // The glyph, marked most recently used, or null.
    std::shared_ptr<const CachedGlyph> Find(uint32_t fontId, char16_t unit, GlyphFormat format,
                                            const GlyphMatrix& matrix);
    // Stores the glyph (replacing one under the same key) and drops the least recently used glyphs
    // until the bitmaps fit the budget again; a glyph larger than the whole budget is not kept.
    void Store(uint32_t fontId, char16_t unit, GlyphFormat format, const GlyphMatrix& matrix,
               std::shared_ptr<const CachedGlyph> glyph);
    void Clear();

    size_t Count() const;
    size_t Bytes() const;
    size_t Budget() const { return budget_; }

    // The cache every FreeType font shares.
    static GlyphCache& Shared();

  private:
    struct Key {
        uint32_t fontId = 0;
        char16_t unit = 0;
        GlyphFormat format = GlyphFormat::Gray;
        GlyphMatrix matrix;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& key) const;
    };
    struct Entry {
        Key key;
        std::shared_ptr<const CachedGlyph> glyph;
    };
    using Order = std::list<Entry>;  // front: most recently used

    static size_t Cost(const CachedGlyph& glyph) { return glyph.bits.size() + sizeof(Entry); }
    void EraseLocked(Order::iterator it);

    mutable std::mutex mutex_;
    size_t budget_;
    size_t bytes_ = 0;
    Order order_;
    std::unordered_map<Key, Order::iterator, KeyHash> index_;
    std::vector<FontKey> fonts_;
};

}  // namespace platform::fonts
