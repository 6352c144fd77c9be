#pragma once
// A game window for the root task's tests: it answers the window protocol like a real screen (show
// slides in for a set number of frames, run holds the input step until the test decides, hide is
// refused while busy) and writes every request into a log the test keeps after the window is gone.

#include <cstdint>
#include <memory>
#include <vector>

#include "game/ui/game_window.h"

class FakeGameWindow : public TGameWindow {
  public:
    // Step of a window busy with its show or hide animation, and of its input.
    static constexpr int kStepAnimating = 1;
    static constexpr int kStepInput = 2;

    struct Log {
        int32_t openArgument = 0;
        int starts = 0;
        bool ended = false;
        std::vector<std::vector<int32_t>> feeds;
        std::vector<int32_t> shows;
        int runs = 0;
        std::vector<bool> hides;  // the end flag of each accepted hide
        int animates = 0;
        int listResets = 0;
        std::vector<int32_t> cursors;
    };

    FakeGameWindow(std::shared_ptr<Log> log, int32_t argument, int showFrames)
        : log_(std::move(log)), showFrames_(showFrames) {
        log_->openArgument = argument;
    }

    bool Start() override {
        ++log_->starts;
        return true;
    }
    void End() override {
        log_->ended = true;
        TGameWindow::End();
    }
    void Update() override {
        if (busyFrames_ > 0 && --busyFrames_ == 0) SetStep(0, 0);
    }

    bool RequestShow(int32_t argument) override {
        log_->shows.push_back(argument);
        Animate(showFrames_);
        return true;
    }
    bool RequestRun() override {
        if (!IsIdle()) return false;
        ++log_->runs;
        choice_ = -1;
        SetStep(kStepInput, 0);
        return true;
    }
    bool RequestHide(bool end) override {
        if (!TGameWindow::RequestHide(end)) return false;
        log_->hides.push_back(end);
        return true;
    }
    bool RequestFeed(const std::vector<int32_t>& figures) override {
        log_->feeds.push_back(figures);
        return true;
    }
    bool RequestAnimate() override {
        if (!IsIdle()) return false;
        ++log_->animates;
        Animate(showFrames_);
        return true;
    }
    int32_t GetChoice() const override { return choice_; }
    void ResetList() override { ++log_->listResets; }
    void SetCursor(int32_t item) override { log_->cursors.push_back(item); }

    // The player's choice: the input step ends and the window is idle again.
    void Decide(int32_t choice) {
        choice_ = choice;
        SetStep(0, 0);
    }
    // A choice made while the window stays busy (a menu that still plays its closing animation).
    void SetChoice(int32_t choice) { choice_ = choice; }
    // Busy for the number of frames (none: stays idle).
    void Animate(int frames) {
        busyFrames_ = frames;
        if (frames > 0) SetStep(kStepAnimating, 0);
    }

  private:
    std::shared_ptr<Log> log_;
    int showFrames_ = 0;
    int busyFrames_ = 0;
    int32_t choice_ = -1;
};
