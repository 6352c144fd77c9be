/*
 * Keeps glyphs in a list ordered by use and finds them through a hash map of list iterators. A
 * font gets its number from FontId, asks Find, and calls Store after a miss. The list, the map and
 * the byte count must change together, under the one mutex.
 */
#include "platform/freetype/glyph_cache.h"

#include <algorithm>
#include <utility>

namespace platform::fonts {

size_t GlyphCache::KeyHash::operator()(const Key& key) const {
    // The unit fills bits 1 to 16 and the font number starts at bit 24, so they cannot overlap:
    // font 1 with unit 0x41 gives 0x1000082 before the format is mixed in.
    uint64_t h = (static_cast<uint64_t>(key.fontId) << 24) ^ (static_cast<uint64_t>(key.unit) << 1) ^
                 static_cast<uint64_t>(key.format);
    for (int32_t part : {key.matrix.m11, key.matrix.m12, key.matrix.m21, key.matrix.m22})
        h = h * 0x9E3779B97F4A7C15ull + static_cast<uint32_t>(part);
    return static_cast<size_t>(h ^ (h >> 29));
}

uint32_t GlyphCache::FontId(const FontKey& key) {
    std::lock_guard lock(mutex_);
    const auto found = std::find(fonts_.begin(), fonts_.end(), key);
    // The number is the position in fonts_, so entries must not be removed or reordered while
    // fonts hold numbers; Clear leaves them alone.
    if (found != fonts_.end()) return static_cast<uint32_t>(found - fonts_.begin());
    fonts_.push_back(key);
    return static_cast<uint32_t>(fonts_.size() - 1);
}

std::shared_ptr<const CachedGlyph> GlyphCache::Find(uint32_t fontId, char16_t unit, GlyphFormat format,
                                                    const GlyphMatrix& matrix) {
    std::lock_guard lock(mutex_);
    const auto found = index_.find(Key{fontId, unit, format, matrix});
    if (found == index_.end()) return nullptr;
    // Splicing relinks the node without invalidating its iterator, so index_ needs no update.
    order_.splice(order_.begin(), order_, found->second);
    return found->second->glyph;
}

void GlyphCache::Store(uint32_t fontId, char16_t unit, GlyphFormat format, const GlyphMatrix& matrix,
                       std::shared_ptr<const CachedGlyph> glyph) {
    if (glyph == nullptr) return;
    const Key key{fontId, unit, format, matrix};
    const size_t cost = Cost(*glyph);
    std::lock_guard lock(mutex_);
    // Two threads can miss and render the same glyph; the later one replaces the earlier.
    if (const auto found = index_.find(key); found != index_.end()) EraseLocked(found->second);
    if (cost > budget_) return;
    order_.push_front(Entry{key, std::move(glyph)});
    index_.emplace(key, order_.begin());
    bytes_ += cost;
    while (bytes_ > budget_ && !order_.empty()) EraseLocked(std::prev(order_.end()));
}

void GlyphCache::EraseLocked(Order::iterator it) {
    // The cost and the key are read from the node, so it goes last. The caller holds the mutex.
    bytes_ -= Cost(*it->glyph);
    index_.erase(it->key);
    order_.erase(it);
}

void GlyphCache::Clear() {
    std::lock_guard lock(mutex_);
    index_.clear();
    order_.clear();
    bytes_ = 0;
}

size_t GlyphCache::Count() const {
    std::lock_guard lock(mutex_);
    return order_.size();
}

size_t GlyphCache::Bytes() const {
    std::lock_guard lock(mutex_);
    return bytes_;
}

GlyphCache& GlyphCache::Shared() {
    // Never destroyed: fonts may still be released from static destructors at exit.
    static GlyphCache* cache = new GlyphCache();
    return *cache;
}

}  // namespace platform::fonts
