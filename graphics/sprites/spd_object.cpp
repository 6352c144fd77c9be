/*
 * Plays the step lists of a TSpdData frame by frame and draws what they select. TickAllSpdObjs
 * calls RunSpdSteps on the objects in a process-wide set; the steps change combiNo_, visibility
 * and the blend and zoom in play_, which Draw combines with the object's own settings. What is
 * shown falls back from a valid combiNo_ to the texture textureNo_, and seqNo_ names the
 * animation, or is -1 for none. Changes to the selection or zoom set rectDirty_, and RecomputeRect
 * refreshes the cached localRect_ from it. Selecting an animation does not play it: Start has to
 * follow.
 */
#include "graphics/sprites/spd_object.h"

#include <algorithm>
#include <vector>

#include "graphics/display/layer_container.h"
#include "graphics/pixels/bitmap32.h"

namespace {

// The process-wide set of SPD objects, in the order they entered. While TickAllSpdObjs walks it, an
// object that leaves only empties its slot, so the walk never steps onto a freed object; the slots
// are compacted once the walk is over.
struct SpdObjSet {
    // Not owned. A slot is null only between a leave during a walk and the compaction after it.
    std::vector<SpdObj*> objects;
    // A depth rather than a flag, so a nested walk leaves the compaction to the outermost one.
    int walking = 0;
    bool holes = false;
};

// Built on first use, so an object constructed during static initialization can already enter.
SpdObjSet& Set() {
    static SpdObjSet set;
    return set;
}

// A tick count of the file as frames: 0 and negative counts are one frame.
int32_t Frames(int32_t ticks) {
    return ticks < 1 ? 1 : ticks;
}

}  // namespace

// ---- TSpdPlayState -------------------------------------------------------------------------------

void TSpdPlayState::Reset() {
    // The flags are not touched here, so they survive a restart; ResetFields clears them by
    // replacing the whole state. A tweenLeft of 0 makes the next blend or zoom step take fresh
    // start values.
    pc = 0;
    markPc = 0;
    forCount = 0;
    wait = 0;
    tweenLeft = 0;
    blend = 255;
    zoomX = 1.0f;
    zoomY = 1.0f;
}

// ---- The set -------------------------------------------------------------------------------------

void SpdObj::EnterSet() {
    if (inSet_) return;
    Set().objects.push_back(this);
    inSet_ = true;
}

void SpdObj::LeaveSet() {
    if (!inSet_) return;
    SpdObjSet& set = Set();
    auto it = std::find(set.objects.begin(), set.objects.end(), this);
    if (it != set.objects.end()) {
        // Erasing here would shift later objects down under the walk's index, skipping one and
        // leaving the walk's fixed count too large.
        if (set.walking > 0) {
            *it = nullptr;
            set.holes = true;
        } else {
            set.objects.erase(it);
        }
    }
    inSet_ = false;
}

void TickAllSpdObjs() {
    SpdObjSet& set = Set();
    ++set.walking;
    // Objects that enter during the walk get their first tick next frame.
    const size_t count = set.objects.size();
    // Walks by index because an object entering during a tick may reallocate the vector. The slots
    // below count stay in place, since leaving only nulls them.
    for (size_t i = 0; i < count; ++i) {
        if (SpdObj* object = set.objects[i]) object->RunSpdSteps();
    }
    if (--set.walking == 0 && set.holes) {
        std::erase(set.objects, nullptr);
        set.holes = false;
    }
}

size_t CountSpdObjs() {
    const SpdObjSet& set = Set();
    // Empty slots are skipped, so the count is right even when asked for in the middle of a walk.
    return static_cast<size_t>(std::count_if(set.objects.begin(), set.objects.end(),
                                             [](const SpdObj* object) { return object != nullptr; }));
}

// ---- Construction --------------------------------------------------------------------------------

SpdObj::SpdObj() = default;

SpdObj::SpdObj(TSpdData* data) : data_(data) {
    EnterSet();
}

// The copy joins the set through the assignment, with a slot of its own, if the source is in it.
SpdObj::SpdObj(const SpdObj& other) : TSpriteObject(other) {
    *this = other;
}

SpdObj& SpdObj::operator=(const SpdObj& other) {
    if (this == &other) return *this;
    TSpriteObject::operator=(other);
    data_ = other.data_;
    seqNo_ = other.seqNo_;
    combiNo_ = other.combiNo_;
    textureNo_ = other.textureNo_;
    status_ = other.status_;
    play_ = other.play_;
    rectDirty_ = other.rectDirty_;
    localRect_ = other.localRect_;
    subBlend_ = other.subBlend_;
    color_ = other.color_;
    zoomX_ = other.zoomX_;
    zoomY_ = other.zoomY_;
    mask_ = other.mask_;
    // Membership is not copied as a plain field, because the set holds addresses. A target that is
    // already in the set stays there even when the source is not.
    if (other.inSet_) EnterSet();
    return *this;
}

