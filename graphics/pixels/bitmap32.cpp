/*
 * Holds a canvas of 32-bit ARGB pixels in one aligned block and draws fills, copies, lines,
 * circles, triangles and tints into it. Create allocates the block and sets the sizes, pitch and
 * clip that the drawing methods rely on; without pixels those methods do nothing. The rectangle
 * fills cut their area with ClipToCanvas and then hand a raw pointer and pitch to the free pixel
 * routines. Lines and triangles meet in DrawSpan, which, like SetPixel, applies PixelRule. Copies
 * and single pixels are bounded by the canvas alone and do not consult the clip rectangle.
 */
#include "graphics/pixels/bitmap32.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "graphics/pixels/pixel_rules.h"

namespace {

// Canvases are made and dropped on loader and movie threads as well as the main thread.
std::atomic<int> gLiveBitmaps = 0;

// One (minimum x, maximum x) pair per row, reused by every triangle fill of the calling thread:
// canvases are drawn on loader and movie threads too, so each thread has its own table.
std::vector<std::pair<int32_t, int32_t>>& TriangleSpans() {
    // The contents survive from one call to the next, so a fill must reset the rows it uses before
    // reading them.
    thread_local std::vector<std::pair<int32_t, int32_t>> spans;
    return spans;
}

}  // namespace

TBitmap32::TBitmap32() {
    // The atomic increment hands the value 1 to a single thread even when several construct at
    // once. The detection runs again whenever the count has dropped to zero and rises once more.
    if (++gLiveBitmaps == 1) DetectMmx(1);
}

TBitmap32::~TBitmap32() {
    --gLiveBitmaps;
}

int TBitmap32::LiveCount() {
    return gLiveBitmaps;
}

// The order of the tests matters: a fully transparent colour leaves the pixel alone even where the
// pixel itself is transparent, and only then does an opaque colour or a transparent pixel let the
// colour replace it whole. BlendArgb is thus reached only with both alphas non-zero.
uint32_t TBitmap32::PixelRule(uint32_t d, uint32_t c) {
    const uint32_t ca = ChA(c);
    if (ca == 0) return d;
    if (ca == 255 || ChA(d) == 0) return c;
    return BlendArgb(ChA(d), d, ca, c);
}

void TBitmap32::ResetClip() {
    flags_ &= ~kClipFlag;
    if (pixels_) clip_ = TRect(0, 0, width_, height_);
}

// The rectangle is stored uncut and may reach past the canvas, so code that draws by clip_ has to
// intersect it with the canvas as well.
void TBitmap32::SetClip(const TRect& rect) {
    flags_ |= kClipFlag;
    clip_ = rect;
}

void TBitmap32::SetUserWord(uint32_t value) {
    userWord_ = value;
}

// Replaces the whole word, clip flag included, while clip_ itself stays as it was.
void TBitmap32::SetFlags(uint32_t flags) {
    flags_ = flags;
}

void TBitmap32::SetColorKeyFlag(int on) {
    // Only the low byte counts as the truth value: 1 turns the flag on, 256 turns it off.
    if (on & 0xFF) {
        flags_ |= kColorKeyFlag;
    } else {
        flags_ &= ~kColorKeyFlag;
    }
}

void TBitmap32::SetAlphaFlag(int on) {
    if (on & 0xFF) {
        flags_ |= kAlphaFlag;
    } else {
        flags_ &= ~kAlphaFlag;
    }
}

// Memory from the aligned operator new[] must go back through the aligned operator delete[] with
// the same alignment; a plain delete[] would be undefined behaviour.
void TBitmap32::PixelMemoryDeleter::operator()(uint32_t* p) const {
    ::operator delete[](p, std::align_val_t{kPixelAlignment});
}

