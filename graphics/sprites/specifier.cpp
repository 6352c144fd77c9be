#include "graphics/sprites/specifier.h"

#include <algorithm>
#include <limits>

#include "graphics/pixels/surface_sprite_record.h"
#include "graphics/resources/resource_manager.h"
#include "platform/text/text.h"

int32_t ParseNumberBase0(std::u16string_view text, size_t* length) {
    return platform::WideToLong(text, 0, length);
}

TImageSpec::~TImageSpec() = default;

bool TImageSpec::Parse(std::u16string_view spec) {
    name_.assign(spec);
    options_.clear();
    transparency_ = TTransparency{};  // flag 0, colour 0, index -1
    hasSrcRect_ = false;
    hasGrid_ = false;

    const size_t semicolon = name_.find(u';');
    if (semicolon != std::u16string::npos) {
        options_ = name_.substr(semicolon);
        name_.resize(semicolon);
    }
    size_t p = 0;
    while (p < options_.size() && options_[p] == u';') {
        p = ParseOption(p + 1);
        if (p == kNoPosition) break;
    }
    return true;
}

namespace {

// Reads the numbers of a "b", "c" or "s" option: the letter and the character after it are skipped,
// then each number runs up to its separator. False when the text ends first.
bool ReadNumberList(std::u16string_view options, size_t& p, int32_t (&values)[4]) {
    static constexpr char16_t kSeparators[4] = {u',', u',', u',', u')'};
    if (options.size() - p < 2) return false;
    p += 2;
    for (int n = 0; n < 4; ++n) {
        const size_t end = options.find(kSeparators[n], p);
        if (end == std::u16string_view::npos) return false;
        values[n] = ParseNumberBase0(options.substr(p, end - p));
        p = end + 1;
    }
    return true;
}

}  // namespace

size_t TImageSpec::ParseOption(size_t position) {
    const std::u16string_view options(options_);
    if (position >= options.size()) return position;
    size_t p = position;
    const char16_t letter = options[p];

    if (letter == u'b') {
        int32_t grid[4];
        if (!ReadNumberList(options, p, grid)) return kNoPosition;
        hasGrid_ = true;
        std::copy(std::begin(grid), std::end(grid), grid_);
        return p;
    }
    if (letter == u'c' || letter == u's') {
        int32_t v[4];
        if (!ReadNumberList(options, p, v)) return kNoPosition;
        hasSrcRect_ = true;
        srcRect_ = TRect::FromEdges(v[0], v[1], ClampToInt32(int64_t{v[0]} + v[2]),
                                    ClampToInt32(int64_t{v[1]} + v[3]));
        return p;
    }
    if (letter != u't') return p;

    ++p;
    const char16_t kind = p < options.size() ? options[p] : u'\0';
    switch (kind) {
        case u'0':
            transparency_.TransFlag |= 0x30;
            return p + 1;
        case u'1':
            transparency_.TransFlag |= 0x60;
            return p + 1;
        case u'2':
            transparency_.TransFlag |= 0xC0;
            return p + 1;
        case u'3':
            transparency_.TransFlag |= 0x90;
            return p + 1;
        case u'p': {
            ++p;
            // Saturates: an index past the int32 range names no palette entry either way.
            int64_t value = 0;
            for (; p < options.size() && options[p] >= u'0' && options[p] <= u'9'; ++p) {
                value =
                    std::min<int64_t>(value * 10 + (options[p] - u'0'), std::numeric_limits<int32_t>::max());
            }
            transparency_.TransFlag |= TTransparency::kIndex;
            transparency_.TransIndex = static_cast<int32_t>(value);
            return p;
        }
        case u'x': {
            ++p;
            // A colour needs all six digits; a shorter one sets no key and ends the scan.
            if (options.size() - p < 6) return kNoPosition;
            // Each pair is one channel byte, so a signed pair ("-1") cannot spill into the others.
            uint32_t colour = 0;
            for (int pair = 0; pair < 3; ++pair) {
                const int32_t value = platform::WideToLong(options.substr(p + 2 * pair, 2), 16);
                colour |= (static_cast<uint32_t>(value) & 0xFF) << (8 * pair);
            }
            transparency_.TransColor = colour;
            transparency_.TransFlag |= TTransparency::kColour;
            return p + 6;
        }
        default:
            // "t" alone means the top-left corner; the character after it belongs to what follows.
            transparency_.TransFlag |= 0x30;
            return p;
    }
}

bool TImageSpec::LoadInto(TSurfaceSprite& sprite, std::u16string_view spec) {
    Parse(spec);
    return ApplyTo(sprite);
}

bool TImageSpec::ApplyTo(TSurfaceSprite& sprite) {
    TBitmap32* picture = LoadPicture(name_, transparency_);
    if (picture == nullptr) return false;
    sprite.SetSubBlend(0);
    sprite.SetPicture(picture);
    ShownBy(sprite, picture);
    if (hasSrcRect_) {
        sprite.SetSrcRect(srcRect_);
        return true;
    }
    // A grid without columns or rows has no cell: the whole picture stays selected.
    if (hasGrid_ && grid_[0] != 0 && grid_[1] != 0) {
        const int64_t cellWidth = picture->Width() / grid_[0];
        const int64_t cellHeight = picture->Height() / grid_[1];
        const int64_t left = cellWidth * grid_[2];
        const int64_t top = cellHeight * grid_[3];
        sprite.SetSrcRect(TRect::FromEdges(ClampToInt32(left), ClampToInt32(top),
                                           ClampToInt32(left + cellWidth), ClampToInt32(top + cellHeight)));
    }
    return true;
}

TBitmap32* TImageSpec::LoadPicture(std::u16string_view name, const TTransparency& transparency) {
    TResourceManager* manager = GetResourceManager();
    if (manager == nullptr) return nullptr;
    std::unique_ptr<TBitmap32> picture = transparency.TransFlag != 0
                                             ? manager->LoadPictureWithMask(name, transparency, false)
                                             : manager->LoadPictureWithMask(name, false);
    if (!picture) return nullptr;
    loaded_.push_back(LoadedPicture{std::move(picture), nullptr});
    return loaded_.back().picture.get();
}

void TImageSpec::ShownBy(const TSurfaceSprite& sprite, const TBitmap32* picture) {
    // The entries of a sprite that was destroyed stay until a sprite at the same address is given a
    // picture here; they go then, which is right, since nobody shows them any more.
    for (LoadedPicture& loaded : loaded_) {
        if (loaded.picture.get() == picture) loaded.shownBy = &sprite;
    }
    std::erase_if(loaded_, [&](const LoadedPicture& loaded) {
        return loaded.shownBy == &sprite && loaded.picture.get() != picture;
    });
}
