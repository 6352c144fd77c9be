#pragma once
// TSoundDevice: the process-wide owner of the sound output (platform/audio/audio.h). It opens the output
// with the engine's primary format, keeps a registry of every open sound that holds output
// buffers, pauses and resumes all of them together, and owns the sound lock under which every
// thread calls into the output. A shutdown request deletes the device once the last registered
// sound is gone. Without an output (no device, or opening it failed) the device stays without
// one and every sound operation does nothing: the program runs silent.
//
// The sound lock is re-entrant. It serialises the engine's own use of its buffers (the main
// thread and the stream refill workers); the output's mixer never takes it, so a caller may hold
// it through a busy fade without stalling the audio. A thread leaves it entirely before it waits
// for a worker, which is why PauseAll and ResumeAll call the sounds without holding it.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/threads/threads.h"
#include "platform/window/window_system.h"

// What the device needs of a registered sound (TStaticSound and the kinds derived from it
// implement it).
class TDeviceSound {
  public:
    // Remembers which voices play and stops them.
    virtual void Pause() = 0;
    // Plays the remembered voices again.
    virtual void Resume() = 0;

  protected:
    ~TDeviceSound() = default;
};

class TSoundDevice {
  public:
    // Engine result codes of the device family.
    static constexpr int32_t kCreateFailed = 0x3004301;
    static constexpr int32_t kPrimaryFailed = 0x3004302;
    static constexpr int32_t kSetFormatFailed = 0x3004303;
    static constexpr int32_t kAllocated = 0x3004304;
    static constexpr int32_t kControlUnavailable = 0x3004305;
    static constexpr int32_t kNoAggregation = 0x3004306;
    static constexpr int32_t kUninitialized = 0x3004307;
    static constexpr int32_t kBadFormat = 0x3004308;
    static constexpr int32_t kInvalidCall = 0x3004309;
    static constexpr int32_t kPriorityLevelNeeded = 0x3004310;
    static constexpr int32_t kUnsupported = 0x3004311;
    static constexpr int32_t kInvalidParam = 0x3004312;
    static constexpr int32_t kCooperativeLevelFailed = 0x3004314;
    static constexpr int32_t kOutOfMemory = 0x3004315;

    // The first device constructed becomes the process's device.
    TSoundDevice();
    virtual ~TSoundDevice();
    TSoundDevice(const TSoundDevice&) = delete;
    TSoundDevice& operator=(const TSoundDevice&) = delete;

    // Makes the process's device and opens the output for the window with the given format
    // (`deviceId` null = the default output). 0 when a device exists already (it is kept, with its
    // format); otherwise the result of Init. A failed Init still leaves the device, without output.
    static int32_t Create(platform::WindowHandle window, const void* deviceId, int32_t samplesPerSecond,
                          int32_t bitsPerSample, bool stereo);
    // Opens the output: 0, or the engine code of the first failing step. 0 at once when the output
    // is open already. What a failed step made before it stays.
    int32_t Init(platform::WindowHandle window, const void* deviceId, int32_t samplesPerSecond,
                 int32_t bitsPerSample, bool stereo);
    // The process's device, or null.
    static TSoundDevice* Get();
    // The process's output, or null (no device, or no output opened). Call it under Lock.
    static platform::audio::Device* GetOutput();
    // Marks the device for deletion: at once when no sound is registered, otherwise when the last
    // one unregisters.
    static void RequestShutdown();
    // Adds a sound that holds output buffers (once), or takes it out; nothing without a device.
    static void RegisterSound(TDeviceSound* sound);
    static void UnregisterSound(TDeviceSound* sound);
    // Enter or leave the sound lock. The lock belongs to the process rather than to the device, so
    // a sound closed under it may delete the device (its last unregistration) and still leave it.
    static void Lock();
    static void Unlock();
    // The engine code of an output result; `callerCode` for results without one of their own.
    static int32_t MapError(platform::audio::Result result, int32_t callerCode);

    // Nested: only the first PauseAll pauses and only the matching last ResumeAll resumes. The
    // counter is not clamped: after an unmatched ResumeAll the next PauseAll pauses again and the
    // next ResumeAll resumes. The sounds are told only while an output is open.
    virtual void PauseAll();
    virtual void ResumeAll();
    int32_t GetPauseCount() const { return pauseCount_; }
    // Whether the sounds stand paused.
    bool IsPaused() const { return paused_; }

    // The window and the primary format given to Init.
    platform::WindowHandle GetWindow() const { return window_; }
    const platform::audio::WaveFormat& GetPrimaryFormat() const { return primaryFormat_; }
    // Whether the output is open (Init got past opening it; the later steps may still have failed).
    bool HasOutput() const { return output_ != nullptr; }
    bool IsShutdownRequested() const { return shutdownRequested_; }
    size_t GetSoundCount() const { return registry_.size(); }

  private:
    bool shutdownRequested_ = false;
    platform::WindowHandle window_ = nullptr;
    std::unique_ptr<platform::audio::Device> output_;
    int32_t pauseCount_ = 0;
    bool paused_ = false;
    platform::audio::WaveFormat primaryFormat_;
    std::vector<TDeviceSound*> registry_;  // in registration order
};

// Holds the sound lock for a scope.
class TSoundDeviceLock {
  public:
    TSoundDeviceLock() { TSoundDevice::Lock(); }
    ~TSoundDeviceLock() { TSoundDevice::Unlock(); }
    TSoundDeviceLock(const TSoundDeviceLock&) = delete;
    TSoundDeviceLock& operator=(const TSoundDeviceLock&) = delete;
};