SpdObj::~SpdObj() {
    // The set holds a raw pointer, so it has to go before the object does.
    LeaveSet();
}

void SpdObj::ResetFields() {
    SetVisible(true);
    SetDepth(0);
    SetPosition(0, 0);
    SetBlend(255);
    data_ = nullptr;
    seqNo_ = 0;
    combiNo_ = 0;
    textureNo_ = 0;
    status_ = kStopped;
    play_ = TSpdPlayState();
    rectDirty_ = true;
    localRect_ = TRect();
    subBlend_ = 0;
    color_ = 0xFFFFFFFFu;
    zoomX_ = 1.0f;
    zoomY_ = 1.0f;
    mask_ = nullptr;
}

void SpdObj::Init() {
    // ResetFields does not deal with the set, so the object leaves it first; AttachData brings it
    // back in.
    LeaveSet();
    ResetFields();
}

// ---- Lookups -------------------------------------------------------------------------------------

TSpdCharacter* SpdObj::ValidCharacter() const {
    // Checked on each lookup because a "time" step stores its character number in combiNo_ without
    // a range check. Null sends the callers on to the texture.
    if (!data_ || combiNo_ < 0 || static_cast<size_t>(combiNo_) >= data_->GetCharacterCount()) return nullptr;
    return &data_->GetCharacter(static_cast<size_t>(combiNo_));
}

// Null also for a valid index whose texture did not load.
TBitmap32* SpdObj::ValidTexture() const {
    if (!data_ || textureNo_ < 0 || static_cast<size_t>(textureNo_) >= data_->GetTextureCount())
        return nullptr;
    return data_->GetTexture(static_cast<size_t>(textureNo_));
}

int32_t SpdObj::GetFlag(int32_t n) const {
    if (n < 0 || n >= TSpdPlayState::kFlagCount) return 0;
    return play_.flags[n];
}

void SpdObj::SetFlag(int32_t n, int32_t value) {
    if (n < 0 || n >= TSpdPlayState::kFlagCount) return;
    // Only the low 8 bits are kept: 256 reads back as 0.
    play_.flags[n] = static_cast<uint8_t>(value);
}

void SpdObj::SetColorRGB(uint32_t r, uint32_t g, uint32_t b) {
    // The top byte, the alpha, is kept: 0x80FFFFFF with 0x12, 0x34, 0x56 becomes 0x80123456.
    color_ = (color_ & 0xFF000000u) | ((r & 0xFF) << 16) | ((g & 0xFF) << 8) | (b & 0xFF);
}

void SpdObj::AttachData(TSpdData* data) {
    // The three indices and the play state stay, and are now read against the new data. The data
    // is not owned and has to outlive its use here.
    data_ = data;
    EnterSet();
    rectDirty_ = true;
}

// ---- Selection -----------------------------------------------------------------------------------

void SpdObj::SetSeqNo(int32_t n) {
    // A number outside one list is tried unchanged in the next. With 3 animations, 5 characters
    // and 8 textures, 2 selects animation 2, 4 selects character 4, 7 selects texture 7 and 9 ends
    // as texture 0.
    if (!data_ || n < 0 || static_cast<size_t>(n) >= data_->GetAnimationCount()) {
        SetCombiNo(n);
        return;
    }
    if (n == seqNo_) return;
    // status_ and play_ are left alone, so an object that is playing goes on at its old pc in the
    // new animation; Restart begins at the first step. The old character stays until a "time" step
    // replaces it.
    seqNo_ = n;
    rectDirty_ = true;
    RecomputeRect();
}

void SpdObj::SetCombiNo(int32_t n) {
    if (!data_ || n < 0 || static_cast<size_t>(n) >= data_->GetCharacterCount()) {
        SetTextureNo(n);
        return;
    }
    if (seqNo_ == -1 && combiNo_ == n) return;
    // With -1 here RunSpdSteps does nothing, so choosing a character by hand ends the influence of
    // the animation.
    seqNo_ = -1;
    combiNo_ = n;
    rectDirty_ = true;
    RecomputeRect();
}

