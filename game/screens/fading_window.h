#pragma once
// What the map and the tournament chart share: a game window that comes into view by its opacity.
// Its show step (1) starts from opacity 0, makes the window visible in that first frame and raises
// the opacity by a fixed step a frame up to 1, then is idle; its hide step (2) lowers the opacity
// by the same step a frame to 0, and the frame after that the window is hidden and idle or, asked to
// end, kills itself in step 3. Steps from 4 on are the window's own.

#include "game/ui/game_window.h"

class FadingWindow : public TGameWindow {
  public:
    // The change of the opacity per frame while fading.
    explicit FadingWindow(float fadeStep) : fadeStep_(fadeStep) {}

    // Fades out, then stays idle and hidden (end false) or ends (end true); refused unless idle.
    bool Hide(bool end);
    bool RequestHide(bool end) override { return Hide(end); }

    float GetOpacity() const { return opacity_; }
    bool IsShown() const { return visible_; }

  protected:
    // Runs steps 1 (fade in), 2 (fade out) and 3 (end); false for the steps the window runs itself.
    bool RunFadeStep();
    // Hidden at opacity 0 and not asked to end; the parts keep the opacity they have.
    void ResetFade();
    // Puts opacity_ on the window's parts; called whenever it changes.
    virtual void ApplyOpacity() = 0;

    bool visible_ = false;
    float opacity_ = 0;

  private:
    void FadeIn();
    void FadeOut();
    // The opacity, kept within 0-1, put on the parts.
    void SetOpacity(float opacity);

    float fadeStep_;
    bool end_ = false;
};
