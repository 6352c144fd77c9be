#include "graphics/sprites/savable_sprites.h"

#include <algorithm>

#include "foundation/core/state_archive.h"
#include "graphics/display/cross_fade.h"
#include "graphics/pixels/pixel_rules.h"
#include "graphics/sprites/engine_services.h"
#include "graphics/sprites/graphic_banks.h"

namespace {

SurfaceBank* ServicesSurfaceBank() {
    TEngineServices* services = GetEngineServices();
    return services ? services->GetSurfaceBank() : nullptr;
}

SpdBank* ServicesSpdBank() {
    TEngineServices* services = GetEngineServices();
    return services ? services->GetSpdBank() : nullptr;
}

// A picture reference through the engine's surface bank. Without one the section is still written
// (as "no picture") or read to its end, so the stream stays in step; a loaded picture then has no
// bank to live in and comes back as null.
void SerializePictureRef(TStateArchive& archive, TBitmap32*& canvas) {
    if (SurfaceBank* bank = ServicesSurfaceBank()) {
        bank->SerializeRef(archive, canvas);
        return;
    }
    SurfaceBank detached;
    TBitmap32* picture = archive.IsStoring() ? canvas : nullptr;
    detached.SerializeRef(archive, picture);
    if (archive.IsLoading()) canvas = nullptr;
}

// The same for an SPD definition reference.
void SerializeDefinitionRef(TStateArchive& archive, TBankedSpdData*& data) {
    if (SpdBank* bank = ServicesSpdBank()) {
        bank->SerializeRef(archive, data);
        return;
    }
    SpdBank detached;
    TBankedSpdData* definition = archive.IsStoring() ? data : nullptr;
    detached.SerializeRef(archive, definition);
    if (archive.IsLoading()) data = nullptr;
}

void ReleasePicture(TBitmap32* canvas) {
    if (canvas == nullptr) return;
    if (SurfaceBank* bank = ServicesSurfaceBank()) bank->Release(canvas);
}

uint32_t ClampByte(int32_t value) {
    return static_cast<uint32_t>(std::clamp(value, 0, 255));
}

void ReleaseDefinition(TBankedSpdData* data) {
    if (data == nullptr) return;
    if (SpdBank* bank = ServicesSpdBank()) bank->Release(data);
}

// The picture record fields saved with a picture sprite or an animation's picture part.
struct PictureRecord {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int destWidth = 0;
    int destHeight = 0;
    uint32_t flag = 0;
    uint32_t colorKey = 0;
    uint32_t colorFill = 0;
    int opacity = 0;
    TBitmap32* picture = nullptr;

    void Take(const TSurfaceSprite& sprite) {
        const TRect& src = sprite.GetSrcRect();
        left = src.left;
        top = src.top;
        right = src.right;
        bottom = src.bottom;
        destWidth = sprite.GetDestWidth();
        destHeight = sprite.GetDestHeight();
        flag = sprite.GetFlag();
        colorKey = sprite.GetColorKey();
        colorFill = sprite.GetColorFill();
        opacity = static_cast<int>(sprite.GetOpacity());
        picture = sprite.GetBitmap();
    }

    // Source rectangle to picture, in the order of the save sections.
    void Serialize(TStateArchive& archive) {
        archive.SerializeS16AsInt(u"SrcLeft", left);
        archive.SerializeS16AsInt(u"SrcTop", top);
        archive.SerializeS16AsInt(u"SrcRight", right);
        archive.SerializeS16AsInt(u"SrcBottom", bottom);
        archive.SerializeS16AsInt(u"DstWidth", destWidth);
        archive.SerializeS16AsInt(u"DstHeight", destHeight);
        archive.SerializeU32(u"Flag", flag);
        archive.SerializeColor(u"ColorKey", colorKey);
        archive.SerializeColor(u"ColorFill", colorFill);
        archive.SerializeS16AsInt(u"Blend", opacity);
        if (archive.IsStoring()) {
            SerializePictureRef(archive, picture);
            return;
        }
        // A section that fails after the picture was taken gives it back: nobody holds it yet.
        picture = nullptr;
        try {
            SerializePictureRef(archive, picture);
        } catch (...) {
            ReleasePicture(picture);
            throw;
        }
    }