void SpdObj::SetTextureNo(int32_t n) {
    // The last fallback: a number that fits no list becomes 0, even when there are no textures at
    // all.
    if (!data_ || n < 0 || static_cast<size_t>(n) >= data_->GetTextureCount()) n = 0;
    if (seqNo_ == -1 && combiNo_ == -1 && textureNo_ == n) return;
    textureNo_ = n;
    seqNo_ = -1;
    combiNo_ = -1;
    rectDirty_ = true;
    RecomputeRect();
}

// ---- Geometry ------------------------------------------------------------------------------------

void SpdObj::RecomputeRect() {
    if (!rectDirty_) return;
    rectDirty_ = false;
    if (TSpdCharacter* character = ValidCharacter()) {
        localRect_ = character->GetLocalRect();
        // The object's zoom and the animation's zoom multiply: 2.0 and 0.5 give 1.0, and the edges
        // are then left as they are.
        const float fx = zoomX_ * play_.zoomX;
        const float fy = zoomY_ * play_.zoomY;
        if (fx != 1.0f) {
            localRect_.left = TruncateToInt32(static_cast<double>(localRect_.left) * fx);
            localRect_.right = TruncateToInt32(static_cast<double>(localRect_.right) * fx);
        }
        if (fy != 1.0f) {
            localRect_.top = TruncateToInt32(static_cast<double>(localRect_.top) * fy);
            localRect_.bottom = TruncateToInt32(static_cast<double>(localRect_.bottom) * fy);
        }
        return;
    }
    if (TBitmap32* texture = ValidTexture()) {
        localRect_ = TRect::FromEdges(0, 0, TruncateToInt32(static_cast<double>(texture->Width()) * zoomX_),
                                      TruncateToInt32(static_cast<double>(texture->Height()) * zoomY_));
        return;
    }
    localRect_ = TRect();
}

void SpdObj::Invalidate() {
    // Refreshed first so the area matches the current character and zoom. A caller that replaces
    // the character must also invalidate before the change to cover the old area.
    RecomputeRect();
    TGraphicObject::InvalidateRect(localRect_);
}

TPoint SpdObj::GetSize() const {
    return TPoint(localRect_.Width(), localRect_.Height());
}

void SpdObj::SetSize(int32_t width, int32_t height) {
    if (TSpdCharacter* character = ValidCharacter()) {
        const TPoint size = character->GetSize();
        const int32_t sw = TruncateToInt32(static_cast<double>(size.x) * play_.zoomX);
        const int32_t sh = TruncateToInt32(static_cast<double>(size.y) * play_.zoomY);
        if (sw != 0) zoomX_ = static_cast<float>(width) / static_cast<float>(sw) / play_.zoomX;
        if (sh != 0) zoomY_ = static_cast<float>(height) / static_cast<float>(sh) / play_.zoomY;
    } else if (TBitmap32* texture = ValidTexture()) {
        // A side of 0 keeps its old zoom instead of dividing by zero. A texture 64 wide asked to
        // be 96 wide gets a zoom of 1.5.
        if (texture->Width() != 0) zoomX_ = static_cast<float>(width) / static_cast<float>(texture->Width());
        if (texture->Height() != 0)
            zoomY_ = static_cast<float>(height) / static_cast<float>(texture->Height());
    }
    rectDirty_ = true;
    RecomputeRect();
}

void SpdObj::Scale(float fx, float fy) {
    // Sets the zoom rather than multiplying it: calling this twice with 2 gives 2, not 4. The
    // animation's zoom is held apart in play_.
    zoomX_ = fx;
    zoomY_ = fy;
    rectDirty_ = true;
    RecomputeRect();
}

int32_t SpdObj::ResolveX(int32_t v, int32_t extent) const {
    if (const TSpdCharacter* character = ValidCharacter()) return character->ResolveX(v, extent);
    const TBitmap32* texture = ValidTexture();
    return ResolveAlign(v, extent, texture ? texture->Width() : 0);
}

int32_t SpdObj::ResolveY(int32_t v, int32_t extent) const {
    if (const TSpdCharacter* character = ValidCharacter()) return character->ResolveY(v, extent);
    const TBitmap32* texture = ValidTexture();
    return ResolveAlign(v, extent, texture ? texture->Height() : 0);
}

// ---- Drawing -------------------------------------------------------------------------------------

uint32_t SpdObj::DrawOpacity() const {
    // The blend values are held to 0-255 so the product stays an opacity.
    const uint64_t alpha = color_ >> 24;
    const uint64_t playBlend = static_cast<uint64_t>(std::clamp(play_.blend, 0, 255));
    const uint64_t blend = std::min<uint64_t>(GetBlend(), 255);
    // 65025 is 255 * 255, which brings the product of three 0-255 values back to 0-255: alpha 128,
    // play blend 128 and blend 255 give 64.
    return static_cast<uint32_t>(alpha * playBlend * blend / 65025);
}

