#pragma once
// SPD objects: SpdObj shows one SPD definition (graphics/sprites/spd_data.h) on screen: a character
// of it, or an animation that switches between its characters, or, failing both, one whole texture.
// Animations are step programs run by a small interpreter whose registers are a TSpdPlayState, one
// tick per frame for every object in the process-wide set of SPD objects (TickAllSpdObjs, called
// once per frame just before the screen is drawn).
//
// The characters an object shows belong to the definition and are shared by every object showing it;
// an object changes a character only for the length of its own draw and puts it back.

#include <cstdint>

#include "graphics/display/surface_sprite.h"
#include "graphics/sprites/spd_data.h"

class TMaskTable;

// The interpreter's registers; copied whole with the object.
class TSpdPlayState {
  public:
    static constexpr int32_t kFlagCount = 8;

    virtual ~TSpdPlayState() = default;

    // Everything but the flags back to the start of an animation.
    void Reset();

    int32_t pc = 0;
    int32_t blend = 255;
    float zoomX = 1.0f;
    float zoomY = 1.0f;
    int32_t markPc = 0;
    int32_t forCount = 0;
    uint8_t flags[kFlagCount] = {};
    uint32_t wait = 0;
    int32_t tweenLeft = 0;
    int32_t tweenTotal = 0;
    int32_t blendFrom = 0;
    int32_t blendTo = 0;
    float zoomXFrom = 0.0f;
    float zoomXTo = 0.0f;
    float zoomYFrom = 0.0f;
    float zoomYTo = 0.0f;
};

class SpdObj : public TSpriteObject {
  public:
    enum Status : int32_t { kStopped = 0, kPlaying = 1, kHeld = 2 };

    // Steps one tick may run before the interpreter gives up on the animation: a loop whose steps
    // all go on to the next step within the tick (mark ... until with no "time" between) would
    // otherwise never end the tick. Such an animation is stopped.
    static constexpr int32_t kMaxStepsPerTick = 4096;

    // Defaults with no data, and not in the set (as Init leaves it).
    SpdObj();
    // Defaults showing `data` (not owned; may be null), entered in the set.
    explicit SpdObj(TSpdData* data);
    // Every field copied; the copy is in the set when the original is.
    SpdObj(const SpdObj& other);
    SpdObj& operator=(const SpdObj& other);
    // Leaves the set.
    ~SpdObj() override;

    // Back to the defaults with data null, out of the set.
    virtual void Init();

    // RecomputeRect, then the local rectangle at the object's position becomes dirty on the screen.
    void Invalidate() override;
    TPoint GetSize() const override;
    TRect GetLocalRect() const override { return localRect_; }
    void SetSize(const TPoint& size) override { SetSize(size.x, size.y); }
    // The object's zoom that shows the character (else the texture) at that size.
    void SetSize(int32_t width, int32_t height) override;
    void Scale(float fx, float fy) override;
    // Against the character's own answer, else the texture's size, else a size of 0.
    int32_t ResolveX(int32_t v, int32_t extent) const override;
    int32_t ResolveY(int32_t v, int32_t extent) const override;
    void Draw(TBitmap32& target) override;
    int16_t GetKind() const override { return kKindSpd; }

    uint32_t GetCaps() const override { return kCaps; }
    uint32_t GetSubBlend() const override { return static_cast<uint32_t>(subBlend_); }
    void SetSubBlend(uint32_t code) override { subBlend_ = static_cast<int32_t>(code); }
    uint32_t GetOpacity() const override { return color_ >> 24; }
    void SetOpacity(uint32_t value) override { color_ = (color_ & 0x00FFFFFFu) | (value << 24); }
    void SetMask(TMaskTable* mask) override { mask_ = mask; }

    virtual TSpdData* GetData() const { return data_; }
    virtual int32_t GetSeqNo() const { return seqNo_; }
    virtual int32_t GetCombiNo() const { return combiNo_; }
    virtual int32_t GetTextureNo() const { return textureNo_; }
    virtual TSpdPlayState& GetPlayState() { return play_; }
    virtual const TSpdPlayState& GetPlayState() const { return play_; }
    // Flags 0-7; other numbers answer 0.
    virtual int32_t GetFlag(int32_t n) const;
    virtual uint32_t GetColor() const { return color_; }
    virtual int32_t GetStatus() const { return status_; }
    virtual bool IsPlaying() const { return status_ == kPlaying; }
    // Shows the definition from now on and enters the set; selection and play state stay.
    virtual void AttachData(TSpdData* data);
    // Flag n (0-7) takes the value as given, into its byte (the "flag" steps give 0 or 1); other
    // numbers are ignored.
    virtual void SetFlag(int32_t n, int32_t value);
    // The alpha byte is kept.
    virtual void SetColorRGB(uint32_t r, uint32_t g, uint32_t b);
    virtual void SetColor(uint32_t color) { color_ = color; }
    // One number selects an animation, else a character, else a texture, else texture 0. Without
    // data every number is outside the lists.
    virtual void Select(int32_t n) { SetSeqNo(n); }
    virtual void SetSeqNo(int32_t n);
    virtual void SetCombiNo(int32_t n);
    virtual void SetTextureNo(int32_t n);
    // Plays the selected animation from step 0 and runs its first tick at once (answering that
    // tick's result); an animation already playing goes on undisturbed. Without an animation selected
    // the play state is reset and the object stays stopped.
    virtual bool Start();
    // Answers the character shown.
    virtual int32_t Stop();
    virtual bool Restart();
    // Steps stop running; a later Start begins again at step 0.
    virtual void Hold();
    // The area covered, relative to the position, when it is out of date.
    virtual void RecomputeRect();
    // One tick of the animation; true when no animation is running.
    virtual bool RunSpdSteps();

    float GetZoomX() const { return zoomX_; }
    float GetZoomY() const { return zoomY_; }
    TMaskTable* GetMask() const { return mask_; }
    bool IsInSet() const { return inSet_; }

  private:
    void EnterSet();
    void LeaveSet();
    void ResetFields();
    TSpdCharacter* ValidCharacter() const;
    TBitmap32* ValidTexture() const;
    // (color >> 24) x play-state blend x blend / 65025.
    uint32_t DrawOpacity() const;
    // A blend or zoom step; true when it has run its last tick.
    bool RunTween(const TSpdStep& step);

  protected:
    // Open to subclasses that restore a saved object field by field.
    TSpdData* data_ = nullptr;
    int32_t seqNo_ = 0;
    int32_t combiNo_ = 0;
    int32_t textureNo_ = 0;
    int32_t status_ = kStopped;
    TSpdPlayState play_;
    bool rectDirty_ = true;
    TRect localRect_;
    int32_t subBlend_ = 0;
    uint32_t color_ = 0xFFFFFFFFu;
    float zoomX_ = 1.0f;
    float zoomY_ = 1.0f;
    TMaskTable* mask_ = nullptr;

  private:
    bool inSet_ = false;
};

// RunSpdSteps once on every object in the set: one frame of every animation.
void TickAllSpdObjs();
// The number of objects in the set.
size_t CountSpdObjs();
