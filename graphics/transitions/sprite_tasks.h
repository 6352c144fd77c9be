#pragma once
// The timed tasks the script starts on one sprite state, beside the style transitions:
//   GrZomeDwarf (0x4000):   moves and resizes the state's object from where it is to a new place and
//                           zoom.
//   BlendDwarf (0x4002):    fades the state's Blend to a new value.
//   BgsSplitDwarf (0x4003): shows the pending background parts arriving, frame by frame, through the
//                           background's split composition, and ends with the parts taken over.
// They share GrSpriteTask: the duration and start time, progress from 0 to 8192 measured the way the
// style transitions measure it (64-bit products, the clock read modulo 2^32), the common first
// update, and the drawing of the state's own object in its place.
//
// Main thread only.

#include <cstdint>

#include "graphics/stage/graphic_dwarf.h"

class TStateArchive;
class gBgsCenter;
class gDwarfSprite;

class GrSpriteTask : public GrDwarf {
  public:
    static constexpr int32_t kFullProgress = 8192;

    bool Transient() const override { return false; }
    bool CoreOwned() const override { return false; }
    // start = the game clock, the core's hold flag cleared, the input flushed.
    void OnStart() override;
    // The state's object, when there is one and the state is visible, drawn with the layer alpha.
    void AddToLayer(TLayerContainer::Layer& list, int32_t alpha) override;

    // p for the game clock now: elapsed x 8192 / Time capped at 8192; 8192 when Time <= 0.
    int32_t Progress(uint32_t now) const;

    // Duration in ms (a requested -1 is stored as 0) and game-clock time of the first update.
    int32_t Time = 0;
    uint32_t start = 0;

  protected:
    // Steps 1-3 of every start: binds the state, the thread flags from its Flag, and (unless held or
    // told not to) releases the held graphic Dwarfs so they start together with this one.
    void Bind(gDwarfSprite& state, int32_t time, bool releaseHeld);
    // The game clock, with a start that lies after it moved to it (a save loaded against an earlier
    // clock counts from now).
    uint32_t Now();
    // "Time" and "NowTime"; loading sets start = now - NowTime and points the state back here.
    void SerializeTiming(TStateArchive& archive);
    // The state forgets this task, the task its state; Finished.
    void Unbind();
};

class GrZomeDwarf : public GrSpriteTask {
  public:
    static constexpr int32_t kJobCode = 0x4000;

    int32_t JobCode() const override { return kJobCode; }
    // Section "GrZomeDwarf": the "GrDwarf" section, From and To (s16 each), "Time", "NowTime".
    void Serialize(TStateArchive& archive) override;
    // Finishes at the end of the time; otherwise the object takes the geometry for the progress.
    bool OnUpdate() override;
    // The object at its target geometry; unbound; Finished.
    void Finish() override;

    // From = the object's geometry; To = its geometry scaled by the zooms and placed at (x, y) (align
    // codes resolved against the screen); the object stays at From. A time of -1 means 0. True.
    virtual bool Start(gDwarfSprite& state, int32_t x, int32_t y, float zoomX, float zoomY, int32_t time);

    // A position and a size.
    struct Geometry {
        int32_t x = 0;
        int32_t y = 0;
        int32_t w = 0;
        int32_t h = 0;
        bool operator==(const Geometry&) const = default;
    };

    Geometry From;
    Geometry To;

  private:
    // The object invalidated, moved, resized and invalidated again.
    void Apply(const Geometry& geometry);
    Geometry applied_;
    // The state had an object to move when the task started (or was loaded).
    bool moving_ = false;
};

class BlendDwarf : public GrSpriteTask {
  public:
    static constexpr int32_t kJobCode = 0x4002;

    int32_t JobCode() const override { return kJobCode; }
    // Section "BlendDwarf": the "GrDwarf" section, "From", "To" (s16), "Time", "NowTime".
    void Serialize(TStateArchive& archive) override;
    bool OnUpdate() override;
    // The state's Blend at To; unbound; Finished.
    void Finish() override;

    // From = the state's Blend, To = to. A time of -1 means 0. True.
    virtual bool Start(gDwarfSprite& state, int32_t to, int32_t time);

    int32_t From = 255;
    int32_t To = 255;

  private:
    int32_t applied_ = -1;
};

class BgsSplitDwarf : public GrSpriteTask {
  public:
    static constexpr int32_t kJobCode = 0x4003;

    int32_t JobCode() const override { return kJobCode; }
    // Section "BgsSplitDwarf": the "GrDwarf" section, "Time", "NowTime".
    void Serialize(TStateArchive& archive) override;
    // Skipping or ScreenEffect off, or the end of the time, finish; otherwise the background shows
    // the split frame for the progress.
    bool OnUpdate() override;
    // The pending parts become the current ones and the background is composed from them; unbound;
    // Finished.
    void Finish() override;

    // Binds the background without releasing held transitions. A time of -1 means 0. True.
    virtual bool Start(gBgsCenter& background, int32_t time);

  private:
    gBgsCenter* Background() const;
};