void SpdObj::Draw(TBitmap32& target) {
    RecomputeRect();
    if (!data_ || !IsVisible()) return;
    const uint32_t opacity = DrawOpacity();
    const float fx = zoomX_ * play_.zoomX;
    const float fy = zoomY_ * play_.zoomY;

    if (TSpdCharacter* character = ValidCharacter()) {
        // The character belongs to the TSpdData, which other objects may share. Its position,
        // zoom, sub-blend and colour are therefore borrowed for this draw and put back after it,
        // and the mask is cleared so no pointer to it stays behind.
        const TPoint position = character->GetPosition();
        const float savedZoomX = character->GetZoomX();
        const float savedZoomY = character->GetZoomY();
        const uint32_t savedSubBlend = character->GetSubBlend();
        const uint32_t savedColor = character->GetColor();
        character->SetPosition(GetPosition());
        character->Scale(fx, fy);
        character->SetSubBlend(static_cast<uint32_t>(subBlend_));
        character->SetColor(color_);
        character->SetOpacity(opacity);
        character->SetMask(mask_);
        character->Draw(target);
        character->SetPosition(position);
        character->Scale(savedZoomX, savedZoomY);
        character->SetSubBlend(savedSubBlend);
        character->SetColor(savedColor);
        character->SetMask(nullptr);
        return;
    }

    if (data_->GetTextureCount() == 0) return;
    if (textureNo_ < 0 || static_cast<size_t>(textureNo_) >= data_->GetTextureCount()) {
        textureNo_ = 0;
        rectDirty_ = true;
    }
    SprObj sprite;
    sprite.SetPicture(data_->GetTexture(static_cast<size_t>(textureNo_)));
    // A texture that did not load is null, and nothing is drawn.
    if (!sprite.GetBitmap()) return;
    sprite.Zoom(fx, fy);
    sprite.SetSubBlend(static_cast<uint32_t>(subBlend_));
    // The opacity already includes the colour's alpha, so it replaces that byte instead of being
    // combined with it again.
    sprite.SetModulation((color_ & 0x00FFFFFFu) | (opacity << 24));
    sprite.SetMask(mask_);
    sprite.SetPosition(GetPosition());
    sprite.DrawWithAlpha(target, 255);
}

// ---- Playing -------------------------------------------------------------------------------------

bool SpdObj::Start() {
    // Without an animation there is nothing to play: the state is rewound and true is returned, as
    // for an animation that has ended.
    if (seqNo_ < 0) {
        if (combiNo_ >= 0 || textureNo_ >= 0) {
            play_.Reset();
            status_ = kStopped;
        }
        return true;
    }
    // An object that is playing is not rewound; use Restart for that.
    if (status_ == kPlaying) return false;
    play_.Reset();
    rectDirty_ = true;
    RecomputeRect();
    status_ = kPlaying;
    // The first steps run at once rather than at the next tick, so the result may already be true
    // for a list that ends immediately.
    return RunSpdSteps();
}

int32_t SpdObj::Stop() {
    // play_ is kept, so the last character, blend and zoom stay on screen.
    status_ = kStopped;
    return combiNo_;
}

bool SpdObj::Restart() {
    // Needed because Start refuses an object that is still playing.
    Stop();
    return Start();
}

void SpdObj::Hold() {
    // Freezes pc, wait and any tween, since RunSpdSteps acts only on kPlaying. Calling Start
    // afterwards rewinds to the first step rather than resuming.
    status_ = kHeld;
}

bool SpdObj::RunTween(const TSpdStep& step) {
    // Zero left means this is the step's first frame. The start values are saved once and each
    // frame is computed from them, so rounding does not build up. Frames gives at least 1, which
    // keeps the divisions below from dividing by zero.
    if (play_.tweenLeft == 0) {
        play_.tweenLeft = play_.tweenTotal = Frames(step.ticks);
        if (step.opcode == TSpdStep::kBlend) {
            play_.blendFrom = play_.blend;
            play_.blendTo = step.number;
        } else {
            play_.zoomXFrom = play_.zoomX;
            play_.zoomYFrom = play_.zoomY;
            play_.zoomXTo = step.zoomX;
            play_.zoomYTo = step.zoomY;
        }
    }
    --play_.tweenLeft;
    const int32_t done = play_.tweenTotal - play_.tweenLeft;
    if (step.opcode == TSpdStep::kBlend) {
        // In 64 bits: the target comes from the file and may lie far outside 0-255.
        const int64_t span = int64_t{play_.blendTo} - play_.blendFrom;
        // From 255 to 0 in 4 ticks the blend is 192, 128, 64 and 0, and the fourth call returns
        // true.
        const int64_t value = play_.blendFrom + span * done / play_.tweenTotal;
        play_.blend = ClampToInt32(value);
    } else {
        const double part = static_cast<double>(done) / play_.tweenTotal;
        play_.zoomX = static_cast<float>(play_.zoomXFrom + (play_.zoomXTo - play_.zoomXFrom) * part);
        play_.zoomY = static_cast<float>(play_.zoomYFrom + (play_.zoomYTo - play_.zoomYFrom) * part);
        rectDirty_ = true;
    }
    Invalidate();
    return play_.tweenLeft == 0;
}

