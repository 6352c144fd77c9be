#pragma once
// Points and rectangles of the drawing system. TRect has the Win32 RECT layout: right and bottom
// are exclusive.

#include <algorithm>
#include <cstdint>
#include <limits>

// A 64-bit coordinate sum or product brought back into int32, saturating at either limit (values
// from data files may lie anywhere).
inline int32_t ClampToInt32(int64_t value) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// A floating-point coordinate or size truncated toward zero and held to the int32 range; NaN gives 0.
inline int32_t TruncateToInt32(double value) {
    if (value != value) return 0;
    if (value >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (value <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

struct TPoint {
    int32_t x = 0;
    int32_t y = 0;

    TPoint() = default;
    TPoint(int32_t px, int32_t py) : x(px), y(py) {}
    bool operator==(const TPoint&) const = default;
};

struct TRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    TRect() = default;
    // Built from a position and a size, as the drawing code places things.
    TRect(int32_t x, int32_t y, int32_t width, int32_t height)
        : left(x), top(y), right(x + width), bottom(y + height) {}

    static TRect FromEdges(int32_t l, int32_t t, int32_t r, int32_t b) {
        TRect rect;
        rect.Set(l, t, r, b);
        return rect;
    }
    void Set(int32_t l, int32_t t, int32_t r, int32_t b) {
        left = l;
        top = t;
        right = r;
        bottom = b;
    }
    TRect Offset(int32_t dx, int32_t dy) const {
        return FromEdges(left + dx, top + dy, right + dx, bottom + dy);
    }
    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool operator==(const TRect&) const = default;
};

// Intersection of two rectangles; false (and `out` untouched) when either is inverted or nothing
// of positive width and height is left.
inline bool IntersectRects(const TRect& a, const TRect& b, TRect& out) {
    if (a.right < a.left || a.bottom < a.top || b.right < b.left || b.bottom < b.top) return false;
    TRect r = TRect::FromEdges(std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                               std::min(a.bottom, b.bottom));
    if (r.IsEmpty()) return false;
    out = r;
    return true;
}