// Works only on a canvas without pixels; call FreePixels before creating again. A negative size is
// refused with the fields untouched, while a zero size succeeds with an empty block.
bool TBitmap32::Create(int32_t width, int32_t height) {
    if (pixels_) return false;
    if (width < 0 || height < 0) return false;
    const int64_t bytes = static_cast<int64_t>(width) * height * 4;
    uint32_t* memory = nullptr;
    // byteSize_ is a signed 32-bit value, so larger blocks are refused: 32768 x 16384 pixels need
    // 2147483648 bytes, one more than fits.
    if (bytes <= INT32_MAX) {
        memory = static_cast<uint32_t*>(
            ::operator new[](static_cast<size_t>(bytes), std::align_val_t{kPixelAlignment}, std::nothrow));
        if (memory != nullptr) std::memset(memory, 0, static_cast<size_t>(bytes));
    }
    if (memory == nullptr) {
        // A failed allocation leaves an empty canvas rather than a size without pixels.
        width_ = height_ = pitch_ = byteSize_ = 0;
        return false;
    }
    pixels_.reset(memory);
    width_ = width;
    height_ = height;
    flags_ = 0;
    pitch_ = width * 4;
    byteSize_ = static_cast<int32_t>(bytes);
    // Must follow the assignments above, since ResetClip leaves the old clip in place without
    // pixels and builds the new one from width_ and height_.
    ResetClip();
    return true;
}

// Only size and pixels are taken over; the source's flags, clip and user word are not.
bool TBitmap32::CreateCopy(const TBitmap32& source) {
    if (!Create(source.width_, source.height_)) return false;
    Copy(0, 0, source);
    return true;
}

bool TBitmap32::CreateFilled(int32_t width, int32_t height, uint32_t colour) {
    if (!Create(width, height)) return false;
    Fill(colour);
    // Set when the colour's alpha is below 255. It comes after Create, which clears the flags.
    SetAlphaFlag(colour < 0xFF000000u);
    return true;
}

bool TBitmap32::CreateFilled(const TPoint& size, uint32_t colour) {
    return CreateFilled(size.x, size.y, colour);
}

bool TBitmap32::Create(const TPoint& size) {
    return Create(size.x, size.y);
}

// The sizes and pitch keep their old values, so pixels_, not width_, tells whether there is a
// canvas to draw on.
void TBitmap32::FreePixels() {
    pixels_.reset();
}

bool TBitmap32::ClipToCanvas(TRect& rect) const {
    if (!pixels_) return false;
    return IntersectRects(rect, TRect(0, 0, width_, height_), rect) && IntersectRects(rect, clip_, rect);
}

void TBitmap32::FillRect(TRect rect, uint32_t colour) {
    if (!ClipToCanvas(rect)) return;
    ::FillRect(PixelPtr(rect.left, rect.top), rect.Width(), rect.Height(), pitch_, colour);
}

void TBitmap32::Fill(uint32_t colour) {
    FillRect(TRect(0, 0, width_, height_), colour);
}

// Null means the object could not be allocated; if only its pixel memory failed, the copy comes
// back without pixels.
std::unique_ptr<TBitmap32> TBitmap32::Clone() const {
    auto copy = std::unique_ptr<TBitmap32>(new (std::nothrow) TBitmap32);
    if (copy) copy->CreateCopy(*this);
    return copy;
}