// Runs one frame and returns true when nothing is playing or the animation has ended. In the
// switch, "break" ends the frame, while "continue" goes on to the next step within the same frame.
bool SpdObj::RunSpdSteps() {
    if (!data_ || status_ != kPlaying) return true;
    if (seqNo_ < 0 || static_cast<size_t>(seqNo_) >= data_->GetAnimationCount()) return true;
    const TSpdStepList& steps = data_->GetAnimation(static_cast<size_t>(seqNo_));

    if (play_.wait != 0) {
        --play_.wait;
        return false;
    }
    // The limit keeps a loop of steps that take no time from hanging the tick.
    for (int32_t run = 0; run < kMaxStepsPerTick; ++run) {
        // Running off the end of the list acts like an "end" step.
        if (play_.pc < 0 || static_cast<size_t>(play_.pc) >= steps.size()) {
            Stop();
            return true;
        }
        const TSpdStep& step = steps[static_cast<size_t>(play_.pc)];
        switch (step.opcode) {
            case TSpdStep::kEnd:
                Stop();
                return true;
            case TSpdStep::kPause:
                // pc does not move, so the object stays on this step, still kPlaying, until it is
                // stopped or restarted.
                break;
            case TSpdStep::kTime:
                if (step.number != combiNo_) {
                    // Invalidated on both sides of the change: first the area of the old
                    // character, then that of the new one.
                    Invalidate();
                    combiNo_ = step.number;
                    rectDirty_ = true;
                    Invalidate();
                }
                // A count of 0 or below shows the character for the one frame that runs the step.
                play_.wait = static_cast<uint32_t>(Frames(step.ticks));
                ++play_.pc;
                break;
            case TSpdStep::kMark:
                play_.markPc = play_.pc;
                ++play_.pc;
                continue;
            case TSpdStep::kUntil:
                // Jumps without a condition, so the loop is endless. Without a "mark" before it,
                // markPc is still 0 and the whole list repeats.
                play_.pc = play_.markPc;
                continue;
            case TSpdStep::kFor:
                // Must stand before the "mark": inside the loop it would refill the count on each
                // pass, and "next" would not run out.
                play_.forCount = step.number;
                ++play_.pc;
                continue;
            case TSpdStep::kNext:
                // For "for 3, mark, time, next" the count goes 2, 1, 0, so the body runs three
                // times; a count of 0 or 1 runs it once. There is one count and one mark, so loops
                // cannot be nested.
                if (--play_.forCount <= 0) {
                    ++play_.pc;
                } else {
                    play_.pc = play_.markPc;
                }
                continue;
            case TSpdStep::kHide:
                // The area is invalidated while the object is still visible; "show" makes it
                // visible first for the same reason.
                Invalidate();
                SetVisible(false);
                play_.wait = 0;
                ++play_.pc;
                break;
            case TSpdStep::kShow:
                SetVisible(true);
                Invalidate();
                play_.wait = 0;
                ++play_.pc;
                break;
            case TSpdStep::kFlagSet:
            case TSpdStep::kFlagClear:
                // SetFlag ignores a number out of range, but the step still takes its frame.
                SetFlag(step.number, step.opcode == TSpdStep::kFlagSet ? 1 : 0);
                play_.wait = 0;
                ++play_.pc;
                break;
            case TSpdStep::kBlend:
            case TSpdStep::kZoom:
                // pc stays here until the tween is done, so a step of 4 ticks takes 4 frames, this
                // one included.
                if (RunTween(step)) ++play_.pc;
                break;
            default:
                break;
        }
        // This frame counts as the first of the wait: "time" with 3 ticks leaves 2 here, the next
        // two frames use them up, and the following step runs on the fourth.
        if (play_.wait != 0) --play_.wait;
        return false;
    }
    // Only steps that go straight on to the next one ran (a loop without a "time" in it): the
    // animation can never end a tick, so it is stopped.
    Stop();
    return true;
}
