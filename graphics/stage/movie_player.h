#pragma once
// TMoviePlayer: plays one movie file into the display. The platform's movie decoder (FFmpeg on a
// thread of its own) decodes video and sound; DrawFrame, called once per presented frame, takes the
// frame due at the stream clock and copies it, scaled when a size is set, into the display's back
// surface. Its sound goes to the mixer. The graphic layer manager owns one; the script's movie
// commands drive it and the present step draws it over (or, covering the screen, instead of) the
// composed canvas.
//
// Closed -> Open -> stopped -> Play -> running -> Stop/Pause/TogglePause -> stopped. The end of the
// movie (or a decoder that fails) is noticed by DrawFrame, which closes the player. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "graphics/pixels/geometry.h"

namespace platform {
class DisplayBackend;
class DisplaySurface;
class MovieStream;
}  // namespace platform

class TMoviePlayer {
  public:
    // Longest movie name accepted (a longer one fails to open rather than opening a cut name).
    static constexpr size_t kMaxNameLength = 259;

    TMoviePlayer();
    virtual ~TMoviePlayer();
    TMoviePlayer(const TMoviePlayer&) = delete;
    TMoviePlayer& operator=(const TMoviePlayer&) = delete;

    // From the start, running; 0 when closed, else 1.
    virtual int Play();
    // Running: keeps the position and stops; stopped: goes on from the kept position. 0 when closed.
    virtual int TogglePause();
    // Stops where it is; 0 when closed.
    virtual int Stop();
    // Keeps the position and stops / goes on from it; nothing when closed.
    virtual void Pause();
    virtual void Resume();
    // The display the frames are drawn for; an open movie is opened again from the start. Answers
    // Open's result, or 1 when closed.
    virtual int SetDisplay(platform::DisplayBackend* display);
    // The sound's volume in hundredths of a decibel (0 loudest), -1 without sound.
    virtual int GetVolume();
    // 0 on success, 1 on failure, -1 without sound.
    virtual int SetVolume(int volume);
    virtual TPoint GetPosition() const { return TPoint(x_, y_); }
    virtual TPoint GetSize() const { return TPoint(width_, height_); }
    // (x, y, x + width, y + height), also with the unset size -1; the sums wrap in 32 bits.
    virtual TRect GetRect() const {
        return TRect::FromEdges(
            x_, y_, static_cast<int32_t>(static_cast<uint32_t>(x_) + static_cast<uint32_t>(width_)),
            static_cast<int32_t>(static_cast<uint32_t>(y_) + static_cast<uint32_t>(height_)));
    }
    // Where and how large the movie is drawn; a width or height of -1 means the movie's own size.
    virtual void SetRect(int32_t x, int32_t y, int32_t width, int32_t height);
    // Opens the movie file (a script path, resolved to a plain file), stopped; 1 on success, 0 on
    // failure (the player stays closed, the name is kept).
    virtual int Open(std::u16string_view name);
    virtual void Close();
    virtual bool IsRunning() const;
    virtual bool IsOpen() const { return stream_ != nullptr; }
    // Draws the frame due now into the target at the position plus offset; 0 when closed, without
    // a target, or at the end of the movie (which closes the player), else 1.
    virtual int DrawFrame(platform::DisplaySurface* target, const TPoint& offset);

    const std::u16string& GetFileName() const { return fileName_; }

  private:
    platform::DisplayBackend* display_ = nullptr;
    std::u16string fileName_;
    int64_t pausedTime_ = 0;
    int32_t x_ = 0;
    int32_t y_ = 0;
    int32_t width_ = -1;
    int32_t height_ = -1;
    std::unique_ptr<platform::MovieStream> stream_;
};
