#include "graphics/sprites/specifier.h"

#include <algorithm>
#include <limits>

#include "foundation/resources/resource_manager.h"
#include "graphics/pixels/surface_sprite_record.h"

namespace {

bool IsBlank(char16_t c) {
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

// The value of c as a digit of `base`, or -1.
int DigitValue(char16_t c, int base) {
    int value = -1;
    if (c >= u'0' && c <= u'9')
        value = c - u'0';
    else if (c >= u'a' && c <= u'z')
        value = c - u'a' + 10;
    else if (c >= u'A' && c <= u'Z')
        value = c - u'A' + 10;
    return value < base ? value : -1;
}

int32_t Clamp32(int64_t value) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// wcstol for base 0 (prefix decides), 10 or 16 (an optional 0x prefix is accepted), clamped to int32.
// `length` receives the units consumed; no digits consume nothing and read 0.
int32_t ParseNumber(std::u16string_view text, int base, size_t* length) {
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';

    const bool zeroX = i + 1 < text.size() && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X');
    if ((base == 0 || base == 16) && zeroX && i + 2 < text.size() && DigitValue(text[i + 2], 16) >= 0) {
        base = 16;
        i += 2;
    } else if (base == 0) {
        // "0x" without a hexadecimal digit is the number 0 followed by the letter x.
        base = (i < text.size() && text[i] == u'0') ? 8 : 10;
    }

    const size_t first = i;
    // Once past the int32 range the magnitude stops growing; the sign then picks the limit.
    constexpr int64_t kCap = int64_t{1} << 32;
    int64_t magnitude = 0;
    for (int digit; i < text.size() && (digit = DigitValue(text[i], base)) >= 0; ++i) {
        magnitude = std::min(magnitude * base + digit, kCap);
    }
    if (i == first) {
        if (length) *length = 0;
        return 0;
    }
    if (length) *length = i;
    return Clamp32(negative ? -magnitude : magnitude);
}

}  // namespace

int32_t ParseNumberBase0(std::u16string_view text, size_t* length) {
    return ParseNumber(text, 0, length);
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
        srcRect_ = TRect::FromEdges(v[0], v[1], Clamp32(int64_t{v[0]} + v[2]), Clamp32(int64_t{v[1]} + v[3]));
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
                const int32_t value = ParseNumber(options.substr(p + 2 * pair, 2), 16, nullptr);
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
        sprite.SetSrcRect(TRect::FromEdges(Clamp32(left), Clamp32(top), Clamp32(left + cellWidth),
                                           Clamp32(top + cellHeight)));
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
    loaded_.push_back(std::move(picture));
    return loaded_.back().get();
}