    // Puts the loaded record into the sprite. The sprite's setters refuse rectangles and sizes
    // without a picture, so a sprite whose picture could not be had gets them through an empty
    // stand-in canvas that it forgets again. The tint (modulation RGB) and the mask stay as they
    // were. The picture the sprite held before gives its reference back: the loaded one replaces it.
    void Apply(TSurfaceSprite& sprite) const {
        TBitmap32* previous = sprite.GetBitmap();
        TBitmap32 standIn;
        sprite.ClearPicture();
        sprite.SetPicture(picture ? picture : &standIn);
        sprite.SetSrcRect(TRect::FromEdges(left, top, right, bottom));
        sprite.SetDestSize(destWidth, destHeight);
        // The mask itself is not saved: a sprite loaded without one must not keep the mask bit, or
        // it would draw nothing (the transition that masked it attaches its masks again).
        sprite.SetFlag(sprite.GetMask() ? flag : flag & ~TSurfaceSprite::kMask);
        sprite.SetColorKey(colorKey);
        sprite.SetColorFill(colorFill);
        sprite.SetOpacity(static_cast<uint32_t>(opacity) & 0xFF);
        if (picture == nullptr) sprite.ClearPicture();
        ReleasePicture(previous);
    }
};

// The kind byte of the "Code" record.
enum CodeKind : uint8_t { kCodeNone = 0, kCodePicture = 1, kCodeAnimation = 2, kCodeSpd = 3 };

// The byte for an object. Decided by class rather than by kind id alone: other classes answer
// kinds 1, 10 and 20 too (a plain SprObj, a chip sprite, a plain SpdObj), and they have no save
// section; they are stored as no object.
uint8_t CodeOf(TSpriteObject* object) {
    if (object == nullptr) return kCodeNone;
    switch (object->GetKind()) {
        case kKindPicture:
            return dynamic_cast<SprObjEx*>(object) ? kCodePicture : kCodeNone;
        case kKindAnimation:
            return dynamic_cast<AnisObjEx*>(object) ? kCodeAnimation : kCodeNone;
        case kKindSpd:
            return dynamic_cast<SpdObjEx*>(object) ? kCodeSpd : kCodeNone;
        default:
            return kCodeNone;
    }
}

void SerializeAs(TStateArchive& archive, uint8_t code, TSpriteObject* object) {
    switch (code) {
        case kCodePicture:
            dynamic_cast<SprObjEx&>(*object).Serialize(archive);
            return;
        case kCodeAnimation:
            dynamic_cast<AnisObjEx&>(*object).Serialize(archive);
            return;
        case kCodeSpd:
            dynamic_cast<SpdObjEx&>(*object).Serialize(archive);
            return;
        default:
            return;
    }
}

TSpriteObject* NewOfCode(uint8_t code) {
    switch (code) {
        case kCodePicture:
            return new SprObjEx();
        case kCodeAnimation:
            return new AnisObjEx();
        case kCodeSpd:
            return new SpdObjEx();
        default:
            return nullptr;
    }
}

// Gives a half-loaded new object back when its load fails: it may already hold a bank reference.
class NewObjectGuard {
  public:
    explicit NewObjectGuard(TSpriteObject* object) : object_(object) {}
    ~NewObjectGuard() { DeleteGraphicObject(object_); }
    NewObjectGuard(const NewObjectGuard&) = delete;
    NewObjectGuard& operator=(const NewObjectGuard&) = delete;
    TSpriteObject* Release() {
        TSpriteObject* object = object_;
        object_ = nullptr;
        return object;
    }

  private:
    TSpriteObject* object_;
};

// The "Code" record. On loading, an existing object of the saved class is loaded in place; any
// other existing object is kept until the new one has loaded, then given back when
// `deleteReplaced` holds (the caller owns it) or left to its owner otherwise.
void SerializeCode(TStateArchive& archive, std::u16string_view name, TSpriteObject*& object,
                   bool deleteReplaced) {
    archive.Marker(name);
    archive.Marker(name);
    if (archive.IsStoring()) {
        const uint8_t code = CodeOf(object);
        archive.WriteU8(code);
        SerializeAs(archive, code, object);
        return;
    }
    const uint8_t code = archive.ReadU8();
    if (code != kCodePicture && code != kCodeAnimation && code != kCodeSpd) return;
    if (object != nullptr && CodeOf(object) == code) {
        SerializeAs(archive, code, object);
        return;
    }
    TSpriteObject* loaded = NewOfCode(code);
    NewObjectGuard guard(loaded);
    SerializeAs(archive, code, loaded);
    guard.Release();
    if (deleteReplaced) DeleteGraphicObject(object);
    object = loaded;
}

}  // namespace

// ---- SprObjEx ----

