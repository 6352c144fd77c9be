#pragma once
// The push scroll (codes 0xC00E-0xC011): the new picture pushes the old one off the screen.
//   GdeScrollC00E: both move right, the new one coming in from the left.
//   GdeScrollC00F: both move left, the new one coming in from the right.
//   GdeScrollC010: both move down, the new one coming in from the top.
//   GdeScrollC011: both move up, the new one coming in from the bottom.
// The pictures are moved in place while the scroll runs and put back where they were at its end.
//
// Main thread only.

#include <cstdint>

#include "graphics/stage/transition_record.h"

class TStateArchive;

class GdeScroll : public GrDwarfEffect {
  public:
    static constexpr int32_t kDefaultTime = 2000;

    // Section "GdeScroll": the "GrDwarfEffect" section, then "Progress", "Before X", "Before Y",
    // "After X", "After Y" (s16 each).
    void Serialize(TStateArchive& archive) override;
    // Both pictures back at their own places, the whole stage redrawn, then the common finish.
    void Finish() override;
    // Both pictures at their places for the progress, blend alpha; the old one first.
    void AddToLayer(TLayerContainer::Layer& list, int32_t alpha) override;
    // The common start, then the places of both pictures are remembered.
    bool Start(gDwarfSprite& state, std::unique_ptr<TSpriteObject> after) override;
    int32_t DefaultTime() const override { return kDefaultTime; }

    // The progress the pictures are drawn at ("Progress" in the save).
    int32_t Shown = 0;
    TPoint BeforeAt;
    TPoint AfterAt;

  protected:
    // Which way the pictures travel.
    struct Direction {
        bool vertical;
        int32_t sign;  // +1 right or down, -1 left or up
    };
    virtual Direction GetDirection() const = 0;
    bool UpdateEffect(uint32_t now) override;
};

class GdeScrollC00E : public GdeScroll {
  public:
    int32_t JobCode() const override { return 0xC00E; }

  protected:
    Direction GetDirection() const override { return Direction{false, 1}; }
};

class GdeScrollC00F : public GdeScroll {
  public:
    int32_t JobCode() const override { return 0xC00F; }

  protected:
    Direction GetDirection() const override { return Direction{false, -1}; }
};

class GdeScrollC010 : public GdeScroll {
  public:
    int32_t JobCode() const override { return 0xC010; }

  protected:
    Direction GetDirection() const override { return Direction{true, 1}; }
};

class GdeScrollC011 : public GdeScroll {
  public:
    int32_t JobCode() const override { return 0xC011; }

  protected:
    Direction GetDirection() const override { return Direction{true, -1}; }
};
