/*
 * Keeps the settings of one stage picture beside a raw pointer to the sprite object that shows it,
 * and puts that object into a layer list. The state owns the object; the blend setters store the
 * value first and pass it on only when an object exists. The derived states add a transition that
 * draws in the object's place, a link word, or a pending record that may share the current object.
 * Sharing is recognised by equal pointers, so a shared object is detached from the pending record
 * before it is deleted. The alignment function at the end turns a code into a screen position.
 */
#include "graphics/stage/sprite_state.h"

#include <algorithm>

#include "foundation/core/state_archive.h"
#include "graphics/display/surface_sprite.h"
#include "graphics/pixels/pixel_rules.h"
#include "graphics/sprites/engine_services.h"
#include "graphics/sprites/savable_sprites.h"
#include "graphics/stage/graphic_dwarf.h"

namespace {

char16_t FoldAscii(char16_t c) {
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

// Image specifiers compare without regard to the case of A-Z (file names of the data folder).
bool EqualsIgnoringCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
    }
    return true;
}

// Blend and layer alpha come from script values; outside 0-255 they would spill out of the
// opacity byte of the modulation colour.
uint32_t ClampByte(int32_t v) {
    return static_cast<uint32_t>(std::clamp(v, 0, 255));
}

}  // namespace

// ---- gSpriteState ----

gSpriteState::~gSpriteState() {
    DeleteGraphicObject(object_);
    object_ = nullptr;
}

// Tests against the values Clear sets, so a cleared state answers false. Depth counts as unchanged
// when it equals No, not when it is 0. Color, W, H and ImageName are not looked at.
bool gSpriteState::IsChanged() const {
    if (!Visible || Depth != No || X != 0 || Y != 0) return true;
    if (ZoomX != 1.0f || ZoomY != 1.0f || Flag != 0 || Blend != 255) return true;
    return BlendType != 0 || object_ != nullptr;
}

// No survives, and Depth falls back to it, so the slot keeps its number and its natural place in
// the order.
void gSpriteState::Clear() {
    ReleaseObject();
    Depth = No;
    Visible = true;
    ImageName.clear();
    Color = 0;
    W = 0;
    H = 0;
    ZoomX = 1.0f;
    ZoomY = 1.0f;
    Flag = 0;
    X = 0;
    Y = 0;
    BlendType = 0;
    Blend = 255;
}

// The list receives the bare pointer and the state stays the owner, so the list must be emptied
// before the object is deleted. The opacity is set anew here because it depends on the layer's
// alpha as well as on Blend.
void gSpriteState::AddToLayer(TLayerContainer::Layer& list, int32_t alpha) {
    if (object_ == nullptr || !Visible) return;
    const uint32_t blend = ClampByte(Blend);
    const uint32_t layerAlpha = ClampByte(alpha);
    // Full layer alpha leaves the blend as it is; otherwise the two are multiplied and scaled
    // back: 128 and 128 give 16384 / 255, about 64.
    object_->SetOpacity(layerAlpha == 255 ? blend : Div255(blend * layerAlpha));
    list.push_back(object_);
}

// Builds the new object before the old one is released. When that fails, a warning goes out, the
// old object is still released and the state ends without a picture: Flag has the new value, X and
// Y keep the old ones. ImageName is not written here.
void gSpriteState::LoadImage(std::u16string_view name, int32_t x, int32_t y, int32_t flags) {
    Flag = flags;
    std::unique_ptr<TSpriteObject> made = CreateGraphicObject(name);
    if (made == nullptr) {
        if (TEngineServices* services = GetEngineServices()) services->Warning(kWarningImageLoad, name);
    } else {
        made->PlaceOnScreen(x, y);
        X = x;
        Y = y;
        made->SetSubBlend(BlendType);
        made->SetOpacity(ClampByte(Blend));
    }
    ReleaseObject();
    if (made == nullptr) return;
    made->Invalidate();
    SetObject(made.release());
}

void gSpriteState::ReleaseObject() {
    if (object_ == nullptr) return;
    TSpriteObject* object = object_;
    // Cleared before the deletion, so the state does not point at a dying object while it is torn
    // down.
    object_ = nullptr;
    DeleteGraphicObject(object);
}

void gSpriteState::InvalidateObject() {
    if (object_ != nullptr) object_->Invalidate();
}