std::unique_ptr<TGraphicObject> SprObjEx::Clone() const {
    auto copy = std::make_unique<SprObjEx>(*this);
    // The copy is released on its own (DeleteGraphicObject), so it holds its own reference.
    SurfaceBank* bank = ServicesSurfaceBank();
    if (bank && GetBitmap()) bank->Add(GetBitmap());
    return copy;
}

void SprObjEx::Serialize(TStateArchive& archive) {
    TSectionScope scope(archive, u"SprObjEx");
    int x = GetX();
    int y = GetY();
    int blend = static_cast<int>(GetBlend());
    archive.SerializeS16AsInt(u"X", x);
    archive.SerializeS16AsInt(u"Y", y);
    archive.SerializeS16AsInt(u"SubBlend", blend);
    PictureRecord record;
    record.Take(*this);
    record.Serialize(archive);
    if (archive.IsStoring()) return;
    TGraphicObject::SetPosition(x, y);
    SetBlend(static_cast<uint32_t>(blend));
    record.Apply(*this);
}

// ---- SpdObjEx ----

std::unique_ptr<TGraphicObject> SpdObjEx::Clone() const {
    auto copy = std::make_unique<SpdObjEx>(*this);
    // As for a picture sprite: the copy holds a reference of its own to the definition.
    SpdBank* bank = ServicesSpdBank();
    const TSpdBankEntry* entry = bank ? bank->FindEntry(dynamic_cast<TBankedSpdData*>(data_)) : nullptr;
    if (entry) bank->LoadWithId(entry->id, entry->name);
    return copy;
}

void SpdObjEx::Serialize(TStateArchive& archive) {
    TSectionScope scope(archive, u"SpdObjEx");
    int x = GetX();
    int y = GetY();
    bool visible = IsVisible();
    int depth = GetDepth();
    int blend = static_cast<int>(GetBlend());
    int seqNo = seqNo_;
    int combiNo = combiNo_;
    int textureNo = textureNo_;
    int status = status_;
    uint32_t mix = static_cast<uint32_t>(subBlend_);
    int opacity = static_cast<int>(GetOpacity());
    float zoomX = zoomX_;
    float zoomY = zoomY_;
    TBankedSpdData* data = dynamic_cast<TBankedSpdData*>(data_);
    archive.SerializeS16AsInt(u"X", x);
    archive.SerializeS16AsInt(u"Y", y);
    archive.SerializeBits(u"Visible", &visible);
    archive.SerializeS16AsInt(u"Depth", depth);
    archive.SerializeS16AsInt(u"SubBlend", blend);
    archive.SerializeS16AsInt(u"SeqNo", seqNo);
    archive.SerializeS16AsInt(u"CombiNo", combiNo);
    archive.SerializeS16AsInt(u"TextureNo", textureNo);
    archive.SerializeS16AsInt(u"Status", status);
    archive.SerializeU32(u"Mix", mix);
    archive.SerializeS16AsInt(u"Blend", opacity);
    archive.SerializeFloat(u"ZoomX", zoomX);
    archive.SerializeFloat(u"ZoomY", zoomY);
    if (archive.IsStoring()) {
        SerializeDefinitionRef(archive, data);
        return;
    }
    // As for a picture: a section that fails after the definition was taken gives it back.
    data = nullptr;
    try {
        SerializeDefinitionRef(archive, data);
    } catch (...) {
        ReleaseDefinition(data);
        throw;
    }

    TSpdData* previous = data_;
    SetPosition(x, y);
    SetVisible(visible);
    SetDepth(depth);
    SetBlend(static_cast<uint32_t>(blend));
    seqNo_ = seqNo;
    combiNo_ = combiNo;
    textureNo_ = textureNo;
    status_ = status;
    subBlend_ = static_cast<int32_t>(mix);
    SetOpacity(static_cast<uint32_t>(opacity) & 0xFF);
    zoomX_ = zoomX;
    zoomY_ = zoomY;
    if (data) {
        AttachData(data);
    } else {
        data_ = nullptr;
        rectDirty_ = true;
    }
    // The definition the object showed before gives its reference back: the loaded one replaces it.
    ReleaseDefinition(dynamic_cast<TBankedSpdData*>(previous));
    play_.Reset();
    if (status_ != kPlaying) return;
    // Start leaves a playing animation alone; a loaded one begins again at its first step.
    status_ = kStopped;
    Start();
}

// ---- AnisObjEx ----

AnisObjEx::AnisObjEx(const AnisObjEx& other) : AnisObj(other), scriptName_(other.scriptName_) {
    // The copy gives its picture back when it goes, so it takes a reference of its own.
    SurfaceBank* bank = ServicesSurfaceBank();
    if (bank && GetBitmap()) bank->Add(GetBitmap());
}

