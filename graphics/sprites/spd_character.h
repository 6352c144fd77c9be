#pragma once
// The characters of SPD sprite definitions. A TChipGroup is a group of chip sprites (pieces cut out
// of texture pictures) drawn together, each at its own position relative to the group's origin; a
// TSpdCharacter is one pose of an SPD definition: a chip group drawn with a common zoom, sub-blend,
// tint colour and opacity, and chip lists set up from tables of placement records.

#include <cstdint>
#include <deque>

#include "graphics/display/surface_sprite.h"
#include "graphics/sprites/texture_set.h"

class TLayerContainer;
class TMaskTable;

class TChipGroup : public TSpriteObject {
  public:
    TChipGroup() = default;
    TChipGroup(const TChipGroup&) = default;
    TChipGroup& operator=(const TChipGroup&) = default;
    ~TChipGroup() override = default;

    // Every chip's rectangle, placed at the group's position.
    void Invalidate() override;
    // Every chip invalidates the rectangle in its own coordinates: the rectangle moved by the chip's
    // position, placed at the group's position (as Invalidate places the chips' rectangles).
    void InvalidateRect(const TRect& rect) override;
    TPoint GetSize() const override;
    // The smallest rectangle holding (0, 0) and every chip's rectangle (position and size).
    TRect GetLocalRect() const override;
    // The group's size follows from its chips.
    void SetSize(int32_t /*width*/, int32_t /*height*/) override {}
    // An align code is resolved against the own size and then moved by the local rectangle's left
    // (top), since the group's origin need not be its top-left corner; plain values pass unchanged.
    int32_t ResolveX(int32_t v, int32_t extent) const override;
    int32_t ResolveY(int32_t v, int32_t extent) const override;
    // When visible: every chip, in order, moved by the group's position.
    void Draw(TBitmap32& target) override;
    int16_t GetKind() const override { return kKindSpdCharacterBase; }
    void SetMask(TMaskTable* /*mask*/) override {}

    // Every chip into the container at layer + the chip's depth, at the front or the back.
    virtual void AddChipsFront(TLayerContainer& container, int32_t layer);
    virtual void AddChipsBack(TLayerContainer& container, int32_t layer);

    std::deque<TChipSprite>& GetChips() { return chips_; }
    const std::deque<TChipSprite>& GetChips() const { return chips_; }

  protected:
    std::deque<TChipSprite> chips_;
};

class TSpdCharacter : public TChipGroup {
  public:
    TSpdCharacter() = default;
    TSpdCharacter(const TSpdCharacter&) = default;
    TSpdCharacter& operator=(const TSpdCharacter&) = default;
    ~TSpdCharacter() override = default;

    // The local rectangle's width and height times the zoom, truncated toward zero.
    TPoint GetSize() const override;
    void SetSize(const TPoint& size) override { SetSize(size.x, size.y); }
    // The zoom that gives the size (0 for an axis whose local extent is 0).
    void SetSize(int32_t width, int32_t height) override;
    void Scale(float fx, float fy) override;
    // Nothing when invisible or fully transparent; otherwise the chips with the zoom, tinted by the
    // colour (each chip's modulation times the colour, channel by channel). Every chip is put back as
    // it was afterwards.
    void Draw(TBitmap32& target) override;
    int16_t GetKind() const override { return kKindSpdCharacter; }
    // The chip group part (visibility, depth, position, blend, chips) with the character's own fields
    // at their defaults.
    std::unique_ptr<TGraphicObject> Clone() const override;
    uint32_t GetCaps() const override { return kCaps; }
    uint32_t GetSubBlend() const override { return static_cast<uint32_t>(subBlend_); }
    // Also every chip's sub-blend.
    void SetSubBlend(uint32_t code) override;
    uint32_t GetOpacity() const override { return color_ >> 24; }
    void SetOpacity(uint32_t value) override { color_ = (color_ & 0x00FFFFFFu) | (value << 24); }
    void SetMask(TMaskTable* mask) override;

    virtual float GetZoomX() const { return zoomX_; }
    virtual float GetZoomY() const { return zoomY_; }
    virtual uint32_t GetColor() const { return color_; }
    // The alpha byte is kept.
    virtual void SetColorRGB(uint32_t r, uint32_t g, uint32_t b);
    virtual void SetColor(uint32_t color) { color_ = color; }
    virtual void SetZoomX(float fx) { zoomX_ = fx; }
    virtual void SetZoomY(float fy) { zoomY_ = fy; }

    // Chip lists from record tables ended by a record whose name is null: the chip list takes the
    // table's length (new chips are default chips, surplus chips go, the others keep their state) and
    // chip i is loaded through the set and placed by record i. All answer true.
    virtual bool SetChipsDepthSrc(const TChipPlaceDepthSrc* records, TTextureSet& set);
    virtual bool SetChipsDepth(const TChipPlaceDepth* records, TTextureSet& set);
    virtual bool SetChipsSrc(const TChipPlaceSrc* records, TTextureSet& set);
    virtual bool SetChips(const TChipPlace* records, TTextureSet& set);

    // The same with each record's name a format filled with `args` (the same for every record). The
    // depth of depth records is not used: the chips are placed by position and source rectangle only.
    template <typename... Args>
    bool SetChipsSrcFmt(const TChipPlaceDepthSrc* records, TTextureSet& set, const Args&... args) {
        ResizeChips(CountRecords(records));
        for (size_t i = 0; i < chips_.size(); ++i) {
            const TChipPlaceDepthSrc& r = records[i];
            const TChipPlaceSrc place{r.name, r.x, r.y, r.srcX, r.srcY, r.srcW, r.srcH};
            chips_[i].LoadPlaceSrcFmt(set, place, args...);
        }
        return true;
    }
    template <typename... Args>
    bool SetChipsFmt(const TChipPlaceDepth* records, TTextureSet& set, const Args&... args) {
        ResizeChips(CountRecords(records));
        for (size_t i = 0; i < chips_.size(); ++i) {
            const TChipPlace place{records[i].name, records[i].x, records[i].y};
            chips_[i].LoadPlaceFmt(set, place, args...);
        }
        return true;
    }
    template <typename... Args>
    bool SetChipsSrcFmt(const TChipPlaceSrc* records, TTextureSet& set, const Args&... args) {
        ResizeChips(CountRecords(records));
        for (size_t i = 0; i < chips_.size(); ++i) chips_[i].LoadPlaceSrcFmt(set, records[i], args...);
        return true;
    }
    template <typename... Args>
    bool SetChipsFmt(const TChipPlace* records, TTextureSet& set, const Args&... args) {
        ResizeChips(CountRecords(records));
        for (size_t i = 0; i < chips_.size(); ++i) chips_[i].LoadPlaceFmt(set, records[i], args...);
        return true;
    }

  protected:
    // Records before the first with a null name; a null table has none.
    template <typename Record>
    static size_t CountRecords(const Record* records) {
        size_t count = 0;
        while (records && records[count].name) ++count;
        return count;
    }
    void ResizeChips(size_t count) { chips_.resize(count); }

  private:
    float zoomX_ = 1.0f;
    float zoomY_ = 1.0f;
    int32_t subBlend_ = 0;
    uint32_t color_ = 0xFFFFFFFFu;
};