// Without withObject only the plain fields are stored or loaded, and the held object stays
// untouched.
void gSpriteState::Serialize(TStateArchive& archive, bool withObject) {
    TSectionScope scope(archive, u"gSpriteState");
    archive.SerializeS16AsInt(u"No", No);
    archive.SerializeBits(u"Visible", &Visible);
    archive.SerializeS16AsInt(u"Depth", Depth);
    archive.SerializeColor(u"Color", Color);
    archive.SerializeS16AsInt(u"W", W);
    archive.SerializeS16AsInt(u"H", H);
    archive.SerializeFloat(u"ZoomX", ZoomX);
    archive.SerializeFloat(u"ZoomY", ZoomY);
    archive.SerializeInt(u"Flag", Flag);
    archive.SerializeS16AsInt(u"X", X);
    archive.SerializeS16AsInt(u"Y", Y);
    archive.SerializeU32(u"BlendType", BlendType);
    archive.SerializeS16AsInt(u"Blend", Blend);
    if (!withObject) return;
    if (archive.IsStoring()) {
        TSpriteObject* object = object_;
        SerializeSpriteObject(archive, u"SprObj", object);
        return;
    }
    // The loaded object replaces the held one outright (never loaded into it in place: it may be
    // shared or still drawn by a transition). It is owned from the moment it exists, so a load
    // that fails half-way leaks nothing.
    ReleaseObject();
    SerializeSpriteObject(archive, u"SprObj", object_);
    if (object_ != nullptr && Visible) object_->Invalidate();
}

void gSpriteState::SetBlendType(uint32_t value) {
    BlendType = value;
    if (object_ == nullptr) return;
    object_->SetSubBlend(value);
    object_->Invalidate();
}

// Blend keeps the script's raw value and only the opacity is clamped: 300 is remembered as 300 but
// drawn as 255.
void gSpriteState::SetBlend(int32_t value) {
    Blend = value;
    if (object_ == nullptr) return;
    object_->SetOpacity(ClampByte(value));
    object_->Invalidate();
}

// Copies the pointer, not the object, and does not release what this state held. Afterwards both
// states refer to one object, so one of them must let go before both are destroyed. Color, W, H,
// the zoom and ImageName are not copied.
void gSpriteState::CopyState(const gSpriteState& other) {
    object_ = other.object_;
    No = other.No;
    Depth = other.Depth;
    Visible = other.Visible;
    Flag = other.Flag;
    X = other.X;
    Y = other.Y;
    BlendType = other.BlendType;
    Blend = other.Blend;
}

// Without an object the answer is false even when the settings match, so a picture that failed to
// load does not count as shown.
bool gSpriteState::IsSameImage(std::u16string_view name, int32_t x, int32_t y, int32_t flags) const {
    return object_ != nullptr && EqualsIgnoringCase(ImageName, name) && X == x && Y == y && Flag == flags;
}

// An empty ImageName is what tells a colour fill from a loaded picture here.
bool gSpriteState::IsSameFill(uint32_t colour, int32_t x, int32_t y, int32_t width, int32_t height,
                              int32_t flags) const {
    return object_ != nullptr && ImageName.empty() && Color == colour && X == x && Y == y && W == width &&
           H == height && Flag == flags;
}

bool gSpriteState::IsSameGeometry(int32_t x, int32_t y, float zoomX, float zoomY, int32_t flags) const {
    return X == x && Y == y && ZoomX == zoomX && ZoomY == zoomY && Flag == flags;
}

// ---- gDwarfSprite ----

gDwarfSprite::~gDwarfSprite() {
    // A transition still bound here ends now; it must not keep pointing at a state that is gone.
    GrDwarf* transition = transition_;
    // This clears transition_, which is why the pointer was copied above. The check that follows
    // unbinds the transition only if it still names this state.
    ReleaseObject();
    if (transition != nullptr && transition->GetLayer() == this) transition->SetLayer(nullptr);
}

bool gDwarfSprite::IsChanged() const {
    return EStyle != 0 || gSpriteState::IsChanged();
}

void gDwarfSprite::Clear() {
    EStyle = 0;
    gSpriteState::Clear();
}

// While a transition is bound it alone decides what is drawn; this state's Visible, Blend and
// object are not consulted here.
void gDwarfSprite::AddToLayer(TLayerContainer::Layer& list, int32_t alpha) {
    if (transition_ != nullptr) {
        transition_->AddToLayer(list, alpha);
        return;
    }
    gSpriteState::AddToLayer(list, alpha);
}

void gDwarfSprite::ReleaseObject() {
    if (GrDwarf* transition = transition_) {
        // The finish puts the transition's new object into the state, so that object is the one
        // released below and the old one has gone back with the transition.
        transition->Finish();
        transition_ = nullptr;
    }
    gSpriteState::ReleaseObject();
}

void gDwarfSprite::SerializeSection(TStateArchive& archive) {
    TSectionScope scope(archive, u"gDwarfSprite");
    Serialize(archive, true);
    archive.SerializeS16AsInt(u"EStyle", EStyle);
}

// ---- gSprite ----

gSprite::~gSprite() = default;

bool gSprite::IsChanged() const {
    return Connect != 0 || gDwarfSprite::IsChanged();
}

void gSprite::Clear() {
    gDwarfSprite::Clear();
    Connect = 0;
}

void gSprite::SerializeSection(TStateArchive& archive) {
    TSectionScope scope(archive, u"gSprite");
    gDwarfSprite::SerializeSection(archive);
    // The link word travels as a signed 16-bit number and is cast back on loading: 40000 is stored
    // as -25536 and returns as 40000.
    int connect = static_cast<int16_t>(Connect);
    archive.SerializeS16AsInt(u"Connect", connect);
    if (archive.IsLoading()) Connect = static_cast<uint16_t>(connect);
}