AnisObjEx::~AnisObjEx() {
    ReleaseImage();
}

bool AnisObjEx::Load(std::u16string_view name) {
    std::u16string loaded(name);
    scriptName_ = loaded;
    if (!AnisObj::Load(loaded)) return false;
    for (const std::u16string& image : GetImageNames()) {
        const std::u16string path = PicturePath(image);
        if (!path.empty()) PreloadPicture(path);
    }
    return true;
}

void AnisObjEx::ShowImage(std::u16string_view name) {
    ReleaseImage();
    const std::u16string path = PicturePath(name);
    if (path.empty()) return;
    LoadPictureInto(*this, path);
}

void AnisObjEx::ReleaseImage() {
    TBitmap32* picture = GetBitmap();
    if (picture == nullptr) return;
    ReleasePicture(picture);
    ClearPicture();
}

bool AnisObjEx::CopyExState(const AnisObjEx& other) {
    if (&other == this) return true;
    // The picture shown so far goes back; the other's picture is shown with a reference of this
    // object's own, since this object gives it back when it changes or goes.
    ReleaseImage();
    scriptName_ = other.scriptName_;
    const bool result = CopyAnimState(other);
    SurfaceBank* bank = ServicesSurfaceBank();
    if (bank && GetBitmap()) bank->Add(GetBitmap());
    return result;
}

void AnisObjEx::Dismiss() {
    if (IsVisible()) {
        Invalidate();
        SetVisible(false);
    }
    Stop();
    ReleaseImage();
}

void AnisObjEx::Serialize(TStateArchive& archive) {
    TSectionScope scope(archive, u"AnisObjEx");
    archive.SerializeString(u"Script", scriptName_);
    if (archive.IsLoading()) {
        ClearCommands();
        // A script that cannot be read again leaves the object without commands; the rest of the
        // section is read all the same.
        const std::u16string name = scriptName_;
        Load(name);
    }
    TAnisState state = GetAnimState();
    int syncId = state.syncId;
    int baseX = state.x;
    int baseY = state.y;
    int offsetX = state.offsetX;
    int offsetY = state.offsetY;
    int width = GetScriptWidth();
    int height = GetScriptHeight();
    bool stopped = state.stopped;
    uint32_t nextTime = state.nextTime;
    int curLine = state.curLine;
    int nowTime = static_cast<int>(GetGameTime() - state.startTime);
    archive.SerializeInt(u"Type", syncId);
    archive.SerializeS16AsInt(u"X", baseX);
    archive.SerializeS16AsInt(u"Y", baseY);
    archive.SerializeS16AsInt(u"Offset X", offsetX);
    archive.SerializeS16AsInt(u"Offset Y", offsetY);
    archive.SerializeS16AsInt(u"Width", width);
    archive.SerializeS16AsInt(u"Height", height);
    archive.SerializeBits(u"Stop", &stopped);
    archive.SerializeU32(u"NextTime", nextTime);
    archive.SerializeS16AsInt(u"CurLine", curLine);
    archive.SerializeInt(u"NowTime", nowTime);

    int x = GetX();
    int y = GetY();
    bool visible = IsVisible();
    int depth = GetDepth();
    int blend = static_cast<int>(GetBlend());
    archive.SerializeS16AsInt(u"X", x);
    archive.SerializeS16AsInt(u"Y", y);
    archive.SerializeBits(u"Visible", &visible);
    archive.SerializeS16AsInt(u"Depth", depth);
    archive.SerializeS16AsInt(u"SubBlend", blend);
    PictureRecord record;
    record.Take(*this);
    record.Serialize(archive);
    if (archive.IsStoring()) return;

    state.syncId = syncId;
    state.x = baseX;
    state.y = baseY;
    state.offsetX = offsetX;
    state.offsetY = offsetY;
    state.stopped = stopped;
    state.nextTime = nextTime;
    state.curLine = curLine;
    state.startTime = GetGameTime() - static_cast<uint32_t>(nowTime);
    SetAnimState(state);
    SetScriptSize(width, height);
    // The face's own fields as they were saved: the animation's overrides would start or stop the
    // script and move the base position.
    TGraphicObject::SetPosition(x, y);
    TGraphicObject::SetVisible(visible);
    SetDepth(depth);
    SetBlend(static_cast<uint32_t>(blend));
    record.Apply(*this);
}

// ---- BlendObj ----

