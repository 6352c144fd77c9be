/*
 * Keeps pixel surfaces in ordinary memory and carries out mode setting, flips, stretched blits,
 * keyed copies and fills on them. In exclusive use the calls run SetCooperativeLevel,
 * SetDisplayMode, CreateFlipChain, then Flip; in a window, CreatePrimary makes a primary without
 * pixels and Blit presents its source directly. Both routes end in Show, which converts the
 * picture to xRGB and hands it to PresentFrame. Surfaces register with the backend that made them,
 * so it can mark them lost together, and drawing on a lost surface is refused until Restore. Many
 * steps first ask Check, whose refusal is returned before any state changes.
 */
#include "platform/display/display.h"

#include <algorithm>
#include <cstring>

#include "platform/window/window_backend.h"

namespace platform {
namespace {

// Depths round up to whole bytes, so 15 bits take 2 bytes and 24 take 3; depths of 8 or fewer take
// one.
int32_t BytesPerPixel(const PixelFormat& format) {
    return format.bits > 8 ? (format.bits + 7) / 8 : 1;
}

// A channel of `mask` widened to 8 bits: its top bits repeated into the low ones.
uint32_t Channel(uint32_t value, uint32_t mask) {
    // An absent channel reads as 0, and the bit count below must not see a zero mask because
    // __builtin_ctz(0) is undefined.
    if (mask == 0) return 0;
    const int shift = __builtin_ctz(mask);
    const int width = __builtin_popcount(mask >> shift);
    uint32_t v = (value & mask) >> shift;
    // Wide channels keep their top 8 bits, so a 10-bit value loses its lowest 2.
    if (width >= 8) return v >> (width - 8);
    uint32_t wide = 0;
    // Repeats the value until at least 8 bits are filled, then drops the surplus low bits. The
    // 5-bit value 10110 becomes 1011010110, total is 10, and shifting right by 2 gives 10110101.
    // Full intensity therefore widens to 255 rather than 248.
    for (int filled = 0; filled < 8; filled += width) wide = (wide << width) | v;
    const int total = ((8 + width - 1) / width) * width;
    return (wide >> (total - 8)) & 0xFF;
}

// Assembles the pixel lowest byte first, one byte at a time, so a 3-byte pixel at the end of a
// buffer is read without touching a fourth byte and alignment does not matter.
uint32_t ReadRaw(const uint8_t* pixel, int32_t bytes) {
    uint32_t value = 0;
    for (int32_t i = 0; i < bytes; ++i) value |= static_cast<uint32_t>(pixel[i]) << (8 * i);
    return value;
}

// The inverse of ReadRaw: bits of the value above the pixel's size are dropped.
void WriteRaw(uint8_t* pixel, int32_t bytes, uint32_t value) {
    for (int32_t i = 0; i < bytes; ++i) pixel[i] = static_cast<uint8_t>(value >> (8 * i));
}

// The rectangle cut to (0, 0, width, height); may come out empty.
Rect Cut(const Rect& rect, int32_t width, int32_t height) {
    // A rectangle wholly outside comes out with right below left or bottom below top, so callers
    // must loop with < or test for sizes <= 0.
    return {std::max(rect.left, 0), std::max(rect.top, 0), std::min(rect.right, width),
            std::min(rect.bottom, height)};
}

}  // namespace

// Depths of 8 bits or fewer come out as 0, as does a null pixel; the top byte of the result stays
// 0.
uint32_t PixelToArgb(const PixelFormat& format, const uint8_t* pixel) {
    if (format.bits <= 8 || !pixel) return 0;
    const uint32_t raw = ReadRaw(pixel, BytesPerPixel(format));
    return (Channel(raw, format.red) << 16) | (Channel(raw, format.green) << 8) | Channel(raw, format.blue);
}

// The result is packed, width pixels per row with no padding, while source rows are found by
// pitch. Pitch is rounded up to a multiple of 4: three 24-bit pixels take 9 bytes, but the next
// row starts at 12.
std::vector<uint32_t> SurfaceToArgb(const DisplaySurface& surface) {
    const int32_t width = surface.Width();
    const int32_t height = surface.Height();
    std::vector<uint32_t> argb(static_cast<size_t>(width) * static_cast<size_t>(height));
    const PixelFormat& format = surface.Format();
    const int32_t bytes = BytesPerPixel(format);
    uint32_t* out = argb.data();
    // Every frame passes through here, so the usual formats take short cuts: 32-bit pixels already
    // laid out as xRGB keep their colour bits, and 16-bit pixels go through a table of all 65536
    // values built once per frame.
    if (bytes == 4 && format.red == 0xFF0000 && format.green == 0xFF00 && format.blue == 0xFF) {
        for (int32_t y = 0; y < height; ++y) {
            const uint8_t* row = surface.Bytes() + static_cast<size_t>(y) * surface.Pitch();
            std::memcpy(out, row, static_cast<size_t>(width) * 4);
            // Clears the unused top byte so this short cut gives the same values as PixelToArgb.
            for (int32_t x = 0; x < width; ++x) out[x] &= 0x00FFFFFF;
            out += width;
        }
        return argb;
    }
    // The table costs 65536 conversions, so it only pays for larger pictures: 640x480 has 307200
    // pixels and uses it, 256x256 has exactly 65536 and does not.
    if (bytes == 2 && static_cast<size_t>(width) * static_cast<size_t>(height) > 65536) {
        std::vector<uint32_t> table(65536);
        for (uint32_t v = 0; v < 65536; ++v) {
            // Low byte first, matching both ReadRaw and the index built from the row bytes below.
            const uint8_t pixel[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
            table[v] = PixelToArgb(format, pixel);
        }
        for (int32_t y = 0; y < height; ++y) {
            const uint8_t* row = surface.Bytes() + static_cast<size_t>(y) * surface.Pitch();
            for (int32_t x = 0; x < width; ++x) out[x] = table[row[2 * x] | (row[2 * x + 1] << 8)];
            out += width;
        }
        return argb;
    }
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = surface.Bytes() + static_cast<size_t>(y) * surface.Pitch();
        for (int32_t x = 0; x < width; ++x) out[x] = PixelToArgb(format, row + x * bytes);
        out += width;
    }
    return argb;
}

// ---- DisplaySurface ----------------------------------------------------------------------------

DisplaySurface::DisplaySurface(DisplayBackend& owner, Kind kind, int32_t width, int32_t height,
                               const PixelFormat& format, bool videoMemory)
    : owner_(owner),
      kind_(kind),
      width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      pitch_(((width_ * BytesPerPixel(format)) + 3) & ~3),
      format_(format),
      videoMemory_(videoMemory),
      bytes_(static_cast<size_t>(pitch_) * static_cast<size_t>(height_)) {
    // The backend keeps this raw address until the destructor takes it back, so a surface must not
    // change address and the backend must outlive it.
    owner_.Register(this);
}

DisplaySurface::~DisplaySurface() {
    // Destroys the back buffers first; each one unregisters itself while the primary is still
    // whole.
    chain_.clear();
    owner_.Unregister(this);
}

// The lost test comes before Busy because Busy uses up one pending refusal per call. The pointer
// handed out belongs to the memory, not the surface: after a Flip the same address is the memory
// of another surface in the chain, so lock again after flipping.
DisplayResult DisplaySurface::Lock(uint8_t** bits, int32_t* pitch) {
    if (lost_) return DisplayResult::SurfaceLost;
    if (owner_.Busy()) return DisplayResult::StillDrawing;
    if (bits) *bits = bytes_.data();
    if (pitch) *pitch = pitch_;
    locked_ = true;
    return DisplayResult::Ok;
}

DisplayResult DisplaySurface::Unlock() {
    if (!locked_) return DisplayResult::Failed;
    locked_ = false;
    return DisplayResult::Ok;
}

DisplayResult DisplaySurface::Restore() {
    // Asked first, so a refused restore leaves the surface lost and its bytes untouched.
    if (const DisplayResult refused = owner_.Check(DisplayBackend::Step::Restore);
        refused != DisplayResult::Ok)
        return refused;
    // Only a surface that was really lost is blanked; restoring a sound one keeps its picture.
    if (lost_) std::fill(bytes_.begin(), bytes_.end(), uint8_t{0});
    lost_ = false;
    // A flip chain is restored as one.
    for (auto& back : chain_) back->lost_ = false;
    return DisplayResult::Ok;
}

// ---- DisplayBackend ----------------------------------------------------------------------------

DisplayBackend::~DisplayBackend() = default;

void DisplayBackend::Register(DisplaySurface* surface) {
    surfaces_.push_back(surface);
}

void DisplayBackend::Unregister(DisplaySurface* surface) {
    surfaces_.erase(std::remove(surfaces_.begin(), surfaces_.end(), surface), surfaces_.end());
}

// Asking changes the answer: with stillDrawing_ at 2, the next two calls return true and the third
// returns false. An operation should therefore call this once.
bool DisplayBackend::Busy() {
    if (stillDrawing_ <= 0) return false;
    --stillDrawing_;
    return true;
}

// Back buffers register themselves like other surfaces, so a whole flip chain is lost together.
void DisplayBackend::LoseSurfaces() {
    for (DisplaySurface* surface : surfaces_) surface->MarkLost();
}

// Meant for the surface being drawn to. Blits test their source's lost_ flag separately, so that
// one operation does not call Busy twice.
DisplayResult DisplayBackend::Usable(DisplaySurface& surface) {
    if (surface.lost_) return DisplayResult::SurfaceLost;
    if (Busy()) return DisplayResult::StillDrawing;
    return DisplayResult::Ok;
}

DisplayResult DisplayBackend::SetCooperativeLevel(WindowHandle window, bool exclusive) {
    if (const DisplayResult refused = Check(Step::CooperativeLevel); refused != DisplayResult::Ok)
        return refused;
    // The window and the exclusive flag are recorded only after this succeeds, so a refusal leaves
    // the previous level in force.
    if (const DisplayResult refused = ApplyCooperativeLevel(window, exclusive); refused != DisplayResult::Ok)
        return refused;
    window_ = window;
    exclusive_ = exclusive;
    // Leaving exclusive use gives the desktop its own mode back.
    if (!exclusive) RestoreDisplayMode();
    return DisplayResult::Ok;
}

DisplayResult DisplayBackend::SetDisplayMode(int32_t width, int32_t height, int32_t bits) {
    // A mode can be set only after SetCooperativeLevel has granted exclusive use.
    if (!exclusive_) return DisplayResult::Failed;
    if (const DisplayResult refused = Check(Step::SetMode); refused != DisplayResult::Ok) return refused;
    const std::vector<DisplayMode> modes = EnumModes();
    // Size and depth must match a listed mode exactly; there is no fallback to a near one.
    const bool listed = std::any_of(modes.begin(), modes.end(), [&](const DisplayMode& m) {
        return m.width == width && m.height == height && m.bits == bits;
    });
    if (!listed) return DisplayResult::UnsupportedMode;
    const DisplayMode mode{width, height, bits, 0};
    if (const DisplayResult refused = ApplyDisplayMode(mode); refused != DisplayResult::Ok) return refused;
    // Recorded only once applied, since CreateFlipChain takes its surface size and depth from
    // here.
    mode_ = mode;
    modeSet_ = true;
    return DisplayResult::Ok;
}

void DisplayBackend::RestoreDisplayMode() {
    // With no mode set there is nothing to undo, so repeated calls are harmless. mode_ keeps its
    // old values afterwards; modeSet_ alone tells whether they count.
    if (!modeSet_) return;
    modeSet_ = false;
    ApplyDesktopMode();
}

DisplayResult DisplayBackend::CreateFlipChain(int32_t backBuffers, std::unique_ptr<DisplaySurface>* primary) {
    if (!primary || !modeSet_ || backBuffers < 1) return DisplayResult::Failed;
    if (const DisplayResult refused = Check(Step::CreatePrimary); refused != DisplayResult::Ok)
        return refused;
    // A longer chain needs a second permission; a refusal at either check leaves *primary as it
    // was.
    if (backBuffers >= 2) {
        if (const DisplayResult refused = Check(Step::CreateFlipChainOf2); refused != DisplayResult::Ok)
            return refused;
    }
    PixelFormat format;
    // Default channel masks, used when the desktop has a different depth. A depth without a case
    // gets zero masks, which convert to black.
    switch (mode_.bits) {
        case 16:
            format = {16, 0xF800, 0x07E0, 0x001F};
            break;
        case 24:
            format = {24, 0xFF0000, 0xFF00, 0xFF};
            break;
        case 32:
            format = {32, 0xFF0000, 0xFF00, 0xFF};
            break;
        default:
            format = {mode_.bits, 0, 0, 0};
            break;
    }
    // A desktop format of the asked depth is the card's own layout; use it for the chain.
    if (const PixelFormat desktop = DesktopFormat(); desktop.bits == mode_.bits) format = desktop;
    // The chain is built completely before it is handed over. The primary owns its back buffers,
    // and they share its size and format, which lets Flip exchange their memory.
    auto made = std::make_unique<DisplaySurface>(*this, DisplaySurface::Kind::Primary, mode_.width,
                                                 mode_.height, format, true);
    for (int32_t i = 0; i < backBuffers; ++i)
        made->chain_.push_back(std::make_unique<DisplaySurface>(*this, DisplaySurface::Kind::BackBuffer,
                                                                mode_.width, mode_.height, format, true));
    *primary = std::move(made);
    return DisplayResult::Ok;
}

DisplayResult DisplayBackend::AttachedBackBuffer(DisplaySurface& primary, DisplaySurface** back) {
    if (!back || primary.chain_.empty()) return DisplayResult::Failed;
    if (const DisplayResult refused = Check(Step::AttachedBackBuffer); refused != DisplayResult::Ok)
        return refused;
    *back = primary.chain_.front().get();
    // The caller only borrows this pointer; it dies with the primary. It stays valid across flips,
    // though the pixels behind it change.
    return DisplayResult::Ok;
}

DisplayResult DisplayBackend::CreatePrimary(std::unique_ptr<DisplaySurface>* primary) {
    // Blit recognises this kind of primary by its width of 0.
    if (!primary) return DisplayResult::Failed;
    if (const DisplayResult refused = Check(Step::CreatePrimary); refused != DisplayResult::Ok)
        return refused;
    // The window's picture has no memory of its own: a blit into it shows the source.
    *primary =
        std::make_unique<DisplaySurface>(*this, DisplaySurface::Kind::Primary, 0, 0, DesktopFormat(), true);
    return DisplayResult::Ok;
}

DisplayResult DisplayBackend::CreateOffScreen(int32_t width, int32_t height, bool videoMemory,
                                              std::unique_ptr<DisplaySurface>* surface) {
    if (!surface || width <= 0 || height <= 0) return DisplayResult::Failed;
    // Video and system memory differ here only in the permission asked and the flag stored; the
    // pixels are held the same way.
    const Step step = videoMemory ? Step::CreateOffScreenVideo : Step::CreateOffScreenSystem;
    if (const DisplayResult refused = Check(step); refused != DisplayResult::Ok) return refused;
    *surface = std::make_unique<DisplaySurface>(*this, DisplaySurface::Kind::OffScreen, width, height,
                                                DesktopFormat(), videoMemory);
    return DisplayResult::Ok;
}

DisplayResult DisplayBackend::CreateClipper() {
    if (const DisplayResult refused = Check(Step::CreateClipper); refused != DisplayResult::Ok)
        return refused;
    // Starting afresh also drops the earlier window and attachment, so both must be set again.
    clipper_ = ClipperState{true, nullptr, false};
    return DisplayResult::Ok;
}

DisplayResult DisplayBackend::SetClipperWindow(WindowHandle window) {
    // The clipper must exist first, but its window and its attachment may be set in either order;
    // Blit uses it only when both are present.
    if (!clipper_.made) return DisplayResult::Failed;
    if (const DisplayResult refused = Check(Step::ClipperWindow); refused != DisplayResult::Ok)
        return refused;
    clipper_.window = window;
    return DisplayResult::Ok;
}

DisplayResult DisplayBackend::AttachClipper(DisplaySurface& primary) {
    if (!clipper_.made || primary.GetKind() != DisplaySurface::Kind::Primary) return DisplayResult::Failed;
    if (const DisplayResult refused = Check(Step::AttachClipper); refused != DisplayResult::Ok)
        return refused;
    clipper_.attached = true;
    return DisplayResult::Ok;
}

void DisplayBackend::DetachClipper(DisplaySurface&) {
    // The clipper and its window are kept, so attaching again resumes with the same window.
    clipper_.attached = false;
}

DisplayResult DisplayBackend::Flip(DisplaySurface& primary) {
    if (primary.GetKind() != DisplaySurface::Kind::Primary || primary.chain_.empty())
        return DisplayResult::Failed;
    if (const DisplayResult state = Usable(primary); state != DisplayResult::Ok) return state;
    // The whole chain is checked before any memory moves, so a refusal leaves the pictures in
    // place.
    for (auto& back : primary.chain_)
        if (back->lost_) return DisplayResult::SurfaceLost;
    // The surfaces keep their identities; their memory moves one step along the chain.
    std::vector<uint8_t> shown = std::move(primary.bytes_);
    // With two back buffers, contents A (primary), B, C become B, C, A: the old front picture ends
    // up in the last buffer. Moving the vectors exchanges buffers without copying pixels.
    primary.bytes_ = std::move(primary.chain_.front()->bytes_);
    for (size_t i = 0; i + 1 < primary.chain_.size(); ++i)
        primary.chain_[i]->bytes_ = std::move(primary.chain_[i + 1]->bytes_);
    primary.chain_.back()->bytes_ = std::move(shown);
    // Must follow the moves, because the primary now holds the picture to be shown.
    Show(window_, primary, PresentKind::Flip, {0, 0, primary.Width(), primary.Height()});
    return DisplayResult::Ok;
}

DisplayResult DisplayBackend::Blit(DisplaySurface& target, const Rect* targetRect, DisplaySurface& source,
                                   PresentKind kind) {
    if (const DisplayResult state = Usable(target); state != DisplayResult::Ok) return state;
    if (source.lost_) return DisplayResult::SurfaceLost;
    if (const DisplayResult refused = Check(Step::Blit); refused != DisplayResult::Ok) return refused;
    // Such a primary has no pixels to copy into, so the blit becomes a presentation of the source.
    const bool windowed = target.GetKind() == DisplaySurface::Kind::Primary && target.Width() == 0;
    if (windowed) {
        // The window's picture is the source itself; the clipper keeps it inside the window.
        const Rect whole{0, 0, source.Width(), source.Height()};
        // The clipper's window wins when it is attached and has one; otherwise the
        // cooperative-level window is used.
        Show(clipper_.attached && clipper_.window ? clipper_.window : window_, source, kind,
             targetRect ? *targetRect : whole);
        return DisplayResult::Ok;
    }
    // Pixels are copied as raw bytes with no conversion, so the layouts must be equal.
    if (!(target.Format() == source.Format())) return DisplayResult::Failed;
    const Rect area = targetRect ? *targetRect : Rect{0, 0, target.Width(), target.Height()};
    // An empty blit counts as success, and returning here also keeps the scaling below from
    // dividing by zero.
    if (area.Width() <= 0 || area.Height() <= 0 || source.Width() <= 0 || source.Height() <= 0)
        return DisplayResult::Ok;
    // Only the loops use the cut rectangle; scaling still measures from the uncut area, so a
    // target partly off the surface shows the right part. With a source 4 wide and an area from -4
    // to 4, x = 0 reads source column (0 + 4) * 4 / 8 = 2.
    const Rect cut = Cut(area, target.Width(), target.Height());
    const int32_t bytes = BytesPerPixel(target.Format());
    for (int32_t y = cut.top; y < cut.bottom; ++y) {
        // Nearest-row sampling, rounding down; 64 bits keep the product from overflowing.
        const int64_t sy = (static_cast<int64_t>(y - area.top) * source.Height()) / area.Height();
        const uint8_t* from = source.bytes_.data() + sy * source.Pitch();
        uint8_t* to = target.bytes_.data() + static_cast<size_t>(y) * target.Pitch();
        for (int32_t x = cut.left; x < cut.right; ++x) {
            const int64_t sx = (static_cast<int64_t>(x - area.left) * source.Width()) / area.Width();
            std::memcpy(to + x * bytes, from + sx * bytes, static_cast<size_t>(bytes));
        }
    }
    // Drawing on a primary with its own memory is presented at once, whole; other targets only
    // change in memory.
    if (target.GetKind() == DisplaySurface::Kind::Primary)
        Show(window_, target, kind, {0, 0, target.Width(), target.Height()});
    return DisplayResult::Ok;
}

// Copies without scaling and only changes memory: unlike Blit, it does not present a primary
// target.
DisplayResult DisplayBackend::BlitFast(DisplaySurface& target, int32_t x, int32_t y, DisplaySurface& source,
                                       const Rect& sourceRect, uint32_t flags) {
    if (const DisplayResult state = Usable(target); state != DisplayResult::Ok) return state;
    if (source.lost_) return DisplayResult::SurfaceLost;
    if (!(target.Format() == source.Format())) return DisplayResult::Failed;
    const bool sourceKeyed = (flags & kBlitFastSourceColorKey) != 0;
    const bool destKeyed = (flags & kBlitFastDestColorKey) != 0;
    // A keyed copy is refused when the surface concerned has no key set, before the optionals are
    // read below.
    if ((sourceKeyed && !source.sourceKey_) || (destKeyed && !target.destKey_)) return DisplayResult::Failed;
    Rect from = Cut(sourceRect, source.Width(), source.Height());
    // Move the source rectangle's cut over to the target, then cut there too.
    x += from.left - sourceRect.left;
    // If the source rectangle starts at -3 and y is 10, the cut starts at 0 and y becomes 13, so
    // the remaining pixels land where they would have without the cut.
    y += from.top - sourceRect.top;
    const Rect to = Cut({x, y, x + from.Width(), y + from.Height()}, target.Width(), target.Height());
    if (to.Width() <= 0 || to.Height() <= 0) return DisplayResult::Ok;
    // The same correction the other way: for x = -5 the target starts at 0 and the source skips 5
    // columns.
    from.left += to.left - x;
    from.top += to.top - y;
    const int32_t bytes = BytesPerPixel(target.Format());
    // Keys compare the pixel's own bytes.
    const uint32_t mask = bytes >= 4 ? 0xFFFFFFFFu : (1u << (8 * bytes)) - 1;
    for (int32_t row = 0; row < to.Height(); ++row) {
        uint8_t* out =
            target.bytes_.data() + static_cast<size_t>(to.top + row) * target.Pitch() + to.left * bytes;
        const uint8_t* in =
            source.bytes_.data() + static_cast<size_t>(from.top + row) * source.Pitch() + from.left * bytes;
        // Without keys a row can be copied in one piece.
        if (!sourceKeyed && !destKeyed) {
            std::memcpy(out, in, static_cast<size_t>(to.Width()) * bytes);
            continue;
        }
        for (int32_t i = 0; i < to.Width(); ++i, in += bytes, out += bytes) {
            // Source pixels equal to the source key are left out, and the target is overwritten
            // only where it holds the destination key; with both flags a pixel must pass both
            // tests. Key bits beyond the pixel are masked off, so on a 16-bit surface 0x12345678
            // compares as 0x5678. Four-byte pixels need their own mask because shifting a 32-bit
            // value by 32 is undefined.
            if (sourceKeyed && ReadRaw(in, bytes) == (*source.sourceKey_ & mask)) continue;
            if (destKeyed && ReadRaw(out, bytes) != (*target.destKey_ & mask)) continue;
            std::memcpy(out, in, static_cast<size_t>(bytes));
        }
    }
    return DisplayResult::Ok;
}

DisplayResult DisplayBackend::Fill(DisplaySurface& target, const Rect* rect, uint32_t raw) {
    if (const DisplayResult state = Usable(target); state != DisplayResult::Ok) return state;
    if (const DisplayResult refused = Check(Step::Fill); refused != DisplayResult::Ok) return refused;
    // The raw value is already in the target's pixel layout. A rectangle outside the target cuts
    // to nothing and still returns Ok.
    const Rect area =
        Cut(rect ? *rect : Rect{0, 0, target.Width(), target.Height()}, target.Width(), target.Height());
    const int32_t bytes = BytesPerPixel(target.Format());
    for (int32_t y = area.top; y < area.bottom; ++y) {
        uint8_t* row = target.bytes_.data() + static_cast<size_t>(y) * target.Pitch();
        for (int32_t x = area.left; x < area.right; ++x) WriteRaw(row + x * bytes, bytes, raw);
    }
    return DisplayResult::Ok;
}

void DisplayBackend::Show(WindowHandle window, const DisplaySurface& picture, PresentKind, const Rect&) {
    // With no window, or a picture without pixels, presenting is silently skipped, so Flip and
    // Blit still report Ok.
    if (!window || picture.Width() <= 0 || picture.Height() <= 0) return;
    const std::vector<uint32_t> argb = SurfaceToArgb(picture);
    PresentFrame(window, argb.data(), picture.Width(), picture.Height(), picture.Width());
}

std::unique_ptr<DisplayBackend> CreateDisplayBackend() {
    // Any backend name other than this one gets the headless display.
    if (std::strcmp(Backend().Name(), "sdl") == 0) return CreateSdlDisplayBackend();
    return CreateHeadlessDisplayBackend();
}

}  // namespace platform
