#pragma once
// Sprite states: the records behind the script-visible sprite layers. A state knows which sprite
// object it shows (a picture, an animation script or an SPD object), the values the script gave it
// (number, depth, visibility, fill colour and size, zoom, layout flags, position, sub-blend, blend)
// and owns its object: replacing or clearing the object gives the object's bank references back and
// deletes it.
//   gSpriteState: the base record.
//   gDwarfSprite: a state with a transition style (EStyle) and the transition running on it.
//   gSprite:      one of the 256 sprite slots of gGraphic, with the link word Connect that ties it to
//                 the message windows.
//   gBgSprite:    one part of the composed background: the current record (drawn) and the pending
//                 record (what the script asked for), which may share one object.
// AlignPlacement places a box against a rectangle or the stage by a layout code.
//
// Main thread only.

#include <cstdint>
#include <string>
#include <string_view>

#include "graphics/display/layer_container.h"
#include "graphics/pixels/geometry.h"

class GrDwarf;
class TSpriteObject;
class TStateArchive;

// Script warning for an image that cannot be loaded.
constexpr int32_t kWarningImageLoad = 0x1002;

class gSpriteState {
  public:
    // Flag bits read by the stage.
    static constexpr int32_t kFlagNoBlock = 1;   // a transition started on the state does not block
    static constexpr int32_t kFlagHold = 2;      // ... waits for the next transition without it
    static constexpr int32_t kFlagTakeOver = 4;  // ... ends by moving the object to the base slot
    static constexpr int32_t kFlagPercent = 8;   // sizes of the move and size commands in percent

    gSpriteState() = default;
    // A state owns its object, so states are not copied (two copies would delete one object twice);
    // the slot vectors are made at their final size.
    gSpriteState(const gSpriteState&) = delete;
    gSpriteState& operator=(const gSpriteState&) = delete;
    // Releases the object as ReleaseObject does.
    virtual ~gSpriteState();

    // Stores the reference; nothing is released or invalidated.
    virtual void SetObject(TSpriteObject* object) { object_ = object; }
    // Any value not at its default, or an object held.
    virtual bool IsChanged() const;
    virtual void SetNo(int32_t n) { No = n; }
    virtual void Empty() { ReleaseObject(); }
    // ReleaseObject, then every field to its default (Depth = No).
    virtual void Clear();
    // Visible with an object: the object's opacity becomes Blend (scaled by alpha below 255) and the
    // object is appended to the list.
    virtual void AddToLayer(TLayerContainer::Layer& list, int32_t alpha);
    // Flag = flags, then the graphic loader's object for the name placed at (x, y) with BlendType
    // and Blend replaces the current one. A name no kind can load shows warning 0x1002 and leaves
    // the state empty. The image name is not set here.
    virtual void LoadImage(std::u16string_view name, int32_t x, int32_t y, int32_t flags);
    // With an object: invalidated, its bank references given back, deleted; the reference null.
    virtual void ReleaseObject();
    virtual void InvalidateObject();
    // Section "gSpriteState"; the object as its "SprObj" record only when withObject.
    virtual void Serialize(TStateArchive& archive, bool withObject);

    // Set the field and pass it on to the object (invalidating it).
    void SetBlendType(uint32_t value);
    void SetBlend(int32_t value);
    // Takes other's object reference, No, Depth, Visible, Flag, X, Y, BlendType and Blend; nothing is
    // released.
    void CopyState(const gSpriteState& other);
    // An object held, the image name equal ignoring case, and X, Y and Flag equal.
    bool IsSameImage(std::u16string_view name, int32_t x, int32_t y, int32_t flags) const;
    // An object held with no image name, and Color, X, Y, W, H and Flag equal.
    bool IsSameFill(uint32_t colour, int32_t x, int32_t y, int32_t width, int32_t height,
                    int32_t flags) const;
    // X, Y, ZoomX, ZoomY and Flag equal.
    bool IsSameGeometry(int32_t x, int32_t y, float zoomX, float zoomY, int32_t flags) const;

    TSpriteObject* GetObject() const { return object_; }

    int32_t No = -1;
    int32_t Depth = -1;
    bool Visible = true;
    std::u16string ImageName;
    uint32_t Color = 0;
    int32_t W = 0;
    int32_t H = 0;
    float ZoomX = 1.0f;
    float ZoomY = 1.0f;
    int32_t Flag = 0;
    int32_t X = 0;
    int32_t Y = 0;
    uint32_t BlendType = 0;
    int32_t Blend = 255;

  protected:
    // Owned, except that the two records of a background part may share one object (gBgSprite
    // releases it once).
    TSpriteObject* object_ = nullptr;
};

class gDwarfSprite : public gSpriteState {
  public:
    gDwarfSprite() = default;
    ~gDwarfSprite() override;

    // Also changed when EStyle is not 0.
    bool IsChanged() const override;
    // EStyle = 0 first.
    void Clear() override;
    // A running transition adds its own objects in the state's place.
    void AddToLayer(TLayerContainer::Layer& list, int32_t alpha) override;
    // A running transition is finished first (it puts its new object into the state) and
    // forgotten; then the base release.
    void ReleaseObject() override;
    // Section "gDwarfSprite": the "gSpriteState" section with its object, then "EStyle".
    virtual void SerializeSection(TStateArchive& archive);

    // The transition working on this state (not owned, not saved), or null.
    GrDwarf* GetTransition() const { return transition_; }
    void SetTransition(GrDwarf* transition) { transition_ = transition; }

    int32_t EStyle = 0;

  private:
    GrDwarf* transition_ = nullptr;
};

class gSprite : public gDwarfSprite {
  public:
    gSprite() = default;
    ~gSprite() override;

    // Also changed when Connect is not 0.
    bool IsChanged() const override;
    // Connect = 0 too.
    void Clear() override;
    // Section "gSprite": the "gDwarfSprite" section, then "Connect".
    void SerializeSection(TStateArchive& archive) override;

    // 0 free; bits 0 and 1 shown with the windows outside or inside the log view; bits 8-15 linked
    // to message window 0-7.
    uint16_t Connect = 0;
};

class gBgSprite : public gSpriteState {
  public:
    gBgSprite() = default;
    // The current object is released once, also when the pending record shares it; a pending object
    // of its own is released too.
    ~gBgSprite() override;

    // Each acts on both records.
    void SetObject(TSpriteObject* object) override;
    void SetNo(int32_t n) override;
    // Releases the current object, then empties the pending record.
    void Empty() override;
    void Clear() override;
    // Releases the current object (the pending record forgets it when it is the same one).
    void ReleaseObject() override;

    // Either record changed.
    virtual bool IsAnyChanged() const;
    // The pending record's previous object is released unless it is the new one or the current
    // record's; then the pending record holds the object.
    virtual void SetPendingObject(TSpriteObject* object);
    // Section "gBgSprite": "SameSprObj", the current record with its object, the pending record
    // with its object only when it holds another one.
    virtual void SerializeSection(TStateArchive& archive);

    gSpriteState& Pending() { return pending_; }
    const gSpriteState& Pending() const { return pending_; }

  private:
    gSpriteState pending_;
};

// Where a box of w x h goes by a layout code against the rectangle or the stage (whose GetSize is
// the screen size): the low four bits choose x, bits 4-7 choose y; 0xFFFF gives (0, 0).
TPoint AlignPlacement(const TGraphicObject& stage, int32_t code, int32_t w, int32_t h, const TRect& rect);