bool TBitmap32::CopyRect(int32_t x, int32_t y, const TBitmap32& source, TRect sourceRect) {
    if (!pixels_ || !source.pixels_) return true;
    // Cut the rectangle to the source, then the placed rectangle to this canvas.
    TRect cut;
    if (!IntersectRects(sourceRect, TRect(0, 0, source.width_, source.height_), cut)) return true;
    // Whatever was cut from the source's left or top shifts the destination by the same amount.
    // With x = -3, a source rectangle from -2 to 10 and a source 8 wide, cut is 0 to 8 and dx is
    // -1; the next step moves cut.left to 1 and dx to 0.
    int64_t dx = static_cast<int64_t>(x) + (cut.left - sourceRect.left);
    int64_t dy = static_cast<int64_t>(y) + (cut.top - sourceRect.top);
    if (dx < 0) {
        // Limited to the width so that a copy lying wholly left of the canvas ends as an empty
        // rectangle, not an inverted one.
        cut.left += static_cast<int32_t>(std::min<int64_t>(-dx, cut.Width()));
        dx = 0;
    }
    if (dy < 0) {
        cut.top += static_cast<int32_t>(std::min<int64_t>(-dy, cut.Height()));
        dy = 0;
    }
    if (dx >= width_ || dy >= height_) return true;
    cut.right = static_cast<int32_t>(std::min<int64_t>(cut.right, cut.left + (width_ - dx)));
    cut.bottom = static_cast<int32_t>(std::min<int64_t>(cut.bottom, cut.top + (height_ - dy)));
    if (cut.IsEmpty()) return true;
    CopyRows(PixelPtr(static_cast<int32_t>(dx), static_cast<int32_t>(dy)), source.PixelPtr(cut.left, cut.top),
             cut.Width(), cut.Height(), pitch_, source.pitch_);
    return true;
}

void TBitmap32::Copy(int32_t x, int32_t y, const TBitmap32& source) {
    CopyRect(x, y, source, TRect(0, 0, source.width_, source.height_));
}

void TBitmap32::SetPixel(int32_t x, int32_t y, uint32_t colour) {
    if (!pixels_ || x < 0 || y < 0 || x >= width_ || y >= height_) return;
    uint32_t* p = PixelPtr(x, y);
    *p = PixelRule(*p, colour);
}

// Outside the canvas the answer is 0, which a transparent black pixel gives too.
uint32_t TBitmap32::GetPixel(int32_t x, int32_t y) const {
    if (!pixels_ || x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    return *PixelPtr(x, y);
}

// The step counts pixels, not bytes: 1 runs along a row, and width_ runs down a column because
// Create sets the pitch to exactly width * 4.
void TBitmap32::DrawSpan(uint32_t* first, int32_t count, int32_t step, uint32_t colour) {
    const uint32_t ca = ChA(colour);
    if (ca == 0) return;
    for (int32_t i = 0; i < count; ++i) {
        uint32_t& d = first[static_cast<intptr_t>(i) * step];
        d = ca == 255 ? colour : PixelRule(d, colour);
    }
}

namespace {

// Orders a line's two ends and pulls them into [low, high); false when what is left draws nothing
// (the line keeps its rule of drawing nothing for a single point).
bool ClampSpan(int32_t& a, int32_t& b, int32_t low, int32_t high) {
    // Both ends are inclusive while high is exclusive. With limits 0 and 10, a line from 3 to -4
    // becomes 0 to 3, four pixels; one from 12 to 20 collapses to 9 and 9 and is dropped.
    if (a > b) std::swap(a, b);
    if (a < low) {
        a = low;
        if (b < low) b = low;
    }
    if (b >= high) {
        b = high - 1;
        if (a >= high) a = high - 1;
    }
    return b - a > 0;
}

}  // namespace

void TBitmap32::HLine(int32_t x1, int32_t x2, int32_t y, uint32_t colour) {
    // A row outside the canvas draws nothing rather than writing outside the pixels.
    if (!pixels_ || y < 0 || y >= height_) return;
    if (!ClampSpan(x1, x2, std::max(clip_.left, 0), std::min(clip_.right, width_))) return;
    DrawSpan(PixelPtr(x1, y), x2 - x1 + 1, 1, colour);
}

void TBitmap32::VLine(int32_t x, int32_t y1, int32_t y2, uint32_t colour) {
    if (!pixels_ || x < 0 || x >= width_) return;
    if (!ClampSpan(y1, y2, std::max(clip_.top, 0), std::min(clip_.bottom, height_))) return;
    DrawSpan(PixelPtr(x, y1), y2 - y1 + 1, width_, colour);
}

// Both corners lie on the frame, unlike the exclusive right and bottom of a TRect: (0, 0) to (9,
// 9) spans 10 x 10 pixels.
void TBitmap32::FrameRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour) {
    VLine(x1, y1, y2, colour);
    VLine(x2, y1, y2, colour);
    HLine(x1, x2, y1, colour);
    HLine(x1, x2, y2, colour);
}