// ---- gBgSprite ----

gBgSprite::~gBgSprite() {
    // The base destructor deletes the current object; the pending record deletes only one of its
    // own.
    if (pending_.GetObject() == object_) pending_.SetObject(nullptr);
}

// Both records end up with the same object. The pending one is deleted only when it is neither the
// new object nor the current one.
void gBgSprite::SetObject(TSpriteObject* object) {
    // An object only the pending record holds would be lost when both records take the new one.
    TSpriteObject* pending = pending_.GetObject();
    if (pending != nullptr && pending != object && pending != object_) {
        pending_.SetObject(nullptr);
        DeleteGraphicObject(pending);
    }
    gSpriteState::SetObject(object);
    pending_.SetObject(object);
}

void gBgSprite::SetNo(int32_t n) {
    gSpriteState::SetNo(n);
    pending_.SetNo(n);
}

// The order matters: ReleaseObject first takes a shared object out of the pending record, so
// emptying that record cannot reach it again.
void gBgSprite::Empty() {
    ReleaseObject();
    pending_.Empty();
}

void gBgSprite::Clear() {
    gSpriteState::Clear();
    pending_.Clear();
}

void gBgSprite::ReleaseObject() {
    // A pending object of its own stays; only a shared pointer is dropped, as it would dangle
    // after the deletion below.
    if (pending_.GetObject() == object_) pending_.SetObject(nullptr);
    gSpriteState::ReleaseObject();
}

bool gBgSprite::IsAnyChanged() const {
    return IsChanged() || pending_.IsChanged();
}

// Replaces the pending object alone. The previous one is deleted only if the current record does
// not hold it too.
void gBgSprite::SetPendingObject(TSpriteObject* object) {
    TSpriteObject* previous = pending_.GetObject();
    if (previous != nullptr && previous != object && previous != object_) {
        pending_.SetObject(nullptr);
        DeleteGraphicObject(previous);
    }
    pending_.SetObject(object);
}

void gBgSprite::SerializeSection(TStateArchive& archive) {
    TSectionScope scope(archive, u"gBgSprite");
    // Despite the key it is stored under, the bit is true when the two records hold different
    // objects. Loading overwrites it with the archive's value.
    bool separate = pending_.GetObject() != object_;
    archive.SerializeBits(u"SameSprObj", &separate);
    if (archive.IsStoring()) {
        Serialize(archive, true);
        pending_.Serialize(archive, separate);
        return;
    }
    // The pending record lets go of a shared object first: the current record's load replaces it.
    if (pending_.GetObject() == object_) pending_.SetObject(nullptr);
    Serialize(archive, true);
    pending_.Serialize(archive, separate);
    if (separate) return;
    // The pending record's object was not in the archive, so it takes the one just loaded; an
    // object it still held alone is deleted on the way.
    SetPendingObject(object_);
}

// ---- AlignPlacement ----

TPoint AlignPlacement(const TGraphicObject& stage, int32_t code, int32_t w, int32_t h, const TRect& rect) {
    // This code means no alignment and gives the origin. Otherwise the low four bits choose x and
    // the next four y, independently: 0x21 gives the rectangle's left edge and its bottom minus h.
    // Values without a case leave that coordinate 0.
    if (code == 0xFFFF) return TPoint(0, 0);
    const TPoint screen = stage.GetSize();
    int32_t x = 0;
    switch (code & 0x0F) {
        case 0x0:
            // Centred in the rectangle: edges 100 and 300 with w 50 give 175. A wider picture
            // overhangs on both sides: w 250 gives 75.
            x = rect.left + (rect.right - rect.left - w) / 2;
            break;
        case 0x1:
            x = rect.left;
            break;
        case 0x2:
            x = rect.right - w;
            break;
        case 0x4:
            x = (screen.x - w) / 2;
            break;
        case 0x6:
            x = screen.x - w;
            break;
        case 0x7:
            x = rect.right;
            break;
        case 0x8:
            // Starts at the screen's right edge, so the picture lies just outside it.
            x = screen.x;
            break;
        default:
            break;
    }
    int32_t y = 0;
    switch (code & 0xF0) {
        case 0x00:
            // The halves are rounded separately, unlike for x: a rectangle 100 high with h 51
            // gives an offset of 50 - 25 = 25, where halving the difference would give 24.
            y = rect.top + (rect.bottom - rect.top) / 2 - h / 2;
            break;
        case 0x10:
            y = rect.top;
            break;
        case 0x20:
            y = rect.bottom - h;
            break;
        case 0x40:
            y = (screen.y - h) / 2;
            break;
        case 0x60:
            y = screen.y - h;
            break;
        case 0x70:
            y = rect.bottom;
            break;
        case 0x80:
            y = screen.y;
            break;
        default:
            break;
    }
    return TPoint(x, y);
}
