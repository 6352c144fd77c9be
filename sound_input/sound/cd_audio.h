#pragma once
// CDAudio: plays audio tracks of a CD through the platform's CD device (platform/cd/cd.h) in the
// track/minute/second/frame format, and loops a track by playing it again when the device reports
// that the play finished. The audio manager's CD player owns one, attached to the main window
// without error messages; a machine without a drive (the usual case) makes Open and Play fail and
// the game goes on without CD audio.
//
// The end of a play arrives as MM_MCINOTIFY through the window's hook list, so everything runs on
// the main thread. Failures are reported in the window's message box (stop icon) when show errors
// is set, else only by the results.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/cd/cd.h"

class TWindow;

class CDAudio {
  public:
    CDAudio() = default;
    // Closes the device when open and removes the notification hook.
    virtual ~CDAudio();
    CDAudio(const CDAudio&) = delete;
    CDAudio& operator=(const CDAudio&) = delete;

    // Keeps the window (which receives the notifications and shows the error boxes) and the error
    // switch, and registers the notification hook with the window (a window attached earlier is
    // left first).
    void Attach(TWindow* window, bool showErrors);
    // Closes the device when open and removes the hook.
    virtual void Detach();
    // Opens the drive (-1: the default drive; 0 = A:, ...) in the track/minute/second/frame format;
    // an open device is closed first. A failed open is tried once more before it is reported.
    bool Open(int32_t drive = -1);
    // True when closed (or not open); a running play is stopped first.
    bool Close();
    // Plays from the start of `first` to one second before the end of `last` (to the end of the
    // disc when `last` is its last track), asking for the end notification. Without an open device
    // the drive is opened and false answered without playing.
    bool Play(int32_t first, int32_t last);
    // True when a running play was stopped.
    bool Stop();
    // The track's length, minutes, seconds and frames packed from the lowest byte up; -1 on failure.
    int32_t GetTrackLength(int32_t track);
    // The number of tracks, or -1.
    int32_t GetNumTracks();
    void SetLoop(bool loop) { loop_ = loop; }
    bool IsLoop() const { return loop_; }
    // A play request runs.
    bool IsPlaying() const { return playing_; }
    bool IsOpen() const { return open_; }
    platform::cd::DeviceId GetDevice() const { return device_; }
    // Caption of the error boxes; empty: the default caption.
    void SetCaption(std::u16string caption) { caption_ = std::move(caption); }
    // With show errors set: the text, and when `code` is not 0 a line break and the device's text
    // for the code in brackets, in a message box with the stop icon.
    void ReportError(std::u16string_view text, platform::cd::ErrorCode code);

  private:
    static void NotificationHook(TWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam,
                                 uintptr_t user);
    // The end of a play: loop plays the same tracks again, otherwise the play stops.
    void OnPlayFinished();
    // The device's time format; false when it could not be set.
    bool SetTimeFormat(platform::cd::TimeFormat format);

    platform::cd::DeviceId device_ = 0;
    TWindow* window_ = nullptr;
    bool showErrors_ = false;
    std::u16string caption_;
    int32_t drive_ = -1;
    bool playing_ = false;
    bool open_ = false;
    bool loop_ = false;
    int32_t firstTrack_ = 0;
    int32_t lastTrack_ = 0;
};
