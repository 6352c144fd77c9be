/*
 * Keeps a list of chip sprites placed relative to one origin, and measures, invalidates, draws or
 * hands them to a layer container as one object. The character adds zoom and a colour on top: its
 * Draw writes these into each chip for the length of one draw and then puts the chip back, so the
 * stored chips stay in unscaled, group-relative coordinates. The local rectangle is computed
 * afresh from the chips on every call, and size, zoom and alignment derive from it. The record
 * loaders resize the list first and then fill it.
 */
#include "graphics/sprites/spd_character.h"

#include <algorithm>

#include "graphics/display/layer_container.h"
#include "graphics/pixels/pixel_rules.h"

namespace {

// v x f truncated toward zero, held to the int32 range (NaN gives 0).
int32_t ScaleTruncated(int32_t v, float f) {
    // Double holds every int32 exactly, which float does not beyond 2^24. For example -3 x 1.5 =
    // -4.5 gives -4.
    return TruncateToInt32(static_cast<double>(v) * static_cast<double>(f));
}

// A chip's state that a character's draw changes and puts back.
struct SavedChip {
    explicit SavedChip(const TChipSprite& chip)
        : position(chip.GetPosition()),
          width(chip.GetDestWidth()),
          height(chip.GetDestHeight()),
          flag(chip.GetFlag()),
          modulation(chip.GetModulation()) {}
    // The size is written back only when the draw changed it, which is the zoomed case.
    void Restore(TChipSprite& chip, bool sized) const {
        chip.SetPosition(position);
        if (sized) chip.SetDestSize(width, height);
        chip.SetFlag(flag);
        chip.SetModulation(modulation);
    }

    TPoint position;
    int32_t width;
    int32_t height;
    uint32_t flag;
    uint32_t modulation;
};

}  // namespace

// ---- TChipGroup ----------------------------------------------------------------------------------

void TChipGroup::Invalidate() {
    // The chips' rectangles are relative to the group's origin; the base class moves them to it.
    for (const TChipSprite& chip : chips_) TGraphicObject::InvalidateRect(chip.GetRect());
}

// A rectangle (0, 0)-(10, 10) with a chip at (30, 5) becomes (30, 5)-(40, 15) before the base
// class adds the group's position.
void TChipGroup::InvalidateRect(const TRect& rect) {
    for (const TChipSprite& chip : chips_) {
        const int32_t x = chip.GetX();
        const int32_t y = chip.GetY();
        TGraphicObject::InvalidateRect(TRect::FromEdges(AddClamped(rect.left, x), AddClamped(rect.top, y),
                                                        AddClamped(rect.right, x),
                                                        AddClamped(rect.bottom, y)));
    }
}

TPoint TChipGroup::GetSize() const {
    const TRect local = GetLocalRect();
    return TPoint(local.Width(), local.Height());
}

TRect TChipGroup::GetLocalRect() const {
    // Starting from zero keeps the origin inside: one chip at (10, 5) sized 20 x 10 gives (0,
    // 0)-(30, 15). The sums are 64-bit so that position plus size cannot wrap before the clamp.
    int64_t left = 0, top = 0, right = 0, bottom = 0;
    for (const TChipSprite& chip : chips_) {
        const int64_t x = chip.GetX();
        const int64_t y = chip.GetY();
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x + chip.GetWidth());
        bottom = std::max(bottom, y + chip.GetHeight());
    }
    return TRect::FromEdges(ClampToInt32(left), ClampToInt32(top), ClampToInt32(right), ClampToInt32(bottom));
}

int32_t TChipGroup::ResolveX(int32_t v, int32_t extent) const {
    if (!IsAlignCode(v)) return v;
    // If the alignment gives 100 and the local left is -8, the origin goes to 108, which puts the
    // leftmost chip edge at 100.
    return ClampToInt32(static_cast<int64_t>(ResolveAlign(v, extent, GetWidth())) - GetLocalRect().left);
}

int32_t TChipGroup::ResolveY(int32_t v, int32_t extent) const {
    if (!IsAlignCode(v)) return v;
    return ClampToInt32(static_cast<int64_t>(ResolveAlign(v, extent, GetHeight())) - GetLocalRect().top);
}

void TChipGroup::Draw(TBitmap32& target) {
    if (!IsVisible()) return;
    for (TChipSprite& chip : chips_) chip.DrawAt(target, GetX(), GetY());
}

// The container receives pointers to elements of chips_, which stay valid only while those chips
// exist; shrinking the list destroys the surplus ones. The group's position is not added here.
void TChipGroup::AddChipsFront(TLayerContainer& container, int32_t layer) {
    for (TChipSprite& chip : chips_)
        container.AddFrontTo(ClampToInt32(int64_t{layer} + chip.GetDepth()), &chip);
}

void TChipGroup::AddChipsBack(TLayerContainer& container, int32_t layer) {
    for (TChipSprite& chip : chips_)
        container.AddBackTo(ClampToInt32(int64_t{layer} + chip.GetDepth()), &chip);
}