void TBitmap32::AlphaFillRect(TRect rect, uint32_t colour) {
    if (!ClipToCanvas(rect)) return;
    ::AlphaFillRect(PixelPtr(rect.left, rect.top), rect.Width(), rect.Height(), pitch_, colour);
}

void TBitmap32::AlphaFill(uint32_t colour) {
    AlphaFillRect(TRect(0, 0, width_, height_), colour);
}

void TBitmap32::AddFillRect(TRect rect, uint32_t colour) {
    if (!ClipToCanvas(rect)) return;
    ::AddFillRect(PixelPtr(rect.left, rect.top), rect.Width(), rect.Height(), pitch_, colour);
}

void TBitmap32::SubFillRect(TRect rect, uint32_t colour) {
    if (!ClipToCanvas(rect)) return;
    ::SubFillRect(PixelPtr(rect.left, rect.top), rect.Width(), rect.Height(), pitch_, colour);
}

// Walks one eighth of the circle from (radius, 0) until y passes x and mirrors each point eight
// ways. Every step in y lowers the balance err further, and when it turns negative x moves in by
// one. Radius 10 gives (10, 0) to (10, 4), then (9, 5), (9, 6) and (8, 7). Radius 0 still plots
// the centre.
void TBitmap32::Circle(int32_t cx, int32_t cy, int32_t radius, uint32_t colour) {
    if (radius < 0) return;
    // SetPixel skips points outside the canvas, so a circle crossing the edge is cut there.
    int64_t err = radius;
    int32_t x = radius;
    int32_t y = 0;
    do {
        SetPixel(cx + x, cy + y, colour);
        SetPixel(cx - x, cy + y, colour);
        SetPixel(cx + x, cy - y, colour);
        SetPixel(cx - x, cy - y, colour);
        SetPixel(cx + y, cy + x, colour);
        SetPixel(cx - y, cy + x, colour);
        SetPixel(cx + y, cy - x, colour);
        SetPixel(cx - y, cy - x, colour);
        err += 1 - 2 * static_cast<int64_t>(y);
        ++y;
        if (err < 0) {
            err += 2 * static_cast<int64_t>(x) - 2;
            --x;
        }
    } while (x >= y);
}

namespace {

// Walks one edge with Bresenham's algorithm along its longer axis (y on a tie), from the end with
// the smaller coordinate on that axis, widening the span of each visited row inside 0..rows-1.
void WalkEdge(std::vector<std::pair<int32_t, int32_t>>& spans, int32_t rows, int32_t xa, int32_t ya,
              int32_t xb, int32_t yb) {
    auto visit = [&](int64_t x, int64_t y) {
        if (y < 0 || y >= rows) return;
        auto& span = spans[static_cast<size_t>(y)];
        span.first = static_cast<int32_t>(std::min<int64_t>(span.first, x));
        span.second = static_cast<int32_t>(std::max<int64_t>(span.second, x));
    };
    const int64_t dx = std::abs(static_cast<int64_t>(xb) - xa);
    const int64_t dy = std::abs(static_cast<int64_t>(yb) - ya);
    if (dy >= dx) {
        // Ordering the ends makes an edge visit the same pixels whichever way it is given, so two
        // triangles sharing an edge agree on it.
        if (ya > yb) {
            std::swap(xa, xb);
            std::swap(ya, yb);
        }
        const int64_t sx = xb >= xa ? 1 : -1;
        int64_t x = xa;
        int64_t err = dy / 2;
        for (int64_t y = ya; y <= yb; ++y) {
            visit(x, y);
            err -= dx;
            if (err < 0) {
                x += sx;
                err += dy;
            }
        }
        return;
    }
    if (xa > xb) {
        std::swap(xa, xb);
        std::swap(ya, yb);
    }
    const int64_t sy = yb >= ya ? 1 : -1;
    int64_t y = ya;
    // Starting at half the long axis centres the steps. From (0, 0) to (4, 2), err starts at 2 and
    // y rises after x = 1 and x = 3, so the rows get 0 to 1, 2 to 3 and 4 to 4.
    int64_t err = dx / 2;
    for (int64_t x = xa; x <= xb; ++x) {
        visit(x, y);
        err -= dy;
        if (err < 0) {
            y += sy;
            err += dx;
        }
    }
}

}  // namespace

