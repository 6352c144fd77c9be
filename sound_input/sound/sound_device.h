#pragma once
// TSoundDevice: the process-wide owner of the sound output. No output back end is opened yet, so
// Create answers false and the program runs silent; the shutdown request and the nested pause of
// every sound are kept so that the application can use them unchanged once a device exists.

#include <cstdint>

#include "platform/window_system.h"

class TSoundDevice {
  public:
    TSoundDevice() = default;
    virtual ~TSoundDevice();
    TSoundDevice(const TSoundDevice&) = delete;
    TSoundDevice& operator=(const TSoundDevice&) = delete;

    // Opens the output for the window with the given format. No output is opened yet: false, and
    // no device exists afterwards (a device that exists already is kept and the answer is true).
    static bool Create(platform::WindowHandle window, const void* deviceId, int32_t samplesPerSecond,
                       int32_t bitsPerSample, bool stereo);
    // The process's device, or null.
    static TSoundDevice* Get();
    // Marks the device for deletion; it goes at once, since no sound is registered with it.
    static void RequestShutdown();

    // Nested: only the first PauseAll pauses and only the matching last ResumeAll resumes. The
    // counter is not clamped: after an unmatched ResumeAll the next PauseAll pauses again and the
    // next ResumeAll resumes.
    virtual void PauseAll();
    virtual void ResumeAll();
    int32_t GetPauseCount() const { return pauseCount_; }
    // Whether the sounds stand paused.
    bool IsPaused() const { return paused_; }

  private:
    int32_t pauseCount_ = 0;
    bool paused_ = false;
};