// ---- TSpdCharacter -------------------------------------------------------------------------------

TPoint TSpdCharacter::GetSize() const {
    const TRect local = GetLocalRect();
    return TPoint(ScaleTruncated(local.Width(), zoomX_), ScaleTruncated(local.Height(), zoomY_));
}

void TSpdCharacter::SetSize(int32_t width, int32_t height) {
    const TRect local = GetLocalRect();
    // A local width of 40 and a requested 60 give zoom 1.5. The zero test avoids a division by
    // zero.
    zoomX_ = local.Width() != 0 ? static_cast<float>(width) / static_cast<float>(local.Width()) : 0.0f;
    zoomY_ = local.Height() != 0 ? static_cast<float>(height) / static_cast<float>(local.Height()) : 0.0f;
}

void TSpdCharacter::Scale(float fx, float fy) {
    zoomX_ = fx;
    zoomY_ = fy;
}

void TSpdCharacter::Draw(TBitmap32& target) {
    if (!IsVisible() || (color_ >> 24) == 0) return;
    const bool zoomed = zoomX_ != 1.0f || zoomY_ != 1.0f;
    // With no zoom and opaque white there is nothing to write into the chips, so the plain group
    // draw is enough.
    if (!zoomed && color_ == 0xFFFFFFFFu) {
        TChipGroup::Draw(target);
        return;
    }
    for (TChipSprite& chip : chips_) {
        const SavedChip saved(chip);
        if (zoomed) {
            // Computed from the saved position: x 15 at zoom 1.5 truncates to 22, and a group at
            // 100 puts the chip at 122. The group's own position is not scaled.
            chip.SetPosition(ClampToInt32(int64_t{ScaleTruncated(saved.position.x, zoomX_)} + GetX()),
                             ClampToInt32(int64_t{ScaleTruncated(saved.position.y, zoomY_)} + GetY()));
            chip.SetDestSize(ScaleTruncated(saved.width, zoomX_), ScaleTruncated(saved.height, zoomY_));
        } else {
            chip.SetPosition(ClampToInt32(int64_t{saved.position.x} + GetX()),
                             ClampToInt32(int64_t{saved.position.y} + GetY()));
        }
        chip.SetFlag(chip.GetFlag() | TSurfaceSprite::kTint);
        // Opacity is the top byte of the colour, so it reaches the chips through this same
        // product.
        chip.SetModulation(Modulate(saved.modulation, color_));
        chip.Draw(target);
        saved.Restore(chip, zoomed);
    }
}

std::unique_ptr<TGraphicObject> TSpdCharacter::Clone() const {
    auto copy = std::make_unique<TSpdCharacter>();
    // The casts select the base class assignment, which leaves out zoom, colour and the sub-blend
    // field.
    static_cast<TChipGroup&>(*copy) = static_cast<const TChipGroup&>(*this);
    return copy;
}

void TSpdCharacter::SetSubBlend(uint32_t code) {
    subBlend_ = static_cast<int32_t>(code);
    // Reaches only the chips present now; chips added by a later resize start with default state.
    for (TChipSprite& chip : chips_) chip.SetSubBlend(code);
}

void TSpdCharacter::SetMask(TMaskTable* mask) {
    for (TChipSprite& chip : chips_) chip.SetMask(mask);
}

void TSpdCharacter::SetColorRGB(uint32_t r, uint32_t g, uint32_t b) {
    // Each channel is cut to its low 8 bits, so 256 becomes 0. Colour 0x80FFFFFF with (255, 128,
    // 0) becomes 0x80FF8000.
    color_ = (color_ & 0xFF000000u) | ((r & 0xFF) << 16) | ((g & 0xFF) << 8) | (b & 0xFF);
}

bool TSpdCharacter::SetChipsDepthSrc(const TChipPlaceDepthSrc* records, TTextureSet& set) {
    // Resizing first ties the loop bound to the record count, so the ending record is never
    // loaded. A null table empties the list.
    ResizeChips(CountRecords(records));
    for (size_t i = 0; i < chips_.size(); ++i) chips_[i].LoadPlaceDepthSrcRec(records[i], set);
    return true;
}

bool TSpdCharacter::SetChipsDepth(const TChipPlaceDepth* records, TTextureSet& set) {
    ResizeChips(CountRecords(records));
    for (size_t i = 0; i < chips_.size(); ++i) chips_[i].LoadPlaceDepthRec(records[i], set);
    return true;
}

bool TSpdCharacter::SetChipsSrc(const TChipPlaceSrc* records, TTextureSet& set) {
    ResizeChips(CountRecords(records));
    for (size_t i = 0; i < chips_.size(); ++i) chips_[i].LoadPlaceSrcRec(records[i], set);
    return true;
}

bool TSpdCharacter::SetChips(const TChipPlace* records, TTextureSet& set) {
    ResizeChips(CountRecords(records));
    for (size_t i = 0; i < chips_.size(); ++i) chips_[i].LoadPlaceRec(records[i], set);
    return true;
}
