#pragma once
// GrDwarfEffect: the base of the 18 style transitions (graphics/transitions). Bound to a sprite
// state, it holds the state's old object (before, still owned by the state) and the new one (after,
// owned by the transition until the finish), its duration and the game-clock time of its first
// update, and measures its progress p from 0 to kFullProgress. The common start, first update,
// per-frame update and finish live here; each style gives its default duration and its own update,
// drawing and finish steps.
//
// Progress is computed in 64 bits and the elapsed time is (now - start) modulo 2^32, so long
// transitions do not overflow and the clock may wrap.

#include <cstdint>
#include <memory>

#include "graphics/stage/graphic_dwarf.h"

class MaskPicture;
class TSpriteObject;

class GrDwarfEffect : public GrDwarf {
  public:
    static constexpr int32_t kFullProgress = 8192;

    GrDwarfEffect() = default;
    // A transition that still holds its new object gives the object's bank references back and
    // deletes it.
    ~GrDwarfEffect() override;

    // Section "GrDwarfEffect": the "GrDwarf" section, "Abort", "Time", "SprAfter" (the new object's
    // "Code" record), "NowTime" (the elapsed time). Loading puts start at now - NowTime, binds the
    // state's running-transition reference and takes the state's object as before.
    void Serialize(TStateArchive& archive) override;
    bool Transient() const override { return false; }
    bool CoreOwned() const override { return false; }
    // Abort cleared, start = the game clock, the core's hold flag cleared, the input flushed.
    void OnStart() override;
    // The common update: a start in the future becomes now; Abort, skipping or ScreenEffect off
    // finish at once (false); otherwise UpdateEffect.
    bool OnUpdate() override;
    // The common finish: after into the state, before given back and deleted, the take-over when the
    // state's Flag asks for it, the references cleared, Finished.
    void Finish() override;

    // Binds the state (its running-transition reference becomes this), takes the new object, sets
    // the thread flags from the state's Flag and, when not held, releases the held graphic Dwarfs.
    // A Time of -1 becomes DefaultTime. True.
    virtual bool Start(gDwarfSprite& state, std::unique_ptr<TSpriteObject> after);
    virtual void SetTime(int32_t ms) { Time = ms; }
    // Only the alpha-picture wipe keeps the picture (lent, not a new reference).
    virtual void SetImage(MaskPicture* /*image*/) {}
    virtual int32_t DefaultTime() const = 0;

    // p for the game clock now: elapsed x 8192 / Time capped at 8192; 8192 when Time <= 0.
    int32_t Progress(uint32_t now) const;
    // The elapsed milliseconds since start, modulo 2^32.
    uint32_t Elapsed(uint32_t now) const { return now - start; }

    bool Abort = false;
    int32_t Time = 0;
    uint32_t start = 0;

  protected:
    // The class's own update after the common one; its answer is OnUpdate's.
    virtual bool UpdateEffect(uint32_t now) = 0;
    TSpriteObject* before_ = nullptr;
    std::unique_ptr<TSpriteObject> after_;
};

// value x numerator / denominator in 64 bits, truncating toward zero, the way every position and mix
// of the transitions is divided.
int32_t ScaleBy(int64_t value, int64_t numerator, int64_t denominator);