void BlendObj::SetPair(SprObj* before, SprObj* after, uint32_t subBlend) {
    before_ = before;
    after_ = after;
    const uint32_t bits = subBlend & TSurfaceSprite::kSubBlendMask;
    for (SprObj* sprite : {after_, before_}) {
        if (sprite) sprite->SetFlag((sprite->GetFlag() & ~TSurfaceSprite::kSubBlendMask) | bits);
    }
}

void BlendObj::DrawWithAlpha(TBitmap32& target, uint32_t alpha) {
    if (!IsVisible()) return;
    // Blend, alpha and weight are held to 0-255: the products below are sized for them, and
    // 255 - weight must not wrap.
    const uint32_t e = Div255(ClampByte(blend_) * std::min<uint32_t>(alpha, 255));
    const uint32_t beforeBlend = before_ ? before_->GetBlend() : 0;
    const uint32_t afterBlend = after_ ? after_->GetBlend() : 0;
    if (before_) before_->SetBlend(e);
    if (after_) after_->SetBlend(e);
    const uint32_t weight = ClampByte(weight_);

    if (after_ && !before_) {
        after_->DrawWithAlpha(target, weight);
    } else if (before_ && !after_) {
        before_->DrawWithAlpha(target, 255 - weight);
    } else if (before_ && after_) {
        switch (before_->GetFlag() & TSurfaceSprite::kSubBlendMask) {
            case TSurfaceSprite::kNormal: {
                // The cross-fade reads the pictures' opacities, not their blends, so the overall
                // blend is carried into both opacities for the draw (the fade refuses pictures of
                // unequal opacity, which scaling both alike keeps as it is).
                const uint32_t beforeOpacity = before_->GetOpacity();
                const uint32_t afterOpacity = after_->GetOpacity();
                if (e < 255 && beforeOpacity == afterOpacity) {
                    before_->SetOpacity(Div255(e * beforeOpacity));
                    after_->SetOpacity(Div255(e * afterOpacity));
                }
                CrossFade(target, before_->GetX(), before_->GetY(), *before_, after_->GetX(), after_->GetY(),
                          *after_, static_cast<int32_t>(weight));
                before_->SetOpacity(beforeOpacity);
                after_->SetOpacity(afterOpacity);
                break;
            }
            case TSurfaceSprite::kAdditive:
            case TSurfaceSprite::kMultiplicative:
                before_->DrawWithAlpha(target, 255 - weight);
                after_->DrawWithAlpha(target, weight);
                break;
            default:
                break;
        }
    }

    if (before_) before_->SetBlend(beforeBlend);
    if (after_) after_->SetBlend(afterBlend);
}

void BlendObj::Invalidate() {
    if (before_) before_->Invalidate();
    if (after_) after_->Invalidate();
}

// ---- BlendObjEx ----

BlendObjEx::~BlendObjEx() {
    DeleteGraphicObject(ownedAfter_.release());
}

void BlendObjEx::Serialize(TStateArchive& archive) {
    TSectionScope scope(archive, u"BlendObjEx");
    TSpriteObject* const current = GetAfter();
    const bool owned = ownedAfter_ != nullptr && ownedAfter_.get() == current;
    TSpriteObject* object = current;
    // Only an after this object owns may be given back when the save holds another kind; one
    // that belongs to somebody else stays theirs.
    SerializeCode(archive, u"After", object, owned);
    if (archive.IsLoading() && object != current) {
        if (owned) {
            static_cast<void>(ownedAfter_.release());
        } else {
            DeleteGraphicObject(ownedAfter_.release());
        }
        ownedAfter_.reset(object);
        // An SPD object has no picture part to mix: it is kept, but after stays empty.
        after_ = dynamic_cast<SprObj*>(object);
    }
    int mode = GetMode();
    int x = GetX();
    int y = GetY();
    bool visible = IsVisible();
    int depth = GetDepth();
    int blend = GetBlend();
    archive.SerializeS16AsInt(u"Blend", mode);
    archive.SerializeS16AsInt(u"X", x);
    archive.SerializeS16AsInt(u"Y", y);
    archive.SerializeBits(u"Visible", &visible);
    archive.SerializeS16AsInt(u"Depth", depth);
    archive.SerializeS16AsInt(u"SubBlend", blend);
    if (archive.IsStoring()) return;
    SetMode(mode);
    TGraphicObject::SetPosition(x, y);
    SetVisible(visible);
    SetDepth(depth);
    SetBlend(blend);
}

// ---- The "Code" record ----

void SerializeSpriteObject(TStateArchive& archive, std::u16string_view name, TSpriteObject*& object) {
    SerializeCode(archive, name, object, true);
}