void TBitmap32::Triangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3,
                         uint32_t colour) {
    if (!pixels_) return;
    const int32_t top = std::max(std::min({y1, y2, y3}), 0);
    // Rows at or below the canvas bottom are never filled, so the span table stops there.
    const int32_t bottom = std::min(std::max({y1, y2, y3}), height_ - 1);
    if (bottom < top) return;
    auto& spans = TriangleSpans();
    // The table only grows, to twice the rows needed: a bottom of 99 makes 200 entries.
    if (spans.size() <= static_cast<size_t>(bottom)) spans.resize(2 * static_cast<size_t>(bottom) + 2);
    // An inverted span is the neutral start for the minimum and maximum; a row left this way has
    // hi < lo and is skipped below.
    for (int32_t y = top; y <= bottom; ++y) spans[y] = {32767, -32768};
    const int32_t rows = bottom + 1;
    WalkEdge(spans, rows, x1, y1, x2, y2);
    WalkEdge(spans, rows, x2, y2, x3, y3);
    WalkEdge(spans, rows, x3, y3, x1, y1);
    for (int32_t y = top; y <= bottom; ++y) {
        auto [lo, hi] = spans[y];
        if (lo < 0) {
            lo = 0;
        } else if (hi >= width_) {
            hi = width_ - 1;
        }
        // A span of a single pixel, as at a sharp tip, draws nothing under the rule of HLine.
        if (hi >= lo) HLine(lo, hi, y, colour);
    }
}

void TBitmap32::ToneRect(TRect rect, uint32_t colour) {
    if (!ClipToCanvas(rect)) return;
    uint32_t red[256], green[256], blue[256];
    // Adding 1 lets a shift by 8 stand in for a division by 255: a channel of 255 keeps the grey
    // unchanged, 0 gives 0, and 128 turns a grey of 200 into 200 * 129 >> 8 = 100.
    const uint32_t tr = ChR(colour) + 1, tg = ChG(colour) + 1, tb = ChB(colour) + 1;
    for (uint32_t i = 0; i < 256; ++i) {
        // The entries are already shifted into their channel's place, so a pixel is put together
        // by OR alone.
        red[i] = ((i * tr) >> 8) << 16;
        green[i] = ((i * tg) >> 8) << 8;
        blue[i] = (i * tb) >> 8;
    }
    for (int32_t y = rect.top; y < rect.bottom; ++y) {
        uint32_t* row = PixelPtr(0, y);
        for (int32_t x = rect.left; x < rect.right; ++x) {
            const uint32_t p = row[x];
            // The weights 3, 4 and 1 add up to 8, so the grey never exceeds 255 and is a valid
            // table index; pure red gives 765 >> 3 = 95.
            const uint32_t g = (3 * ChR(p) + 4 * ChG(p) + ChB(p)) >> 3;
            // The pixel keeps its own alpha; the alpha of the tone colour plays no part.
            row[x] = (p & 0xFF000000u) | red[g] | green[g] | blue[g];
        }
    }
}

void TBitmap32::Tone(uint32_t colour) {
    ToneRect(TRect(0, 0, width_, height_), colour);
}
