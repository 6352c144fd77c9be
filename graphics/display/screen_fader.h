#pragma once
// TScreenFader fades the whole screen from or to a colour: a screen-size box in a layer of the
// screen, its alpha ramped over a duration. The layer manager keeps one and steps it every frame.

#include <cstdint>

#include "graphics/display/color_box.h"

class TScreenFader {
  public:
    enum State : int {
        kFadingIn = 0,   // from the colour to the picture: alpha 255 down to 0
        kFadingOut = 1,  // from the picture to the colour: alpha 0 up to 255
        kFinished = 2,   // reached its end at the last update
        kIdle = 3,
    };
    // Which box covers the screen.
    static constexpr int kColorBox = 0;
    static constexpr int kAddColorBox = 2;

    TScreenFader() = default;
    virtual ~TScreenFader() = default;
    TScreenFader(const TScreenFader&) = delete;
    TScreenFader& operator=(const TScreenFader&) = delete;

    // StartAt with the application's current time (0 without an application).
    virtual void Start(int mode, uint32_t duration, uint32_t colour, int32_t layer);
    // Mode 0 fades in, 1 fades out. A layer of -1, or one the screen does not have, becomes the
    // screen's last layer.
    virtual void StartAt(uint32_t time, int mode, uint32_t duration, uint32_t colour, int32_t layer);
    virtual void FadeOut(uint32_t duration, uint32_t colour, int32_t layer) {
        Start(kFadingOut, duration, colour, layer);
    }
    virtual void FadeIn(uint32_t duration, int32_t layer) { Start(kFadingIn, duration, colour_, layer); }
    // Jumps a running fade to its end and goes idle.
    virtual void Finish();
    // UpdateAt with the application's frame time (0 without an application).
    virtual int Update();
    virtual int UpdateAt(uint32_t now);
    virtual void Reset() {
        state_ = kIdle;
        alpha_ = 0;
    }
    // Puts the chosen box with the current alpha at the back of the fader's layer of the screen.
    virtual void AddToLayer();

    int GetState() const { return state_; }
    uint32_t GetAlpha() const { return alpha_; }
    uint32_t GetColor() const { return colour_; }
    int32_t GetLayer() const { return layer_; }
    int GetBoxSelector() const { return selector_; }
    void SetBoxSelector(int selector) { selector_ = selector; }
    const TColorBox& ColorBox() const { return box_; }
    const TAddColorBox& AddColorBox() const { return addBox_; }

  private:
    int state_ = kIdle;
    uint32_t colour_ = 0;
    uint32_t alpha_ = 0;
    uint32_t startTime_ = 0;
    uint32_t duration_ = 0;
    int selector_ = kColorBox;
    int32_t layer_ = -1;
    TColorBox box_;
    TAddColorBox addBox_;
};
