#pragma once
// gGraphic: the script-visible picture stage, a layer container of 256 screen-size layers (layer 255
// is the topmost, used by the user-interface tasks). It holds what the script puts on the stage: 256
// sprite slots, the composed background with its 256 parts, the screen fader, the movie player and
// the map of transition styles, plus the offset pair, the base sprite and ToneMode that script
// commands set and read.
//
// Every frame the game-state core empties the layer lists, ticks the stage and, when a frame is to
// be shown, builds the layer lists anew (BuildLayerLists): everything registers again each frame.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "graphics/display/layer_container.h"
#include "graphics/display/screen_fader.h"
#include "graphics/pixels/geometry.h"
#include "graphics/stage/background_center.h"
#include "graphics/stage/movie_player.h"
#include "graphics/stage/sprite_state.h"

class AlphaChBank;
class GrDwarfEffect;
class MaskPicture;
class TStateArchive;
class Thread;

// What the stage needs of the message windows while it builds its layer lists: the script engine's
// document manager answers it; without one no window is shown.
class TStageWindows {
  public:
    virtual ~TStageWindows() = default;
    // The log view is open.
    virtual bool IsLogView() = 0;
    // The document manager shows its windows.
    virtual bool WindowsShown() = 0;
    // Message window i (0-7): its Blend (negative counts as 0) and its redraw mark.
    virtual int32_t WindowBlend(int32_t i) = 0;
    virtual bool WindowNeedsRedraw(int32_t i) = 0;
    // The log window's redraw mark.
    virtual bool LogNeedsRedraw() = 0;
    // Adds the windows to the stage's layer lists: the log window alone in the log view, else the
    // eight message windows.
    virtual void AddWindowsTo(TLayerContainer& stage) = 0;
};

class gGraphic : public TLayerContainer {
  public:
    static constexpr int32_t kLayerCount = 256;
    static constexpr int32_t kSpriteCount = 256;
    static constexpr int32_t kStyleCount = 18;

    // One transition style of the map.
    struct TStyleEntry {
        AlphaChBank* bank = nullptr;
        int32_t Type = 0;
        int32_t Time = 0;
        MaskPicture* image = nullptr;  // one AlphaChBank reference held by the entry
    };

    gGraphic();
    // Reset (every object released), then the rest.
    ~gGraphic() override;

    // The stage is never moved.
    TPoint GetPosition() const override { return TPoint(0, 0); }

    gSprite& GetSprite(int32_t i) { return sprites_[static_cast<size_t>(i)]; }
    gBgsCenter& GetBackground() { return background_; }
    gBgSprite& GetPart(int32_t i) { return background_.GetPart(i); }
    TScreenFader& GetFader() { return fader_; }
    int32_t GetBaseSprite() const { return baseSprite_; }
    void SetBaseSprite(int32_t n) { baseSprite_ = n; }
    bool GetToneMode() const { return toneMode_; }
    void SetToneMode(bool on) { toneMode_ = on; }
    TPoint GetOffset() const { return TPoint(offsetX_, offsetY_); }
    void SetOffset(int32_t x, int32_t y) {
        offsetX_ = x;
        offsetY_ = y;
    }
    TMoviePlayer& GetMoviePlayer() { return movie_; }
    bool IsMoviePlaying() const { return movie_.IsRunning(); }
    bool IsMovieStopped() const { return !IsMoviePlaying(); }

    // The background, then each sprite slot by its link word, then (withDocuments) the windows.
    // True.
    virtual bool BuildLayerLists(bool withDocuments);
    // Moves slot n's object to the base sprite slot, releasing the objects of the slots from the base
    // up to n - 1. Nothing when the base lies above n or n is outside the slots.
    virtual void TakeOverSprite(int32_t n);
    // The entry of id (made when missing) takes the type, time and image (the caller's reference
    // passes to it); an image it held is given back.
    virtual void SetStyle(int32_t id, int32_t type, int32_t time, MaskPicture* image);
    // The transition of style id bound to the thread, configured with the style's time and image;
    // null for a type that names none. The caller starts it and hands it to the game-state core.
    virtual std::unique_ptr<GrDwarfEffect> CreateEffect(Thread* thread, int32_t id);
    // The entry of id; a missing one is made with every field 0.
    virtual TStyleEntry& GetStyle(int32_t id);
    // Container of width x height with 256 layers; slot i gets number i, the background 256. False
    // only for a size that is not positive.
    virtual bool Init(int32_t width, int32_t height);
    // Every slot and the background give up their objects (a running transition is finished
    // first) and the layer lists are emptied, so no list keeps a deleted object; the other fields
    // stay.
    virtual void Reset();
    // Offsets 0, every slot and the background cleared, the layer lists emptied, the style map
    // refilled with styles 0-17 at their default times, base sprite 0. ToneMode stays.
    virtual void ClearStage();
    // The animation sprites of sync id 0 and the fader advance to the game clock.
    virtual void Tick();
    // Section "gGraphic". A "SpriteID" outside the slots fails the load with TError
    // kErrorArchiveMismatch.
    virtual void Serialize(TStateArchive& archive);

    // The windows the layer lists take the message windows from (not owned), or null.
    void SetWindows(TStageWindows* windows) { windows_ = windows; }
    const std::unordered_map<int32_t, TStyleEntry>& GetStyles() const { return styles_; }

  private:
    void ClearStyles();
    // Every running transition on a slot or the background finished.
    void FinishTransitions();

    std::vector<gSprite> sprites_;
    gBgsCenter background_;
    TScreenFader fader_;
    int32_t baseSprite_ = 0;
    bool toneMode_ = false;
    int32_t offsetX_ = 0;
    int32_t offsetY_ = 0;
    std::unordered_map<int32_t, TStyleEntry> styles_;
    TMoviePlayer movie_;
    TStageWindows* windows_ = nullptr;
};
